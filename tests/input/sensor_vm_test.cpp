// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor against the real hid-magicmouse driver: device choice, contact frames, recovery
// from a buffer overflow, and the program's own output device read back through evdev.
#include <string>
#include <vector>

#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "actions.h"
#include "bridge.h"
#include "bridge_vm_support.h"
#include "virtual_input.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest::bridge {
namespace {

std::uint64_t devnumOf(const std::string& node) {
    struct stat st {};
    return ::stat(node.c_str(), &st) == 0 ? st.st_rdev : 0;
}

// The mouse's evdev node, opened once so the HID device is open and reports flow.
struct Mouse {
    explicit Mouse(Model model) : device(MagicMouse::create(model)) {
        node = device->waitForEventNode(deadlineIn(kNodeWait));
    }
    std::unique_ptr<MagicMouse> device;
    std::string node;
};

class Sensor : public testing::Test {
protected:
    void SetUp() override {
        QB_VM_REQUIRE_MAGIC_MOUSE();
        Frames::clear();
    }
    void TearDown() override {
        onMain([] { sensorStop(); });
    }

    static std::int32_t start() {
        return onMain([] { return sensorStart(&Frames::client); });
    }
    static std::vector<std::int32_t> ids(const ContactFrame& frame) {
        std::vector<std::int32_t> out;
        for (const auto& c : frame) {
            out.push_back(c.id);
        }
        return out;
    }
};

TEST_F(Sensor, NoMagicMouseIsMissing) {
    EXPECT_EQ(start(), 0);
    EXPECT_STREQ(sensorStatus(), "sensor.missing");
    EXPECT_EQ(sensorStatusError(), 0);
}

class SensorModels : public Sensor, public testing::WithParamInterface<Model> {};

TEST_P(SensorModels, FramesFollowTheFingers) {
    Mouse mouse(GetParam());
    ASSERT_EQ(start(), 1);
    EXPECT_STREQ(sensorStatus(), "sensor.connected");
    EXPECT_EQ(sensorStatusError(), 0);
    ASSERT_TRUE(mouse.device->waitForOpen(deadlineIn(kEventWait)));

    // One finger in the middle of x (-1100..1258) and at the top of y (-1589..2047).
    Touch first{.id = 3, .x = 79, .y = 2047};
    mouse.device->sendTouches({first});
    auto frame = Frames::next(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 1U);
    EXPECT_GE((*frame)[0].id, 0);
    EXPECT_NEAR((*frame)[0].x, 0.5F, 0.001F);
    EXPECT_NEAR((*frame)[0].y, 1.0F, 0.001F);
    const std::int32_t firstId = (*frame)[0].id;

    // A second finger lands in a lower slot: frames list slots in order.
    first.state = touch_state::kDrag;
    Touch second{.id = 1, .x = -1100, .y = -1589};
    mouse.device->sendTouches({first, second});
    frame = Frames::next(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 2U);
    const std::int32_t secondId = (*frame)[0].id;
    EXPECT_EQ((*frame)[1].id, firstId);
    EXPECT_NE(secondId, firstId);
    EXPECT_FLOAT_EQ((*frame)[0].x, 0.0F);
    EXPECT_FLOAT_EQ((*frame)[0].y, 0.0F);

    // The first finger moves, the second rests: the kernel sends nothing for the resting one,
    // the frame still holds it where it was.
    first.x = 600;
    second.state = touch_state::kDrag;
    mouse.device->sendTouches({first, second});
    frame = Frames::next(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    ASSERT_EQ(ids(*frame), (std::vector<std::int32_t>{secondId, firstId}));
    EXPECT_FLOAT_EQ((*frame)[0].x, 0.0F);
    EXPECT_NEAR((*frame)[1].x, (600.0F + 1100.0F) / 2358.0F, 0.001F);

    // The first finger lifts, then the second: the last frame is empty.
    first.state = touch_state::kLifted;
    mouse.device->sendTouches({first, second});
    frame = Frames::next(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    EXPECT_EQ(ids(*frame), std::vector<std::int32_t>{secondId});
    second.state = touch_state::kLifted;
    mouse.device->sendTouches({second});
    frame = Frames::next(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->empty());

    // A finger landing again is another contact, even in the same slot.
    second.state = touch_state::kStart;
    mouse.device->sendTouches({second});
    frame = Frames::next(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 1U);
    EXPECT_NE((*frame)[0].id, secondId);
}

INSTANTIATE_TEST_SUITE_P(AllModels, SensorModels, testing::ValuesIn(kAllModels),
                         [](const auto& param) { return std::string(modelName(param.param)); });

TEST_F(Sensor, MotionAloneMakesNoFrame) {
    Mouse mouse(Model::MagicMouse2Bluetooth);
    ASSERT_EQ(start(), 1);
    ASSERT_TRUE(mouse.device->waitForOpen(deadlineIn(kEventWait)));
    mouse.device->sendMotion(5, 5);
    EXPECT_FALSE(Frames::next(deadlineIn(kQuietWait)));
}

TEST_F(Sensor, TheFirstOfTwoMiceIsChosen) {
    Mouse a(Model::MagicMouse);
    Mouse b(Model::MagicMouse2Usb);
    auto number = [](const std::string& node) {
        return std::stoi(node.substr(node.rfind("event") + 5));
    };
    Mouse& first = number(a.node) < number(b.node) ? a : b;
    Mouse& second = &first == &a ? b : a;
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(QBIsMouseSender(devnumOf(first.node)), 1);
    EXPECT_EQ(QBIsMouseSender(devnumOf(second.node)), 1);

    // Only the first one's node is open through the bridge: the other gets a reader of its
    // own so its reports are not discarded, and still none of them makes a frame.
    EvdevReader secondReader(second.node);
    ASSERT_TRUE(second.device->waitForOpen(deadlineIn(kEventWait)));
    second.device->sendTouches({{.id = 1, .x = 0, .y = 0}});
    ASSERT_TRUE(secondReader.nextFrame(deadlineIn(kEventWait)));
    EXPECT_FALSE(Frames::next(deadlineIn(kQuietWait)));
    first.device->sendTouches({{.id = 1, .x = 0, .y = 0}});
    EXPECT_TRUE(Frames::next(deadlineIn(kEventWait)));
}

TEST_F(Sensor, BufferOverflowLeavesNoPhantomContact) {
    Mouse mouse(Model::MagicMouse2Bluetooth);
    ASSERT_EQ(start(), 1);
    ASSERT_TRUE(mouse.device->waitForOpen(deadlineIn(kEventWait)));
    Touch a{.id = 1, .x = 0, .y = 0};
    Touch b{.id = 2, .x = 500, .y = 500};
    mouse.device->sendTouches({a, b});
    ASSERT_TRUE(Frames::next(deadlineIn(kEventWait)));

    // The reader thread stands still in the client while far more events arrive than the
    // kernel's buffer for this client holds; finger a lifts in the middle of it.
    Frames::hold(true);
    mouse.device->sendTouches({a, b}); // blocks the reader in the client
    a.state = b.state = touch_state::kDrag;
    for (int i = 0; i < 300; ++i) {
        a.x = (i * 7) % 1000;
        b.y = (i * 11) % 1500;
        mouse.device->sendTouches({a, b});
    }
    a.state = touch_state::kLifted;
    mouse.device->sendTouches({a, b});
    for (int i = 0; i < 300; ++i) {
        b.x = (i * 13) % 1000;
        mouse.device->sendTouches({b});
    }
    Frames::clear();
    Frames::hold(false);
    const auto last = Frames::settle(deadlineIn(std::chrono::seconds(10)));
    ASSERT_TRUE(last);
    ASSERT_EQ(last->size(), 1U) << "finger a stayed behind after the overflow";
    EXPECT_NEAR((*last)[0].x, (static_cast<float>(b.x) + 1100.0F) / 2358.0F, 0.002F);
    // Fewer frames than reports came through: the kernel did drop a part.
    EXPECT_LT(Frames::received(), 600U);
}

TEST_F(Sensor, OutputDeviceClicksAndKeysReadBack) {
    ASSERT_TRUE(onMain([] { return testOutput().open(); }));
    const char* node = testOutput().node();
    ASSERT_NE(node, nullptr);
    EvdevReader reader(node);
    libevdev* dev = reader.device();
    EXPECT_STREQ(libevdev_get_name(dev), "Quillbrook virtual input");
    EXPECT_STREQ(libevdev_get_phys(dev), "quillbrook/virtual");
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_REL, REL_X));
    EXPECT_TRUE(libevdev_has_event_code(dev, EV_REL, REL_Y));
    EXPECT_EQ(QBIsMouseSender(devnumOf(node)), 0);

    auto next = [&] {
        auto frame = reader.nextFrame(deadlineIn(kEventWait));
        return frame ? describe(*frame) : std::vector<std::string>{"(no frame)"};
    };
    using Lines = std::vector<std::string>;
    // A double click, as the action catalogue posts it: two clicks back to back, every
    // event in a frame of its own.
    onMain([] {
        for (int click = 0; click < 2; ++click) {
            testOutput().postButton(button::left, true);
            testOutput().postButton(button::left, false);
        }
        testOutput().postButton(button::middle, true);
        testOutput().postButton(button::middle, false);
    });
    for (int click = 0; click < 2; ++click) {
        EXPECT_EQ(next(), Lines{"BTN_LEFT 1"});
        EXPECT_EQ(next(), Lines{"BTN_LEFT 0"});
    }
    EXPECT_EQ(next(), Lines{"BTN_MIDDLE 1"});
    EXPECT_EQ(next(), Lines{"BTN_MIDDLE 0"});

    // Copy: Ctrl held around C.
    const auto copy = keyActionFor(action::copy);
    ASSERT_TRUE(copy);
    onMain([&] {
        for (const auto modifier : copy->modifiers) {
            testOutput().postKey(modifier, true);
        }
        testOutput().postKey(copy->key, true);
        testOutput().postKey(copy->key, false);
        for (auto m = copy->modifiers.rbegin(); m != copy->modifiers.rend(); ++m) {
            testOutput().postKey(*m, false);
        }
    });
    EXPECT_EQ(next(), Lines{"KEY_LEFTCTRL 1"});
    EXPECT_EQ(next(), Lines{"KEY_C 1"});
    EXPECT_EQ(next(), Lines{"KEY_C 0"});
    EXPECT_EQ(next(), Lines{"KEY_LEFTCTRL 0"});
    // A double click and Ctrl+C as the program writes them: each in one write, every change
    // still in a frame of its own.
    const auto change = [](InputChange::Kind kind, std::uint16_t code, bool down) {
        return InputChange{kind, code, down};
    };
    constexpr auto btn = InputChange::Kind::button;
    constexpr auto key = InputChange::Kind::key;
    const std::vector<InputChange> doubleClick{
        change(btn, button::left, true), change(btn, button::left, false),
        change(btn, button::left, true), change(btn, button::left, false)};
    EXPECT_TRUE(onMain([&] { return testOutput().post(doubleClick); }));
    for (int click = 0; click < 2; ++click) {
        EXPECT_EQ(next(), Lines{"BTN_LEFT 1"});
        EXPECT_EQ(next(), Lines{"BTN_LEFT 0"});
    }
    const std::vector<InputChange> combo{change(key, KEY_LEFTCTRL, true), change(key, KEY_C, true),
                                         change(key, KEY_C, false),
                                         change(key, KEY_LEFTCTRL, false)};
    EXPECT_TRUE(onMain([&] { return testOutput().post(combo); }));
    EXPECT_EQ(next(), Lines{"KEY_LEFTCTRL 1"});
    EXPECT_EQ(next(), Lines{"KEY_C 1"});
    EXPECT_EQ(next(), Lines{"KEY_C 0"});
    EXPECT_EQ(next(), Lines{"KEY_LEFTCTRL 0"});
    // A batch with a key the device lacks writes nothing at all.
    const std::vector<InputChange> bad{change(key, KEY_LEFTCTRL, true),
                                       change(key, KEY_POWER, true)};
    EXPECT_FALSE(onMain([&] { return testOutput().post(bad); }));
    // Keys no table can produce are not on the device.
    EXPECT_FALSE(onMain([] { return testOutput().postKey(KEY_POWER, true); }));
    EXPECT_TRUE(reader.readFor(kQuietWait).empty());
}

} // namespace
} // namespace qb::vmtest::bridge

int main(int argc, char** argv) {
    return qb::vmtest::bridge::runTestsBesideEventLoop(argc, argv);
}
