// SPDX-License-Identifier: GPL-3.0-or-later
// The frontmost application as the real compositors report it: the program's KWin script in
// kwin_wayland, its Shell extension in GNOME Shell, each headless on a private bus, with real
// Wayland clients (weston-terminal, a Qt window with an app id of an installed desktop entry)
// taking the focus. On Plasma also the keyboard layout KWin applies.
// Usage: desktop_focus_test kwin|gnome [gtest options]
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>

#include <gtest/gtest.h>

#include "desktop_support.h"
#include "focus_tracker.h"
#include "frontmost_application.h"
#include "keyboard_sources.h"
#include "shell_session.h"

namespace {

using namespace std::chrono_literals;
using qb::test::Shell;
using qb::test::ShellSession;

std::unique_ptr<ShellSession> session;
Shell shell = Shell::kwin;

// Runs the event loop (the DBus reports arrive through it) until `done` holds.
template <typename Done> bool waitFor(Done done, std::chrono::milliseconds base = 15s) {
    QDeadlineTimer deadline(qb::test::scaledDeadline(base));
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString shellLog();

// The application id of the probe window and the desktop entry installed for it, whose name
// the probe's executable (this test) does not share.
constexpr const char* probeAppId = "io.github.quillbrook.FocusProbe";
constexpr const char* probeDesktopId = "io.github.quillbrook.FocusProbe.desktop";
constexpr const char* probeName = "Focus Probe";

// Before the shell starts: GNOME Shell's window tracker knows the applications installed then.
void installProbeEntry() {
    const QString directory = session->directory() + "/data/applications";
    QDir().mkpath(directory);
    QFile entry(directory + "/" + QLatin1String(probeDesktopId));
    if (!entry.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the probe's desktop entry");
    }
    // GLib takes an entry only when its Exec names a program that exists.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n"
                               "Exec=\"%2\" wayland-window\n")
                    .arg(QLatin1String(probeName), QCoreApplication::applicationFilePath())
                    .toUtf8());
}

std::int32_t frontmost() {
    return qb::QBFrontmostPID().value_or(-1);
}

qb::test::SessionProcess& openTerminal(const char* name) {
    return session->start(QString::fromLatin1(name), QStringLiteral("weston-terminal"));
}

// An X11 client of its own (this program in its window mode) on the session's Xwayland.
qb::test::SessionProcess& openX11Window(const char* name) {
    return session->start(QString::fromLatin1(name), QCoreApplication::applicationFilePath(),
                          {QStringLiteral("x11-window")});
}

// Asks the window manager to activate the X11 window of process `pid` as a pager does (source
// 2), which no focus-stealing prevention holds back (a test has no user input to give a window
// focus). The time is 0, which each compositor replaces with a time of its own: under Xwayland a
// fresh X server time is compared with the times of the Wayland side, and both mutter and KWin
// then left a later request for a window they had activated before undone now and then.
bool activateX11WindowOf(qint64 pid) {
    xcb_connection_t* connection =
        xcb_connect(session->display().toLocal8Bit().constData(), nullptr);
    xcb_ewmh_connection_t ewmh{};
    bool done = false;
    if (xcb_connection_has_error(connection) == 0 &&
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr) != 0) {
        done = waitFor([&] {
            xcb_ewmh_get_windows_reply_t clients{};
            if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &clients,
                                               nullptr) == 0) {
                return false;
            }
            xcb_window_t found = XCB_WINDOW_NONE;
            for (std::uint32_t i = 0; i < clients.windows_len; ++i) {
                std::uint32_t windowPid = 0;
                if (xcb_ewmh_get_wm_pid_reply(&ewmh, xcb_ewmh_get_wm_pid(&ewmh, clients.windows[i]),
                                              &windowPid, nullptr) != 0 &&
                    windowPid == pid) {
                    found = clients.windows[i];
                }
            }
            xcb_ewmh_get_windows_reply_wipe(&clients);
            if (found == XCB_WINDOW_NONE) {
                return false;
            }
            xcb_ewmh_request_change_active_window(&ewmh, 0, found,
                                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, XCB_WINDOW_NONE);
            xcb_flush(connection);
            return true;
        });
        xcb_ewmh_connection_wipe(&ewmh);
    }
    xcb_disconnect(connection);
    return done;
}

