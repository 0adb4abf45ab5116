// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "timeouts.h"

namespace qb::test {

namespace {

// Starts the processes a desktop test needs (a session bus, a fake desktop service, an X server
// with a window manager) and watches or changes X11 windows from the test's side. Each start
// function waits for a sign of readiness, a printed line or an answer from the display, before it
// hands over the process, and throws with the process's output if that sign does not come. The bus
// and the display are published through environment variables, so they must be started before the
// code that connects to them. Most waits are stretched by the shared timeout scale.
std::vector<std::string> commandLine(const QString& program, const QStringList& arguments) {
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& argument : arguments) {
        argv.push_back(argument.toStdString());
    }
    return argv;
}

} // namespace

// Standard error is kept apart so that warnings cannot be taken for the address, display number or
// ready line that the callers read from standard output.
Child::Child(const QString& program, const QStringList& arguments)
    : process_(commandLine(program, arguments), {}, ChildProcess::Stderr::apart) {}

bool Child::running() {
    return process_.running();
}

QString Child::nextLine(std::chrono::milliseconds wait) {
    const auto line = process_.nextLine(scaled(wait));
    // An empty string means that no line came in time or that the line was blank. Callers that
    // must tell a slow child from an ended one also ask running().
    return line ? QString::fromStdString(*line).trimmed() : QString();
}

std::string Child::describe() {
    // Takes in what the child has already written without waiting for more, so the report includes
    // its last messages.
    process_.drain(std::chrono::milliseconds(0));
    std::string text = process_.program() + " " + process_.howItEnded();
    if (!process_.output().empty()) {
        text += "; its output:\n" + process_.output();
    }
    if (!process_.errors().empty()) {
        text += "; its errors:\n" + process_.errors();
    }
    return text;
}

void Child::stop() {
    process_.stop(std::chrono::milliseconds(2000));
}

std::unique_ptr<Child> startPrivateSessionBus() {
    auto bus =
        std::make_unique<Child>(QStringLiteral("dbus-daemon"),
                                QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address=1")});
    // The argument 1 above is the descriptor for standard output, so the address arrives as the
    // first line there.
    const QString address = bus->nextLine();
    if (address.isEmpty()) {
        throw std::runtime_error("dbus-daemon printed no address: " + bus->describe());
    }
    // Set for the whole process: session bus connections that look up the address from now on
    // reach this private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return bus;
}

std::unique_ptr<Child> startFakeDesktop(const QStringList& arguments) {
    auto service = std::make_unique<Child>(QStringLiteral(QB_FAKE_DESKTOP), arguments);
    // The service must print exactly "ready" as its first line; a timeout gives an empty string
    // and fails the same comparison.
    if (service->nextLine() != QStringLiteral("ready")) {
        throw std::runtime_error("the fake desktop service did not come up: " +
                                 service->describe());
    }
    return service;
}

namespace {

// First half of the readiness probe: true once the root window carries a non-empty _NET_SUPPORTED
// list. It uses a connection of its own, which is closed on every path, including after a failed
// connect, since xcb returns an object to release even then.
bool windowManagerReady(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
    bool ready = false;
    if (xcb_connection_has_error(c) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const char name[] = "_NET_SUPPORTED";
        // The 1 asks for the atom only if it already exists. Before any client has named it the
        // answer is XCB_ATOM_NONE, and the probe does not create it. The length leaves out the
        // terminating zero.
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
            // The window leaves override-redirect unset, so mapping it goes through the window
            // manager, if one has taken over, and it can then appear in the client list.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, probe);
            xcb_flush(c);
            // About twenty looks at 10 ms each before stretching. A false result is not final,
            // because startWindowManager probes again with a new window.
            QDeadlineTimer deadline(scaled(std::chrono::milliseconds(200)).count());
            while (!managed && !deadline.hasExpired()) {
                xcb_ewmh_get_windows_reply_t clients{};
                if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0),
                                                   &clients, nullptr) != 0) {
                    // The list is searched by window id, so other clients on the display do not
                    // count. The reply owns the array and is released only after the search.
                    managed = std::find(clients.windows, clients.windows + clients.windows_len,
                                        probe) != clients.windows + clients.windows_len;
                    xcb_ewmh_get_windows_reply_wipe(&clients);
                }
                if (!managed) {
                    QThread::msleep(10);
                }
            }
            // The probe is removed whether or not it was managed, so it does not stay among the
            // windows a test sees.
            xcb_destroy_window(c, probe);
            xcb_flush(c);
            xcb_ewmh_connection_wipe(&ewmh);
        }
    }
    xcb_disconnect(c);
    return managed;
}

} // namespace

