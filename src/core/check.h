// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the built-in self-tests: a failed check ends the process at once.
#pragma once

namespace qb {

// Writes "Assertion failed: <expression>, file <file>, line <line>" to standard error and ends
// the process with a nonzero status. Standard output is flushed first, nothing more is printed.
[[noreturn]] void checkFailed(const char* expression, const char* file, int line);

// Writes "Fatal error: <message>" to standard error and ends the process with a nonzero status.
[[noreturn]] void fatalError(const char* message);

} // namespace qb

#define QB_CHECK(condition)                                                                        \
    ((condition) ? static_cast<void>(0) : ::qb::checkFailed(#condition, __FILE__, __LINE__))
