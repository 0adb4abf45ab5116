// SPDX-License-Identifier: GPL-3.0-or-later
// A second start of the program raises the first copy's window in the real Wayland compositors
// (kwin_wayland, GNOME Shell), each headless on a private bus. The second copy is started as a
// dock or an application menu starts a program: by a focused window of its own with an
// xdg-activation token the compositor minted for that window (qb-wayland-launcher), or without
// one, as a start from a terminal is: then the compositor's own KWin script or Shell extension
// brings the window forward at the program's request. The active
// window is the compositor's word: the focus reports its KWin script or Shell extension sends
// the program, read off the bus. "wayland" runs the program as a Wayland client, "x11" through
// Xwayland (a desktop without Qt's Wayland plugin); GNOME Shell's launchers hand an X11 program
// the token as its startup notification id too.
//   desktop_raise_test kwin|gnome wayland|x11 PROGRAM LAUNCHER EXTENSIONS_DIR
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <linux/input-event-codes.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "desktop_support.h"
#include "shell_session.h"

namespace {

using namespace std::chrono_literals;
using qb::test::eventually;
using qb::test::scaledDeadline;
using qb::test::SessionProcess;
using qb::test::Shell;

Shell shell = Shell::kwin;
bool onX11 = false;
QString program;
QString launcherProgram;
std::unique_ptr<qb::test::ShellSession> session;

// What the Wayland session of a user has: the toolkit on Wayland or X11 (said outright, so that
// a missing Wayland plugin fails instead of falling back to Xwayland), English texts.
QProcessEnvironment programEnvironment() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       onX11 ? QStringLiteral("xcb") : QStringLiteral("wayland"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Under the sanitizers Qt's libraries have no frame pointers: only the slow unwinder names
    // the Qt function that lsan.supp's entry for its DBus cache matches.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizer.isEmpty()) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer + QStringLiteral(":fast_unwind_on_malloc=0"));
    }
    return environment;
}

// The program under another name: the desktop entry's Quit action (which the packaging test
// runs) ends every process of the user named quillbrook. It finds its data through
// /proc/self/exe, so the link changes nothing else.
QString programLink() {
    const QString link = session->directory() + QStringLiteral("/qb-raise-subject");
    if (!QFile::exists(link) && !QFile::link(program, link)) {
        throw std::runtime_error("cannot link the program into the session directory");
    }
    return link;
}

// The compositor's focus reports to the program (WindowActivated(pid)), as a bus monitor sees
// them; the last one names the active window.
class FocusReports {
public:
    FocusReports()
        : monitor_(session->start(
              QStringLiteral("the focus reports"), QStringLiteral("dbus-monitor"),
              {QStringLiteral("--address"), session->busAddress(),
               QStringLiteral("type='method_call',interface='io.github.quillbrook.Focus',"
                              "member='WindowActivated'")})) {
        // A monitor drops its name once the bus made it one: from then on it misses nothing.
        monitor_.waitForLine(QStringLiteral("member=NameLost"), scaledDeadline(10s));
    }

    // The pid of every report, oldest first.
    [[nodiscard]] QList<qint64> pids() {
        static const QRegularExpression value(QStringLiteral("^\\s*u?int(?:32|64)\\s+(\\d+)"));
        QList<qint64> pids;
        const QStringList lines = monitor_.output().split(u'\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].contains(QStringLiteral("member=WindowActivated"))) {
                const QRegularExpressionMatch match = value.match(lines[i + 1]);
                if (match.hasMatch()) {
                    pids << match.captured(1).toLongLong();
                }
            }
        }
        return pids;
    }

    [[nodiscard]] std::optional<qint64> active() {
        const QList<qint64> all = pids();
        return all.isEmpty() ? std::nullopt : std::optional<qint64>(all.last());
    }

    bool waitForActive(qint64 pid, std::chrono::milliseconds deadline) {
        return eventually([&] { return active() == pid; }, deadline);
    }

    std::string describe() {
        QStringList text;
        for (const qint64 pid : pids()) {
            text << QString::number(pid);
        }
        return "focus reports: " + text.join(QStringLiteral(", ")).toStdString();
    }

private:
    SessionProcess& monitor_;
};

void say(const QString& line) {
    std::printf("[%s %s] %s\n", qb::test::shellName(shell), onX11 ? "x11" : "wayland",
                line.toUtf8().constData());
    std::fflush(stdout);
}

