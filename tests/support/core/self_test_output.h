// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in self-tests end the process at a failed check, so they only run inside death-test
// children here. There standard output is joined to standard error, the one stream a death test
// can match, so the PASS lines and the diagnostics can be checked in the order they came.
#pragma once

#include <unistd.h>

namespace qb::unit {

inline void joinStandardOutputToError() {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

} // namespace qb::unit
