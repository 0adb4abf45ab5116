// SPDX-License-Identifier: GPL-3.0-or-later
#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace qb {

namespace {
// Whatever a self-test printed before it failed must come out before the diagnostic, so the
// PASS lines of the checks that held stay in order with the failure in a captured log.
// (std::cout writes through stdio's buffer while it is synchronised with it, the default.)
void flushStandardOutput() {
    std::fflush(stdout);
}

// Ends the process without running static destructors or exit handlers: a failed check may
// come while a Qt application object still lives on main's stack, and tearing down the
// library's globals under it could crash and bury the diagnostic. The streams are flushed.
[[noreturn]] void endProcess() {
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}
} // namespace

void checkFailed(const char* expression, const char* file, int line) {
    flushStandardOutput();
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    endProcess();
}

void fatalError(const char* message) {
    flushStandardOutput();
    std::fprintf(stderr, "Fatal error: %s\n", message);
    endProcess();
}

} // namespace qb
