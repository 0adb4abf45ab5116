// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

namespace qb::test {

namespace {

using std::chrono::milliseconds;

// These are base values for a typical machine. The start limits go through scaledDeadline() before
// use, while stopDeadline is used as it stands in SessionProcess::stop().
constexpr milliseconds busDeadline{5000};
constexpr milliseconds stopDeadline{3000};
constexpr milliseconds xServerDeadline{10000};
constexpr milliseconds kwinDeadline{30000};
constexpr milliseconds gnomeDeadline{45000};
constexpr milliseconds plasmaDeadline{45000};
constexpr milliseconds westonDeadline{15000};

// The extension GNOME Shell shows StatusNotifierItems with (Debian's
// gnome-shell-extension-appindicator).
const QString appIndicatorExtension = QStringLiteral("ubuntu-appindicators@ubuntu.com");

// Marked noreturn so a caller can end with it and need no return value after it. Thrown from a
// constructor it means the object's destructor does not run, though members already built are
// still destroyed.
[[noreturn]] void throwReason(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

// Gives one poll step from the time left. The lower bound matters because QProcess takes a
// negative timeout as "wait without limit", and the upper bound keeps a step at 100 ms however
// long the deadline is.
int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 100));
}

// The permitted set a file capability asks for (both 32-bit halves), or 0 without one.
std::uint64_t fileCapabilities(const QString& path) {
    vfs_cap_data data{};
    const ssize_t size =
        getxattr(QFile::encodeName(path).constData(), "security.capability", &data, sizeof data);
    // A failed getxattr gives -1, which lands here too, as does a file without the attribute. The
    // size constant is cast to the signed type because in an unsigned comparison -1 would count as
    // a huge size and pass.
    if (size < static_cast<ssize_t>(XATTR_CAPS_SZ_1)) {
        return 0;
    }
    std::uint64_t permitted = data.data[0].permitted;
    // The shorter first revision of the attribute ends after the low half, so the high half is
    // read only when the value is long enough to hold it. Capability 40, for example, is bit 8 of
    // data[1] and becomes bit 40 of the result.
    if (size >= static_cast<ssize_t>(XATTR_CAPS_SZ_2)) {
        permitted |= std::uint64_t{data.data[1].permitted} << 32U;
    }
    return permitted;
}

// Whether exec would refuse the binary: the kernel fails execve with EPERM when a file asks
// for a capability outside the caller's bounding set (containers commonly drop
// CAP_SYS_RESOURCE and CAP_SYS_NICE, which kwin_wayland carries).
bool capabilitiesRefused(const QString& path) {
    const std::uint64_t wanted = fileCapabilities(path);
    // Walks the wanted bits and asks the kernel about those that are set. PR_CAPBSET_READ gives 1
    // for a capability in the bounding set, 0 for a dropped one and -1 for one the kernel does not
    // know, so anything but 1 means refusal. A file without capabilities makes no prctl call and
    // yields false.
    for (unsigned cap = 0; cap < 64; ++cap) {
        if ((wanted & (std::uint64_t{1} << cap)) != 0 && prctl(PR_CAPBSET_READ, cap) != 1) {
            return true;
        }
    }
    return false;
}

// Reads the EWMH check window from the root of the first screen. A missing property makes the
// reply call return 0, which counts as "no window manager yet" and not as an error.
bool hasSupportingWindowManager(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh) {
    xcb_window_t check = XCB_WINDOW_NONE;
    return xcb_ewmh_get_supporting_wm_check_reply(
               &ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, ewmh.screens[0]->root), &check,
               nullptr) != 0 &&
           check != XCB_WINDOW_NONE && c != nullptr;
}

// Whether the window manager manages new windows: it names itself on the root a little before
// it takes over mapping, and a window mapped in between stays unmanaged. A probe shows it.
bool managesWindows(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh) {
    const xcb_screen_t* screen = ewmh.screens[0];
    const xcb_window_t probe = xcb_generate_id(c);
    // The value mask is 0, so override-redirect stays off and the map request goes through the
    // window manager if one has taken over. An override-redirect window would bypass it and prove
    // nothing.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, probe);
    xcb_flush(c);
    bool managed = false;
    // The window manager lists the probe some time after the map request, so the client list is
    // asked again every 10 ms for up to 200 ms. The caller repeats the whole probe, which is why
    // this limit can be short.
    QDeadlineTimer deadline(200);
    while (!managed && !deadline.hasExpired()) {
        xcb_ewmh_get_windows_reply_t clients{};
        if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &clients,
                                           nullptr) != 0) {
            managed = std::find(clients.windows, clients.windows + clients.windows_len, probe) !=
                      clients.windows + clients.windows_len;
            // The reply owns the memory that clients.windows points into, so it is released only
            // after the search above has finished with the array.
            xcb_ewmh_get_windows_reply_wipe(&clients);
        }
        if (!managed) {
            QThread::msleep(10);
        }
    }
    // Runs for both results. After a miss the next call maps a new window, since one that was
    // mapped before the takeover would stay unmanaged and could not show that the manager has
    // arrived since.
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return managed;
}

