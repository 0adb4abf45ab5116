// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check.h"
#include "self_test_output.h"

namespace {

using ::testing::ExitedWithCode;

// Each check runs in a child process, where EXPECT_EXIT compares the exit code and the child's
// standard error, so text on standard output counts only because the first test joins the two
// streams.
TEST(CheckDeathTest, FailedCheckFlushesOutputThenNamesExpressionFileAndLine) {
    EXPECT_EXIT(
        {
            qb::unit::joinStandardOutputToError();
            std::fputs("printed before\n", stdout); // still buffered when the check fails
            qb::checkFailed("count == 2", "gestures.cpp", 41);
        },
        ExitedWithCode(1),
        "^printed before\nAssertion failed: count == 2, file gestures.cpp, line 41\n$");
}

// The closing $ proves that the fputs after the failed check never ran. The directory and line
// number stay loose, so building elsewhere or adding lines above does not break the match.
TEST(CheckDeathTest, MacroReportsItsOwnExpressionAndPlace) {
    EXPECT_EXIT(
        {
            const int answer = 41;
            QB_CHECK(answer == 42);
            std::fputs("not reached\n", stderr);
        },
        ExitedWithCode(1),
        "^Assertion failed: answer == 42, file .*check_test.cpp, line [0-9]+\n$");
}

TEST(CheckDeathTest, HoldingCheckContinues) {
    EXPECT_EXIT(
        {
            QB_CHECK(1 + 1 == 2);
            std::fputs("went on\n", stderr);
            std::exit(0);
        },
        ExitedWithCode(0), "^went on\n$");
}

TEST(CheckDeathTest, FatalErrorPrintsItsMessage) {
    EXPECT_EXIT(qb::fatalError("no data directory"), ExitedWithCode(1),
                "^Fatal error: no data directory\n$");
}

} // namespace
