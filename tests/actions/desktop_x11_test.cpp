// SPDX-License-Identifier: GPL-3.0-or-later
// Show desktop and the frontmost window's pid on a real X server (Xvfb) under a real EWMH
// window manager (openbox), with a private session bus that offers no desktop service.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <linux/input-event-codes.h>
#include <xcb/xcb.h>
// xcb's XKB header names a structure field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include "bridge.h"
#include "desktop_fixtures.h"
#include "focus_tracker.h"
#include "keyboard_layout.h"
#include "keyboard_sources.h"

namespace {

std::unique_ptr<qb::test::X11Desktop> desktop;

using qb::test::X11Observer;

// Locks the keyboard's group (the active layout), as a layout switch key does.
void lockGroup(X11Observer& x, std::uint8_t group) {
    xcb_connection_t* connection = x.connection();
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
    std::free(use);
    xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
    x.roundTrip();
}

TEST(DesktopX11, ShowDesktopTogglesTheWindowManagersMode) {
    X11Observer x;
    // A window to hide: a window manager shows "the desktop" only when there is something
    // to get out of the way.
    const xcb_window_t window = x.openWindow();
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
    X11Observer x;
    const xcb_window_t withPid = x.openWindow(4242);
    ASSERT_TRUE(x.activate(withPid));
    EXPECT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(4242));

    // An old X client that names no pid is a present state: 0, so gestures still run there.
    const xcb_window_t withoutPid = x.openWindow();
    ASSERT_TRUE(x.activate(withoutPid));
    EXPECT_EQ(qb::QBFrontmostPID(), std::optional<std::int32_t>(0));
    x.closeWindow(withoutPid);
    x.closeWindow(withPid);
}

TEST(DesktopX11, NoActiveWindowIsAPresentZero) {
    X11Observer x;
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
    X11Observer x;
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
    lockGroup(x, 0);
    EXPECT_EQ(undoKey(*source->letters()), KEY_Z);
    lockGroup(x, 1);
    EXPECT_EQ(undoKey(*source->letters()), KEY_W);
    lockGroup(x, 0);
    EXPECT_EQ(undoKey(*source->letters()), KEY_Z);

    // What the program asks picks the X server on an X11 session.
    lockGroup(x, 1);
    EXPECT_EQ(undoKey(qb::QBActiveLetterKeys()), KEY_W);
    lockGroup(x, 0);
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
