// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the end-to-end test binaries: GoogleTest on a thread of its own beside Qt's event
// loop. Outside the test VM everything is skipped (exit 77). A run in which some case was
// skipped and none failed exits 77 too, except for cases skipped as a known bug of another part
// (their message starts with kKnownBug): those are listed, and the rest still counts.
#pragma once

#include <functional>

namespace qb::e2e {

inline constexpr const char* kKnownBug = "KNOWN BUG";

// `setUp` and `tearDown` run on the test thread around RUN_ALL_TESTS.
int runE2eTests(int argc, char** argv, const std::function<void()>& setUp,
                const std::function<void()>& tearDown);

} // namespace qb::e2e
