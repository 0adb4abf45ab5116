// SPDX-License-Identifier: GPL-3.0-or-later
// main() for GoogleTest binaries that run in the VM: a run in which something was skipped and
// nothing failed exits 77, so the runner and ctest report it as skipped rather than passed.
#include <cstdio>

#include <gtest/gtest.h>

#include "skip_report.h"
#include "vmtest/vm_env.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qb::vmtest::insideVm() && !GTEST_FLAG_GET(list_tests)) {
        std::printf("SKIPPED: this test runs inside the test VM only "
                    "(ctest -L vm, or tests/vm/vm-run.sh)\n");
        return qb::test::kSkipped;
    }
    return qb::test::runAllTestsReportingSkips();
}
