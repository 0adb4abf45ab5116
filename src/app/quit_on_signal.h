// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP end the program the orderly way, through the application's quit,
// so that held buttons are released and the sensor is stopped before the process ends.
//
// SIGTSTP (Ctrl+Z in a terminal) stops it the orderly way too: what it holds is released and
// the mouse ungrabbed before the process stops itself with SIGSTOP, so the desktop keeps the
// mouse while the program is stopped; SIGCONT grabs again. SIGSTOP itself cannot be caught:
// a process stopped by it keeps its grab, and the desktop sees no mouse events until SIGCONT.
#pragma once

#include <functional>

namespace qb {

// Call once, after the application object exists.
void quitOnTerminationSignals();

// Call once, after the application object exists. `stopping` runs on the main thread just
// before the process stops on SIGTSTP, `continued` on the main thread after any SIGCONT.
void releaseOnStopSignals(std::function<void()> stopping, std::function<void()> continued);

} // namespace qb
