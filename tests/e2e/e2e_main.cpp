// SPDX-License-Identifier: GPL-3.0-or-later
#include "e2e_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program.h"
#include "vmtest/vm_env.h"

namespace qb::e2e {

namespace {

constexpr int kSkipped = 77;

class SkipCollector : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.skipped()) {
            return;
        }
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info != nullptr
                                     ? std::string(info->test_suite_name()) + "." + info->name()
                                     : std::string("(environment)");
        const std::string message = result.message();
        (message.find(kKnownBug) != std::string::npos ? knownBugs : skips)
            .push_back(name + ": " + message);
    }
    std::vector<std::string> skips;
    std::vector<std::string> knownBugs;
};

} // namespace

int runE2eTests(int argc, char** argv, const std::function<void()>& setUp,
                const std::function<void()>& tearDown) {
    testing::InitGoogleTest(&argc, argv);
    if (!vmtest::insideVm() && !GTEST_FLAG_GET(list_tests)) {
        std::printf("SKIPPED: this test runs inside the test VM only "
                    "(ctest -L vm, or tests/vm/vm-run.sh)\n");
        return kSkipped;
    }
    return runBesideEventLoop(argc, argv, [&](int, char**) {
        auto* collector = new SkipCollector; // owned by the listener list
        testing::UnitTest::GetInstance()->listeners().Append(collector);
        if (!GTEST_FLAG_GET(list_tests)) {
            setUp();
        }
        const int failed = RUN_ALL_TESTS();
        if (!GTEST_FLAG_GET(list_tests)) {
            tearDown();
        }
        for (const auto& bug : collector->knownBugs) {
            std::printf("SKIPPED (known bug): %s\n", bug.c_str());
        }
        if (failed != 0) {
            return failed;
        }
        for (const auto& skip : collector->skips) {
            std::printf("SKIPPED: %s\n", skip.c_str());
        }
        return collector->skips.empty() ? 0 : kSkipped;
    });
}

} // namespace qb::e2e
