// SPDX-License-Identifier: GPL-3.0-or-later
// The running program driven from outside, as a desktop's shortcut settings or a script drive
// it: the command line's controls (through the single-instance socket) and the session bus
// (org.freedesktop.Application and the program's own interface), each done, refused and with
// no copy running, against the real executable on a private session bus. As root, also a
// caller of another user on that bus, whom the program must refuse.
//   controls_test PROGRAM
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "child_process.h"
#include "desktop_fixtures.h"
#include "profile_store.h"
#include "settings_store.h"
#include "timeouts.h"

// Who changed what: the program's PropertiesChanged signals, as a client sees them.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    // The match names no sender, so it does not depend on the program owning its name yet. It goes
    // to this process's default session bus, so the OpenBus must have set the address before a
    // listener is made. The signature in SLOT() has to stay in step with changed().
    ChangeListener() {
        QDBusConnection::sessionBus().connect(
            QString(), QStringLiteral("/io/github/quillbrook/Quillbrook"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            this, SLOT(changed(QString, QVariantMap, QStringList)));
    }
    // The last value announced for each property: inserting a map replaces the values of keys
    // already there. Nothing clears it, so a value stays until a later signal brings a new one.
    QVariantMap seen;
public slots:
    // Called only while this process turns its event loop, which eventually() does. The third
    // argument, the names invalidated without a value, is ignored.
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&) {
        if (interface == QLatin1String("io.github.quillbrook.Quillbrook.Control")) {
            seen.insert(properties);
        }
    }
};

// Readable texts in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using qb::test::ChildProcess;

// Set by main() from the command line before the tests run; Running and runControl() both start
// it.
QString program;
constexpr char service[] = "io.github.quillbrook.Quillbrook";
constexpr char path[] = "/io/github/quillbrook/Quillbrook";
// changed() above spells the same name out, so the two must be changed together.
constexpr char control[] = "io.github.quillbrook.Quillbrook.Control";
constexpr char application[] = "org.freedesktop.Application";
// The error for a request the program understood but declined. The tests keep it apart from the
// standard errors for a bad argument, a read-only property or an absent service.
constexpr char refused[] = "io.github.quillbrook.Quillbrook.Error.Refused";

// Polls about every 20 ms until `done` returns true or the scaled wait is over.
template <class Done>
bool eventually(Done done, std::chrono::seconds wait = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + qb::test::scaled(wait);
    while (std::chrono::steady_clock::now() < deadline) {
        // Delivers the bus signals queued for this process; without it a condition on
        // ChangeListener::seen would never come true.
        QCoreApplication::processEvents();
        if (done()) {
            return true;
        }
        ::usleep(20000);
    }
    // One more look after the deadline, so that a change during the last sleep still counts.
    return done();
}