// The pid of the active X11 window as the window manager announces it; 0 for none.
std::uint32_t activeX11WindowPid() {
    xcb_connection_t* connection =
        xcb_connect(session->display().toLocal8Bit().constData(), nullptr);
    xcb_ewmh_connection_t ewmh{};
    std::uint32_t pid = 0;
    if (xcb_connection_has_error(connection) == 0 &&
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr) != 0) {
        xcb_window_t active = XCB_WINDOW_NONE;
        if (xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, 0), &active,
                                             nullptr) != 0 &&
            active != XCB_WINDOW_NONE) {
            xcb_ewmh_get_wm_pid_reply(&ewmh, xcb_ewmh_get_wm_pid(&ewmh, active), &pid, nullptr);
        }
        xcb_ewmh_connection_wipe(&ewmh);
    }
    xcb_disconnect(connection);
    return pid;
}

// The Wayland window mode: a Qt window whose app id is the probe's, until killed.
int showWaylandWindow(int argc, char** argv) {
    QGuiApplication::setDesktopFileName(QLatin1String(probeAppId));
    QGuiApplication application(argc, argv);
    class Window final : public QRasterWindow {
    protected:
        void paintEvent(QPaintEvent* event) override {
            QPainter(this).fillRect(event->rect(), Qt::white);
        }
    } window;
    window.resize(200, 150);
    window.show();
    return QGuiApplication::exec();
}

// The window mode: one mapped top-level window with this process's pid, until killed.
int showX11Window() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_ewmh_connection_t ewmh{};
    if (xcb_connection_has_error(connection) != 0 ||
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr) == 0) {
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // A background, so that the server paints the window when it maps: Xwayland gives the
    // compositor a window to show (and focus) only once it has content.
    const std::uint32_t background = screen->white_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &background);
    xcb_ewmh_set_wm_pid(&ewmh, window, static_cast<std::uint32_t>(getpid()));
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        std::free(event);
    }
    return 0;
}

TEST(Focus, TheFocusedWindowsPid) {
    // Shared with the watcher, which outlives this test until it is replaced at the end.
    const auto reports = std::make_shared<int>(0);
    qb::QBWatchFocusReports([reports] { ++*reports; });
    qb::QBStartFocusTracking();
    ASSERT_TRUE(waitFor([] { return session->nameOwned(QLatin1String(qb::focusService)); }));
    {
        // A real Wayland client.
        auto& terminal = openTerminal("the terminal");
        const auto terminalPid = static_cast<std::int32_t>(terminal.pid());
        EXPECT_TRUE(waitFor([&] { return frontmost() == terminalPid; }))
            << "frontmost " << frontmost() << ", terminal " << terminalPid;
        // The application in front, as profiles bound to applications know it, and the watcher
        // told of the change.
        EXPECT_TRUE(waitFor([&] { return *reports > 0; })) << "no focus report was passed on";
        const auto identity = qb::QBFrontmostApplication();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->pid, std::optional<std::int32_t>(terminalPid));
        EXPECT_EQ(identity->executable, "weston-terminal");
        // When the focused window goes, the focus moves on: here to no window at all.
        terminal.stop();
        EXPECT_TRUE(waitFor([&] { return frontmost() == 0; })) << "frontmost " << frontmost();
    }
    // Windows of two other processes (through Xwayland), activated in turn as a task bar
    // activates them. Asked again until it holds: a window manager drops a request for a window
    // it is still mapping. Whether the window manager activated the window (its own
    // _NET_ACTIVE_WINDOW) tells a refused request from a report of ours that never came.
    const auto activate = [](qb::test::SessionProcess& window) {
        const auto pid = static_cast<std::int32_t>(window.pid());
        if (waitFor([&] {
                return activateX11WindowOf(pid) &&
                       waitFor([&] { return frontmost() == pid; }, 500ms);
            })) {
            return;
        }
        const bool activated = activeX11WindowPid() == static_cast<std::uint32_t>(pid);
        ADD_FAILURE() << "frontmost " << frontmost() << ", window " << pid
                      << (activated ? " (active)" : " (never activated)") << "\n"
                      << window.describe().toStdString() << shellLog().toStdString();
    };
    auto& first = openX11Window("the first X11 window");
    activate(first);
    auto& second = openX11Window("the second X11 window");
    activate(second);
    // The window manager gives the focus back when the active window goes. (Not asked for
    // again from outside: both shells left such a request, for a window they had activated
    // before, undone now and then, pager's or not.)
    second.stop();
    const auto firstPid = static_cast<std::int32_t>(first.pid());
    EXPECT_TRUE(waitFor([&] { return frontmost() == firstPid; }))
        << "frontmost " << frontmost() << ", first window " << firstPid;
    first.stop();
    EXPECT_TRUE(waitFor([&] { return frontmost() == 0; })) << "frontmost " << frontmost();
    qb::QBWatchFocusReports({});
}

