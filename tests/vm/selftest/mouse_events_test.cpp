// SPDX-License-Identifier: GPL-3.0-or-later
// What a uhid Magic Mouse sends comes out of its node as the real mouse's would: fingers as
// multitouch slots, button bits (with the driver's middle-button emulation), relative motion.
#include <optional>
#include <string>
#include <vector>

#include <libevdev/libevdev.h>

#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest {
namespace {

using Lines = std::vector<std::string>;

const std::string kParameters = "/sys/module/hid_magicmouse/parameters/";

// Tracking ids are a kernel counter: a new contact shows as "new", a release as -1.
Lines canonical(const Frame& frame, bool keysOnly = false) {
    Lines out;
    for (const auto& ev : frame) {
        if (keysOnly && ev.type != EV_KEY) continue;
        if (ev.type == EV_ABS && ev.code == ABS_MT_TRACKING_ID && ev.value >= 0)
            out.push_back("ABS_MT_TRACKING_ID new");
        else
            out.push_back(describe(ev));
    }
    return out;
}

class MouseEvents : public testing::TestWithParam<Model> {
protected:
    void SetUp() override {
        QB_VM_REQUIRE_MAGIC_MOUSE();
        // Every VM run starts from the defaults; set the ones these cases rely on anyway.
        ASSERT_TRUE(writeSysfs(kParameters + "emulate_3button", "Y"));
        ASSERT_TRUE(writeSysfs(kParameters + "emulate_scroll_wheel", "Y"));
        mouse_ = MagicMouse::create(GetParam());
        reader_.emplace(mouse_->waitForEventNode(deadlineIn(kNodeWait)));
        ASSERT_TRUE(mouse_->waitForOpen(deadlineIn(kEventWait)));
    }

    Lines nextFrame(bool keysOnly = false) {
        auto frame = reader_->nextFrame(deadlineIn(kEventWait));
        if (!frame) return {"(no frame within the deadline)"};
        return canonical(*frame, keysOnly);
    }

    int slotValue(int slot, unsigned code) {
        return libevdev_get_slot_value(reader_->device(), static_cast<unsigned>(slot), code);
    }

