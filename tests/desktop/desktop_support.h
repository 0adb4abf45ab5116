// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the desktop tests that run in a shell session: waiting with the event loop
// running, and reading the shell's state over DBus and X11.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>
#include <QVariant>

namespace qb::test {

class ShellSession;

// Runs the event loop until `condition` holds; false when the scaled deadline passes first.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

// A DBus property read on the session bus of this process; nothing on an error.
std::optional<QVariant> busProperty(const QString& service, const QString& path,
                                    const QString& interface, const QString& name);

// Writes `source` as <name>.js into `directory`, then has KWin load and start it
// (org.kde.kwin.Scripting), so that the script's calls come from the compositor's own
// connection. KWin's answers are awaited with the event loop turning, since a script may call
// back into this process. An empty text when it ran, else what went wrong.
QString runKWinScript(const QString& directory, const QString& name, const QString& source);

// The root window's _NET_SHOWING_DESKTOP on $DISPLAY; nothing when it is not set.
std::optional<bool> showingDesktop();

// How many windows the window manager on $DISPLAY manages for the process `pid`
// (_NET_CLIENT_LIST, _NET_WM_PID).
int managedWindowsOf(qint64 pid);
// Asks the window manager to close the process's windows, as the title bar's close button
// does (_NET_CLOSE_WINDOW).
void closeWindowsOf(qint64 pid);

inline constexpr const char* legacyFocusExtension = "quillbrook-focus-legacy@quillbrook.github.io";

// The program's GNOME Shell extension for GNOME 43 and 44 (the one this GNOME loads), put where
// the package puts it but in the session's own data home. Before the shell starts: GNOME Shell
// looks for extensions once, at its start.
void installFocusExtension(const ShellSession& session, const QString& extensionsDirectory);
// Enables an installed extension over GNOME Shell's DBus interface, as the Extensions
// application does; throws when the shell does not.
void enableShellExtension(const QString& uuid);
// GNOME Shell starts in the overview, where no window is activated: waits for it to come up,
// then leaves it, as a user does by clicking into the desktop. Throws when it stays.
void leaveOverview();

} // namespace qb::test
