// SPDX-License-Identifier: GPL-3.0-or-later
// Raising the window for a later start of the program, with the launcher's token, so that the
// desktop lets the window come to the front instead of only flagging it: on Wayland the
// xdg-activation token, on X11 the startup notification id and the time of the launch; and on
// Wayland without a token, by the compositor's own script or extension.
#pragma once

class QWidget;

namespace qb {

struct LaunchTokens;

// Before the window is shown and activated: on Wayland, gives Qt the token it activates the
// window with (Qt reads XDG_ACTIVATION_TOKEN at the next activation and then clears it).
void handActivationToToolkit(const LaunchTokens& tokens);

// After the window was shown: on X11, asks the window manager to activate it with the launch's
// time (the "_TIME<n>" end of the startup id), which focus-stealing prevention compares with
// the user's last action, and ends the launcher's busy feedback for that id.
void activateShownWindow(const LaunchTokens& tokens);

// Whether the toolkit holds a token for the window's next activation (Wayland).
bool activationTokenPending();

// After `window` was shown and activated on Wayland without a token (a start from a terminal,
// a tray menu that gives none), where a program cannot bring its own window forward: asks the
// compositor to (focus_tracker.h: Plasma's KWin, GNOME Shell with the focus extension); where
// it cannot, the window asks for attention, so that the panel shows it. Nothing elsewhere.
void raiseWithoutToken(QWidget* window);

} // namespace qb