    std::unique_ptr<MagicMouse> mouse_;
    std::optional<EvdevReader> reader_;
};

TEST_P(MouseEvents, FingersDownAndUpBecomeSlots) {
    Touch first{
        .id = 1, .x = 100, .y = 200, .touchMajor = 120, .touchMinor = 80, .orientation = 12};
    mouse_->sendTouches({first});
    EXPECT_EQ(nextFrame(),
              (Lines{"ABS_MT_SLOT 1", "ABS_MT_TRACKING_ID new", "ABS_MT_TOUCH_MAJOR 120",
                     "ABS_MT_TOUCH_MINOR 80", "ABS_MT_ORIENTATION 12", "ABS_MT_POSITION_X 100",
                     "ABS_MT_POSITION_Y 200"}));

    // The first finger rests (unchanged values are not sent again), a second one lands.
    first.state = touch_state::kDrag;
    Touch second{
        .id = 2, .x = -300, .y = -400, .touchMajor = 160, .touchMinor = 100, .orientation = -20};
    mouse_->sendTouches({first, second});
    EXPECT_EQ(nextFrame(),
              (Lines{"ABS_MT_SLOT 2", "ABS_MT_TRACKING_ID new", "ABS_MT_TOUCH_MAJOR 160",
                     "ABS_MT_TOUCH_MINOR 100", "ABS_MT_ORIENTATION -20", "ABS_MT_POSITION_X -300",
                     "ABS_MT_POSITION_Y -400"}));
    EXPECT_GE(slotValue(1, ABS_MT_TRACKING_ID), 0);
    EXPECT_NE(slotValue(1, ABS_MT_TRACKING_ID), slotValue(2, ABS_MT_TRACKING_ID));

    second.state = touch_state::kLifted;
    mouse_->sendTouches({first, second});
    EXPECT_EQ(nextFrame(), (Lines{"ABS_MT_TRACKING_ID -1"})); // slot 2 is still current

    // A report without records releases nobody: only a record with state 0 does.
    mouse_->sendTouches({});
    EXPECT_TRUE(reader_->readFor(kQuietWait).empty());
    EXPECT_GE(slotValue(1, ABS_MT_TRACKING_ID), 0);

    first.state = touch_state::kLifted;
    mouse_->sendTouches({first});
    EXPECT_EQ(nextFrame(), (Lines{"ABS_MT_SLOT 1", "ABS_MT_TRACKING_ID -1"}));
}

TEST_P(MouseEvents, TouchRecordsCarryEveryValueTheirFieldsHold) {
    // Each case in its own slot: slots keep their last values, and the kernel's fuzz filter
    // would smooth a new value that lies within 8 of the old one.
    const Touch cases[] = {
        {.id = 3, .x = -1100, .y = -1589},                    // the advertised minimum
        {.id = 4, .x = 1258, .y = 2047},                      // the advertised maximum
        {.id = 5, .x = -2048, .y = 2048, .orientation = -31}, // out of range: unclamped
        {.id = 6, .x = 2047, .y = -2047, .orientation = 32},
        {.id = 7, .x = 256, .y = 15, .touchMajor = 1020, .touchMinor = 16}, // nibble carries
        {.id = 15, .x = -257, .y = -16, .touchMajor = 12, .touchMinor = 1020},
    };
    for (Touch t : cases) {
        SCOPED_TRACE("touch id " + std::to_string(t.id));
        mouse_->sendTouches({t});
        ASSERT_FALSE(nextFrame().empty());
        EXPECT_GE(slotValue(t.id, ABS_MT_TRACKING_ID), 0);
        EXPECT_EQ(slotValue(t.id, ABS_MT_POSITION_X), t.x);
        EXPECT_EQ(slotValue(t.id, ABS_MT_POSITION_Y), t.y);
        EXPECT_EQ(slotValue(t.id, ABS_MT_TOUCH_MAJOR), t.touchMajor);
        EXPECT_EQ(slotValue(t.id, ABS_MT_TOUCH_MINOR), t.touchMinor);
        EXPECT_EQ(slotValue(t.id, ABS_MT_ORIENTATION), t.orientation);
        t.state = touch_state::kLifted;
        mouse_->sendTouches({t});
        EXPECT_EQ(nextFrame(), (Lines{"ABS_MT_TRACKING_ID -1"}));
    }
}

TEST_P(MouseEvents, ButtonBitsAndTheMiddleButtonEmulation) {
    struct Case {
        const char* what;
        std::optional<int> fingerX; // one finger in the same report, or none
        int size;
        bool left;
        bool right;
        const char* key;
    };
    const Case cases[] = {
        {"left bit, no finger", std::nullopt, 0, true, false, "BTN_LEFT"},
        {"right bit, no finger", std::nullopt, 0, false, true, "BTN_RIGHT"},
        {"firm finger left of the middle", -600, 10, true, false, "BTN_LEFT"},
        {"firm finger in the middle", 100, 10, true, false, "BTN_MIDDLE"},
        {"firm finger right of the middle", 600, 10, true, false, "BTN_RIGHT"},
        {"light finger keeps the mouse's choice", 100, 4, false, true, "BTN_RIGHT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Report press{.left = c.left, .right = c.right, .touches = {}};
        Report release;
        if (c.fingerX) {
            Touch finger{.id = 0, .x = *c.fingerX, .y = 300, .size = c.size};
            press.touches = {finger};
            finger.state = touch_state::kLifted;
            release.touches = {finger};
        }
        mouse_->send(press);
        EXPECT_EQ(nextFrame(true), (Lines{std::string(c.key) + " 1"}));
        mouse_->send(release);
        EXPECT_EQ(nextFrame(true), (Lines{std::string(c.key) + " 0"}));
    }
}

TEST_P(MouseEvents, HeldButtonsTravelWithLaterReports) {
    mouse_->sendButtons(true, false);
    EXPECT_EQ(nextFrame(), (Lines{"BTN_LEFT 1"}));
    mouse_->sendMotion(7, -5); // still held: no release in between
    EXPECT_EQ(nextFrame(), (Lines{"REL_X 7", "REL_Y -5"}));
    mouse_->sendTouches({{.id = 0, .x = 500, .y = 500}});
    EXPECT_EQ(nextFrame(true), Lines{});
    mouse_->sendButtons(false, false);
    EXPECT_EQ(nextFrame(true), (Lines{"BTN_LEFT 0"}));
}

TEST_P(MouseEvents, RelativeMotionKeepsItsSign) {
    std::vector<std::pair<int, int>> moves = {{5, -3}, {-3, 5}, {-512, 511}, {511, -512}};
    if (GetParam() != Model::MagicMouse) { // 16 bits instead of 10
        moves.insert(moves.end(), {{-1000, 2000}, {-32768, 32767}});
    }
    for (const auto& [dx, dy] : moves) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        mouse_->sendMotion(dx, dy);
        EXPECT_EQ(nextFrame(),
                  (Lines{"REL_X " + std::to_string(dx), "REL_Y " + std::to_string(dy)}));
    }
}

INSTANTIATE_TEST_SUITE_P(AllModels, MouseEvents, testing::ValuesIn(kAllModels),
                         [](const auto& param) { return std::string(modelName(param.param)); });

} // namespace
} // namespace qb::vmtest