// One complete check on a connection of its own, so nothing carries over between polls. A display
// that refuses the connection counts as not ready, which lets startOpenbox() call this in a loop.
bool windowManagerReady(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
    bool ready = false;
    if (xcb_connection_has_error(c) == 0) {
        xcb_ewmh_connection_t ewmh{};
        if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) != 0) {
            // The order saves work: the probe window is made only after a window manager has named
            // itself on the root, because without one the probe would use up its full 200 ms.
            ready = hasSupportingWindowManager(c, ewmh) && managesWindows(c, ewmh);
            xcb_ewmh_connection_wipe(&ewmh);
        }
    }
    // xcb_connect returns a connection object even when it fails, and that object has to be
    // released as well, so this stands outside the error check.
    xcb_disconnect(c);
    return ready;
}

} // namespace

// Stretches a deadline for slow machines. QB_TEST_TIME_SCALE sets the factor directly and may also
// shorten: 0.5 turns 5000 ms into 2500 ms. Otherwise the factor is 8 divided by the core count and
// at least 1, so 2 cores give 4 and 5000 ms becomes 20000 ms, while 16 cores leave it at 5000 ms.
std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds base) {
    bool ok = false;
    double scale = qEnvironmentVariable("QB_TEST_TIME_SCALE").toDouble(&ok);
    // Unset, non-numeric, zero and negative values all fall back to the core count.
    // hardware_concurrency() may return 0 when it does not know, hence the floor of 1 before the
    // division.
    if (!ok || scale <= 0) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        scale = std::max(1.0, 8.0 / cores);
    }
    return milliseconds(static_cast<std::int64_t>(static_cast<double>(base.count()) * scale));
}

// ---- SessionProcess ----