// Starts the focus tracking and the probe window (this binary as a Qt Wayland client named by
// the probe's desktop id), and waits until the compositor reports it in front with that id.
// nullptr, with the reason as a test failure, when it never comes.
qb::test::SessionProcess* startProbeInFront() {
    qb::QBStartFocusTracking();
    if (!waitFor([] { return session->nameOwned(QLatin1String(qb::focusService)); })) {
        ADD_FAILURE() << "the focus service never owned its name";
        return nullptr;
    }
    QProcessEnvironment wayland;
    wayland.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    auto& probe =
        session->start(QStringLiteral("the probe window"), QCoreApplication::applicationFilePath(),
                       {QStringLiteral("wayland-window")}, wayland);
    const auto probePid = static_cast<std::int32_t>(probe.pid());
    if (!waitFor([&] {
            return frontmost() == probePid && qb::QBFrontmostDesktopId() == probeDesktopId;
        })) {
        ADD_FAILURE() << "frontmost " << frontmost() << " \"" << qb::QBFrontmostDesktopId()
                      << "\", probe " << probePid << "\n"
                      << probe.describe().toStdString() << shellLog().toStdString();
        return nullptr;
    }
    return &probe;
}

TEST(Focus, TheApplicationByItsDesktopId) {
    qb::test::SessionProcess* started = startProbeInFront();
    ASSERT_NE(started, nullptr);
    auto& probe = *started;
    const auto probePid = static_cast<std::int32_t>(probe.pid());
    const auto identity = qb::QBFrontmostApplication();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->pid, std::optional<std::int32_t>(probePid));
    EXPECT_EQ(identity->desktopId, probeDesktopId);
    EXPECT_EQ(identity->name, probeName);
    // Named by the entry, not by the executable, which could never have matched it.
    EXPECT_EQ(identity->executable, qb::executableName(static_cast<std::int32_t>(getpid())));
    EXPECT_NE(identity->executable + ".desktop", probeDesktopId);
    EXPECT_EQ(identity->bindingKey(), probeDesktopId);
    probe.stop();
    EXPECT_TRUE(waitFor([&] { return frontmost() == 0 && qb::QBFrontmostDesktopId().empty(); }))
        << "frontmost " << frontmost() << " \"" << qb::QBFrontmostDesktopId() << "\"";
}

// Runs a script in KWin, so that its calls come from the compositor's own connection.
bool runKWinScript(const QString& name, const QString& source) {
    const QString error = qb::test::runKWinScript(session->directory(), name, source);
    if (!error.isEmpty()) {
        ADD_FAILURE() << error.toStdString();
    }
    return error.isEmpty();
}

