// SPDX-License-Identifier: GPL-3.0-or-later
#include "e2e_main.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "program.h"
#include "skip_report.h"
#include "vmtest/vm_env.h"

namespace qb::e2e {

// Parses GoogleTest's flags, then runs the cases through runBesideEventLoop and turns their
// outcome and the collected skips into the exit status.
int runE2eTests(int argc, char** argv, const std::function<void()>& setUp,
                const std::function<void()>& tearDown) {
    // Must come first: it fills in the list_tests flag read below, which lets the cases be listed
    // outside the VM too.
    testing::InitGoogleTest(&argc, argv);
    if (!vmtest::insideVm() && !GTEST_FLAG_GET(list_tests)) {
        std::printf("SKIPPED: this test runs inside the test VM only "
                    "(ctest -L vm, or tests/vm/vm-run.sh)\n");
        return test::kSkipped;
    }
    // Capturing by reference works because this call joins the test thread before returning.
    return runBesideEventLoop(argc, argv, [&](int, char**) {
        const test::SkipCollector& collector = test::collectSkips(kKnownBug);
        if (!GTEST_FLAG_GET(list_tests)) {
            setUp();
        }
        const int failed = RUN_ALL_TESTS();
        if (!GTEST_FLAG_GET(list_tests)) {
            tearDown();
        }
        return test::exitStatus(failed, collector);
    });
}

} // namespace qb::e2e
