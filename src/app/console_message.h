// SPDX-License-Identifier: GPL-3.0-or-later
// The lines the running program writes for a user who started it from a terminal: what keeps
// it from starting, or from running as it should (no display; the single-instance guard moved
// or missing). Only texts of the program's own with paths of its own files: never anything
// the user typed, recorded or named, and no event. Standard error, one line each.
#pragma once

#include <QString>

namespace qb {

void sayOnStandardError(const QString& line);

} // namespace qb
