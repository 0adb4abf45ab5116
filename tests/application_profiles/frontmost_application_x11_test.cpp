// SPDX-License-Identifier: GPL-3.0-or-later
// The frontmost application's identity and its focus changes on a real X server (Xvfb)
// under a real EWMH window manager (openbox): two windows of this test with different
// WM_CLASS, focus moved between them as a user or xdotool moves it, through the window
// manager's _NET_ACTIVE_WINDOW.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "desktop_entries.h"
#include "desktop_fixtures.h"
#include "frontmost_application.h"
#include "profile_applications.h"

namespace {

std::unique_ptr<qb::test::X11Desktop> desktop;

// Runs the event loop until `count` reaches `wanted` or the deadline passes.
bool waitFor(const int& count, int wanted) {
    QDeadlineTimer deadline(5000);
    while (count < wanted && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return count >= wanted;
}

TEST(FrontmostApplicationX11, IdentityAndProfileFollowTheFocus) {
    std::string ownExecutable = qb::executableName(static_cast<std::int32_t>(getpid()));
    ASSERT_FALSE(ownExecutable.empty());
    int changes = 0;
    const qb::X11FocusWatcher watcher([&] { ++changes; });
    ASSERT_TRUE(watcher.watching());

    qb::WorkProfile chosen("Default");
    qb::WorkProfile browser("Browser");
    browser.applications = {"org.example.Browser.desktop"};
    const std::vector<qb::WorkProfile> profiles{chosen, browser};

    qb::test::X11Observer windows;
    const auto pid = static_cast<std::uint32_t>(getpid());
    // Matched by StartupWMClass; the other by nothing: its executable names it. Each window
    // is in place before focus moves, so the window manager's own focus of a new window
    // cannot come after the move.
    const xcb_window_t first = windows.openWindow(pid, "navigator", "ExampleBrowser");
    ASSERT_TRUE(windows.activate(first));
    const xcb_window_t second = windows.openWindow(pid, "scratch", "Scratch");
    ASSERT_TRUE(windows.activate(second));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int before = changes;
        ASSERT_TRUE(windows.activate(first));
        ASSERT_TRUE(waitFor(changes, before + 1)) << "no focus change reported";
        auto front = qb::QBFrontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->pid, std::optional<std::int32_t>(getpid()));
        EXPECT_EQ(front->desktopId, "org.example.Browser.desktop");
        EXPECT_EQ(front->name, "Example Browser");
        EXPECT_EQ(front->executable, ownExecutable);
        EXPECT_EQ(qb::resolveActiveProfile(chosen.id, profiles, front), browser.id);

        before = changes;
        ASSERT_TRUE(windows.activate(second));
        ASSERT_TRUE(waitFor(changes, before + 1)) << "no focus change reported";
        front = qb::QBFrontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->desktopId, "");
        EXPECT_EQ(front->name, "Scratch");
        EXPECT_EQ(front->bindingKey(), ownExecutable);
        EXPECT_EQ(qb::resolveActiveProfile(chosen.id, profiles, front), chosen.id);
    }

    windows.closeWindow(second);
    windows.closeWindow(first);
}

// The watcher keeps the pid of each new frontmost window, read once per change.
TEST(FrontmostApplicationX11, ThePidFollowsTheFocusChanges) {
    const qb::X11FocusWatcher watcher([] {});
    ASSERT_TRUE(watcher.watching());
    qb::test::X11Observer windows;
    const xcb_window_t first = windows.openWindow(4242, "first", "First");
    ASSERT_TRUE(windows.activate(first));
    const xcb_window_t second = windows.openWindow(4343, "second", "Second");
    ASSERT_TRUE(windows.activate(second));
    for (const auto& [window, pid] : {std::pair{first, 4242}, std::pair{second, 4343}}) {
        ASSERT_TRUE(windows.activate(window));
        QDeadlineTimer deadline(5000);
        while (watcher.frontmostPid() != std::optional<std::int32_t>(pid) &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(watcher.frontmostPid(), std::optional<std::int32_t>(pid));
    }
    windows.closeWindow(second);
    windows.closeWindow(first);
}

TEST(DesktopEntries, MatchByStartupClassThenByIdAndSkipHiddenOnes) {
    const auto& entries = qb::installedDesktopEntries();
    const auto* byClass = qb::desktopEntryForWindowClass(entries, "x", "ExampleBrowser");
    ASSERT_NE(byClass, nullptr);
    EXPECT_EQ(byClass->id, "org.example.Browser.desktop");
    const auto* byId = qb::desktopEntryForWindowClass(entries, "editor", "Tools-Editor");
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->id, "tools-editor.desktop")
        << "a subdirectory's id joins with '-', case ignored";
    EXPECT_EQ(qb::desktopEntryForWindowClass(entries, "gone", "Gone"), nullptr);
}

void writeEntry(const QString& path, const std::string& text) {
    QDir().mkpath(QFileInfo(path).path());
    std::ofstream(path.toStdString()) << text;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("XDG_SESSION_TYPE");
    unsetenv("WAYLAND_DISPLAY");
    QTemporaryDir home;
    const QString apps = home.filePath(QStringLiteral("applications"));
    writeEntry(apps + QStringLiteral("/org.example.Browser.desktop"),
               "[Desktop Entry]\nType=Application\nName=Example Browser\nIcon=web-browser\n"
               "StartupWMClass=ExampleBrowser\n");
    writeEntry(apps + QStringLiteral("/tools/editor.desktop"),
               "[Desktop Entry]\nType=Application\nName=Editor\n");
    writeEntry(apps + QStringLiteral("/gone.desktop"),
               "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    const auto bus = qb::test::startPrivateSessionBus();
    QCoreApplication app(argc, argv);
    try {
        desktop = qb::test::startX11Desktop();
    } catch (const std::exception& error) {
        // Unwinding stops the children that did start.
        std::fprintf(stderr, "no X11 desktop: %s\n", error.what());
        return 1;
    }
    // Only this test's entries; set after openbox started, which reads its themes from there.
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")).toLocal8Bit().constData(), 1);
    const int result = RUN_ALL_TESTS();
    desktop.reset();
    return result;
}
