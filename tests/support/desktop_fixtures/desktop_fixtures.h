// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the desktop tests: a private session bus, a fake desktop service, an
// X server with a real window manager. Each waits for its child with a deadline stretched to
// the machine (tests/support/timeouts.h), says why when it gives up, and never outlives the
// test (tests/support/child_process.h).
#pragma once

#include <chrono>
#include <memory>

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

// Xvfb on a free display plus openbox; exports DISPLAY once the window manager announces
// _NET_SUPPORTED on the root window.
struct X11Desktop {
    std::unique_ptr<Child> server;
    std::unique_ptr<Child> windowManager;
    QString display;
};
std::unique_ptr<X11Desktop> startX11Desktop();

} // namespace qb::test
