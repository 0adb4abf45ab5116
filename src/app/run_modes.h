// SPDX-License-Identifier: GPL-3.0-or-later
// The run modes of the executable: three command-line modes that print to standard output and
// end, and the normal tray application.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace qb {

enum class RunMode { selfTest, checkLocalization, probe, application };

// The mode for a whole argument list, program path included. Each switch matches only as a
// whole argument with exactly its letters, anywhere in the list; with several, --self-test
// wins over --check-localization, which wins over --probe. Other arguments are ignored.
RunMode chooseMode(const std::vector<std::string>& arguments);

// --self-test: the recognizer, profile and dispatch self-tests, then the icon check. Returns 0
// after four PASS lines; a failed check ends the process.
int runSelfTest(const QString& dataDir);
// --check-localization: the chosen language and six sample texts, then checks that the
// action names are translated. Returns 0, or ends the process at a failed check.
int runLocalizationCheck();
// --probe: starts the sensor once, prints one status line, stops it. Returns 0.
int runProbe();

} // namespace qb