// A bus that lets every user of the machine in (a session bus lets only its owner in), so that
// the program's own check of its callers is what is tested.
class OpenBus {
public:
    // The steps depend on their order: the directory is opened up, the configuration written, the
    // daemon started and its address read, and only then is the socket's mode changed and the
    // address published. Throws when no address comes, which main() reports.
    OpenBus() {
        // A temporary directory belongs to its owner alone. The execute bit for others lets
        // another user reach the socket by its path without being able to list the directory.
        QFile::setPermissions(directory_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ExeOther);
        const QString socket = directory_.filePath(QStringLiteral("bus"));
        QFile config(directory_.filePath(QStringLiteral("bus.conf")));
        config.open(QIODevice::WriteOnly);
        config.write(
            QStringLiteral(
                R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow eavesdrop="false"/>
  </policy>
</busconfig>
)")
                .arg(socket)
                .toUtf8());
        // Writes out what QFile still buffers, so that the daemon reads the whole configuration.
        config.close();
        // --nofork keeps the daemon itself as the child, instead of a parent that ends at once;
        // --print-address=1 has it write its address to standard output, where nextLine() picks it
        // up.
        daemon_ = std::make_unique<qb::test::Child>(
            QStringLiteral("dbus-daemon"),
            QStringList{QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // The daemon prints this once it listens, so the wait also makes sure that the socket
        // exists before its mode is changed.
        address_ = daemon_->nextLine();
        if (address_.isEmpty()) {
            throw std::runtime_error("dbus-daemon printed no address: " + daemon_->describe());
        }
        ::chmod(QFile::encodeName(socket).constData(), 0777);
        // Has to come before the first QDBusConnection::sessionBus() in this process, because Qt
        // opens that connection once and keeps it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    [[nodiscard]] const QString& address() const { return address_; }

private:
    // Declared first and so destroyed last: the daemon's handle goes before the directory that
    // holds its socket.
    QTemporaryDir directory_;
    std::unique_ptr<qb::test::Child> daemon_;
    QString address_;
};

// One bus for the whole run, made by main() before the tests and released after them.
// Home::environment() dereferences it, so no Home can be used without it.
std::unique_ptr<OpenBus> bus;

// The program's own directories, and two profiles in its settings file.
struct Home {
    QTemporaryDir directory;
    // The whole environment of a started program, not additions to this one's. The running copy
    // and the control commands get the same entries and so share directories, bus and language;
    // the language is fixed because the tests compare English messages.
    std::vector<std::string> environment() const {
        return {"QT_QPA_PLATFORM=offscreen",
                "LANGUAGE=en",
                "LANG=C.UTF-8",
                "LC_ALL=C.UTF-8",
                "XDG_CONFIG_HOME=" + directory.filePath("config").toStdString(),
                "XDG_RUNTIME_DIR=" + directory.filePath("runtime").toStdString(),
                "DBUS_SESSION_BUS_ADDRESS=" + bus->address().toStdString()};
    }
    Home() {
        QDir(directory.path()).mkpath(QStringLiteral("runtime"));
        // The XDG specification wants the runtime directory open to its owner alone, mode 0700.
        QFile::setPermissions(directory.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Must be the file the program itself opens: the "config" part is the XDG_CONFIG_HOME
        // given in environment().
        qb::SettingsStore settings(
            directory.filePath(QStringLiteral("config/Quillbrook/Quillbrook.conf")));
        qb::ProfileStore store(settings, "Default");
        store.add("Evening", false);
        // Makes the first profile, "Default", the active one, so that selecting "Evening" in a
        // test is a real change.
        store.select(store.profiles().front().id);
    }
};

// The exit status with the trimmed standard error, or -1 when the command did not finish.
struct Outcome {
    int status;
    QString errors;
};

// Runs the program a second time with control arguments, in the same home as the running copy, and
// waits for it to end.
Outcome runControl(const Home& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment;
    for (const std::string& entry : home.environment()) {
        const QString text = QString::fromStdString(entry);
        // Splits at the first equals sign only, since a value may hold more of them:
        // "DBUS_SESSION_BUS_ADDRESS=unix:path=/x/bus" gives the value "unix:path=/x/bus".
        environment.insert(text.section(u'=', 0, 0), text.section(u'=', 1));
    }
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // False on a timeout and also when the program could not be started. A process still running
    // is killed when `process` goes out of scope.
    if (!process.waitForFinished(int(qb::test::scaled(std::chrono::seconds(20)).count()))) {
        return {-1, QStringLiteral("did not end")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// Blocks for at most 10 s. A failure comes back as an error message rather than an exception, so
// the tests can compare its errorName().
QDBusMessage call(const char* interface, const char* member, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QString::fromLatin1(member));
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
}

// Get answers with a variant inside the reply, which is unwrapped here. An error gives an invalid
// QVariant, which equals none of the expected values, so a comparison fails and can be retried by
// eventually().
QVariant property(const char* name) {
    const QDBusMessage reply = call("org.freedesktop.DBus.Properties", "Get",
                                    {QString::fromLatin1(control), QString::fromLatin1(name)});
    return reply.type() == QDBusMessage::ReplyMessage
               ? reply.arguments().value(0).value<QDBusVariant>().variant()
               : QVariant();
}

// The program, started and on the bus.
struct Running {
    // Declared before `process`, so that the directories outlive the program's handle.
    Home home;
    std::unique_ptr<ChildProcess> process;
    Running() {
        process = std::make_unique<ChildProcess>(std::vector<std::string>{program.toStdString()},
                                                 home.environment());
        // Waits for the name on the bus, since a call or control command sent earlier could find
        // nobody to answer.
        const bool onBus = eventually([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QString::fromLatin1(service));
        });
        // An ASSERT cannot be used in a constructor, so the test goes on after a failure here; the
        // message carries the program's end and output to explain what follows.
        EXPECT_TRUE(onBus) << process->howItEnded() << process->output();
    }
};

// Checks the four exit statuses: 0 for done, 1 for refused, 2 for wrong usage and 3 when no copy
// runs. The controls that need a running copy come before --quit, which ends it for the rest.
TEST(CommandLine, EachControlDoneRefusedAndWithNoCopy) {
    Running running;
    const Outcome select = runControl(running.home, {"--profile", "Evening"});
    EXPECT_EQ(select.status, 0) << select.errors.toStdString();
    // The exit status only tells what the command reported; the property read over the bus shows
    // that the running copy changed.
    EXPECT_TRUE(eventually([] { return property("ActiveProfile") == QStringLiteral("Evening"); }));

    // Also tries the joined spelling with an equals sign, where the call above passes the name as
    // a separate argument.
    const Outcome unknown = runControl(running.home, {"--profile=Night"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.errors, QStringLiteral("There is no profile called “Night”."));

    // No Magic Mouse on this machine: refused with what the status line says of it.
    const Outcome on = runControl(running.home, {"--gestures", "on"});
    EXPECT_EQ(on.status, 1);
    EXPECT_FALSE(on.errors.isEmpty());
    EXPECT_EQ(property("GesturesOn"), QVariant(false));

    // Turning gestures off is accepted even with no mouse and with gestures already off.
    const Outcome off = runControl(running.home, {"--gestures", "off"});
    EXPECT_EQ(off.status, 0) << off.errors.toStdString();
    const Outcome usage = runControl(running.home, {"--gestures", "maybe"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.errors.contains(QStringLiteral("--gestures needs on or off.")));

    const Outcome quit = runControl(running.home, {"--quit"});
    EXPECT_EQ(quit.status, 0) << quit.errors.toStdString();
    // Waits for the running copy itself, as the status above belongs to the command that asked it
    // to quit.
    const std::optional<int> ended =
        running.process->waitForExit(qb::test::scaled(std::chrono::seconds(10)));
    ASSERT_TRUE(ended.has_value());
    // The value is a raw wait status: a program killed by a signal fails the first half, and a
    // non-zero exit the second.
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);

    for (const QStringList& arguments : {QStringList{"--quit"}, QStringList{"--gestures", "on"},
                                         QStringList{"--profile", "Evening"}}) {
        const Outcome none = runControl(running.home, arguments);
        EXPECT_EQ(none.status, 3) << arguments.join(u' ').toStdString();
        EXPECT_EQ(none.errors, QStringLiteral("Quillbrook is not running."));
    }
    // --help and --version print and end, with no copy running too, and start nothing.
    const Outcome help = runControl(running.home, {"--help"});
    EXPECT_EQ(help.status, 0);
    const Outcome version = runControl(running.home, {"--version"});
    EXPECT_EQ(version.status, 0);
    // A program started by mistake would have taken the name on the bus.
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QString::fromLatin1(service)));
}

TEST(SessionBus, EachMethodDoneRefusedAndWithNoCopy) {
    Running running;
    // Must exist before SelectProfile is called below, or the signal of that change would be
    // missed.
    ChangeListener listener;

    const QDBusMessage introspection = call("org.freedesktop.DBus.Introspectable", "Introspect");
    const QString xml = introspection.arguments().value(0).toString();
    for (const char* part : {application, control, "ActivateAction", "SetGestures", "SelectProfile",
                             "BatteryLevel", "PropertiesChanged"}) {
        EXPECT_TRUE(xml.contains(QString::fromLatin1(part))) << part;
    }

    // GetAll answers with one map of names to variants, which qdbus_cast unpacks from its wire
    // form.
    const QDBusMessage all =
        call("org.freedesktop.DBus.Properties", "GetAll", {QString::fromLatin1(control)});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(properties.value("GesturesOn"), QVariant(false));
    EXPECT_EQ(properties.value("ActiveProfile"), QVariant(QStringLiteral("Default")));
    EXPECT_EQ(properties.value("Profiles").toStringList(), (QStringList{"Default", "Evening"}));
    EXPECT_EQ(properties.value("BatteryLevel"), QVariant(-1)); // no mouse, no battery

    EXPECT_EQ(call(control, "SelectProfile", {QStringLiteral("Evening")}).type(),
              QDBusMessage::ReplyMessage);
    // The reply alone is not enough: the change must also be announced to other clients by a
    // signal, which arrives through the event loop.
    EXPECT_TRUE(eventually([&] { return listener.seen.value("ActiveProfile") == "Evening"; }));
    const QDBusMessage noProfile = call(control, "SelectProfile", {QStringLiteral("Night")});
    EXPECT_EQ(noProfile.errorName(), QString::fromLatin1(refused));
    EXPECT_EQ(noProfile.errorMessage(), QStringLiteral("There is no profile called “Night”."));

    const QDBusMessage on = call(control, "SetGestures", {true});
    EXPECT_EQ(on.errorName(), QString::fromLatin1(refused));
    EXPECT_FALSE(on.errorMessage().isEmpty());
    EXPECT_EQ(call(control, "SetGestures", {false}).type(), QDBusMessage::ReplyMessage);
    // The property can be read but not written; a write gets the standard error, and SetGestures
    // remains the way to change it.
    EXPECT_EQ(call("org.freedesktop.DBus.Properties", "Set",
                   {QString::fromLatin1(control), QStringLiteral("GesturesOn"),
                    QVariant::fromValue(QDBusVariant(true))})
                  .errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));

    EXPECT_EQ(call(application, "Activate", {QVariantMap{}}).type(), QDBusMessage::ReplyMessage);
    // The outer QVariant makes the empty list one argument. {"Open"} + noParameter + {map} gives
    // three arguments: "Open", an empty list and an empty map. A bare empty list would vanish in
    // the concatenation and leave two.
    const QVariantList noParameter{QVariant(QVariantList{})}; // av
    EXPECT_EQ(call(application, "ActivateAction",
                   QVariantList{QStringLiteral("Open")} + noParameter + QVariantList{QVariantMap{}})
                  .type(),
              QDBusMessage::ReplyMessage);
    // The action follows the same rule as SetGestures(true) and is refused with no mouse.
    EXPECT_EQ(
        call(application, "ActivateAction",
             QVariantList{QStringLiteral("GesturesOn")} + noParameter + QVariantList{QVariantMap{}})
            .errorName(),
        QString::fromLatin1(refused));
    // An unknown action is a bad argument, not a refusal, and has the standard error for it.
    EXPECT_EQ(
        call(application, "ActivateAction",
             QVariantList{QStringLiteral("Nonsense")} + noParameter + QVariantList{QVariantMap{}})
            .errorName(),
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

    // The reply has to be sent before the program ends, or this call would see an error instead.
    EXPECT_EQ(call(application, "ActivateAction",
                   QVariantList{QStringLiteral("Quit")} + noParameter + QVariantList{QVariantMap{}})
                  .type(),
              QDBusMessage::ReplyMessage);
    const std::optional<int> ended =
        running.process->waitForExit(qb::test::scaled(std::chrono::seconds(10)));
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);

    // Nobody owns the name now, and nothing starts the program for it.
    EXPECT_EQ(call(control, "SetGestures", {false}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
}

TEST(SessionBus, AnotherUsersCallerIsRefused) {
    // Only root can take on another user's identity with setpriv.
    if (::getuid() != 0) {
        GTEST_SKIP() << "another user can only be tried as root";
    }
    const QString sender = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (sender.isEmpty() || setpriv.isEmpty()) {
        GTEST_SKIP() << "dbus-send or setpriv is missing";
    }
    Running running;
    QProcess other;
    QProcessEnvironment environment;
    // The bus address is all the child gets; no PATH is needed, since both tools are given by
    // their full paths.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
    other.setProcessEnvironment(environment);
    // setpriv changes user and group, drops the supplementary groups and then becomes dbus-send.
    // With --print-reply dbus-send waits for the answer and ends with a non-zero status on an
    // error.
    other.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", sender, "--session",
                          "--print-reply", "--dest=" + QString::fromLatin1(service),
                          QString::fromLatin1(path),
                          QString::fromLatin1(control) + QStringLiteral(".SelectProfile"),
                          "string:Evening"});
    ASSERT_TRUE(other.waitForFinished(20000));
    EXPECT_NE(other.exitCode(), 0);
    EXPECT_TRUE(other.readAllStandardError().contains("AccessDenied"));
    // The refused call changed nothing, and the program still answers its own user.
    EXPECT_EQ(property("ActiveProfile"), QVariant(QStringLiteral("Default")));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so the first argument left is
    // the program.
    if (argc < 2) {
        std::fprintf(stderr, "usage: controls_test PROGRAM\n");
        return 2;
    }
    program = QString::fromLocal8Bit(argv[1]);
    try {
        // Made before the application object and any use of the session bus, so that Qt connects
        // to this bus and not to the user's own.
        bus = std::make_unique<OpenBus>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the bus did not come up: %s\n", error.what());
        return 1;
    }
    QCoreApplication application(argc, argv);
    const int status = RUN_ALL_TESTS();
    // Ends the bus here instead of leaving it to the destruction of globals after main().
    bus.reset();
    return status;
}

#include "controls_test.moc"
