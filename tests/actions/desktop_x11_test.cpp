// SPDX-License-Identifier: GPL-3.0-or-later
// Show desktop and the frontmost window's pid on a real X server (Xvfb) under a real EWMH
// window manager (openbox), with a private session bus that offers no desktop service.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include <linux/input-event-codes.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
// xcb's XKB header names a structure field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "bridge.h"
#include "desktop_fixtures.h"
#include "focus_tracker.h"
#include "keyboard_layout.h"
#include "keyboard_sources.h"

namespace {

std::unique_ptr<qb::test::X11Desktop> desktop;

// The test's own connection, for reading what the window manager did.
class Observer {
public:
    Observer() {
        connection_ = xcb_connect(nullptr, &screen_);
        xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr);
    }
    ~Observer() {
        xcb_ewmh_connection_wipe(&ewmh_);
        xcb_disconnect(connection_);
    }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    std::uint32_t showingDesktop() {
        std::uint32_t value = 0;
        if (xcb_ewmh_get_showing_desktop_reply(
                &ewmh_, xcb_ewmh_get_showing_desktop(&ewmh_, screen_), &value, nullptr) == 0) {
            return 0;
        }
        return value;
    }
    bool waitForShowingDesktop(std::uint32_t wanted) {
        QDeadlineTimer deadline(5000);
        while (showingDesktop() != wanted) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    }
    xcb_window_t activeWindow() {
        xcb_window_t window = XCB_WINDOW_NONE;
        if (xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, screen_),
                                             &window, nullptr) == 0) {
            return XCB_WINDOW_NONE;
        }
        return window;
    }
    // A mapped top-level window; with a pid when given one.
    xcb_window_t openWindow(std::optional<std::uint32_t> pid) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 100, 100,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (pid) {
            xcb_ewmh_set_wm_pid(&ewmh_, window, *pid);
        }
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }
    bool managed(xcb_window_t window) {
        xcb_ewmh_get_windows_reply_t clients{};
        if (xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, screen_),
                                           &clients, nullptr) == 0) {
            return false;
        }
        const bool found = std::find(clients.windows, clients.windows + clients.windows_len,
                                     window) != clients.windows + clients.windows_len;
        xcb_ewmh_get_windows_reply_wipe(&clients);
        return found;
    }
    // Waits until the window manager manages the window, then asks it to activate it (a
    // window manager does not focus every new window by itself).
    bool activate(xcb_window_t window) {
        QDeadlineTimer deadline(5000);
        while (!managed(window)) {
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "window never managed";
                return false;
            }
            QThread::msleep(10);
        }
        xcb_ewmh_request_change_active_window(&ewmh_, screen_, window,
                                              XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                              XCB_WINDOW_NONE);
        xcb_flush(connection_);
        while (activeWindow() != window) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    }
    void setActiveWindowNone() {
        xcb_ewmh_set_active_window(&ewmh_, screen_, XCB_WINDOW_NONE);
        xcb_flush(connection_);
    }
    // Locks the keyboard's group (the active layout), as a layout switch key does.
    void lockGroup(std::uint8_t group) {
        xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
            connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr);
        std::free(use);
        xcb_xkb_latch_lock_state(connection_, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
        roundTrip();
    }
    void roundTrip() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    void closeWindow(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    int screen_ = 0;
};

TEST(DesktopX11, ShowDesktopTogglesTheWindowManagersMode) {
    Observer x;
    // A window to hide: a window manager shows "the desktop" only when there is something
    // to get out of the way.
    const xcb_window_t window = x.openWindow(std::nullopt);
    ASSERT_TRUE(x.activate(window));
    ASSERT_EQ(x.showingDesktop(), 0U);
    EXPECT_EQ(QBDesktopAction(1), 0);
    EXPECT_TRUE(x.waitForShowingDesktop(1));
    EXPECT_EQ(QBDesktopAction(1), 0);
    EXPECT_TRUE(x.waitForShowingDesktop(0));
    x.closeWindow(window);
}

TEST(DesktopX11, OverviewIsNotOfferedByX11) {
    EXPECT_EQ(QBDesktopAction(0), -1);
}

TEST(DesktopX11, FrontmostPidOfTheActiveWindow) {
    Observer x;
    const xcb_window_t withPid = x.openWindow(4242);
    ASSERT_TRUE(x.activate(withPid));
    EXPECT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(4242));

    // An old X client that names no pid is a present state: 0, so gestures still run there.
    const xcb_window_t withoutPid = x.openWindow(std::nullopt);
    ASSERT_TRUE(x.activate(withoutPid));
    EXPECT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(0));
    x.closeWindow(withoutPid);
    x.closeWindow(withPid);
}

TEST(DesktopX11, NoActiveWindowIsAPresentZero) {
    Observer x;
    const xcb_window_t window = x.openWindow(4343);
    ASSERT_TRUE(x.activate(window));
    ASSERT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(4343));
    // The bare desktop, as GNOME's window manager says it: _NET_ACTIVE_WINDOW is None.
    // (openbox keeps a window of its own active instead, so the test says it for it.)
    x.closeWindow(window);
    x.setActiveWindowNone();
    ASSERT_EQ(x.activeWindow(), static_cast<xcb_window_t>(XCB_WINDOW_NONE));
    EXPECT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(0));
}

TEST(DesktopX11, WaylandSessionsGiveAFixedZero) {
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    EXPECT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(0));
    unsetenv("XDG_SESSION_TYPE");
}

bool setxkbmap(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

std::uint16_t undoKey(const qb::LetterKeys& letters) {
    return qb::keyActionOnLayout(qb::action::undo, letters)->key;
}

TEST(DesktopX11, KeyboardLayoutOfTheXServerFollowed) {
    Observer x;
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("us")}));
    auto source = qb::detail::x11KeyboardSource();
    ASSERT_TRUE(source) << "XKB on the X server";
    ASSERT_TRUE(source->letters());
    EXPECT_EQ(undoKey(*source->letters()), KEY_Z);

    // A new keymap (what a desktop does when the user picks another layout).
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("fr")}));
    x.roundTrip();
    EXPECT_EQ(undoKey(*source->letters()), KEY_W);
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("de")}));
    x.roundTrip();
    EXPECT_EQ(undoKey(*source->letters()), KEY_Y);

    // Two layouts and a switch between them: the group changes, the keymap stays.
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("us,be")}));
    x.lockGroup(0);
    EXPECT_EQ(undoKey(*source->letters()), KEY_Z);
    x.lockGroup(1);
    EXPECT_EQ(undoKey(*source->letters()), KEY_W);
    x.lockGroup(0);
    EXPECT_EQ(undoKey(*source->letters()), KEY_Z);

    // What the program asks picks the X server on an X11 session.
    x.lockGroup(1);
    EXPECT_EQ(undoKey(qb::QBActiveLetterKeys()), KEY_W);
    x.lockGroup(0);
    EXPECT_EQ(undoKey(qb::QBActiveLetterKeys()), KEY_Z);
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("us")}));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("XDG_SESSION_TYPE");
    unsetenv("WAYLAND_DISPLAY");
    const auto bus = qb::test::startPrivateSessionBus();
    QCoreApplication app(argc, argv);
    desktop = qb::test::startX11Desktop();
    const int result = RUN_ALL_TESTS();
    desktop.reset();
    return result;
}