SessionProcess::SessionProcess(const QString& name, const QString& program,
                               const QStringList& arguments, const QProcessEnvironment& environment,
                               const QString& logPath)
    : name_(name), logPath_(logPath) {
    // Both output streams end up in the one log file, so waitForLine() finds a marker whichever
    // stream the program prints it on, and describe() shows errors along with the rest.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(logPath);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setProcessEnvironment(environment);
    // This runs in the child between fork and exec, where only async-signal-safe calls are
    // allowed: no allocation, no Qt, no logging.
    process_.setChildProcessModifier([] {
        // A group of its own, so stop() reaches whatever it starts; and gone with the test.
        setpgid(0, 0);
        // The kernel sends this signal when the thread that created the child ends, not just the
        // whole process. The object should therefore be constructed on a thread that outlives the
        // program it starts.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process_.start(program, arguments);
    if (!process_.waitForStarted(static_cast<int>(scaledDeadline(busDeadline).count()))) {
        throwReason(
            QStringLiteral("cannot start %1 (%2): %3").arg(name, program, process_.errorString()));
    }
}

SessionProcess::~SessionProcess() {
    stop();
}

bool SessionProcess::running() const {
    return process_.state() == QProcess::Running;
}

qint64 SessionProcess::pid() const {
    return process_.processId();
}

// Returns the next complete line that contains the marker, without its newline. The log is read
// afresh on every round and searched from scanned_, which moves to the end of the line returned,
// so a second call with the same marker finds a later line. Lines passed over on the way are not
// searched again.
QString SessionProcess::waitForLine(const QString& marker, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(deadline);
    const QByteArray wanted = marker.toUtf8();
    for (;;) {
        // Whether it ran is read before the log, so a line written just before the end counts.
        const bool wasRunning = running();
        QFile log(logPath_);
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        const qsizetype found = text.indexOf(wanted, scanned_);
        // A marker whose line has no newline yet counts as not found, so a half-written bus
        // address or display number is not returned. The next round searches from the same place
        // again.
        const qsizetype end = found >= 0 ? text.indexOf('\n', found) : -1;
        if (end >= 0) {
            // For "a\nunix:path=/x\n" and the marker "unix:", found is 2 and end is 14, so start
            // is 2 and the result is "unix:path=/x". When the marker is in the first line,
            // lastIndexOf gives -1 and start becomes 0.
            const qsizetype start = text.lastIndexOf('\n', found) + 1;
            scanned_ = end;
            return QString::fromUtf8(text.mid(start, end - start));
        }
        if (!wasRunning) {
            throwReason(QStringLiteral("%1 ended before it printed \"%2\"; %3")
                            .arg(name_, marker, describe()));
        }
        // Checked after the log was read, so even a deadline of zero gets one look at the output.
        if (timer.hasExpired()) {
            // The log excerpt goes in last, because a percent sign followed by a digit in it would
            // otherwise be taken for a placeholder by a later arg().
            throwReason(QStringLiteral("%1 did not print \"%2\" within %3 ms; %4")
                            .arg(name_, marker)
                            .arg(deadline.count())
                            .arg(describe()));
        }
        // Serves as the pause between two reads. It returns early when the process ends, so an
        // early death is reported without waiting out the deadline.
        process_.waitForFinished(std::min(20, remainingMs(timer)));
    }
}

// An empty result means the program is still running, and it is left running. A crash gives -1,
// which cannot be mistaken for a normal exit code, since those run from 0 to 255.
std::optional<int> SessionProcess::waitForExit(std::chrono::milliseconds deadline) {
    if (running()) {
        // The floor of 1 ms keeps a negative deadline from turning into an unlimited wait.
        process_.waitForFinished(static_cast<int>(std::max<std::int64_t>(1, deadline.count())));
    }
    if (running()) {
        return std::nullopt;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString SessionProcess::output() {
    QFile log(logPath_);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Builds the tail of the error messages: the state of the process and the last 15 non-empty lines
// of its log. With 20 lines the excerpt starts at index 5; with 3 lines the start would be -12 and
// is raised to 0, so all 3 appear.
QString SessionProcess::describe() {
    const QStringList lines = output().split(u'\n', Qt::SkipEmptyParts);
    const QString state = running() ? QStringLiteral("running")
                                    : QStringLiteral("ended with %1%2")
                                          .arg(process_.exitStatus() == QProcess::CrashExit
                                                   ? QStringLiteral("a crash, code ")
                                                   : QStringLiteral("exit code "))
                                          .arg(process_.exitCode());
    // One arg() call with all four strings replaces the placeholders in a single pass, so text
    // from the log is not itself searched for placeholders.
    return QStringLiteral("%1 is %2; the end of %3:\n  %4")
        .arg(name_, state, logPath_,
             lines.mid(std::max<qsizetype>(0, lines.size() - 15)).join(QStringLiteral("\n  ")));
}

void SessionProcess::stop() {
    // Taken before any waiting, because processId() goes back to 0 once the process has ended, and
    // the group still has to be named after that. The constructor made the child the leader of its
    // group, so its pid is the group's id.
    const qint64 group = process_.processId();
    if (process_.state() != QProcess::NotRunning && group > 0) {
        ::kill(static_cast<pid_t>(-group), SIGTERM);
        // The whole group was asked to end and the leader gets 3 seconds to do so. If it does not,
        // it is killed and waited for again, which bounds the two waits together at 6 seconds.
        if (!process_.waitForFinished(static_cast<int>(stopDeadline.count()))) {
            process_.kill();
            process_.waitForFinished(static_cast<int>(stopDeadline.count()));
        }
    }
    // The check for a positive id is essential: kill() with 0 would signal the group the tests
    // themselves run in.
    if (group > 0) {
        // Whatever the child started and left behind in its group.
        ::kill(static_cast<pid_t>(-group), SIGKILL);
    }
}

// ---- ShellSession ----

const char* shellName(Shell shell) {
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a Shell value is added. The "?" below covers a value outside the enumeration.
    switch (shell) {
    case Shell::kwin:
        return "kwin";
    case Shell::plasma:
        return "plasma";
    case Shell::gnome:
        return "gnome";
    case Shell::weston:
        return "weston";
    case Shell::openbox:
        return "openbox";
    }
    return "?";
}

// Returns the first missing requirement as a readable sentence, or nothing when the shell can be
// started. It starts no process, so a caller can use it to decide on skipping before it creates a
// session.
std::optional<QString> shellMissing(Shell shell) {
    QStringList needed{QStringLiteral("dbus-daemon")};
    switch (shell) {
    case Shell::kwin:
        needed << QStringLiteral("kwin_wayland") << QStringLiteral("Xwayland");
        break;
    case Shell::plasma:
        needed << QStringLiteral("kwin_wayland") << QStringLiteral("Xwayland")
               << QStringLiteral("kded5") << QStringLiteral("plasmashell");
        break;
    case Shell::gnome:
        needed << QStringLiteral("gnome-shell") << QStringLiteral("Xwayland");
        break;
    case Shell::weston:
        needed << QStringLiteral("weston") << QStringLiteral("Xwayland");
        break;
    case Shell::openbox:
        needed << QStringLiteral("openbox") << QStringLiteral("Xvfb");
        break;
    }
    for (const QString& program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return QStringLiteral("%1 is not installed (scripts/packages-test.txt lists it)")
                .arg(program);
        }
    }
    // The extension is no executable that a PATH search could find, so its system-wide directory
    // is looked for instead.
    if (shell == Shell::gnome &&
        !QDir(QStringLiteral("/usr/share/gnome-shell/extensions/") + appIndicatorExtension)
             .exists()) {
        return QStringLiteral("gnome-shell-extension-appindicator is not installed");
    }
    return std::nullopt;
}

ShellSession::ShellSession(Shell shell)
    : shell_(shell), dir_(QDir::tempPath() + "/qb-shell-XXXXXX") {
    if (!dir_.isValid()) {
        throwReason(QStringLiteral("cannot make a session directory: ") + dir_.errorString());
    }
    // QB_KEEP_SESSIONS=1 keeps the directories with the logs for a look afterwards.
    dir_.setAutoRemove(qEnvironmentVariable("QB_KEEP_SESSIONS") != QStringLiteral("1"));
    const QString root = dir_.path();
    // Readable by the owner alone: the directory holds the logs, the homes and the bus and Wayland
    // sockets of the session.
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* sub : {"runtime", "home", "config", "data", "cache", "state"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    // The XDG base directory specification requires mode 0700 for the runtime directory, and
    // programs may refuse or complain about one that is open to others.
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    base_ = QProcessEnvironment::systemEnvironment();
    // Nothing of the desktop the tests run in (or of the test harness's offscreen Qt) reaches
    // the shells or the programs in them.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS",
          "XAUTHORITY", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP",
          "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER",
          "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
        // With XDG_CONFIG_DIRS and XDG_DATA_DIRS gone as well, programs fall back to the default
        // system directories of the specification and not to those of the surrounding desktop.
        base_.remove(QString::fromLatin1(name));
    }
    // From here on base_ is the common ground for every program of the session. Values added to it
    // later, such as the bus addresses and XAUTHORITY, reach the programs spawned after that point
    // but not those already running.
    base_.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + "/runtime");
    base_.insert(QStringLiteral("HOME"), root + "/home");
    base_.insert(QStringLiteral("XDG_CONFIG_HOME"), root + "/config");
    base_.insert(QStringLiteral("XDG_DATA_HOME"), root + "/data");
    base_.insert(QStringLiteral("XDG_CACHE_HOME"), root + "/cache");
    base_.insert(QStringLiteral("XDG_STATE_HOME"), root + "/state");
    // GSettings without dconf, from a file the session writes: GNOME Shell's enabled
    // extensions come from here.
    base_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    // Keeps GTK programs from starting the accessibility bridge, which would look for a further
    // bus.
    base_.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));

    // The address is printed to descriptor 1, which is the log file, and waitForLine() picks it up
    // from there. Without --nofork a configured fork would leave the SessionProcess watching a
    // parent that has already exited.
    bus_ = spawn(QStringLiteral("the session bus"), QStringLiteral("dbus-daemon"),
                 QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")},
                 base_);
    busAddress_ = bus_->waitForLine(QStringLiteral("unix:"), scaledDeadline(busDeadline)).trimmed();
    base_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
}

ShellSession::~ShellSession() {
    // Clients go before what they depend on: programs first, then the shell, then the X server and
    // last the buses. In the opposite order the programs would lose their display or bus while
    // still running and fill the logs with errors.
    programs_.clear();
    stopShell();
    xServer_.reset();
    systemBus_.reset();
    bus_.reset();
    // Uses the name that connection() builds. Qt keeps connections by name for the whole process,
    // so without this a later session at the same address in memory would be handed the old
    // connection to a dead bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("qb-shell-session-") +
                                       QString::number(reinterpret_cast<quintptr>(this)));
}

