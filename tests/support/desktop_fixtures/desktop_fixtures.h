// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the desktop tests: a private session bus, a fake desktop service, an
// X server with a real window manager. Each waits for its child with a deadline stretched to
// the machine (tests/support/timeouts.h), says why when it gives up, and never outlives the
// test (tests/support/child_process.h). And the tests' own view of that X server.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QString>
#include <QStringList>

#include "child_process.h"

namespace qb::test {

// A child that prints lines; stopped (SIGTERM, then SIGKILL) when destroyed.
class Child {
public:
    Child(const QString& program, const QStringList& arguments);
    [[nodiscard]] bool running();
    // The next line of its output, or an empty text when none came within `wait` (stretched
    // by timeoutScale()).
    QString nextLine(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    // What it wrote and how it ended, for an error message.
    [[nodiscard]] std::string describe();
    // Stops it now (SIGTERM, then SIGKILL).
    void stop();

private:
    ChildProcess process_;
};

// dbus-daemon with the session configuration; exports DBUS_SESSION_BUS_ADDRESS. Must start
// before anything in the process touches the session bus.
std::unique_ptr<Child> startPrivateSessionBus();

// Starts the fake service ("kde" or "gnome", "--fail") and waits for its "ready".
std::unique_ptr<Child> startFakeDesktop(const QStringList& arguments);

// Xvfb on a free display with one screen of `screenSize` ("1366x768") plus openbox; exports
// DISPLAY once the window manager manages new windows.
struct X11Desktop {
    std::unique_ptr<Child> server;
    std::unique_ptr<Child> windowManager;
    QString display;
};
std::unique_ptr<X11Desktop> startX11Desktop(const std::string& screenSize = "640x480");

// The test's own connection to $DISPLAY, for reading what the window manager did and for
// moving the focus as a user or xdotool moves it. Its waits give up after 5 s (stretched by
// timeoutScale()).
class X11Observer {
public:
    X11Observer();
    ~X11Observer();
    X11Observer(const X11Observer&) = delete;
    X11Observer& operator=(const X11Observer&) = delete;

    [[nodiscard]] xcb_connection_t* connection() const { return connection_; }

    // A mapped top-level window, with _NET_WM_PID when given a pid and WM_CLASS when given a
    // class.
    xcb_window_t openWindow(std::optional<std::uint32_t> pid = std::nullopt,
                            const std::string& instance = {}, const std::string& windowClass = {});
    void closeWindow(xcb_window_t window);
    [[nodiscard]] xcb_window_t activeWindow();
    // Whether the window manager manages the window: it is in _NET_CLIENT_LIST.
    [[nodiscard]] bool managed(xcb_window_t window);
    // Waits until the window manager manages the window, then asks it to activate it (a
    // window manager does not focus every new window by itself) and waits until it is active.
    bool activate(xcb_window_t window);
    // _NET_ACTIVE_WINDOW set to None, as a window manager says the bare desktop is in front.
    void setActiveWindowNone();
    [[nodiscard]] std::uint32_t showingDesktop();
    bool waitForShowingDesktop(std::uint32_t wanted);
    // A request the server answers, so every request before it has been handled.
    void roundTrip();

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    int screen_ = 0;
};

} // namespace qb::test
