// SPDX-License-Identifier: GPL-3.0-or-later
// Skipped cases as ctest sees them: a GoogleTest run in which a case was skipped and none
// failed exits 77 (SKIP_RETURN_CODE), listing each reason, so a skipped test never counts as
// passed. Cases skipped with a message that holds a given marker (a known bug of another part)
// are listed, and do not make the run a skip.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qb::test {

inline constexpr int kSkipped = 77;

class SkipCollector : public testing::EmptyTestEventListener {
public:
    explicit SkipCollector(std::string knownBugMarker = {});
    void OnTestPartResult(const testing::TestPartResult& result) override;

    // "Suite.Case: message" for each skip.
    [[nodiscard]] const std::vector<std::string>& skips() const { return skips_; }
    [[nodiscard]] const std::vector<std::string>& knownBugs() const { return knownBugs_; }

private:
    std::string knownBugMarker_;
    std::vector<std::string> skips_;
    std::vector<std::string> knownBugs_;
};

// Adds a collector to GoogleTest's listeners (which own it). Call after InitGoogleTest.
SkipCollector& collectSkips(std::string knownBugMarker = {});

// The exit status of a run that RUN_ALL_TESTS() answered `failed` for: that when non-zero,
// else 77 when something was skipped, else 0. Prints the known bugs, then the skips.
int exitStatus(int failed, const SkipCollector& collector);

// RUN_ALL_TESTS() with a collector, and its exit status.
int runAllTestsReportingSkips();

} // namespace qb::test
