// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontmost_application.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QSocketNotifier>

#include "desktop_entries.h"
#include "focus_tracker.h"
#include "x11_session.h"

namespace qb {

namespace {

// WM_CLASS: two NUL-terminated strings, the instance and the class.
std::pair<std::string, std::string> windowClass(xcb_connection_t* connection, xcb_window_t window) {
    // The length is counted in 4-byte units, so 256 asks for at most 1024 bytes. A window without
    // the property still gets a reply, but with format 0, which the check below turns into two
    // empty strings.
    const auto cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    const std::string value(bytes, length);
    // For "xterm\0XTerm\0" the split is at 5: the first string is "xterm", the rest "XTerm\0" is
    // cut at its own NUL. Without that cut the class would carry a trailing NUL and equal no plain
    // string.
    const auto split = value.find('\0');
    if (split == std::string::npos) {
        return {value, {}};
    }
    std::string second = value.substr(split + 1);
    if (const auto end = second.find('\0'); end != std::string::npos) {
        second.resize(end);
    }
    return {value.substr(0, split), second};
}

} // namespace

std::string executableName(std::int32_t pid) {
    if (pid <= 0) {
        return {};
    }
    const std::string proc = "/proc/" + std::to_string(pid);
    // With an error_code the call reports a vanished process or a refused link here instead of
    // throwing, and the command name is tried next.
    std::error_code error;
    const auto exe = std::filesystem::read_symlink(proc + "/exe", error);
    if (!error && !exe.empty()) {
        std::string name = exe.filename().string();
        // An executable replaced while running reads as "name (deleted)".
        constexpr std::string_view deleted = " (deleted)";
        // "quill (deleted)" has 15 characters; taking off the 10 of the suffix leaves "quill", the
        // same name as before the file was replaced.
        if (name.ends_with(deleted)) {
            name.resize(name.size() - deleted.size());
        }
        return name;
    }
    // If the file cannot be opened, getline reads nothing and the name stays empty, which is the
    // answer for a process that is gone.
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

ApplicationIdentity identityForWindow(std::optional<std::int32_t> pid, const std::string& instance,
                                      const std::string& windowClass) {
    ApplicationIdentity identity;
    identity.pid = pid;
    // A window without a pid is still identified by its class; only the executable stays empty.
    if (pid) {
        identity.executable = executableName(*pid);
    }
    const auto& entries = installedDesktopEntries();
    // A matching entry supplies both id and name. Without one, or when the entry has an empty
    // name, the class serves as the name, so the name may be empty if the class is too.
    if (const DesktopEntry* entry = desktopEntryForWindowClass(entries, instance, windowClass)) {
        identity.desktopId = entry->id;
        identity.name = entry->name;
    }
    if (identity.name.empty()) {
        identity.name = windowClass;
    }
    return identity;
}

namespace {

// A failed request, a missing property and a stored 0 all become nullopt, so callers need to tell
// only "has a pid" from "has none".
std::optional<std::int32_t> windowPid(detail::X11Session* x11, xcb_window_t window) {
    std::uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(&x11->ewmh, xcb_ewmh_get_wm_pid(&x11->ewmh, window), &pid,
                                  nullptr) == 0 ||
        pid == 0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(pid);
}

// Asks the server twice for each window, once for WM_CLASS and once for the pid, waiting for each
// reply. A window closed in between gives empty parts, not a failure.
ApplicationIdentity identityOfWindow(detail::X11Session* x11, xcb_window_t window) {
    const auto [instance, className] = windowClass(x11->connection, window);
    return identityForWindow(windowPid(x11, window), instance, className);
}

} // namespace

std::vector<ApplicationIdentity> QBRunningApplications() {
    std::vector<ApplicationIdentity> running;
    if (detail::waylandSession()) {
        return running;
    }
    detail::X11Session* x11 = detail::x11Session();
    if (x11 == nullptr) {
        return running;
    }
    // The list points into the reply that this struct owns, so it may be wiped only after the last
    // window was read. When the request fails there is nothing to release.
    xcb_ewmh_get_windows_reply_t clients{};
    if (xcb_ewmh_get_client_list_reply(&x11->ewmh,
                                       xcb_ewmh_get_client_list(&x11->ewmh, x11->screen), &clients,
                                       nullptr) == 0) {
        return running;
    }
    for (std::uint32_t i = 0; i < clients.windows_len; ++i) {
        running.push_back(identityOfWindow(x11, clients.windows[i]));
    }
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return running;
}

std::optional<ApplicationIdentity> QBFrontmostApplication() {
    if (detail::waylandSession()) {
        // The compositor reports the focused window's pid and the desktop id it knows the
        // window's application by (KWin's script, GNOME Shell's extension). That id names the
        // application where an installed entry has it: an executable often differs from its
        // entry (gnome-terminal-server, a flatpak's bwrap). Else the executable names it, and
        // its desktop entry where the two agree; so too for a reporter that sends the pid only.
        const std::optional<std::int32_t> pid = QBFrontmostPID();
        // QBFrontmostPID() gives 0 when no pid is to be had; here that means no application, since
        // no process could be looked up by it.
        if (!pid || *pid <= 0) {
            return std::nullopt;
        }
        const std::string executable = executableName(*pid);
        const std::string desktopId = QBFrontmostDesktopId();
        if (!desktopId.empty()) {
            // Only an exact id match counts. An id that no installed entry has falls through to
            // the lookup by executable below.
            for (const DesktopEntry& entry : installedDesktopEntries()) {
                if (entry.id == desktopId) {
                    ApplicationIdentity identity;
                    identity.pid = pid;
                    identity.desktopId = entry.id;
                    identity.executable = executable;
                    identity.name = entry.name;
                    return identity;
                }
            }
        }
        // The executable stands in for the WM_CLASS instance and the class is empty. If no entry
        // matches, the name therefore stays empty and only pid and executable identify the
        // application.
        return identityForWindow(pid, executable, std::string());
    }
    detail::X11Session* x11 = detail::x11Session();
    if (x11 == nullptr) {
        return std::nullopt;
    }
    // A successful reply may still hold no window, as when the desktop itself has the focus, so
    // both cases are tested.
    xcb_window_t active = XCB_WINDOW_NONE;
    if (xcb_ewmh_get_active_window_reply(&x11->ewmh,
                                         xcb_ewmh_get_active_window(&x11->ewmh, x11->screen),
                                         &active, nullptr) == 0 ||
        active == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return identityOfWindow(x11, active);
}

struct X11FocusWatcher::State {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> changed;
    std::optional<std::int32_t> pid;

    ~State() {
        // The notifier goes first because it watches the connection's descriptor, which
        // xcb_disconnect closes.
        notifier.reset();
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }

    // Runs when the socket has data. It empties the queue, then reports at most once: three
    // changes of the active window in one batch give one new pid and one call of the callback.
    void drain() {
        bool moved = false;
        // One read of the socket may bring several events into xcb's own queue. The loop must go
        // on until null, since queued events do not make the descriptor readable again.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit of response_type marks an event sent by another client; masking it lets
            // such events count too. Other properties of the root window change as well, hence the
            // atom test.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeWindow) {
                moved = true;
            }
            std::free(event);
        }
        // A null from the poll means either an empty queue or a broken connection; this tells them
        // apart. A closed socket stays readable, so an enabled notifier would fire without end.
        if (xcb_connection_has_error(connection) != 0) {
            // The server went away; the session's end follows. Stop listening to a dead fd.
            notifier->setEnabled(false);
        }
        // The pid is stored before the callback runs, so that frontmostPid() already gives the new
        // value inside it.
        if (moved) {
            pid = QBFrontmostPID();
            if (changed) {
                changed();
            }
        }
    }
};

// Each early return leaves the notifier null, so watching() is false and the callback is never
// called.
X11FocusWatcher::X11FocusWatcher(std::function<void()> changed)
    : state_(std::make_unique<State>()) {
    state_->changed = std::move(changed);
    const char* display = std::getenv("DISPLAY");
    if (detail::waylandSession() || display == nullptr || *display == '\0') {
        return;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, and that object must be released too.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    // From here State owns the connection, so the returns below need no disconnect of their own.
    state_->connection = connection;
    constexpr const char* name = "_NET_ACTIVE_WINDOW";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    if (!atom) {
        return;
    }
    state_->activeWindow = atom->atom;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that DISPLAY names: number 1 takes one step. When rem reaches 0 the
    // number lies past the last screen and there is no root window to watch.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The active window is a property of the root window, so its changes arrive there. Event masks
    // are kept per client; this selection leaves those of other programs alone.
    xcb_change_window_attributes(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited for the selection, so without the flush it could stay in the output
    // buffer and no event would come.
    xcb_flush(connection);
    // Gives frontmostPid() an answer before the first change.
    state_->pid = QBFrontmostPID();
    state_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                         QSocketNotifier::Read);
    // The lambda holds a plain pointer to State. That holds because State owns the notifier: the
    // connection ends with it, and State stays at one heap address.
    State* state = state_.get();
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated,
                     [state] { state->drain(); });
}

// Defined here, where State is complete, as unique_ptr needs in order to delete it.
X11FocusWatcher::~X11FocusWatcher() = default;

bool X11FocusWatcher::watching() const {
    // A connection the server dropped tells of no change any more.
    return state_->notifier != nullptr && state_->notifier->isEnabled();
}

std::optional<std::int32_t> X11FocusWatcher::frontmostPid() const {
    return state_->pid;
}

} // namespace qb
