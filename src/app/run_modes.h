// SPDX-License-Identifier: GPL-3.0-or-later
// The run modes of the executable: three command-line modes that print to standard output and
// end, and the normal tray application.
#pragma once

#include <QString>

namespace qb {

// --self-test: the recognizer, profile and dispatch self-tests, then the icon check. Returns 0
// after four PASS lines; a failed check ends the process.
int runSelfTest(const QString& dataDir);
// --check-localization: the chosen language and six sample texts, then checks that the
// action names are translated. Returns 0, or ends the process at a failed check.
int runLocalizationCheck();
// --probe: starts the sensor once, prints one status line, stops it. Returns 0.
int runProbe();

} // namespace qb
