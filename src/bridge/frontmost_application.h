// SPDX-License-Identifier: GPL-3.0-or-later
// Which application is in front, and word when that changes. On X11 the window manager's
// _NET_ACTIVE_WINDOW names the window; its _NET_WM_PID gives the process, /proc the
// executable, and its WM_CLASS the desktop entry. On Wayland the compositor reports the
// focused window's pid and its application's desktop id (focus_tracker.h), which give the same
// ApplicationIdentity.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profile_applications.h"

namespace qb {

// The application of the active window: on X11 by the window's WM_CLASS; on Wayland under
// Plasma or GNOME by the desktop id the compositor reported where an installed entry has it,
// else by the executable. Nothing when no window is active or nothing reports it.
std::optional<ApplicationIdentity> QBFrontmostApplication();

// The applications of the windows the window manager lists (_NET_CLIENT_LIST), in its order;
// several windows of one application give it several times. Empty without X11.
std::vector<ApplicationIdentity> QBRunningApplications();

// The file name of the process's executable (/proc/<pid>/exe), else its command name
// (/proc/<pid>/comm, which the process may change and the kernel cuts at 15 bytes); empty
// when the process is gone or not ours to look at.
std::string executableName(std::int32_t pid);

// The identity of an application from what its window tells: pid, WM_CLASS instance and
// class, matched against the installed desktop entries.
ApplicationIdentity identityForWindow(std::optional<std::int32_t> pid, const std::string& instance,
                                      const std::string& windowClass);

// Calls `changed` on the main thread each time _NET_ACTIVE_WINDOW changes. A connection of
// its own, so that its events never mix with the questions asked on the shared one. Inert
// without X11 (watching() false). It keeps the frontmost pid as of the last change, so that
// a gesture's checks make no round trip to the X server.
class X11FocusWatcher {
public:
    explicit X11FocusWatcher(std::function<void()> changed);
    ~X11FocusWatcher();
    X11FocusWatcher(const X11FocusWatcher&) = delete;
    X11FocusWatcher& operator=(const X11FocusWatcher&) = delete;
    [[nodiscard]] bool watching() const;
    // QBFrontmostPID() as read at the last change (or the start); meaningful while watching().
    [[nodiscard]] std::optional<std::int32_t> frontmostPid() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qb
