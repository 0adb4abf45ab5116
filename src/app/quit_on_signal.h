// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP end the program the orderly way, through the application's quit,
// so that held buttons are released and the sensor is stopped before the process ends.
//
// SIGTSTP (Ctrl+Z in a terminal) stops it the orderly way too: what it holds is released and
// the mouse ungrabbed before the process stops, so the desktop keeps the mouse while the
// program is stopped; SIGCONT grabs again. The SIGTSTP is held (blocked in every thread) until
// the program has let go, and the kernel then stops the process on it, unless a SIGCONT came
// meanwhile: the kernel discards a pending SIGTSTP when a SIGCONT comes after it, so a quick
// stop and continue (Ctrl+Z then fg, a script) always leaves the program running. A process
// group without a shell to continue it (an orphaned one: a program started from the desktop)
// does not stop on SIGTSTP itself; there the program stops with SIGSTOP, unless a SIGCONT came
// since. SIGSTOP itself cannot be caught: a process stopped by it keeps its grab, and the
// desktop sees no mouse events until SIGCONT.
#pragma once

#include <functional>

namespace qb {

// Call once, after the application object exists.
void quitOnTerminationSignals();

// Call first, before any thread exists, so that every thread holds SIGTSTP back (children
// the program starts get their signal mask back).
void holdStopSignals();

// Call once, after the application object exists and holdStopSignals() held SIGTSTP.
// `stopping` runs on the main thread just before the process stops on SIGTSTP, `continued` on
// the main thread after it went on (also when a SIGCONT came before it stopped) and after any
// SIGCONT; both may be called more often than needed.
void releaseOnStopSignals(std::function<void()> stopping, std::function<void()> continued);

} // namespace qb
