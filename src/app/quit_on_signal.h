// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP end the program the orderly way, through the application's quit,
// so that held buttons are released and the sensor is stopped before the process ends.
#pragma once

namespace qb {

// Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace qb
