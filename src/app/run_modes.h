// SPDX-License-Identifier: GPL-3.0-or-later
// The run modes of the executable: three command-line modes that print to standard output and
// end, and the normal tray application.
#pragma once

#include <QString>

#include "command_line.h"

namespace qb {

// --self-test: the recognizer, profile and dispatch self-tests, then the icon check. Returns 0
// after four PASS lines; a failed check ends the process.
int runSelfTest(const QString& dataDir);
// --check-localization: the chosen language and six sample texts, then checks that the
// action names are translated. Returns 0, or ends the process at a failed check.
int runLocalizationCheck();
// --probe: starts the sensor once, prints one status line, stops it. Returns 0.
int runProbe();
// --help: the usage on standard output. Returns 0.
int runHelp();
// --version: "Quillbrook" and the version on standard output. Returns 0.
int runVersion();

// Exit statuses of the controls.
inline constexpr int controlDone = 0;
inline constexpr int controlRefused = 1; // the reason on standard error
inline constexpr int controlUsage = 2;   // a control without its value: nothing was sent
inline constexpr int controlNoCopy = 3;  // no copy of this user runs

// The controls of `line` sent to the running copy through the socket `instanceName` (the
// per-user default when empty), in order, each waiting for its answer; the first refusal ends
// the run. Returns one of the statuses above.
int runControl(const CommandLine& line, const QString& instanceName = {});

} // namespace qb
