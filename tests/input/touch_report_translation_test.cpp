// SPDX-License-Identifier: GPL-3.0-or-later
// Raw Magic Mouse 2 reports to the events hid-magicmouse and the input core deliver: steps of
// reports and the event lines each must give. The same translation runs against the real
// driver in the kernel VM (tests/input/hidraw_vm_test.cpp); these steps pin down what the
// input core adds (fuzz, unchanged values, the lazy slot event, tracking ids) and the reports
// the driver refuses, with expectations worked out by hand from the driver's source.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <libevdev/libevdev.h>

#include <gtest/gtest.h>

#include "touch_report_translation.h"

namespace {

using qb::detail::DriverParameters;
using qb::detail::MagicMouseTranslator;
using Bytes = std::vector<std::uint8_t>;

// One touch record in the units and directions evdev reports, so y is given before the sign flip
// that report() applies. The defaults make a firm finger that has just landed, and a step names
// the fields that matter to it: {.id = 2, .y = -230, .state = 4} is a drag at x 0.
struct T {
    int id = 0;
    int x = 0;
    int y = 0;
    int size = 10; // 8 and more: a firm touch
    int state = 3; // 3 start, 4 drag, 0 lifted
};

// The wire layout of magicmouse-reports.md, written out independently of the decoder.
Bytes report(int buttons, int dx, int dy, const std::vector<T>& touches) {
    // The first 8 bytes are the report id, the buttons, the two motions with the low byte first,
    // and two zero bytes. A dx of -300 is 0xfed4 in 16 bits and goes out as d4 fe.
    Bytes out = {0x12,
                 static_cast<std::uint8_t>(buttons),
                 static_cast<std::uint8_t>(dx & 0xff),
                 static_cast<std::uint8_t>((dx >> 8) & 0xff),
                 static_cast<std::uint8_t>(dy & 0xff),
                 static_cast<std::uint8_t>((dy >> 8) & 0xff),
                 0,
                 0};
    // Without touches the report stays at 8 bytes. With touches the header grows to 14 and each
    // record adds 8, so one finger makes 22 bytes and fifteen make 134.
    if (!touches.empty()) {
        out.resize(14, 0);
    }
    for (const T& t : touches) {
        // The wire counts y the other way round, in 12 bits. For y = 200 the raw value is -200, or
        // 0xf38: the 8 goes into the upper half of the record's second byte and 0xf3 into the
        // third.
        const int rawY = -t.y;
        // These three are encoded so that they decode to the fixed numbers in touchDown: 30 and 20
        // are quarters of 120 and 80, and an orientation of 20 stands for 32 - 20 = 12. Change
        // them in both places.
        const int major = 120 / 4;
        const int minor = 80 / 4;
        const int orientation = 32 - 12;
        out.push_back(static_cast<std::uint8_t>(t.x & 0xff));
        // This byte is shared: the low half holds the top four bits of x, the high half the bottom
        // four of y. An x of -900 is 0xc7c, so 7c went out before and c goes here.
        out.push_back(static_cast<std::uint8_t>(((t.x >> 8) & 0x0f) | ((rawY & 0x0f) << 4)));
        out.push_back(static_cast<std::uint8_t>((rawY >> 4) & 0xff));
        out.push_back(static_cast<std::uint8_t>(major));
        out.push_back(static_cast<std::uint8_t>(minor));
        // The touch id is split over two bytes: its low two bits sit above the 6-bit size, the
        // next two below the orientation. Id 3 with size 10 gives 0xca and then 0x50. Four bits in
        // all allow ids 0 to 15.
        out.push_back(static_cast<std::uint8_t>((t.size & 0x3f) | ((t.id & 0x3) << 6)));
        out.push_back(static_cast<std::uint8_t>(((t.id >> 2) & 0x3) | (orientation << 2)));
        out.push_back(static_cast<std::uint8_t>(t.state << 4));
    }
    return out;
}

std::vector<std::string> describe(const std::vector<input_event>& events) {
    std::vector<std::string> lines;
    for (const input_event& e : events) {
        // A code libevdev has no name for gives null, which must not reach std::string; the "?"
        // then shows up as a mismatch in the failing step.
        const char* name = libevdev_event_code_get_name(e.type, e.code);
        lines.push_back(std::string(name != nullptr ? name : "?") + " " + std::to_string(e.value));
    }
    return lines;
}

// One report and the event lines it alone must add. The expectation depends on the steps before
// it, so steps can't be reordered or removed on their own.
struct Step {
    const char* what;
    Bytes report;
    std::vector<std::string> events; // empty: nothing reaches evdev, not even SYN_REPORT
};

// Feeds all steps to one translator, so slots, tracking ids and held buttons carry over from step
// to step. Each test that calls this starts again with tracking id 0.
void run(const std::vector<Step>& steps, const DriverParameters& parameters = {}) {
    MagicMouseTranslator translator(0x12, parameters);
    timeval time{100, 0};
    for (const Step& step : steps) {
        std::vector<input_event> out;
        // A refused report ends this run, since later expectations build on its state; a mere
        // mismatch of events is noted and the steps go on.
        ASSERT_TRUE(translator.translate(step.report, time, out)) << step.what;
        EXPECT_EQ(describe(out), step.events) << step.what;
        for (const input_event& e : out) {
            EXPECT_EQ(e.input_event_sec, time.tv_sec) << step.what;
        }
        // Steps lie 8 ms apart. The seconds stay at 100 as long as a list has fewer than 125
        // steps, because tv_usec is not carried over.
        time.tv_usec += 8000;
    }
}

// A finger on a slot that never held one: every value is new but a position of 0, which the
// slot already holds.
std::vector<std::string> touchDown(int slot, int trackingId, int x, int y) {
    // The slot line is written unconditionally, so this fits a finger whose slot is not the
    // current one: 3, 1 or 2 on a new translator, or 0 after 3.
    std::vector<std::string> lines = {"ABS_MT_SLOT " + std::to_string(slot)};
    lines.insert(lines.end(),
                 {"ABS_MT_TRACKING_ID " + std::to_string(trackingId), "ABS_MT_TOUCH_MAJOR 120",
                  "ABS_MT_TOUCH_MINOR 80", "ABS_MT_ORIENTATION 12"});
    if (x != 0) {
        lines.push_back("ABS_MT_POSITION_X " + std::to_string(x));
    }
    if (y != 0) {
        lines.push_back("ABS_MT_POSITION_Y " + std::to_string(y));
    }
    lines.push_back("SYN_REPORT 0");
    return lines;
}

// A lift frees the slot but leaves its position there, which is why the next finger in the same
// place yields just a tracking id. Ids count up per contact, not per slot: 0 and 1 on slot 3, then
// 2 on slot 0.
TEST(TouchReportTranslation, SlotsTrackingIdsAndTheInputCoresFilter) {
    // The fuzz steps use integer arithmetic against the value last kept: 103 after 100 gives (3 *
    // 100 + 103) / 4 = 100, so nothing is sent, and 105 gives (100 + 105) / 2 = 102. The jump to
    // -900 is far outside the fuzz and passes unchanged.
    run({
        {"a finger on touch id 3 takes slot 3 and the first tracking id",
         report(0, 0, 0, {{.id = 3, .x = 100, .y = 200}}), touchDown(3, 0, 100, 200)},
        {"the same report again: nothing changed, nothing is sent",
         report(0, 0, 0, {{.id = 3, .x = 100, .y = 200}}),
         {}},
        {"3 units to the right: within the fuzz, pulled back to the old value",
         report(0, 0, 0, {{.id = 3, .x = 103, .y = 200}}),
         {}},
        {"5 units: halfway",
         report(0, 0, 0, {{.id = 3, .x = 105, .y = 200}}),
         {"ABS_MT_POSITION_X 102", "SYN_REPORT 0"}},
        {"a negative position",
         report(0, 0, 0, {{.id = 3, .x = -900, .y = -1500}}),
         {"ABS_MT_POSITION_X -900", "ABS_MT_POSITION_Y -1500", "SYN_REPORT 0"}},
        {"the finger lifts: its slot is freed",
         report(0, 0, 0, {{.id = 3, .x = -900, .y = -1500, .state = 0}}),
         {"ABS_MT_TRACKING_ID -1", "SYN_REPORT 0"}},
        {"a finger in the same place: a new tracking id, the position is not sent again",
         report(0, 0, 0, {{.id = 3, .x = -900, .y = -1500}}),
         {"ABS_MT_TRACKING_ID 1", "SYN_REPORT 0"}},
        {"a second finger on touch id 0: the slot changes back to 0",
         report(0, 0, 0, {{.id = 3, .x = -900, .y = -1500}, {.id = 0, .x = 700, .y = 40}}),
         touchDown(0, 2, 700, 40)},
        {"a report without touch records releases nobody", report(0, 0, 0, {}), {}},
    });
}

// The finger's x picks the button at the moment of the press: 0 gives the middle one, 500 the
// right one. That choice holds until the release, so a report with another button bit in between
// sends nothing. All touches keep the start state, which keeps the wheel out of the expected
// lines.
TEST(TouchReportTranslation, ButtonsMotionAndTheEmulatedMiddleButton) {
    run({
        {"a click without a finger: the mouse's own button",
         report(1, 0, 0, {}),
         {"BTN_LEFT 1", "SYN_REPORT 0"}},
        {"held while the mouse moves, 16-bit signed motion",
         report(1, -300, 5, {}),
         {"REL_X -300", "REL_Y 5", "SYN_REPORT 0"}},
        {"released", report(0, 0, 0, {}), {"BTN_LEFT 0", "SYN_REPORT 0"}},
        {"one firm finger in the middle", report(0, 0, 0, {{.id = 1, .x = 0, .y = 300}}),
         touchDown(1, 0, 0, 300)},
        {"a click there is the middle button",
         report(1, 0, 0, {{.id = 1, .x = 0, .y = 300}}),
         {"BTN_MIDDLE 1", "SYN_REPORT 0"}},
        {"held, it stays the middle button whatever the mouse says",
         report(2, 0, 0, {{.id = 1, .x = 0, .y = 300}}),
         {}},
        {"released",
         report(0, 0, 0, {{.id = 1, .x = 0, .y = 300}}),
         {"BTN_MIDDLE 0", "SYN_REPORT 0"}},
        {"the finger moves right of the middle (no wheel: state start)",
         report(0, 0, 0, {{.id = 1, .x = 500, .y = 300}}),
         {"ABS_MT_POSITION_X 500", "SYN_REPORT 0"}},
        {"a left click there is the right button",
         report(1, 0, 0, {{.id = 1, .x = 500, .y = 300}}),
         {"BTN_RIGHT 1", "SYN_REPORT 0"}},
        {"released",
         report(0, 0, 0, {{.id = 1, .x = 500, .y = 300}}),
         {"BTN_RIGHT 0", "SYN_REPORT 0"}},
        {"a light touch (size below 8) leaves the mouse's own guess",
         report(1, 0, 0, {{.id = 1, .x = 500, .y = 300, .size = 4}}),
         {"BTN_LEFT 1", "SYN_REPORT 0"}},
    });
}

// The drag from y 300 to -300 covers 600 units, more than two detents at the default speed, and
// still must give no wheel event. The button is still down in that report, so it is not sent
// again.
TEST(TouchReportTranslation, WithoutTheEmulationsTheMouseIsAsItSays) {
    DriverParameters plain;
    plain.emulate3Button = false;
    plain.emulateScrollWheel = false;
    run(
        {
            {"a finger in the middle", report(0, 0, 0, {{.id = 1, .x = 0, .y = 300}}),
             touchDown(1, 0, 0, 300)},
            {"a click there stays a left click",
             report(1, 0, 0, {{.id = 1, .x = 0, .y = 300}}),
             {"BTN_LEFT 1", "SYN_REPORT 0"}},
            {"a drag scrolls nothing",
             report(1, 0, 0, {{.id = 1, .x = 0, .y = -300, .state = 4}}),
             {"ABS_MT_POSITION_Y -300", "SYN_REPORT 0"}},
        },
        plain);
    // The device's capabilities follow the same switches: with both emulations off, neither a
    // middle button nor a wheel axis is announced. The order of the codes is compared too.
    EXPECT_EQ(qb::detail::magicMouseKeys(plain), (std::vector<std::uint16_t>{BTN_LEFT, BTN_RIGHT}));
    EXPECT_EQ(qb::detail::magicMouseRels(plain), (std::vector<std::uint16_t>{REL_X, REL_Y}));
}

// The first step must use the start state, as it sets the point the drag is measured from. Both
// coordinates are 0 there, so touchDown lists no position.
TEST(TouchReportTranslation, TheEmulatedWheelComesBeforeTheTouchThatMadeIt) {
    // At the default speed a detent is (64 - 32) * 7 = 224 units of drag.
    run({
        {"a finger down", report(0, 0, 0, {{.id = 2, .x = 0, .y = 0}}), touchDown(2, 0, 0, 0)},
        {"dragged 230 units up: one detent",
         report(0, 0, 0, {{.id = 2, .y = -230, .state = 4}}),
         {"REL_WHEEL 1", "ABS_MT_POSITION_Y -230", "SYN_REPORT 0"}},
    });
}

TEST(TouchReportTranslation, ReportsTheDriverRefuses) {
    MagicMouseTranslator translator(0x12, {});
    std::vector<input_event> out;
    const timeval time{1, 0};
    // The left button is pressed in this report and in the copies made from it, so a refusal that
    // came after the buttons were taken over would show in heldButtons() at the end.
    const Bytes eight = report(1, 0, 0, {});
    // Lengths 9 to 13 lie between the plain 8-byte report and the 14-byte header that touch
    // records need.
    for (std::size_t size = 9; size < 14; ++size) {
        Bytes odd(eight);
        odd.resize(size, 0);
        EXPECT_FALSE(translator.translate(odd, time, out)) << size << " bytes";
    }
    std::vector<T> fifteen;
    for (int i = 0; i < 15; ++i) {
        fifteen.push_back({.id = i, .x = i * 10, .y = 0});
    }
    EXPECT_TRUE(translator.translate(report(0, 0, 0, fifteen), time, out)) << "15 records";
    // The accepted report has left its events here; without this the final check for an empty list
    // would fail.
    out.clear();
    std::vector<T> sixteen = fifteen;
    // Id 15 still fits into the four id bits, so it is the number of records, not the id, that
    // gets this report refused.
    sixteen.push_back({.id = 15});
    EXPECT_FALSE(translator.translate(report(1, 0, 0, sixteen), time, out)) << "16 records";
    Bytes otherId = eight;
    otherId[0] = 0x29;
    EXPECT_FALSE(translator.translate(otherId, time, out)) << "the first model's report";
    EXPECT_FALSE(translator.translate(Bytes{}, time, out)) << "nothing";
    EXPECT_TRUE(out.empty()) << "a refused report leaves nothing behind";
    EXPECT_EQ(translator.heldButtons(), 0U);
}

TEST(TouchReportTranslation, DriverParametersFromTheModule) {
    const std::string dir = ::testing::TempDir() + "/qb-magicmouse-parameters";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const char* text) {
        // Mode "w" replaces the old text, which lets scroll_speed be written twice and the
        // directory be left over from an earlier run.
        FILE* file = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    };
    EXPECT_EQ(qb::detail::readDriverParameters(dir + "/missing"), DriverParameters{})
        << "the module not loaded: its defaults";
    write("emulate_3button", "N\n");
    write("emulate_scroll_wheel", "Y\n");
    write("scroll_speed", "50\n");
    write("scroll_acceleration", "Y\n");
    const DriverParameters read = qb::detail::readDriverParameters(dir);
    EXPECT_FALSE(read.emulate3Button);
    EXPECT_TRUE(read.emulateScrollWheel);
    EXPECT_EQ(read.scrollSpeed, 50);
    EXPECT_TRUE(read.scrollAcceleration);
    // No file was written for this parameter, so its default must survive beside the values that
    // were read.
    EXPECT_FALSE(read.reportUndeciphered);
    // By the detent formula (64 - speed) * 7, a speed of 64 would make a detent of 0 units.
    write("scroll_speed", "64\n");
    EXPECT_EQ(qb::detail::readDriverParameters(dir).scrollSpeed, 32) << "out of range: default";
}

} // namespace
