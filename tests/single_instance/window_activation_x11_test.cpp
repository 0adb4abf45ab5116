// SPDX-License-Identifier: GPL-3.0-or-later
// A second start raises the first copy's window on a real X server with a real window manager
// (Xvfb and openbox): the first copy runs, another window is active, the second copy starts with
// a startup notification id as a launcher gives it; then the first copy's window is the active
// one, and the launcher's busy feedback for that id was ended ("remove: ID=...").
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "desktop_fixtures.h"

namespace {

// xcb allocates replies with malloc, so the smart pointer has to release them with free() and not
// with delete.
struct Free {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

// The test's own client on the X server, separate from the programs it watches. Property queries
// wait for their reply and leave events queued inside xcb; only drain() takes events out, and it
// discards those its handler does not want. Startup messages that arrive during serverTime() are
// therefore lost, while those that arrive during later queries wait for collectStartupMessages().
class X11 {
public:
    // A null display name means the DISPLAY of this process, so the X server must be up before
    // this object is built. xcb_connect returns an object even on failure, which is why the error
    // is asked for separately.
    X11() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            throw std::runtime_error("no X connection");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Startup notification messages are sent to the root window with the property change mask,
        // so selecting this mask there is what delivers them to this client.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~X11() { xcb_disconnect(connection_); }
    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;

    // The 0 asks the server to create the atom if it does not exist yet. A failed request yields
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // Reads a property of 32-bit values of any type, at most 4096 of them. A missing property has
    // format 0 and a vanished window gives no reply; both come back as an empty list, so callers
    // need no separate error path.
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_ANY, 0, 4096),
            nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes make 3 values. They are copied into the vector before
        // the reply that owns them is freed.
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_window_t activeWindow() {
        const auto values = cardinals(root_, "_NET_ACTIVE_WINDOW");
        return values.empty() ? xcb_window_t{XCB_WINDOW_NONE} : values.front();
    }

    // The managed window whose _NET_WM_PID is `pid`.
    std::optional<xcb_window_t> windowOf(qint64 pid) {
        // The window manager keeps this list, so a window is found only once it is managed, not as
        // soon as it is created. A window that closes during the loop has no readable pid and is
        // passed over.
        for (const auto window : cardinals(root_, "_NET_CLIENT_LIST")) {
            const auto owner = cardinals(window, "_NET_WM_PID");
            if (!owner.empty() && owner.front() == static_cast<std::uint32_t>(pid)) {
                return window;
            }
        }
        return std::nullopt;
    }

    xcb_window_t makeWindow() {
        const xcb_window_t window = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        // serverTime() depends on this mask: without it the window's property changes would not be
        // reported to this client and the probe would time out.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }

    // Asks the window manager to activate the window. The message names the window but is sent to
    // the root with the substructure masks, because that is where the window manager listens. It
    // is only a request, so callers must check activeWindow() afterwards.
    void activate(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // from a pager: obeyed at once
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    // The X server's time now: a property change on our window reports it.
    std::optional<xcb_timestamp_t> serverTime(xcb_window_t window) {
        const xcb_atom_t probe = atom("QB_TIME_PROBE");
        const std::uint32_t value = 1;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, probe, XCB_ATOM_CARDINAL,
                            32, 1, &value);
        xcb_flush(connection_);
        std::optional<xcb_timestamp_t> time;
        // Waits up to 5 s and leaves the time empty if no answer comes. Both window and atom are
        // compared, since the window manager changes other properties on this window and on the
        // root.
        drain(std::chrono::milliseconds(5000), [&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (change->window == window && change->atom == probe) {
                    time = change->time;
                    return true;
                }
            }
            return false;
        });
        return time;
    }

    // Startup notification messages seen on the root window, reassembled.
    void collectStartupMessages(std::chrono::milliseconds wait) {
        const xcb_atom_t begin = atom("_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = atom("_NET_STARTUP_INFO");
        drain(wait, [&](const xcb_generic_event_t* event) {
            // The top bit marks events sent by another client and has to be masked off: a sent
            // client message arrives as 161, and 161 & 0x7f is 33, XCB_CLIENT_MESSAGE.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
                return false;
            }
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type != begin && message->type != more) {
                return false;
            }
            if (message->type == begin) {
                partial_.clear();
            }
            const char* data = reinterpret_cast<const char*>(message->data.data8);
            // Each piece carries 20 bytes and a NUL ends the text. A text of 45 bytes comes as 20,
            // 20 and 5; one of exactly 40 needs a third piece that starts with the NUL, which adds
            // nothing but completes the message.
            const auto length = strnlen(data, 20);
            partial_.append(data, length);
            if (length < 20) {
                startupMessages.push_back(partial_);
                partial_.clear();
            }
            // Never reports done, so the call always lasts for the whole wait and gathers every
            // message within it.
            return false;
        });
    }