namespace {

// Xvfb on a display it picks itself; -displayfd prints its number once it listens. -noreset:
// it would reset whenever its last client leaves (each readiness probe), refusing connections
// meanwhile, openbox's among them.
std::unique_ptr<Child> startXServer(const std::string& screenSize, QString& display,
                                    std::string& failure) {
    auto server = std::make_unique<Child>(
        QStringLiteral("Xvfb"),
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QString::fromStdString(screenSize + "x24")});
    // Read in short slices of 100 ms, so that a server that ends early is noticed long before the
    // full 10 s.
    QDeadlineTimer deadline(scaled(std::chrono::milliseconds(10000)).count());
    while (!deadline.hasExpired()) {
        const QString line = server->nextLine(std::chrono::milliseconds(100));
        bool isNumber = false;
        // Only a line that is a whole unsigned number counts: "99" gives the display ":99", while
        // an empty or other line leaves isNumber false and the loop goes on.
        line.toUInt(&isNumber);
        if (isNumber) {
            display = QStringLiteral(":") + line;
            return server;
        }
        // An empty line alone may just be a slice that timed out; only together with an ended
        // process does it mean that no number will come.
        if (line.isEmpty() && !server->running()) {
            break;
        }
    }
    failure = "Xvfb printed no display number: " + server->describe();
    return nullptr;
}

// Whether a window manager runs the display, asked on a thread of its own: xcb_connect has no
// deadline, and a server that accepted the connection but never answers (seen once on a
// loaded machine) would block it for good. Then the server is stopped, which ends the probe's
// connection, and nothing is the answer.
std::optional<bool> windowManagerRuns(Child& server, const QString& display) {
    // The display name is captured by value, so the thread shares no string with the caller. The
    // management probe runs only after the announcement is there.
    auto answer = std::async(std::launch::async, [display] {
        return windowManagerReady(display) && windowManagerManages(display);
    });
    if (answer.wait_for(scaled(std::chrono::milliseconds(5000))) == std::future_status::ready) {
        return answer.get();
    }
    server.stop();
    // The future must be finished before returning; stopping the server first is what lets the
    // blocked thread come to an end.
    answer.wait();
    return std::nullopt;
}

// openbox, once it manages new windows on `display`; nothing when it does not in time.
std::unique_ptr<Child> startWindowManager(Child& server, const QString& display,
                                          std::string& failure) {
    // The display is not passed as an argument: openbox finds it through DISPLAY, which
    // startX11Desktop sets before calling this function.
    auto windowManager = std::make_unique<Child>(QStringLiteral("openbox"),
                                                 QStringList{QStringLiteral("--sm-disable")});
    const auto wait = scaled(std::chrono::milliseconds(10000));
    QDeadlineTimer deadline(wait.count());
    for (;;) {
        // Three answers are possible: nothing means the X server was stopped for not answering,
        // true means ready, and false leads to the checks below and another try.
        const std::optional<bool> runs = windowManagerRuns(server, display);
        if (!runs) {
            failure = "the X server on " + display.toStdString() + " did not answer within " +
                      std::to_string(scaled(std::chrono::milliseconds(5000)).count()) +
                      " ms: " + server.describe();
            return nullptr;
        }
        if (*runs) {
            break;
        }
        if (!windowManager->running()) {
            failure = "openbox ended before it took over the display " + display.toStdString() +
                      ": " + windowManager->describe();
            return nullptr;
        }
        // Checked only after a probe, so a window manager that becomes ready during the last one
        // is still accepted, and the total wait can run past the limit by the length of that
        // probe.
        if (deadline.hasExpired()) {
            failure = "openbox did not take over the display " + display.toStdString() +
                      " within " + std::to_string(wait.count()) +
                      " ms: " + windowManager->describe();
            return nullptr;
        }
        QThread::msleep(20);
    }
    return windowManager;
}

} // namespace