std::unique_ptr<SessionProcess> ShellSession::spawn(const QString& name, const QString& program,
                                                    const QStringList& arguments,
                                                    const QProcessEnvironment& environment) {
    QString file = name;
    // Turns the display name into a file name, each run of other characters becoming one hyphen:
    // "the session bus" gives the-session-bus.log.
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    QString path = dir_.path() + "/" + file + ".log";
    // A second program of the same name gets "-2", the next "-3", and so on. Separate files keep
    // the earlier log for reading and let waitForLine() on a restarted program see none of the
    // previous run's lines.
    for (int n = 2; QFile::exists(path); ++n) {
        path = dir_.path() + "/" + file + "-" + QString::number(n) + ".log";
    }
    return std::make_unique<SessionProcess>(name, program, arguments, environment, path);
}

// Ends the current operation with an exception whose text begins with the shell's name. With a
// culprit the message also carries its state and the end of its log; null is for failures no
// process is to blame for.
void ShellSession::fail(const QString& what, SessionProcess* culprit) {
    throwReason(QStringLiteral("%1: %2").arg(QString::fromLatin1(shellName(shell_)), what) +
                (culprit != nullptr ? QStringLiteral("; ") + culprit->describe() : QString()));
}

// Returns once the chosen shell is ready for clients and throws otherwise. Each start method waits
// for a sign of its own, because the shells announce readiness in different ways.
void ShellSession::startShell() {
    if (const std::optional<QString> missing = shellMissing(shell_)) {
        fail(*missing, nullptr);
    }
    switch (shell_) {
    case Shell::kwin:
        startKWin();
        break;
    case Shell::plasma:
        startPlasma();
        break;
    case Shell::gnome:
        startGnome();
        break;
    case Shell::weston:
        startWeston();
        break;
    case Shell::openbox:
        startOpenbox();
        break;
    }
    // Comes after the start because display_ and the Wayland name are known only then. Services
    // that the bus launches on demand inherit the bus's environment, which was fixed before there
    // was a display.
    updateActivationEnvironment();
}

void ShellSession::updateActivationEnvironment() {
    const QProcessEnvironment session = environment();
    // Without the registration QtDBus cannot marshal the map as the dictionary of strings that the
    // bus method takes.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> activation;
    for (const char* name :
         {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"}) {
        const QString key = QString::fromLatin1(name);
        // A variable the session does not have is left out of the call, not sent as empty: a
        // program may treat an empty DISPLAY or XAUTHORITY differently from a missing one.
        if (session.contains(key)) {
            activation.insert(key, session.value(key));
        }
    }
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(activation);
    const QDBusMessage reply = connection().call(update);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        fail(QStringLiteral("cannot set the bus's activation environment: ") + reply.errorMessage(),
             nullptr);
    }
}

