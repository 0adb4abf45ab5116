// SPDX-License-Identifier: GPL-3.0-or-later
// Which application is frontmost, as the dispatch rule asks it: on X11 the active window's
// _NET_WM_PID; on Wayland, where only the compositor knows, the compositor reports it: KWin
// through a script the program loads, GNOME Shell through the extension the package ships.
// Each reports to one DBus object of the program, which believes the compositor's own
// connection only. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QRect>

namespace qb {

// The DBus object that receives focus reports: the KWin script and the GNOME Shell extension
// call WindowActivated(i pid, s appId) on it, pid 0 when no window is active, appId the id the
// compositor knows the window's application by ("" when it knows none). The older form
// WindowActivated(i pid), of a reporter from an earlier package still loaded, is taken too.
inline constexpr const char* focusService = "io.github.quillbrook.Focus";
inline constexpr const char* focusPath = "/io/github/quillbrook/Focus";
inline constexpr const char* focusInterface = "io.github.quillbrook.Focus";

// On Wayland under Plasma or GNOME: exports the report object on the session bus, owns its name
// and loads the KWin script (again whenever KWin restarts). Nothing elsewhere. Call once, when
// the program knows it is the one copy that runs; safe to call again.
void QBStartFocusTracking();
// Calls `changed` on the main thread each time the compositor reports another focused window
// (Wayland under Plasma or GNOME; never elsewhere). One watcher; a later call replaces it.
void QBWatchFocusReports(std::function<void()> changed);
// Unloads the KWin script; the object goes with the process.
void QBStopFocusTracking();

// The area of the active screen that windows may take (the screen less its panels), as KWin
// reports it on Plasma Wayland, where the toolkit knows only the whole screen; nothing
// elsewhere. `changed` is called on the main thread when it changes; one watcher.
std::optional<QRect> QBCompositorWorkArea();
void QBWatchCompositorWorkArea(std::function<void()> changed);
// Under Plasma on Wayland, where a program cannot place its window, has KWin keep this
// program's windows inside that area (a KWin script the program loads for it, which moves and
// shortens them there and touches no other window). Nothing elsewhere.
void QBKeepOwnWindowInWorkArea();

// Brings this program's own window to the front where a Wayland program cannot do it itself
// (a start without an activation token): under Plasma through a KWin script the program loads
// for it (quillbrook-window.js, which also keeps the window inside the area), under GNOME through
// the focus extension, which raises only windows of the process that owns the report object's name
// and asks it. `done` gets true once the compositor took the request, false where there is none to
// ask (then nothing raised it).
void QBRaiseOwnWindow(std::function<void(bool raised)> done);

// The process id of the frontmost application. X11: the active window's _NET_WM_PID. Wayland:
// the pid the compositor reported last. 0 when there is none to be had (no active window, a
// window without a pid, a compositor that reports nothing): a present value, so that gestures
// still run there; focus changes then void nothing.
std::optional<std::int32_t> QBFrontmostPID();

// The desktop file id the compositor reported with that pid (Wayland under Plasma or GNOME),
// as reportedDesktopId took it; empty when it reported none or none that passed.
std::string QBFrontmostDesktopId();

// The desktop file id an application id from a focus report stands for: the id with ".desktop"
// appended when it lacks it. Empty when the report's id can be no desktop file id: empty,
// longer than 255 bytes, a leading '.', or a character other than A-Z, a-z, 0-9, '.', '_', '-'
// (GNOME's "window:N" for windows of no installed application among them).
std::string reportedDesktopId(std::string_view appId);

} // namespace qb
