// SPDX-License-Identifier: GPL-3.0-or-later
// A broken invariant in a fuzz target: print what broke and abort, so that libFuzzer keeps the
// input as a crash and the run fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QB_FUZZ_CHECK(condition, what)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken at %s:%d: %s (%s)\n", __FILE__, __LINE__, what, \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