// The first call opens the connection and later calls get the same one back by its name, so
// polling through nameOwned() does not open a new connection each time. The object's address in
// the name keeps two sessions in one process apart.
QDBusConnection ShellSession::connection() const {
    return QDBusConnection::connectToBus(busAddress_,
                                         QStringLiteral("qb-shell-session-") +
                                             QString::number(reinterpret_cast<quintptr>(this)));
}

// Stops the panel and kded5 before the compositor they are clients of. The buses and the programs
// from start() keep running, so a test can watch how a program copes with the shell going away.
void ShellSession::stopShell() {
    plasmashell_.reset();
    kded_.reset();
    shellProcess_.reset();
    // For openbox the X server counts as part of the shell, and startOpenbox() makes a new one
    // next time. A server from startBareXServer() in another session stays up.
    if (shell_ == Shell::openbox) {
        xServer_.reset();
    }
}

// False before the first start and after stopShell() as well, since there is no process object
// then.
bool ShellSession::shellRunning() const {
    return shellProcess_ && shellProcess_->running();
}

void ShellSession::startKWin() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (capabilitiesRefused(program)) {
        // A copy carries no file capability (the extended attribute is not copied); it keeps
        // the name, since KWin's own Qt platform plugin loads only into a "kwin_wayland".
        QDir(dir_.path()).mkpath(QStringLiteral("bin"));
        const QString copy = dir_.path() + "/bin/kwin_wayland";
        // A copy from an earlier start of this session is used again; QFile::copy would refuse to
        // overwrite it.
        if (!QFile::exists(copy) && !QFile::copy(program, copy)) {
            fail(QStringLiteral("cannot copy kwin_wayland without its file capability"), nullptr);
        }
        program = copy;
    }
    // KWin starts the programs named on its command line once Wayland and Xwayland are up:
    // this one tells the session so, and which display Xwayland has.
    const QString readyFile = dir_.path() + "/kwin-ready";
    const QString script = dir_.path() + "/kwin-ready.sh";
    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("cannot write ") + script, nullptr);
    }
    // The script writes to a temporary name and then renames it within the same directory. The
    // rename is atomic, so the loop below, which only looks for the file's existence, cannot read
    // it before the display name is in it.
    scriptFile.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$DISPLAY\" > '%1.tmp' && mv "
                                    "'%1.tmp' '%1'\n")
                         .arg(readyFile)
                         .toUtf8());
    // Has to be closed before KWin runs it: the text may still be buffered, and Linux refuses to
    // execute a file that is open for writing.
    scriptFile.close();
    scriptFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A marker left from an earlier start would end the waiting loop at once and supply the old
    // display name.
    QFile::remove(readyFile);

    // Xwayland's socket goes into /tmp/.X11-unix, which KWin does not make (an X server or
    // the boot's tmpfiles do): without it KWin gives up at start.
    if (::mkdir("/tmp/.X11-unix", 01777) == 0) {
        ::chmod("/tmp/.X11-unix", 01777);
    } else if (errno != EEXIST) {
        // A directory that already exists is fine, as X servers on the machine share it. Any other
        // error is fatal here, where its cause can still be named.
        fail(QStringLiteral("cannot make /tmp/.X11-unix: ") +
                 QString::fromLocal8Bit(std::strerror(errno)),
             nullptr);
    }

    // A fixed name is enough: Wayland sockets lie in XDG_RUNTIME_DIR, which belongs to this
    // session alone, so sessions side by side do not collide.
    waylandDisplay_ = QStringLiteral("qb-kwin");
    QProcessEnvironment environment = base_;
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    // Screenshots for any client: KWin grants them otherwise only to programs whose desktop
    // entry asks for the interface.
    environment.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    shellProcess_ =
        spawn(QStringLiteral("kwin_wayland"), program,
              QStringList{QStringLiteral("--virtual"), QStringLiteral("--socket"), waylandDisplay_,
                          QStringLiteral("--xwayland"), QStringLiteral("--no-lockscreen"),
                          QStringLiteral("--width"), QStringLiteral("1280"),
                          QStringLiteral("--height"), QStringLiteral("800"), script},
              environment);
    const std::chrono::milliseconds deadline = scaledDeadline(kwinDeadline);
    // One timer covers both the marker file and the bus names further down. If the first takes 12
    // of 30 seconds, 18 remain for the second.
    QDeadlineTimer timer(deadline);
    while (!QFile::exists(readyFile)) {
        if (!shellProcess_->running()) {
            fail(QStringLiteral("kwin_wayland ended while starting"), shellProcess_.get());
        }
        if (timer.hasExpired()) {
            fail(QStringLiteral("Wayland and Xwayland not up within %1 ms").arg(deadline.count()),
                 shellProcess_.get());
        }
        // Waiting on the process, not just sleeping, lets QProcess notice its end, so the
        // running() check above sees it in the next round.
        shellProcess_->waitForExit(milliseconds(50));
    }
    QFile ready(readyFile);
    ready.open(QIODevice::ReadOnly);
    display_ = QString::fromUtf8(ready.readAll()).trimmed();
    // The script writes just a newline when DISPLAY is unset, which trims to an empty string.
    // Without this check the session would go on with no X display and fail later in a less
    // obvious place.
    if (display_.isEmpty()) {
        fail(QStringLiteral("KWin started no Xwayland"), shellProcess_.get());
    }
    // The marker shows that the display sockets work, not that KWin's services are on the bus, and
    // clients that use those would still fail.
    waitForNames({QStringLiteral("org.kde.KWin"), QStringLiteral("org.kde.kglobalaccel")},
                 milliseconds(timer.remainingTime()));
}

