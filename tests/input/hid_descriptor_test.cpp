// SPDX-License-Identifier: GPL-3.0-or-later
// Reading report descriptors as hid-core does: which reports a Magic Mouse declares, where
// their fields lie, and whether the generic driver still makes a pointer of report 0x12.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "hid_descriptor.h"

namespace {

using namespace qb::detail;
using Bytes = std::vector<std::uint8_t>;

// Input report 0x12 as a mouse: buttons 1-2, six bits of padding, then 16-bit relative X and Y,
// then two vendor bytes (the driver parses the same positions, touch records follow).
Bytes pointerTouchReport() {
    return {0x05, 0x01, 0x09, 0x02, 0xa1, 0x01,                         // mouse
            0x85, 0x12,                                                 // id 0x12
            0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, //
            0x95, 0x02, 0x75, 0x01, 0x81, 0x02,                         // buttons
            0x95, 0x01, 0x75, 0x06, 0x81, 0x03,                         // padding
            0x05, 0x01, 0x09, 0x01, 0xa1, 0x00, 0x09, 0x30, 0x09, 0x31, //
            0x16, 0x01, 0x80, 0x26, 0xff, 0x7f, 0x75, 0x10, 0x95, 0x02,
            0x81, 0x06, 0xc0, 0x06, 0x00, 0xff, 0x09, 0x01, 0x15, 0x00,
            0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, // two vendor bytes
            0xc0};
}

// The same report with the buttons only: X and Y are vendor data the generic driver ignores.
Bytes buttonsOnlyTouchReport() {
    return {0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x85, 0x12, 0x05, 0x09, 0x19, 0x01,
            0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x95, 0x02, 0x75, 0x01, 0x81, 0x02,
            0x95, 0x01, 0x75, 0x06, 0x81, 0x03, 0x06, 0x00, 0xff, 0x09, 0x01, 0x15,
            0x00, 0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x06, 0x81, 0x02, 0xc0};
}

// A plain mouse without report ids and 8-bit axes.
Bytes plainMouse() {
    return {0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x09, 0x01, 0xa1, 0x00, 0x05, 0x09, 0x19,
            0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x95, 0x02, 0x75, 0x01, 0x81, 0x02,
            0x95, 0x01, 0x75, 0x06, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
            0x81, 0x25, 0x7f, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xc0, 0xc0};
}

TEST(HidDescriptor, TouchReportOfEachKindOfDescriptor) {
    struct Case {
        const char* what;
        Bytes descriptor;
        bool declared;       // input report 0x12 reaches hidraw
        bool genericPointer; // and the generic driver makes a mouse of it
        std::uint32_t bits;
    };
    const Case cases[] = {
        {"0x12 as a mouse", pointerTouchReport(), true, true, 56},
        {"0x12 with the buttons alone", buttonsOnlyTouchReport(), true, false, 56},
        {"a plain mouse without ids", plainMouse(), false, false, 0},
    };
    for (const Case& c : cases) {
        const auto reports = parseReportDescriptor(c.descriptor);
        ASSERT_TRUE(reports) << c.what;
        const HidReport* touch = findReport(*reports, HidReportType::input, 0x12);
        ASSERT_EQ(touch != nullptr, c.declared) << c.what;
        if (touch != nullptr) {
            EXPECT_EQ(touch->bits, c.bits) << c.what;
            EXPECT_EQ(genericPointerFromTouchReport(*touch), c.genericPointer) << c.what;
        }
    }
}

TEST(HidDescriptor, FieldPositionsAndUsages) {
    const auto reports = parseReportDescriptor(pointerTouchReport());
    ASSERT_TRUE(reports);
    const HidReport* touch = findReport(*reports, HidReportType::input, 0x12);
    ASSERT_NE(touch, nullptr);
    // Buttons at bits 0 and 1; the padding leaves no field; X at 8, Y at 24; vendor bytes.
    ASSERT_EQ(touch->fields.size(), 6U);
    EXPECT_EQ(touch->fields[0].usage, usageButton1);
    EXPECT_EQ(touch->fields[1].usage, usageButton2);
    EXPECT_EQ(touch->fields[1].bitOffset, 1U);
    EXPECT_EQ(touch->fields[2].usage, usageX);
    EXPECT_EQ(touch->fields[2].bitOffset, 8U);
    EXPECT_TRUE(touch->fields[2].relative);
    EXPECT_EQ(touch->fields[3].usage, usageY);
    EXPECT_EQ(touch->fields[3].bitOffset, 24U);
    EXPECT_EQ(touch->fields[4].usage, hidUsage(0xff00, 0x01));
    EXPECT_EQ(touch->fields[5].bitOffset, 48U);
}

TEST(HidDescriptor, UsagePageAfterItsUsagesAppliesToThem) {
    // Usage (X), Usage (Y), then Usage Page (Generic Desktop): hid-core completes the usages
    // with the page in force at the main item.
    const Bytes descriptor = {0x09, 0x30, 0x09, 0x31, 0x05, 0x01, 0xa1, 0x01,
                              0x85, 0x07, 0x09, 0x30, 0x09, 0x31, 0x05, 0x01,
                              0x75, 0x10, 0x95, 0x02, 0x81, 0x06, 0xc0};
    const auto reports = parseReportDescriptor(descriptor);
    ASSERT_TRUE(reports);
    const HidReport* report = findReport(*reports, HidReportType::input, 7);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->fields.size(), 2U);
    EXPECT_EQ(report->fields[0].usage, usageX);
    EXPECT_EQ(report->fields[1].usage, usageY);
}

