// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch_tokens.h"

#include <algorithm>
#include <cstring>

#include <QtGlobal>

namespace qb {

namespace {

// Reads the launcher's two tokens from the environment and keeps each only if its length and
// characters pass. They are judged apart, so a malformed one stays empty without costing the
// other.
bool isTokenCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("-_.:+=/@#%,~!", c) != nullptr;
}

} // namespace

LaunchTokens LaunchTokens::fromEnvironment() {
    LaunchTokens tokens;
    const QByteArray activation = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    if (isValidToken(activation)) {
        tokens.activation = activation;
    }
    if (isValidToken(startupId)) {
        tokens.startupId = startupId;
    }
    return tokens;
}

bool LaunchTokens::isValidToken(const QByteArray& token) {
    // An unset variable arrives empty and is turned down here; 256 characters still pass, 257 do
    // not.
    return !token.isEmpty() && token.size() <= maxLength &&
           std::all_of(token.begin(), token.end(), isTokenCharacter);
}

} // namespace qb
