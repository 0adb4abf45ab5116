// SPDX-License-Identifier: GPL-3.0-or-later
// The tap's floor in the program's own shape: a Qt application on its usual event loop, a
// thread that reads the mouse in blocking reads and hands each lift to the main thread
// through an eventfd, the main thread arming an absolute timerfd 80 ms after it takes the
// lift in and writing a left click to a uinput mouse in one write when it expires. Nothing
// else: no recognizer, no grab, no window. Prints "ready <its node>" and runs until killed.
#pragma once

namespace qb::e2e {

int qtTapFloor(int argc, char** argv, const char* node, const char* name);

} // namespace qb::e2e
