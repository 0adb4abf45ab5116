// SPDX-License-Identifier: GPL-3.0-or-later
// main() for GoogleTest binaries that run in the VM: a run in which something was skipped and
// nothing failed exits 77, so the runner and ctest report it as skipped rather than passed.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vmtest/vm_env.h"

namespace {

constexpr int kSkipped = 77;

class SkipCollector : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.skipped()) return;
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info != nullptr
                               ? std::string(info->test_suite_name()) + "." + info->name()
                               : std::string("(environment)");
        skips.push_back(name + ": " + result.message());
    }
    std::vector<std::string> skips;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qb::vmtest::insideVm() && !GTEST_FLAG_GET(list_tests)) {
        std::printf("SKIPPED: this test runs inside the test VM only "
                    "(ctest -L vm, or tests/vm/vm-run.sh)\n");
        return kSkipped;
    }
    auto* collector = new SkipCollector; // owned by the listener list
    testing::UnitTest::GetInstance()->listeners().Append(collector);
    const int failed = RUN_ALL_TESTS();
    if (failed != 0) return failed;
    if (collector->skips.empty()) return 0;
    for (const auto& skip : collector->skips)
        std::printf("SKIPPED: %s\n", skip.c_str());
    return kSkipped;
}
