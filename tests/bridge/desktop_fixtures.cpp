// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QDeadlineTimer>
#include <QThread>

namespace qb::test {

// Launches the helper processes a desktop test needs and returns once each has shown it is usable.
// Child wraps one QProcess, and the first line a child prints serves as its readiness signal: a
// bus address, the word "ready" or a display number. The bus and X11 starters also write what they
// learn into this process's environment, so children started later inherit it. The window manager
// prints nothing that is read here, so two X11 probes poll the display for it instead. Failures
// throw, and unwinding stops the children already started.
Child::Child(const QString& program, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
    if (!process_.waitForStarted(5000)) {
        throw std::runtime_error("cannot start " + program.toStdString());
    }
}

Child::~Child() {
    if (process_.state() != QProcess::NotRunning) {
        // Asks politely first, then forces: up to 2 s for each stage, so destruction takes about 4
        // s at worst. The wait after the kill lets QProcess see the exit before it is destroyed.
        process_.terminate();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

bool Child::running() const {
    return process_.state() == QProcess::Running;
}

QString Child::nextLine(std::chrono::milliseconds wait) {
    // One deadline spans the whole loop, so output arriving in pieces without a newline does not
    // restart the clock.
    QDeadlineTimer deadline(wait);
    while (!process_.canReadLine()) {
        // The floor of 1 ms keeps the argument positive, since waitForReadyRead takes -1 as no
        // timeout.
        if (deadline.hasExpired() || !process_.waitForReadyRead(static_cast<int>(
                                         std::max<qint64>(1, deadline.remainingTime())))) {
            // The wait also fails when the child exits, so the buffer is checked once more and a
            // complete last line is still returned.
            if (!process_.canReadLine()) {
                return {};
            }
        }
    }
    // Trimming removes the newline, which also makes a blank line look the same as a timeout to
    // the caller.
    return QString::fromUtf8(process_.readLine()).trimmed();
}

std::unique_ptr<Child> startPrivateSessionBus() {
    auto bus =
        std::make_unique<Child>(QStringLiteral("dbus-daemon"),
                                QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address=1")});
    const QString address = bus->nextLine();
    if (address.isEmpty()) {
        throw std::runtime_error("dbus-daemon printed no address");
    }
    // Must follow the address check and precede any use of the bus; the returned Child has to
    // outlive those uses, because destroying it stops the daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return bus;
}

std::unique_ptr<Child> startFakeDesktop(const QStringList& arguments) {
    auto service = std::make_unique<Child>(QStringLiteral(QB_FAKE_DESKTOP), arguments);
    if (service->nextLine() != QStringLiteral("ready")) {
        throw std::runtime_error("the fake desktop service did not come up");
    }
    return service;
}

namespace {

bool windowManagerReady(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
    bool ready = false;
    if (xcb_connection_has_error(c) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const char name[] = "_NET_SUPPORTED";
        // The 1 means "only if it exists": the probe does not create the atom itself and gets
        // XCB_ATOM_NONE until some client has interned it.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_ATOM, 0, 1024),
                nullptr);
            ready = property != nullptr && xcb_get_property_value_length(property) > 0;
            std::free(property);
        }
        std::free(atom);
    }
    // xcb_connect returns an object even on failure, so it is disconnected on both paths.
    xcb_disconnect(c);
    return ready;
}

// Whether the window manager manages new windows yet: it announces _NET_SUPPORTED a little
// before it takes over mapping, and a window mapped in between stays unmanaged for good. A
// probe window shows when it is done.
bool windowManagerManages(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
    bool managed = false;
    if (xcb_connection_has_error(c) == 0) {
        xcb_ewmh_connection_t ewmh{};
        if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) != 0) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const xcb_window_t probe = xcb_generate_id(c);
            // Without override-redirect, mapping this window is handed to the window manager once
            // it has claimed that role.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, probe);
            xcb_flush(c);
            QDeadlineTimer deadline(200);
            while (!managed && !deadline.hasExpired()) {
                xcb_ewmh_get_windows_reply_t clients{};
                if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0),
                                                   &clients, nullptr) != 0) {
                    // A managed window appears in the client list; the search must finish before
                    // the wipe frees that list.
                    managed = std::find(clients.windows, clients.windows + clients.windows_len,
                                        probe) != clients.windows + clients.windows_len;
                    xcb_ewmh_get_windows_reply_wipe(&clients);
                }
                if (!managed) {
                    QThread::msleep(10);
                }
            }
            xcb_destroy_window(c, probe);
            xcb_flush(c);
            xcb_ewmh_connection_wipe(&ewmh);
        }
    }
    xcb_disconnect(c);
    return managed;
}

} // namespace

std::unique_ptr<X11Desktop> startX11Desktop() {
    auto desktop = std::make_unique<X11Desktop>();
    // -displayfd: the server picks a free display and prints its number once it listens.
    // -noreset: it would reset whenever its last client leaves (each readiness probe below),
    // refusing connections meanwhile, openbox's among them.
    desktop->server = std::make_unique<Child>(
        QStringLiteral("Xvfb"),
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("640x480x24")});
    const QString number = desktop->server->nextLine(std::chrono::milliseconds(10000));
    if (number.isEmpty()) {
        throw std::runtime_error("Xvfb printed no display number");
    }
    desktop->display = QStringLiteral(":") + number;
    // Set before openbox starts, as openbox finds its display through the inherited variable; a
    // printed "3" has become ":3".
    qputenv("DISPLAY", desktop->display.toUtf8());
    desktop->windowManager = std::make_unique<Child>(QStringLiteral("openbox"),
                                                     QStringList{QStringLiteral("--sm-disable")});
    QDeadlineTimer deadline(10000);
    // The second probe runs only after the first succeeds, and each round maps a fresh window, so
    // one mapped too early does not spoil later rounds.
    while (!windowManagerReady(desktop->display) || !windowManagerManages(desktop->display)) {
        if (deadline.hasExpired()) {
            throw std::runtime_error("openbox did not take over the display");
        }
        QThread::msleep(20);
    }
    return desktop;
}

} // namespace qb::test
