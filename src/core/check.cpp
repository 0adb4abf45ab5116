// SPDX-License-Identifier: GPL-3.0-or-later
#include "check.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace qb {

namespace {
// Whatever a self-test printed before it failed must come out before the diagnostic, so the
// PASS lines of the checks that held stay in order with the failure in a captured log.
void flushStandardOutput() {
    std::cout.flush();
    std::fflush(stdout);
}
} // namespace

void checkFailed(const char* expression, const char* file, int line) {
    flushStandardOutput();
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

void fatalError(const char* message) {
    flushStandardOutput();
    std::fprintf(stderr, "Fatal error: %s\n", message);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

} // namespace qb
