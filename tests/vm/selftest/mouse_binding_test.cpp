// SPDX-License-Identifier: GPL-3.0-or-later
// Each uhid Magic Mouse binds hid-magicmouse and gets an event node with the mouse's ids,
// name, multitouch axes and buttons, as the real mouse does.
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <libevdev/libevdev.h>

#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest {
namespace {

const std::string kParameters = "/sys/module/hid_magicmouse/parameters/";
using Codes = std::initializer_list<unsigned>;

class MouseBinding : public testing::TestWithParam<Model> {
protected:
    void SetUp() override { QB_VM_REQUIRE_MAGIC_MOUSE(); }
};

TEST_P(MouseBinding, DriverBindsAndTheNodeCarriesTheMouseIds) {
    auto mouse = MagicMouse::create(GetParam());
    const std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));
    EXPECT_EQ(mouse->boundDriver(), "magicmouse");

    EvdevReader reader(node);
    libevdev* dev = reader.device();
    EXPECT_EQ(std::string(libevdev_get_name(dev)), mouse->name());
    EXPECT_EQ(libevdev_get_id_bustype(dev), mouse->ids().bus);
    EXPECT_EQ(libevdev_get_id_vendor(dev), mouse->ids().vendor);
    EXPECT_EQ(libevdev_get_id_product(dev), mouse->ids().product);
}

struct Axis {
    unsigned code;
    int minimum;
    int maximum;
    int resolution;
    int fuzz;
};

TEST_P(MouseBinding, AdvertisesTheMultitouchAxesAndRanges) {
    auto mouse = MagicMouse::create(GetParam());
    EvdevReader reader(mouse->waitForEventNode(deadlineIn(kNodeWait)));
    libevdev* dev = reader.device();

    const Axis axes[] = {
        {ABS_MT_SLOT, 0, 15, 0, 0}, // 16 slots: the slot is the hardware touch id
        {ABS_MT_POSITION_X, -1100, 1258, 26, 4},
        {ABS_MT_POSITION_Y, -1589, 2047, 70, 4},
        {ABS_MT_TOUCH_MAJOR, 0, 1020, 0, 4},
        {ABS_MT_TOUCH_MINOR, 0, 1020, 0, 4},
        {ABS_MT_ORIENTATION, -31, 32, 0, 1},
    };
    for (const Axis& axis : axes) {
        SCOPED_TRACE(codeName(EV_ABS, axis.code));
        const input_absinfo* info = libevdev_get_abs_info(dev, axis.code);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->minimum, axis.minimum);
        EXPECT_EQ(info->maximum, axis.maximum);
        EXPECT_EQ(info->resolution, axis.resolution);
        EXPECT_EQ(info->fuzz, axis.fuzz);
    }
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_ABS, ABS_MT_TRACKING_ID));

    // A mouse, not a touchpad: no pointer emulation from the contacts.
    for (unsigned absent : Codes{ABS_X, ABS_Y, ABS_PRESSURE, ABS_MT_PRESSURE, ABS_MT_TOOL_TYPE})
        EXPECT_FALSE(libevdev_has_event_code(dev, EV_ABS, absent)) << codeName(EV_ABS, absent);
    for (unsigned absent : Codes{BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP})
        EXPECT_FALSE(libevdev_has_event_code(dev, EV_KEY, absent)) << codeName(EV_KEY, absent);
}

TEST_P(MouseBinding, AdvertisesButtonsAndWheelsAsTheModuleParametersSay) {
    // Which codes exist is fixed at probe, from the parameters as they were then.
    const bool middle = readSysfs(kParameters + "emulate_3button") == "Y";
    const bool wheel = readSysfs(kParameters + "emulate_scroll_wheel") == "Y";
    auto mouse = MagicMouse::create(GetParam());
    EvdevReader reader(mouse->waitForEventNode(deadlineIn(kNodeWait)));
    libevdev* dev = reader.device();

    EXPECT_TRUE(libevdev_has_event_code(dev, EV_KEY, BTN_LEFT));
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_KEY, BTN_RIGHT));
    EXPECT_EQ(libevdev_has_event_code(dev, EV_KEY, BTN_MIDDLE) == 1, middle);
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_REL, REL_X));
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_REL, REL_Y));
    for (unsigned code : Codes{REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        EXPECT_EQ(libevdev_has_event_code(dev, EV_REL, code) == 1, wheel) << codeName(EV_REL, code);
}

TEST_P(MouseBinding, AnswersTheDriversFeatureRequest) {
    auto mouse = MagicMouse::create(GetParam());
    EvdevReader reader(mouse->waitForEventNode(deadlineIn(kNodeWait)));
    // The driver switches the mouse to touch reports with one SET_REPORT at probe; over USB
    // the mouse sends them unasked.
    std::vector<std::vector<std::uint8_t>> expected;
    switch (GetParam()) {
    case Model::MagicMouse:
        expected = {{0xd7, 0x01}};
        break;
    case Model::MagicMouse2Bluetooth:
        expected = {{0xf1, 0x02, 0x01}};
        break;
    case Model::MagicMouse2Usb:
    case Model::UsbCBluetooth: // hid-generic binds these on the kernels the tests boot
    case Model::UsbCUsb:
        break;
    }
    const Deadline deadline = deadlineIn(kEventWait);
    while (mouse->featureRequests().size() < expected.size() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(kQuietWait); // and nothing more follows
    EXPECT_EQ(mouse->featureRequests(), expected);
}

// The event node exists from the middle of the driver's probe on, but the HID core drops every
// input report until the probe is over, and over Bluetooth the probe ends waiting for the
// mouse's answer to that feature request. The node is handed out only after it, so the first
// report sent then arrives, however late the mouse answers.
TEST_P(MouseBinding, TheFirstReportAfterTheNodeArrivesWhenTheMouseAnswersLate) {
    MouseOptions slowLink;
    slowLink.featureReplyDelay = std::chrono::milliseconds(400);
    auto mouse = MagicMouse::create(GetParam(), slowLink);
    EvdevReader reader(mouse->waitForEventNode(deadlineIn(kNodeWait)));
    mouse->sendMotion(5, -3);
    const auto frame = reader.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(frame) << "the report was lost";
    EXPECT_EQ(describe(*frame), (std::vector<std::string>{"REL_X 5", "REL_Y -3"}));
}

TEST_P(MouseBinding, TwoMiceOfOneModelGetNodesOfTheirOwn) {
    auto first = MagicMouse::create(GetParam());
    auto second = MagicMouse::create(GetParam());
    ASSERT_NE(first->name(), second->name());
    const std::string firstNode = first->waitForEventNode(deadlineIn(kNodeWait));
    const std::string secondNode = second->waitForEventNode(deadlineIn(kNodeWait));
    EXPECT_NE(firstNode, secondNode);
    EXPECT_EQ(std::string(libevdev_get_name(EvdevReader(secondNode).device())), second->name());
}

INSTANTIATE_TEST_SUITE_P(AllModels, MouseBinding, testing::ValuesIn(kAllModels),
                         [](const auto& param) { return std::string(modelName(param.param)); });

} // namespace
} // namespace qb::vmtest
