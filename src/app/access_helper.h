// SPDX-License-Identifier: GPL-3.0-or-later
// The permission buttons' root helper (src/helper), run through pkexec: the one program the
// application starts besides the mouse's keeper. Its path is this installation's own
// (data_dir.h), pkexec's is fixed, and the helper gets one of its two fixed words.
#pragma once

#include <functional>

namespace qb {

// Runs "pkexec <helper> apply" (or "install") without waiting; `done` runs later on the main
// thread with pkexec's exit status (126: the authentication was dismissed, 127: refused), or
// -1 when it could not be started or crashed.
void runDeviceAccessHelper(bool install, std::function<void(int exitStatus)> done);

} // namespace qb
