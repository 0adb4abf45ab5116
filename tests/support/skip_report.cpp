// SPDX-License-Identifier: GPL-3.0-or-later
#include "skip_report.h"

#include <cstdio>
#include <utility>

namespace qb::test {

SkipCollector::SkipCollector(std::string knownBugMarker)
    : knownBugMarker_(std::move(knownBugMarker)) {}

void SkipCollector::OnTestPartResult(const testing::TestPartResult& result) {
    if (!result.skipped()) {
        return;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info != nullptr
                                 ? std::string(info->test_suite_name()) + "." + info->name()
                                 : std::string("(environment)");
    const std::string message = result.message();
    const bool knownBug =
        !knownBugMarker_.empty() && message.find(knownBugMarker_) != std::string::npos;
    (knownBug ? knownBugs_ : skips_).push_back(name + ": " + message);
}

SkipCollector& collectSkips(std::string knownBugMarker) {
    auto* collector = new SkipCollector(std::move(knownBugMarker)); // owned by the listeners
    testing::UnitTest::GetInstance()->listeners().Append(collector);
    return *collector;
}

int exitStatus(int failed, const SkipCollector& collector) {
    for (const auto& bug : collector.knownBugs()) {
        std::printf("SKIPPED (known bug): %s\n", bug.c_str());
    }
    if (failed != 0) {
        return failed;
    }
    for (const auto& skip : collector.skips()) {
        std::printf("SKIPPED: %s\n", skip.c_str());
    }
    std::fflush(stdout);
    return collector.skips().empty() ? 0 : kSkipped;
}

int runAllTestsReportingSkips() {
    const SkipCollector& collector = collectSkips();
    return exitStatus(RUN_ALL_TESTS(), collector);
}

} // namespace qb::test
