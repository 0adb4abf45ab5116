// SPDX-License-Identifier: GPL-3.0-or-later
// The normal run mode: the tray program with its settings window.
#pragma once

#include "command_line.h"

namespace qb {

// Creates the application and its controller and runs the main loop; returns the exit status.
int runApplication(int argc, char** argv, const CommandLine& line);

} // namespace qb
