// SPDX-License-Identifier: GPL-3.0-or-later
// The real desktop shells, started headless for a test: each session has its own runtime
// directory, home, session bus (and, for GNOME Shell, an empty system bus in place of the
// machine's), so nothing reaches the user's desktop and sessions can run side by side.
//
// Every wait has a deadline scaled to the machine; a child that dies or a deadline that
// passes throws std::runtime_error at once, with the reason and the tail of the child's
// output. Every child runs in its own process group, and the whole group is stopped when the
// session goes, so services the bus activated and servers a shell started go with it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qb::test {

// A base deadline stretched for slow machines: QB_TEST_TIME_SCALE when set, else by how far
// the machine has fewer than eight cores (a 2-core CI machine waits four times as long).
std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds base);

// A child in its own process group whose merged output goes to a log file (read for waits
// and error messages; a pipe nobody drains would stall a chatty shell). Stopping it (or
// destroying it) sends SIGTERM to the group, then SIGKILL to whatever is left.
class SessionProcess {
public:
    SessionProcess(const QString& name, const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QString& logPath);
    ~SessionProcess();
    SessionProcess(const SessionProcess&) = delete;
    SessionProcess& operator=(const SessionProcess&) = delete;

    [[nodiscard]] bool running() const;
    qint64 pid() const;
    // Waits until a line of its output contains `marker`; returns that line. Throws when the
    // child ends or the deadline passes first.
    QString waitForLine(const QString& marker, std::chrono::milliseconds deadline);
    // Waits for the child to end by itself; its exit code, or nothing at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline);
    // All output so far.
    QString output();
    [[nodiscard]] QString logPath() const { return logPath_; }
    // The reason for a failure: what the child is, its state and its last lines.
    QString describe();
    void stop();

private:
    QString name_;
    QString logPath_;
    QProcess process_;
    qsizetype scanned_ = 0; // output before this offset was already searched by waitForLine
};

enum class Shell {
    kwin,    // kwin_wayland --virtual with Xwayland
    plasma,  // the same KWin with Plasma's desktop: kded5 (the tray watcher) and plasmashell
    gnome,   // gnome-shell --headless --wayland with Xwayland and the AppIndicator extension
    weston,  // weston's headless backend with Xwayland
    openbox, // openbox on Xvfb: an EWMH X11 window manager, no tray
};

const char* shellName(Shell shell);

class ShellSession {
public:
    // Makes the directories and starts the private bus; the shell starts with startShell(),
    // so a test can start a program on the bus before the shell (a tray host that comes late).
    explicit ShellSession(Shell shell);
    ~ShellSession();
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    // Starts the shell and waits until its parts a test talks to are up: the compositor's
    // sockets and its DBus names (KWin and kglobalaccel; GNOME Shell and the tray watcher;
    // for Plasma also kded5's tray watcher and plasmashell with its tray host).
    void startShell();
    void stopShell();
    [[nodiscard]] bool shellRunning() const;
    // plasmashell's pid in a Plasma session (its tray host is named after it), else 0.
    [[nodiscard]] qint64 panelPid() const;

    // An X server without a window manager on the session's bus, for programs that must run
    // before the shell does (only for kwin, gnome and weston sessions). Sets display().
    void startBareXServer();

    // The environment for a program that runs in this session.
    [[nodiscard]] QProcessEnvironment environment() const;
    // Puts DBUS_SESSION_BUS_ADDRESS, DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR of this
    // session into the calling process's own environment (before it first touches the bus).
    void exportToThisProcess() const;
    // Starts a program in the session; it is stopped with the session at the latest.
    SessionProcess& start(const QString& name, const QString& program,
                          const QStringList& arguments = {}, const QProcessEnvironment& extra = {});

    [[nodiscard]] Shell shell() const { return shell_; }
    [[nodiscard]] QString busAddress() const { return busAddress_; }
    [[nodiscard]] QString display() const { return display_; }
    [[nodiscard]] QString waylandDisplay() const { return waylandDisplay_; }
    [[nodiscard]] QString directory() const { return dir_.path(); }

    // A connection of this process to the session bus (private, whatever the environment).
    [[nodiscard]] QDBusConnection connection() const;
    // Whether `name` has an owner on the session bus.
    [[nodiscard]] bool nameOwned(const QString& name) const;
    // Waits until every name has an owner; throws with the shell's output otherwise.
    void waitForNames(const QStringList& names, std::chrono::milliseconds deadline);

private:
    void startKWin();
    void startPlasma();
    // What a session manager does once the display is up: services the bus starts from then
    // on (kglobalaccel, say) get the display.
    void updateActivationEnvironment();
    void startGnome();
    void startWeston();
    void startOpenbox();
    QString startXvfb(const QString& name);
    [[noreturn]] void fail(const QString& what, SessionProcess* culprit);
    std::unique_ptr<SessionProcess> spawn(const QString& name, const QString& program,
                                          const QStringList& arguments,
                                          const QProcessEnvironment& environment);

    Shell shell_;
    QTemporaryDir dir_;
    QProcessEnvironment base_;
    QString busAddress_;
    QString systemBusAddress_;
    QString display_;
    QString waylandDisplay_;
    std::unique_ptr<SessionProcess> bus_;
    std::unique_ptr<SessionProcess> systemBus_;
    std::unique_ptr<SessionProcess> xServer_;
    std::unique_ptr<SessionProcess> shellProcess_;
    // Plasma's processes beside KWin (shellProcess_), stopped before it.
    std::unique_ptr<SessionProcess> kded_;
    std::unique_ptr<SessionProcess> plasmashell_;
    std::vector<std::unique_ptr<SessionProcess>> programs_;
};

// Why a shell cannot run on this machine (a missing binary), or nothing when it can.
std::optional<QString> shellMissing(Shell shell);

} // namespace qb::test