void ShellSession::startPlasma() {
    startKWin();
    // Before the shell: it has the bus start services that need the display.
    updateActivationEnvironment();
    const std::chrono::milliseconds deadline = scaledDeadline(plasmaDeadline);
    // Started after startKWin() has returned, so KWin's start has its own limit and does not eat
    // into the time for kded5 and plasmashell.
    QDeadlineTimer timer(deadline);
    // What startplasma sets up: kded5, which loads the tray watcher among its modules in a
    // full KDE session only, then the shell. The desktop's Qt 5 goes on Wayland.
    QProcessEnvironment plasma = environment();
    plasma.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    plasma.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    kded_ = spawn(QStringLiteral("kded5"), QStringLiteral("kded5"), {}, plasma);
    // The watcher must be there before plasmashell starts, as the tray registers its host with it.
    waitForNames({QStringLiteral("org.kde.StatusNotifierWatcher")},
                 milliseconds(timer.remainingTime()));
    // --no-respawn: a shell that crashes fails the test rather than coming back unseen.
    plasmashell_ = spawn(QStringLiteral("plasmashell"), QStringLiteral("plasmashell"),
                         {QStringLiteral("--no-respawn")}, plasma);
    // The system tray applet registers its host under the shell's pid once the panel loaded.
    const QString host =
        QStringLiteral("org.kde.StatusNotifierHost-") + QString::number(plasmashell_->pid());
    // A loop of its own in place of waitForNames(), which watches the compositor: here plasmashell
    // is the process that may end, and its log is the one worth showing. The host name ends in the
    // pid, so for pid 4321 it is org.kde.StatusNotifierHost-4321.
    for (const QString& name : {QStringLiteral("org.kde.plasmashell"), host}) {
        while (!nameOwned(name)) {
            if (!plasmashell_->running()) {
                fail(QStringLiteral("plasmashell ended before %1 came on the bus").arg(name),
                     plasmashell_.get());
            }
            if (timer.hasExpired()) {
                fail(QStringLiteral("%1 not on the bus within %2 ms")
                         .arg(name)
                         .arg(deadline.count()),
                     plasmashell_.get());
            }
            plasmashell_->waitForExit(milliseconds(50));
        }
    }
}

// The process that draws the panel, which in a Plasma session is not the compositor. Gives 0 when
// no plasmashell has been started or it was stopped.
qint64 ShellSession::panelPid() const {
    return plasmashell_ ? plasmashell_->pid() : 0;
}

void ShellSession::startGnome() {
    // The AppIndicator extension puts StatusNotifierItems in the top bar.
    QDir(dir_.path()).mkpath(QStringLiteral("config/glib-2.0/settings"));
    QFile keyfile(dir_.path() + "/config/glib-2.0/settings/keyfile");
    if (!keyfile.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("cannot write the GSettings key file"), nullptr);
    }
    // In the keyfile backend the group is the settings path without its outer slashes and the
    // value is GVariant text, hence the quoted list. The file has to be complete before
    // gnome-shell starts and reads it.
    keyfile.write(QStringLiteral("[org/gnome/shell]\nenabled-extensions=['%1']\n")
                      .arg(appIndicatorExtension)
                      .toUtf8());
    keyfile.close();

    // GNOME Shell asks logind on the system bus and gives up without a bus at all; an empty
    // private one lets it run (no logind there: it goes without seat and session).
    if (!systemBus_) {
        systemBus_ = spawn(QStringLiteral("the stand-in system bus"), QStringLiteral("dbus-daemon"),
                           QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                       QStringLiteral("--print-address=1")},
                           base_);
        systemBusAddress_ =
            systemBus_->waitForLine(QStringLiteral("unix:"), scaledDeadline(busDeadline)).trimmed();
        // Goes into base_ and not just the shell's environment, so programs started later see the
        // same private bus. Since stopShell() leaves this bus running, a restarted shell finds it
        // at the same address.
        base_.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBusAddress_);
    }

    waylandDisplay_ = QStringLiteral("qb-gnome");
    QProcessEnvironment environment = base_;
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    shellProcess_ =
        spawn(QStringLiteral("gnome-shell"), QStringLiteral("gnome-shell"),
              QStringList{QStringLiteral("--headless"), QStringLiteral("--wayland"),
                          QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800"),
                          QStringLiteral("--wayland-display"), waylandDisplay_},
              environment);
    const std::chrono::milliseconds deadline = scaledDeadline(gnomeDeadline);
    // Runs alongside the wait for the log line, which is given the full deadline. What that wait
    // leaves over goes to the bus names at the end.
    QDeadlineTimer timer(deadline);
    const QString line =
        shellProcess_->waitForLine(QStringLiteral("Using public X11 display"), deadline);
    // Takes the colon and the digits after the word "display" and leaves the rest of the line:
    // "Using public X11 display :1, and more" gives ":1".
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("display (:[0-9]+)")).match(line);
    if (!match.hasMatch()) {
        fail(QStringLiteral("no X11 display in \"%1\"").arg(line), shellProcess_.get());
    }
    display_ = match.captured(1);
    // Mutter's Xwayland admits only clients with the cookie it writes into the runtime
    // directory (it passes XAUTHORITY only to the programs it starts itself).
    const QStringList cookies =
        QDir(dir_.path() + "/runtime")
            .entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
    if (cookies.isEmpty()) {
        fail(QStringLiteral("no Xwayland cookie in the runtime directory"), shellProcess_.get());
    }
    // Put into base_ so that environment() hands the cookie to programs and
    // updateActivationEnvironment() passes it on to the bus.
    base_.insert(QStringLiteral("XAUTHORITY"), dir_.path() + "/runtime/" + cookies.first());
    waitForNames(
        {QStringLiteral("org.gnome.Shell"), QStringLiteral("org.kde.StatusNotifierWatcher")},
        milliseconds(timer.remainingTime()));
}

