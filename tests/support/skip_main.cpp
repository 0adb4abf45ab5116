// SPDX-License-Identifier: GPL-3.0-or-later
// main() for GoogleTest binaries whose skipped cases must show as skipped in ctest (exit 77,
// the test's SKIP_RETURN_CODE): Quillbrook::test_skip_main.
#include <gtest/gtest.h>

#include "skip_report.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return qb::test::runAllTestsReportingSkips();
}