TEST(Focus, ReportsWithoutADesktopId) {
    if (shell != Shell::kwin) {
        GTEST_SKIP() << "a script of the test's own runs in KWin only";
    }
    qb::test::SessionProcess* started = startProbeInFront();
    ASSERT_NE(started, nullptr);
    auto& probe = *started;
    const auto probePid = static_cast<std::int32_t>(probe.pid());
    const QString call = QStringLiteral("callDBus('%1', '%2', '%3', 'WindowActivated', %4);\n")
                             .arg(QLatin1String(qb::focusService), QLatin1String(qb::focusPath),
                                  QLatin1String(qb::focusInterface));
    const std::string executable = qb::executableName(probePid);
    // An id that can name no desktop file counts as none: the executable names the application.
    ASSERT_TRUE(runKWinScript(
        QStringLiteral("qb-test-bad-id"),
        call.arg(QStringLiteral("%1, 'applications/%2'").arg(probePid).arg(probeAppId))));
    EXPECT_TRUE(waitFor([&] { return qb::QBFrontmostDesktopId().empty(); }))
        << '"' << qb::QBFrontmostDesktopId() << '"';
    std::optional<qb::ApplicationIdentity> identity = qb::QBFrontmostApplication();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->desktopId, "");
    EXPECT_EQ(identity->bindingKey(), executable);
    // Back to the probe's id, then the pid alone, as the script of an earlier package reports.
    ASSERT_TRUE(runKWinScript(QStringLiteral("qb-test-good-id"),
                              call.arg(QStringLiteral("%1, '%2'").arg(probePid).arg(probeAppId))));
    EXPECT_TRUE(waitFor([&] { return qb::QBFrontmostDesktopId() == probeDesktopId; }));
    ASSERT_TRUE(
        runKWinScript(QStringLiteral("qb-test-pid-alone"), call.arg(QString::number(probePid))));
    EXPECT_TRUE(waitFor([&] { return qb::QBFrontmostDesktopId().empty(); }))
        << '"' << qb::QBFrontmostDesktopId() << '"';
    EXPECT_EQ(frontmost(), probePid);
    identity = qb::QBFrontmostApplication();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->pid, std::optional<std::int32_t>(probePid));
    EXPECT_EQ(identity->bindingKey(), executable);
    probe.stop();
    EXPECT_TRUE(waitFor([&] { return frontmost() == 0; })) << "frontmost " << frontmost();
}

TEST(Focus, OnlyTheCompositorIsBelieved) {
    qb::QBStartFocusTracking();
    ASSERT_TRUE(waitFor([] { return session->nameOwned(QLatin1String(qb::focusService)); }));
    constexpr std::int32_t posed = 4242424;
    // Another program of the session poses as the compositor.
    QDBusConnection intruder =
        QDBusConnection::connectToBus(session->busAddress(), QStringLiteral("intruder"));
    ASSERT_TRUE(intruder.isConnected());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(qb::focusService), QLatin1String(qb::focusPath),
        QLatin1String(qb::focusInterface), QStringLiteral("WindowActivated"));
    call.setArguments({posed});
    // Asynchronous: the receiver runs on this very thread.
    const QDBusPendingCall pending = intruder.asyncCall(call, 5000);
    ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
    const QDBusMessage reply = pending.reply();
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");
    QCoreApplication::processEvents();
    EXPECT_NE(frontmost(), posed);
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
}

// The raise the program asks of the compositor brings its own window forward and nothing
// else: asked by this process, which holds the report object's name but shows no window, it
// leaves another process's window behind the focused one; and in GNOME Shell, where the
// extension answers on the bus, no other client may ask at all.
TEST(Focus, TheRaiseBringsOnlyTheProgramsOwnWindow) {
    qb::test::SessionProcess* started = startProbeInFront();
    ASSERT_NE(started, nullptr);
    auto& terminal = openTerminal("the terminal over the probe");
    const auto terminalPid = static_cast<std::int32_t>(terminal.pid());
    ASSERT_TRUE(waitFor([&] { return frontmost() == terminalPid; })) << "frontmost " << frontmost();

    std::optional<bool> raised;
    qb::QBRaiseOwnWindow([&](bool answer) { raised = answer; });
    ASSERT_TRUE(waitFor([&] { return raised.has_value(); })) << "no answer to the raise";
    if (shell == Shell::gnome) {
        EXPECT_FALSE(*raised) << "the extension raised a window of another process";
    }
    EXPECT_FALSE(waitFor([&] { return frontmost() != terminalPid; }, 1000ms))
        << "the raise brought another window forward: frontmost " << frontmost();

    if (shell == Shell::gnome) {
        QDBusConnection intruder =
            QDBusConnection::connectToBus(session->busAddress(), QStringLiteral("raise intruder"));
        ASSERT_TRUE(intruder.isConnected());
        const QDBusPendingCall pending =
            intruder.asyncCall(QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
                                                              QLatin1String(qb::focusPath),
                                                              QLatin1String(qb::focusInterface),
                                                              QStringLiteral("RaiseOwnWindow")),
                               5000);
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
        EXPECT_EQ(pending.reply().errorName().toStdString(),
                  "org.freedesktop.DBus.Error.AccessDenied");
        QDBusConnection::disconnectFromBus(QStringLiteral("raise intruder"));
    }
    terminal.stop();
    started->stop();
}