void ShellSession::startWeston() {
    waylandDisplay_ = QStringLiteral("qb-weston");
    shellProcess_ =
        spawn(QStringLiteral("weston"), QStringLiteral("weston"),
              QStringList{QStringLiteral("--backend=headless-backend.so"),
                          QStringLiteral("--socket=") + waylandDisplay_,
                          QStringLiteral("--xwayland"), QStringLiteral("--idle-time=0")},
              base_);
    // Weston is taken as ready when Xwayland's display is announced in its log; there are no bus
    // names to wait for as with KWin and GNOME Shell.
    const QString line = shellProcess_->waitForLine(QStringLiteral("xserver listening on display"),
                                                    scaledDeadline(westonDeadline));
    // Section -1 is the text after the last space, so "xserver listening on display :0" gives
    // ":0". The check for the colon catches a line with a different ending.
    display_ = line.section(u' ', -1).trimmed();
    if (!display_.startsWith(u':')) {
        fail(QStringLiteral("no X11 display in \"%1\"").arg(line), shellProcess_.get());
    }
}

QString ShellSession::startXvfb(const QString& name) {
    // A display far above the ones compositors take for Xwayland (from :0 upwards, each
    // checking lock files its own way), so sessions that run side by side do not collide.
    QDeadlineTimer timer(scaledDeadline(xServerDeadline));
    // Up to eight numbers are tried under the one timer above. A number whose lock file exists
    // costs an attempt but no time.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // bounded(700) yields 0 to 699, so the display lies between :200 and :899.
        const int number = 200 + static_cast<int>(QRandomGenerator::global()->bounded(700));
        const QString display = QStringLiteral(":") + QString::number(number);
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
            continue;
        }
        xServer_ =
            spawn(name, QStringLiteral("Xvfb"),
                  // -noreset: the server would reset when its last client leaves
                  // (the probes below), refusing connections meanwhile.
                  QStringList{display, QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x800x24")},
                  base_);
        for (;;) {
            // Read before the connection attempt, so that success is credited to a server that was
            // running when the attempt began.
            const bool wasRunning = xServer_->running();
            xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
            const bool up = xcb_connection_has_error(c) == 0;
            xcb_disconnect(c);
            // Up, and ours: the lock file names the server that holds the display. (The
            // server links the lock file into place whole, so it is never read half written.)
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
            // The lock file holds the pid padded with spaces and followed by a newline, so it is
            // trimmed before conversion. A missing or unreadable file gives 0, which means no
            // holder is known yet and the loop goes on.
            const qint64 holder =
                lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
            // A successful connection alone is not enough, because it might have reached another
            // session's server on the same number. The pid in the lock file settles whose server
            // answered.
            if (up && wasRunning && holder == xServer_->pid()) {
                return display;
            }
            if (!wasRunning) {
                break; // taken after all: another number
            }
            if (holder != 0 && holder != xServer_->pid()) {
                // Another session's server took the number between the look above and the
                // start: this one gives up ("already active"), though not always at once.
                xServer_.reset();
                break;
            }
            if (timer.hasExpired()) {
                fail(QStringLiteral("Xvfb %1 not up in time").arg(display), xServer_.get());
            }
            QThread::msleep(20);
        }
    }
    fail(QStringLiteral("Xvfb found no free display"), xServer_.get());
}