    // Grows over all calls and is never cleared.
    std::vector<std::string> startupMessages;

private:
    // Handles events until `handle` says done or the time is up.
    template <class Handle> void drain(std::chrono::milliseconds wait, Handle handle) {
        const QDeadlineTimer deadline(wait);
        for (;;) {
            // The queue is emptied before poll() because xcb may already have read events from the
            // connection while waiting for a reply. poll() sees only the descriptor and would
            // sleep although those events are ready.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool done = handle(event);
                // The event ends here, so a handler must copy what it wants to keep.
                std::free(event);
                if (done) {
                    return;
                }
            }
            const auto left = deadline.remainingTime();
            if (left <= 0) {
                return;
            }
            pollfd waiting{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&waiting, 1, static_cast<int>(left));
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    // Kept between calls, so a message cut off by the end of one wait is continued in the next.
    std::string partial_;
};

// Tests the condition before the deadline, so it is tried at least once. It is called again on
// each pass and may have side effects, as the activation below does.
template <class Done> bool waitFor(Done done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(WindowActivationX11, SecondStartRaisesTheFirstWindowAndEndsTheLaunchFeedback) {
    // A session of its own, bus included: without one libdbus would try to start a bus
    // through the X display (autolaunch), which is no desktop a user has.
    std::unique_ptr<qb::test::Child> bus;
    // Declared outside the try block so that both outlive it. Destruction runs in reverse: the
    // programs and the X connection declared further down go first, then the desktop, then the
    // bus.
    std::unique_ptr<qb::test::X11Desktop> desktop;
    try {
        bus = qb::test::startPrivateSessionBus();
        desktop = qb::test::startX11Desktop();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    X11 x11;

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), desktop->display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.warning=false"));
    // In the sanitizer build: libxkbcommon-x11, which Qt's X11 backend starts with, hands
    // strndup atom names that end at their length, not at a NUL; ASan's strict string checks
    // read on to a NUL and report an overflow inside the library. Not a fault of ours.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS"))) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":strict_string_checks=0"));
    }
    // The first copy must not inherit a launch id from whoever started the tests; only the second
    // copy gets one.
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(QB_PROGRAM));
    ASSERT_TRUE(first.waitForStarted(10000));
    std::optional<xcb_window_t> shown;
    // The assignment inside the condition keeps the window id for the check at the end.
    ASSERT_TRUE(
        waitFor([&] { return (shown = x11.windowOf(first.processId())).has_value(); }, 20000))
        << "the first copy's window was never managed; it "
        << (first.state() == QProcess::Running ? "runs" : "ended") << ", saying:\n"
        << first.readAllStandardError().toStdString();

    // Without another active window the first copy's window could be active already, and the final
    // check would prove nothing.
    const xcb_window_t other = x11.makeWindow();
    ASSERT_TRUE(waitFor(
        [&] {
            // Sent again on every pass, because a request that arrives before the window manager
            // has taken over the new window may be ignored.
            x11.activate(other);
            return x11.activeWindow() == other;
        },
        10000))
        << "the window manager never activated another window";

    // Taken after the other window became active, so the launch counts as newer than that
    // activation. The id carries this time behind "_TIME": pid 4321 and time 987654 give
    // qb-test-4321_TIME987654.
    const auto now = x11.serverTime(other);
    ASSERT_TRUE(now.has_value());
    const std::string startupId =
        "qb-test-" + std::to_string(::getpid()) + "_TIME" + std::to_string(*now);
    QProcess second;
    QProcessEnvironment launched = environment;
    launched.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromStdString(startupId));
    second.setProcessEnvironment(launched);
    second.start(QStringLiteral(QB_PROGRAM));
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // Compared with the id found before the second start, so a new window of the second copy would
    // not pass.
    EXPECT_TRUE(waitFor([&] { return x11.activeWindow() == *shown; }, 10000))
        << "the first copy's window was not raised: active window " << x11.activeWindow();
    x11.collectStartupMessages(std::chrono::milliseconds(1000));
    // The whole message must be equal to this text; a message with anything after the id does not
    // count.
    const std::string remove = "remove: ID=" + startupId;
    EXPECT_NE(std::find(x11.startupMessages.begin(), x11.startupMessages.end(), remove),
              x11.startupMessages.end())
        << "no startup notification end for " << startupId;

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
}

} // namespace

int main(int argc, char** argv) {
    // QProcess and processEvents() need an application object. The core variant needs no display,
    // which matters because the X server is started only inside the test.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
