// SPDX-License-Identifier: GPL-3.0-or-later
// The tokens a launcher hands a process so that it may raise its window: Wayland's
// xdg-activation token and X11's startup notification id.
#pragma once

#include <QByteArray>

namespace qb {

// What the launcher handed this process to be allowed to raise a window.
struct LaunchTokens {
    // A token is 1 to this many characters of [A-Za-z0-9] and "-_.:+=/@#%,~!".
    static constexpr qsizetype maxLength = 256;

    QByteArray activation; // XDG_ACTIVATION_TOKEN, for Wayland's xdg-activation
    QByteArray startupId;  // DESKTOP_STARTUP_ID, for X11 startup notification

    // Both from the environment; a malformed one is left out.
    static LaunchTokens fromEnvironment();
    static bool isValidToken(const QByteArray& token);
    bool operator==(const LaunchTokens&) const = default;
};

} // namespace qb