TEST(HidDescriptor, PushPopAndReportsOfEachType) {
    // A feature report 0x47 with the battery strength inside Push/Pop, then an input report
    // that must see the page and size from before the Push.
    const Bytes descriptor = {0x05, 0x01, 0x75, 0x08, 0x95, 0x01, 0xa1, 0x01,       //
                              0xa4, 0x05, 0x06, 0x85, 0x47, 0x09, 0x20, 0xb1, 0x02, // push
                              0xb4,                                                 // pop
                              0x85, 0x10, 0x09, 0x30, 0x81, 0x06, 0xc0};
    const auto reports = parseReportDescriptor(descriptor);
    ASSERT_TRUE(reports);
    const HidReport* battery = findReport(*reports, HidReportType::feature, 0x47);
    ASSERT_NE(battery, nullptr);
    ASSERT_EQ(battery->fields.size(), 1U);
    EXPECT_EQ(battery->fields[0].usage, usageBatteryStrength);
    EXPECT_EQ(findReport(*reports, HidReportType::input, 0x47), nullptr);
    const HidReport* x = findReport(*reports, HidReportType::input, 0x10);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->fields[0].usage, usageX);
    EXPECT_EQ(x->bits, 8U);
}

TEST(HidDescriptor, MalformedDescriptorsAreRefusedAsHidCoreRefusesThem) {
    struct Case {
        const char* what;
        Bytes descriptor;
    };
    const Case cases[] = {
        {"an item cut short", {0x05, 0x01, 0x26, 0xff}},
        {"a collection left open", {0x05, 0x01, 0xa1, 0x01}},
        {"an end without a collection", {0xc0}},
        {"a long item", {0xfe, 0x02, 0x10, 0x00, 0x00}},
        {"report id 0", {0x85, 0x00}},
        {"a report size over 256 bits", {0x75, 0xff, 0x76, 0x01, 0x01}},
        {"a pop without a push", {0xb4}},
        {"a report larger than hid-core takes",
         {0x09, 0x01, 0x75, 0xff, 0x96, 0x00, 0x03, 0x81, 0x02}},
        {"an inverted logical range", {0x09, 0x01, 0x15, 0x05, 0x25, 0x01, 0x81, 0x02}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(parseReportDescriptor(c.descriptor)) << c.what;
    }
    EXPECT_TRUE(parseReportDescriptor(Bytes{})) << "an empty descriptor declares nothing";
}

} // namespace