std::unique_ptr<X11Desktop> startX11Desktop(const std::string& screenSize) {
    // A server or window manager that fails to come up on a loaded machine gets a second and a
    // third chance; the reasons of every attempt go into the error.
    constexpr int kAttempts = 3;
    std::string failures;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Each attempt has its own desktop object. When the attempt fails, the object goes at the
        // end of the pass along with the server it holds, and the next attempt starts a new one.
        auto desktop = std::make_unique<X11Desktop>();
        std::string failure;
        desktop->server = startXServer(screenSize, desktop->display, failure);
        if (desktop->server) {
            // Set before the window manager starts, and set again on a later attempt because Xvfb
            // may then pick another number.
            qputenv("DISPLAY", desktop->display.toUtf8());
            desktop->windowManager =
                startWindowManager(*desktop->server, desktop->display, failure);
            if (desktop->windowManager) {
                return desktop;
            }
        }
        failures += "\nattempt " + std::to_string(attempt) + ": " + failure;
    }
    throw std::runtime_error("no X desktop for the tests after " + std::to_string(kAttempts) +
                             " attempts:" + failures);
}

namespace {

// Polls `done` every 10 ms until it holds or 5 s (stretched) pass.
template <class Done> bool waitUntil(Done done) {
    QDeadlineTimer deadline(scaled(std::chrono::milliseconds(5000)).count());
    // The condition is tested before the deadline, so it is tried at least once and one that
    // already holds returns without sleeping.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

} // namespace

X11Observer::X11Observer() {
    // A null name makes xcb take the display from DISPLAY, so the desktop has to be up before an
    // observer is constructed. The default screen number is stored for the later requests.
    connection_ = xcb_connect(nullptr, &screen_);
    xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr);
}

X11Observer::~X11Observer() {
    xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
}

// Opens a plain window as another application would and returns without waiting for the window
// manager. The class and the process id are set before mapping, so they are in place when the
// window manager first sees the window. Without a pid, or with an empty class, that property is
// left out.
xcb_window_t X11Observer::openWindow(std::optional<std::uint32_t> pid, const std::string& instance,
                                     const std::string& windowClass) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    if (!windowClass.empty()) {
        // WM_CLASS holds two strings, each ended by a zero byte: "app" and "App" become
        // app\0App\0, 8 bytes. The length is passed explicitly because the data has a zero in the
        // middle.
        const std::string value = instance + '\0' + windowClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()),
                            value.data());
    }
    if (pid) {
        xcb_ewmh_set_wm_pid(&ewmh_, window, *pid);
    }
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    return window;
}

void X11Observer::closeWindow(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
}

// XCB_WINDOW_NONE covers both no active window and a property that could not be read.
xcb_window_t X11Observer::activeWindow() {
    xcb_window_t window = XCB_WINDOW_NONE;
    if (xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, screen_),
                                         &window, nullptr) == 0) {
        return XCB_WINDOW_NONE;
    }
    return window;
}

bool X11Observer::managed(xcb_window_t window) {
    xcb_ewmh_get_windows_reply_t clients{};
    if (xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, screen_), &clients,
                                       nullptr) == 0) {
        return false;
    }
    const bool found = std::find(clients.windows, clients.windows + clients.windows_len, window) !=
                       clients.windows + clients.windows_len;
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return found;
}

bool X11Observer::activate(xcb_window_t window) {
    // A request for a window that is not yet managed could be ignored, so the client list is
    // awaited first. This wait and the one for the result each have their own 5 s limit.
    if (!waitUntil([&] { return managed(window); })) {
        ADD_FAILURE() << "window never managed";
        return false;
    }
    // The source type says that the request comes from a pager or similar tool acting for the
    // user, which window managers tend to follow more readily than an application's own request.
    xcb_ewmh_request_change_active_window(&ewmh_, screen_, window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                          XCB_WINDOW_NONE);
    xcb_flush(connection_);
    return waitUntil([&] { return activeWindow() == window; });
}

void X11Observer::setActiveWindowNone() {
    // Writes the root window's property directly instead of asking the window manager, so a client
    // watching the property sees the state with no active window.
    xcb_ewmh_set_active_window(&ewmh_, screen_, XCB_WINDOW_NONE);
    xcb_flush(connection_);
}

std::uint32_t X11Observer::showingDesktop() {
    std::uint32_t value = 0;
    if (xcb_ewmh_get_showing_desktop_reply(&ewmh_, xcb_ewmh_get_showing_desktop(&ewmh_, screen_),
                                           &value, nullptr) == 0) {
        // A missing property counts as 0, the same as a desktop that is not being shown.
        return 0;
    }
    return value;
}

bool X11Observer::waitForShowingDesktop(std::uint32_t wanted) {
    return waitUntil([&] { return showingDesktop() == wanted; });
}

void X11Observer::roundTrip() {
    // The server handles a connection's requests in order, so once this reply is here, the earlier
    // requests on this connection have been processed. The reply itself is not needed and is
    // freed.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace qb::test