// Keys typed as a user types them, in GNOME Shell: through mutter's remote desktop interface,
// as gnome-remote-desktop drives it. The session lasts while this process's connection does.
class GnomeKeyboard {
public:
    GnomeKeyboard() {
        const QDBusMessage created = call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                          QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                          QStringLiteral("CreateSession"), {});
        if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
            throw std::runtime_error("no remote desktop session: " +
                                     created.errorMessage().toStdString());
        }
        path_ = created.arguments().first().value<QDBusObjectPath>().path();
        session(QStringLiteral("Start"), {});
    }
    ~GnomeKeyboard() { call(path_, sessionInterface, QStringLiteral("Stop"), {}); }
    GnomeKeyboard(const GnomeKeyboard&) = delete;
    GnomeKeyboard& operator=(const GnomeKeyboard&) = delete;

    // Presses the keys (evdev codes) in turn, then lets them go in the reverse order.
    void chord(std::initializer_list<unsigned> keys) {
        for (const unsigned key : keys) {
            send(key, true);
        }
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
            send(*it, false);
        }
    }

private:
    static constexpr const char* sessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";

    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    }

    void session(const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply =
            call(path_, QString::fromLatin1(sessionInterface), method, arguments);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            throw std::runtime_error(method.toStdString() + " on the remote desktop session: " +
                                     reply.errorMessage().toStdString());
        }
    }

    void send(unsigned code, bool pressed) {
        session(QStringLiteral("NotifyKeyboardKeycode"), {code, pressed});
    }

    QString path_;
};

std::unique_ptr<GnomeKeyboard> keyboard;