std::uint16_t undoKey(const qb::LetterKeys& letters) {
    return qb::keyActionOnLayout(qb::action::undo, letters)->key;
}

TEST(PlasmaKeyboard, FollowsKWinsLayoutSwitch) {
    if (shell != Shell::kwin) {
        GTEST_SKIP() << "Plasma only";
    }
    auto source = qb::detail::kdeKeyboardSource();
    const auto undo = [&]() -> int {
        const std::optional<qb::LetterKeys> letters = source->letters();
        return letters ? undoKey(*letters) : -1;
    };
    EXPECT_TRUE(waitFor([&] { return undo() == KEY_Z; })) << undo();
    const auto setLayout = [](uint index) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
            QStringLiteral("org.kde.KeyboardLayouts"), QStringLiteral("setLayout"));
        call.setArguments({index});
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    };
    // kxkbrc lists us, fr, de: switched as the layout indicator or its shortcut does.
    ASSERT_NE(setLayout(1).type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(waitFor([&] { return undo() == KEY_W; })) << undo();
    ASSERT_NE(setLayout(2).type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(waitFor([&] { return undo() == KEY_Y; })) << undo();
    ASSERT_NE(setLayout(0).type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(waitFor([&] { return undo() == KEY_Z; })) << undo();
}

// The end of the shell's own output, for a failure's message.
QString shellLog() {
    QString text;
    for (const QString& name : QDir(session->directory()).entryList({QStringLiteral("*.log")})) {
        if (name.contains(QStringLiteral("gnome")) || name.contains(QStringLiteral("kwin"))) {
            QFile file(session->directory() + "/" + name);
            file.open(QIODevice::ReadOnly);
            text += "\n" + name + ":\n" + QString::fromUtf8(file.readAll()).right(3000);
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "x11-window") {
        return showX11Window();
    }
    if (argc > 1 && std::string_view(argv[1]) == "wayland-window") {
        return showWaylandWindow(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    const QByteArray name = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (name == "gnome") {
        shell = Shell::gnome;
    } else if (name != "kwin") {
        std::fprintf(stderr, "usage: desktop_focus_test kwin|gnome\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    if (const std::optional<QString> missing = qb::test::shellMissing(shell)) {
        std::fprintf(stderr, "cannot run: %s\n", missing->toLocal8Bit().constData());
        return 1;
    }
    try {
        session = std::make_unique<ShellSession>(shell);
        installProbeEntry();
        if (shell == Shell::kwin) {
            QFile kxkbrc(session->directory() + "/config/kxkbrc");
            kxkbrc.open(QIODevice::WriteOnly);
            kxkbrc.write("[Layout]\nLayoutList=us,fr,de\nUse=true\n");
        } else {
            qb::test::installFocusExtension(*session, QStringLiteral(QB_GNOME_EXTENSIONS_DIR));
        }
        session->startShell();
        session->exportToThisProcess();
        qputenv("XDG_CONFIG_HOME", (session->directory() + "/config").toUtf8());
        // The installed entries this program reads are the session's, the probe's among them.
        qputenv("XDG_DATA_HOME", (session->directory() + "/data").toUtf8());
        if (shell == Shell::gnome) {
            qb::test::enableShellExtension(QString::fromLatin1(qb::test::legacyFocusExtension));
            qb::test::leaveOverview();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the %s session did not start: %s\n", name.constData(), error.what());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    qb::QBStopFocusTracking();
    session.reset();
    return result;
}
