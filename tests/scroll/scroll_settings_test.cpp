// SPDX-License-Identifier: GPL-3.0-or-later
// The scroll settings in the settings domain: what each stored value reads as (absent,
// damaged and out of range included), and that what is written reads back.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "memory_key_value_store.h"
#include "scroll_settings.h"

namespace qb {
namespace {

struct StoredCase {
    std::string name;
    std::optional<std::string> mode;
    std::optional<std::int64_t> speed;
    ScrollSettings expected;
};

std::ostream& operator<<(std::ostream& out, const StoredCase& c) {
    return out << c.name;
}

class StoredSettings : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredSettings, ReadAsTheyAreOrAsTheDefault) {
    const StoredCase& c = GetParam();
    unit::MemoryKeyValueStore defaults;
    if (c.mode) {
        defaults.writeText(scrollKey::mode, *c.mode);
    }
    // Asks whether a speed is held, not whether it is nonzero, so the row with 0 does store a 0.
    if (c.speed) {
        defaults.writeInteger(scrollKey::speedPercent, *c.speed);
    }
    EXPECT_EQ(readScrollSettings(defaults), c.expected);
}

using Mode = ScrollMode;

INSTANTIATE_TEST_SUITE_P(
    Values, StoredSettings,
    testing::Values(StoredCase{"NothingStored", {}, {}, {Mode::smoothWithMomentum, 1.0}},
                    StoredCase{"System", "system", {}, {Mode::system, 1.0}},
                    StoredCase{"Smooth", "smooth", 150, {Mode::smooth, 1.5}},
                    StoredCase{
                        "WithMomentum", "smoothWithMomentum", 25, {Mode::smoothWithMomentum, 0.25}},
                    StoredCase{"AnUnknownModeIsTheDefault", "Smooth", {}, {}},
                    StoredCase{"ZeroIsTheDefaultSpeed", "smooth", 0, {Mode::smooth, 1.0}},
                    StoredCase{"TooFastIsTheFastest", {}, 10000, {Mode::smoothWithMomentum, 4.0}},
                    StoredCase{"NegativeIsTheSlowest", {}, -50, {Mode::smoothWithMomentum, 0.25}}),
    [](const auto& param) { return param.param.name; });

TEST(StoredSettings, WrittenReadsBack) {
    unit::MemoryKeyValueStore defaults;
    for (const ScrollMode mode : {Mode::system, Mode::smooth, Mode::smoothWithMomentum}) {
        // Quarters are whole percentages and exact in binary, so they survive the trip through an
        // integer and compare equal.
        for (const double speed : {0.25, 1.0, 1.75, 4.0}) {
            ASSERT_TRUE(writeScrollMode(defaults, mode));
            ASSERT_TRUE(writeScrollSpeed(defaults, speed));
            EXPECT_EQ(readScrollSettings(defaults), (ScrollSettings{mode, speed}));
        }
    }
    // A speed outside the range is stored clamped.
    writeScrollSpeed(defaults, 9.0);
    // Reads the raw integer, since reading the settings clamps too and would hide an unclamped
    // 900.
    EXPECT_EQ(defaults.readInteger(scrollKey::speedPercent), 400);
}

} // namespace
} // namespace qb
