// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the desktop tests: a private session bus, a fake desktop service, an
// X server with a real window manager. Each waits for its child with a deadline.
#pragma once

#include <chrono>
#include <memory>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qb::test {

// A child that prints lines; stopped (SIGTERM, then SIGKILL) when destroyed.
class Child {
public:
    Child(const QString& program, const QStringList& arguments);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    [[nodiscard]] bool running() const;
    // The next line of its output, or an empty text at the deadline.
    QString nextLine(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

private:
    QProcess process_;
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