// Runs a script in KWin, as its scripting console does.
void runKWinScript(const QString& code) {
    static int runs = 0;
    const QString name = QStringLiteral("qb-raise-test-%1").arg(++runs);
    const QString error = qb::test::runKWinScript(session->directory(), name, code);
    if (!error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
}

// The next start the launcher reports ("exit CODE"), after it was asked for one.
std::optional<int> launchedExitCode(SessionProcess& launcher) {
    const QString line = launcher.waitForLine(QStringLiteral("exit "), scaledDeadline(20s));
    bool ok = false;
    const int code = line.section(u' ', 1, 1).toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

TEST(Raise, TheSecondStartRaisesTheFirstCopysWindow) {
    FocusReports reports;
    SessionProcess& first =
        session->start(QStringLiteral("the first copy"), programLink(), {}, programEnvironment());
    // Its window comes up in front: the compositor reports it once the program listens.
    ASSERT_TRUE(reports.waitForActive(first.pid(), 20s)) << reports.describe() << "\n"
                                                         << first.describe().toStdString();

    // The user's focus goes to another window: the launcher's.
    QStringList launch{QStringLiteral("io.github.quillbrook.Quillbrook"), QStringLiteral("--"),
                       programLink()};
    if (shell == Shell::gnome) {
        launch.prepend(QStringLiteral("--startup-id"));
    }
    SessionProcess& launcher = session->start(QStringLiteral("the launcher"), launcherProgram,
                                              launch, programEnvironment());
    launcher.waitForLine(QStringLiteral("focus in"), scaledDeadline(15s));
    ASSERT_TRUE(reports.waitForActive(launcher.pid(), 10s)) << reports.describe();

    // The launcher's start, with the token it was given for its focused window.
    QElapsedTimer sinceStart;
    sinceStart.start();
    ::kill(static_cast<pid_t>(launcher.pid()), SIGUSR1);
    const QString token = launcher.waitForLine(QStringLiteral("token "), scaledDeadline(10s));
    EXPECT_EQ(launchedExitCode(launcher), std::optional<int>(0))
        << launcher.describe().toStdString();
    EXPECT_TRUE(reports.waitForActive(first.pid(), 10s))
        << "the first copy's window did not come to the front; " << reports.describe() << "\n"
        << first.describe().toStdString() << "\n"
        << launcher.describe().toStdString();
    say(QStringLiteral("with %1 the first copy's window was active %2 ms after the launch")
            .arg(token.trimmed())
            .arg(sinceStart.elapsed()));
    EXPECT_TRUE(first.running()) << first.describe().toStdString();

    // The window put away as a user puts it away, the launcher in front again; then a start
    // from the launcher brings the window back in front. On GNOME with its keys (and its tray:
    // closing hides the window there); KWin, whose keys this test cannot press, minimizes the
    // window as its title bar's button does, by a script of its own.
    struct PutAway {
        const char* how;
        std::function<void()> action;
    };
    std::vector<PutAway> ways;
    if (shell == Shell::gnome) {
        ways = {{"minimized (Super+H)",
                 [] {
                     keyboard->chord({KEY_LEFTMETA, KEY_H});
                 }},
                {"closed to the tray (Alt+F4)", [] {
                     keyboard->chord({KEY_LEFTALT, KEY_F4});
                 }}};
    } else {
        ways = {{"minimized", [] {
                     runKWinScript(QStringLiteral("workspace.activeClient.minimized = true;\n"));
                 }}};
    }
    // Each way, a start with the launcher's token and one without any (from a terminal, or a
    // tray menu that gives none): on Wayland, where a program cannot take the focus by itself,
    // the compositor's own KWin script or Shell extension brings the window back then. (An X11
    // window through Xwayland both shells raise at its own request, token or not.)
    for (const PutAway& away : ways) {
        for (const bool withToken : {true, false}) {
            SCOPED_TRACE(std::string(away.how) + (withToken ? ", with a token" : ", without one"));
            away.action();
            // The launcher's own word that it has the focus: the compositor's report to the
            // program can come first, and a token asked for before would name the old focus.
            launcher.waitForLine(QStringLiteral("focus in"), scaledDeadline(10s));
            ASSERT_TRUE(reports.waitForActive(launcher.pid(), 10s)) << reports.describe();
            ASSERT_TRUE(first.running()) << first.describe().toStdString();
            ::kill(static_cast<pid_t>(launcher.pid()), withToken ? SIGUSR1 : SIGUSR2);
            if (withToken) {
                launcher.waitForLine(QStringLiteral("token "), scaledDeadline(10s));
            }
            EXPECT_EQ(launchedExitCode(launcher), std::optional<int>(0))
                << launcher.describe().toStdString();
            EXPECT_TRUE(reports.waitForActive(first.pid(), 10s))
                << "the window did not come back in front; " << reports.describe() << "\n"
                << first.describe().toStdString();
            say(QStringLiteral("the window %1 came back in front %2")
                    .arg(QLatin1String(away.how), withToken ? QStringLiteral("with a token")
                                                            : QStringLiteral("without a token")));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const QStringList arguments{argv + 1, argv + argc};
    const QString name = arguments.value(0);
    const QString platform = arguments.value(1);
    if (arguments.size() != 5 ||
        (name != QStringLiteral("kwin") && name != QStringLiteral("gnome")) ||
        (platform != QStringLiteral("wayland") && platform != QStringLiteral("x11"))) {
        std::fprintf(stderr, "usage: desktop_raise_test kwin|gnome wayland|x11 PROGRAM LAUNCHER "
                             "EXTENSIONS_DIR\n");
        return 2;
    }
    shell = name == QStringLiteral("gnome") ? Shell::gnome : Shell::kwin;
    onX11 = platform == QStringLiteral("x11");
    program = arguments.value(2);
    launcherProgram = arguments.value(3);
    QCoreApplication application(argc, argv);
    if (const std::optional<QString> missing = qb::test::shellMissing(shell)) {
        std::fprintf(stderr, "cannot run: %s\n", missing->toLocal8Bit().constData());
        return 1;
    }
    int status = 1;
    try {
        session = std::make_unique<qb::test::ShellSession>(shell);
        if (shell == Shell::gnome) {
            qb::test::installFocusExtension(*session, arguments.value(4));
        }
        session->startShell();
        session->exportToThisProcess();
        if (shell == Shell::gnome) {
            qb::test::enableShellExtension(QString::fromLatin1(qb::test::legacyFocusExtension));
            qb::test::leaveOverview();
            // Headless, mutter's seat has no keyboard until an input device comes: without one
            // no window has the keyboard focus, and a launcher has nothing to ask a token with.
            keyboard = std::make_unique<GnomeKeyboard>();
            keyboard->chord({KEY_LEFTSHIFT});
        }
        status = RUN_ALL_TESTS();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the %s session failed: %s\n", qb::test::shellName(shell),
                     error.what());
    }
    keyboard.reset();
    session.reset();
    return status;
}
