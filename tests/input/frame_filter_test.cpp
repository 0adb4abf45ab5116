// SPDX-License-Identifier: GPL-3.0-or-later
// The limits and the filter between the touch records of a frame and the client.
#include <vector>

#include <gtest/gtest.h>

#include "frame_filter.h"

namespace qb::detail {
namespace {

// Checks filterFrame(), which turns touch records into a ContactFrame, and normalizeAxis(), which
// scales a raw position to 0..1. The records() helper makes lists with ids counting up from 100
// and x rising by 0.01, so a test can tell which records were kept and in what order. A false
// result means the input was refused; true with a count of 0 is a valid frame without fingers.
std::vector<TouchRecord> records(std::size_t count, std::int32_t state) {
    std::vector<TouchRecord> list;
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::int32_t>(i);
        list.push_back({100 + n, state, 0.01F * static_cast<float>(i), 0.5F});
    }
    return list;
}

// Two separate limits: more than 32 records refuse the whole input, while up to 32 are accepted
// and cut to 16 contacts.
TEST(FrameFilter, RecordLimit) {
    ContactFrame frame;
    auto over = records(33, touchState::touching);
    EXPECT_FALSE(filterFrame(over.data(), over.size(), frame));
    auto limit = records(32, touchState::touching);
    EXPECT_TRUE(filterFrame(limit.data(), limit.size(), frame));
    EXPECT_EQ(frame.count, 16);
}

TEST(FrameFilter, FirstSixteenInRecordOrder) {
    ContactFrame frame;
    auto list = records(20, touchState::touching);
    // Of ids 100 to 119, the frame keeps 100 to 115.
    ASSERT_TRUE(filterFrame(list.data(), list.size(), frame));
    ASSERT_EQ(frame.count, 16);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(frame.ids[i], list[i].id);
        EXPECT_FLOAT_EQ(frame.xs[i], list[i].x);
        EXPECT_FLOAT_EQ(frame.ys[i], list[i].y);
    }
}

TEST(FrameFilter, OnlyTouchingRecordsCount) {
    ContactFrame frame;
    // Only state 4 counts. The 7 shows that it is neither a bit test nor a minimum, since 7
    // contains bit 4 and is larger.
    std::vector<TouchRecord> list{{1, 1, 0.1F, 0.1F},
                                  {2, 3, 0.2F, 0.2F},
                                  {3, 7, 0.3F, 0.3F},
                                  {4, 4, 0.4F, 0.4F},
                                  {5, 0, 0.5F, 0.5F}};
    ASSERT_TRUE(filterFrame(list.data(), list.size(), frame));
    ASSERT_EQ(frame.count, 1);
    EXPECT_EQ(frame.ids[0], 4);
    EXPECT_FLOAT_EQ(frame.xs[0], 0.4F);
    EXPECT_FLOAT_EQ(frame.ys[0], 0.4F);
}

TEST(FrameFilter, NoTouchingRecordGivesAnEmptyFrame) {
    ContactFrame frame;
    // A leftover count, to show that an empty result overwrites what the frame held before.
    frame.count = 5;
    auto lifted = records(3, 0);
    ASSERT_TRUE(filterFrame(lifted.data(), lifted.size(), frame));
    EXPECT_EQ(frame.count, 0);
    // A null pointer is fine as long as the count is 0; with a count above 0 it is refused, as the
    // next test shows.
    ASSERT_TRUE(filterFrame(nullptr, 0, frame));
    EXPECT_EQ(frame.count, 0);
}

TEST(FrameFilter, MissingRecordsWithACountAreDropped) {
    ContactFrame frame;
    EXPECT_FALSE(filterFrame(nullptr, 3, frame));
}

TEST(NormalizeAxis, MapsTheAdvertisedRangeOntoZeroToOne) {
    // The Magic Mouse's x axis: -1100..1258, values beyond it come through from the driver.
    struct Case {
        std::int32_t value;
        float expected;
    };
    // 79 is the middle: (79 + 1100) / 2358 = 0.5. The last two values lie outside the range and
    // are clamped to its ends.
    for (const Case c : {Case{-1100, 0.0F}, Case{1258, 1.0F}, Case{79, 0.5F}, Case{-2048, 0.0F},
                         Case{2047, 1.0F}}) {
        EXPECT_NEAR(normalizeAxis(c.value, -1100, 1258), c.expected, 1e-6F) << c.value;
    }
    // An empty range would divide by zero and an inverted one has no meaningful scale; both give
    // exactly 0.
    EXPECT_EQ(normalizeAxis(5, 3, 3), 0.0F);
    EXPECT_EQ(normalizeAxis(5, 10, 3), 0.0F);
}

} // namespace
} // namespace qb::detail