// Gives the session an X display without a shell to manage it. As no shell is running,
// environment() then reports an x11 session.
void ShellSession::startBareXServer() {
    if (shell_ == Shell::openbox) {
        fail(QStringLiteral("the openbox session has its X server already"), nullptr);
    }
    display_ = startXvfb(QStringLiteral("Xvfb"));
}

void ShellSession::startOpenbox() {
    // There is no server on the first start and none after stopShell(), which takes it down with
    // openbox. An existing one is kept along with its display_.
    if (!xServer_) {
        display_ = startXvfb(QStringLiteral("Xvfb"));
    }
    QProcessEnvironment environment = base_;
    environment.insert(QStringLiteral("DISPLAY"), display_);
    shellProcess_ = spawn(QStringLiteral("openbox"), QStringLiteral("openbox"),
                          QStringList{QStringLiteral("--sm-disable")}, environment);
    const std::chrono::milliseconds deadline = scaledDeadline(xServerDeadline);
    QDeadlineTimer timer(deadline);
    // The bare process start says little: a program that maps its window before openbox has taken
    // over would stay unmanaged. The loop therefore waits until a probe window has been accepted.
    while (!windowManagerReady(display_)) {
        if (!shellProcess_->running()) {
            fail(QStringLiteral("openbox ended while starting"), shellProcess_.get());
        }
        if (timer.hasExpired()) {
            fail(QStringLiteral("openbox did not take over %1 within %2 ms")
                     .arg(display_)
                     .arg(deadline.count()),
                 shellProcess_.get());
        }
        QThread::msleep(20);
    }
}

// Built anew on every call from base_ and the current state, so programs started before and after
// a shell restart may get different values.
QProcessEnvironment ShellSession::environment() const {
    QProcessEnvironment environment = base_;
    if (!display_.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display_);
    }
    // waylandDisplay_ keeps its value after stopShell(), so the shell must also be running for it
    // to count. Otherwise programs would be pointed at a socket nobody serves; they get the
    // session type x11 instead.
    const bool wayland = !waylandDisplay_.isEmpty() && shellRunning();
    if (wayland) {
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    }
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"),
                       wayland ? QStringLiteral("wayland") : QStringLiteral("x11"));
    if (shell_ == Shell::kwin || shell_ == Shell::plasma) {
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    } else if (shell_ == Shell::gnome) {
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    }
    return environment;
}

// Makes the test process itself a client of the session. Libraries tend to read these variables
// once, so this belongs before the connection or application object that depends on them is
// created, and not while other threads read the environment.
void ShellSession::exportToThisProcess() const {
    const QProcessEnvironment environment = this->environment();
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "DISPLAY", "XAUTHORITY",
          "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"}) {
        const QString key = QString::fromLatin1(name);
        if (environment.contains(key)) {
            qputenv(name, environment.value(key).toUtf8());
        } else {
            // Clearing matters as much as setting: a WAYLAND_DISPLAY left from the surrounding
            // desktop would send the test's own windows there.
            qunsetenv(name);
        }
    }
}

// Starts a program in the session and keeps it until the session is destroyed. The reference stays
// valid when more programs are added, because the list holds pointers and the objects themselves
// do not move.
SessionProcess& ShellSession::start(const QString& name, const QString& program,
                                    const QStringList& arguments,
                                    const QProcessEnvironment& extra) {
    QProcessEnvironment environment = this->environment();
    for (const QString& key : extra.keys()) {
        // Entries in extra win over the session's values. They can replace a variable or add one,
        // but not remove one.
        environment.insert(key, extra.value(key));
    }
    programs_.push_back(spawn(name, program, arguments, environment));
    return *programs_.back();
}

bool ShellSession::nameOwned(const QString& name) const {
    QDBusConnection bus = connection();
    // Any trouble with the bus counts as "not owned", so the waiting loops try again and report
    // their own timeout.
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    // Asks whether the name has an owner now. The question does not make the bus start the
    // service, so the polling does not bring about what it waits for.
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(name);
    return owned.isValid() && owned.value();
}

void ShellSession::waitForNames(const QStringList& names, std::chrono::milliseconds deadline) {
    // The limit applies to all names together, not to each. They are awaited in turn, and one that
    // appeared in the meantime passes at its first check.
    QDeadlineTimer timer(deadline);
    for (const QString& name : names) {
        while (!nameOwned(name)) {
            // Comes after the ownership check and before the timeout, so a shell that has died is
            // reported as such with its log and not as a missing name.
            if (shellProcess_ && !shellProcess_->running()) {
                fail(QStringLiteral("the shell ended before %1 came on the bus").arg(name),
                     shellProcess_.get());
            }
            if (timer.hasExpired()) {
                fail(QStringLiteral("%1 not on the bus within %2 ms")
                         .arg(name)
                         .arg(deadline.count()),
                     shellProcess_.get());
            }
            if (shellProcess_) {
                shellProcess_->waitForExit(milliseconds(50));
            } else {
                // Without a shell process there is nothing to wait on, so a plain sleep keeps the
                // same 50 ms rhythm.
                QThread::msleep(50);
            }
        }
    }
}

} // namespace qb::test
