// SPDX-License-Identifier: GPL-3.0-or-later
// The libinput harness (vmtest/libinput_client.h) on a plain uinput mouse with hi-res wheels:
// once the udev entry is written, libinput itself takes the device, and the hi-res amounts the
// test writes come out of it as wheel events with their v120 values: fractions of a detent,
// whole detents, both axes, and the signs libinput gives them (vertical inverted: for libinput
// positive is down, for evdev REL_WHEEL positive is up).
//
// What libinput (1.22, evdev-wheel.c) does with them, and what a client of the clone sees: from
// rest, and after every change of direction, it holds the amounts back until they reach half a
// detent (60), then reports what it held in one event; from there on every amount as it comes,
// until 500 ms without any.
#include <memory>
#include <string>
#include <vector>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include "vmtest/libinput_client.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest {
namespace {

struct Free {
    void operator()(libevdev_uinput* u) const { libevdev_uinput_destroy(u); }
    void operator()(libevdev* d) const { libevdev_free(d); }
};

// A mouse with both wheels in detents and in hi-res units, as a modern mouse (or the
// program's clone of the Magic Mouse) has them.
class HiResMouse {
public:
    HiResMouse() {
        std::unique_ptr<libevdev, Free> proto(libevdev_new());
        name_ = uniqueName("qb test hi-res wheel");
        libevdev_set_name(proto.get(), name_.c_str());
        for (const unsigned key : {unsigned{BTN_LEFT}, unsigned{BTN_RIGHT}, unsigned{BTN_MIDDLE}}) {
            libevdev_enable_event_code(proto.get(), EV_KEY, key, nullptr);
        }
        for (const unsigned axis :
             {unsigned{REL_X}, unsigned{REL_Y}, unsigned{REL_WHEEL}, unsigned{REL_HWHEEL},
              unsigned{REL_WHEEL_HI_RES}, unsigned{REL_HWHEEL_HI_RES}}) {
            libevdev_enable_event_code(proto.get(), EV_REL, axis, nullptr);
        }
        libevdev_uinput* raw = nullptr;
        if (libevdev_uinput_create_from_device(proto.get(), LIBEVDEV_UINPUT_OPEN_MANAGED, &raw) ==
            0) {
            uinput_.reset(raw);
        }
    }
    [[nodiscard]] bool made() const { return uinput_ != nullptr; }
    [[nodiscard]] std::string node() const { return libevdev_uinput_get_devnode(uinput_.get()); }

    // One packet: the hi-res amount and, when it completes them, the detents.
    void wheel(unsigned hiResAxis, int hiRes, unsigned detentAxis, int detents) {
        libevdev_uinput_write_event(uinput_.get(), EV_REL, hiResAxis, hiRes);
        if (detents != 0) {
            libevdev_uinput_write_event(uinput_.get(), EV_REL, detentAxis, detents);
        }
        libevdev_uinput_write_event(uinput_.get(), EV_SYN, SYN_REPORT, 0);
    }
    void vertical(int hiRes, int detents = 0) {
        wheel(REL_WHEEL_HI_RES, hiRes, REL_WHEEL, detents);
    }
    void horizontal(int hiRes, int detents = 0) {
        wheel(REL_HWHEEL_HI_RES, hiRes, REL_HWHEEL, detents);
    }

private:
    std::string name_;
    std::unique_ptr<libevdev_uinput, Free> uinput_;
};

class Libinput : public testing::Test {
protected:
    void SetUp() override {
        QB_VM_REQUIRE_DEVICE("/dev/uinput");
        QB_VM_REQUIRE_MODULE("evdev");
        if (const auto reason = LibinputEvents::missing()) {
            GTEST_SKIP() << *reason;
        }
        mouse_ = std::make_unique<HiResMouse>();
        ASSERT_TRUE(mouse_->made());
        describeToUdev(mouse_->node(), {"ID_INPUT=1", "ID_INPUT_MOUSE=1"});
        libinput_ = std::make_unique<LibinputEvents>(mouse_->node(), deadlineIn(kLibinputWait));
    }

    std::vector<LibinputWheel> wheel(std::size_t count) {
        auto events = libinput_->wheelEvents(count, deadlineIn(kEventWait));
        EXPECT_EQ(events.size(), count) << libinput_->transcript();
        return events;
    }

    std::unique_ptr<HiResMouse> mouse_;
    std::unique_ptr<LibinputEvents> libinput_;
};

TEST_F(Libinput, ReportsFractionsOfADetentWithTheirV120) {
    // A quarter of a detent four times, the fourth completing it (REL_WHEEL 1 beside it): the
    // first waits for the second, then each comes as it is.
    for (int i = 1; i <= 4; ++i) {
        mouse_->vertical(30, i == 4 ? 1 : 0);
    }
    const auto events = wheel(3);
    ASSERT_EQ(events.size(), 3U);
    const double expected[] = {-60, -30, -30};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(events[i].hasVertical);
        EXPECT_FALSE(events[i].hasHorizontal);
        EXPECT_DOUBLE_EQ(events[i].vertical120, expected[i]) << "event " << i;
        // Degrees of wheel rotation, 15 a detent.
        EXPECT_DOUBLE_EQ(events[i].vertical, expected[i] / 120 * 15);
    }
}

TEST_F(Libinput, ReportsWholeDetentsAndTheSidewaysWheel) {
    mouse_->vertical(-240, -2);
    mouse_->horizontal(120, 1);
    // Back the other way: two small amounts, reported together once they make half a detent.
    mouse_->horizontal(-45);
    mouse_->horizontal(-45);
    const auto events = wheel(3);
    ASSERT_EQ(events.size(), 3U);
    EXPECT_TRUE(events[0].hasVertical);
    EXPECT_DOUBLE_EQ(events[0].vertical120, 240);
    EXPECT_TRUE(events[1].hasHorizontal);
    EXPECT_FALSE(events[1].hasVertical);
    EXPECT_DOUBLE_EQ(events[1].horizontal120, 120);
    EXPECT_DOUBLE_EQ(events[2].horizontal120, -90);
}

TEST(LibinputLines, ParseAsTheToolPrintsThem) {
    const auto wheel = parseWheelLine(
        " event4   POINTER_SCROLL_WHEEL    +1.234s\tvert -3.75/-30.0* horiz 0.00/0.0 (wheel)");
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->hasVertical);
    EXPECT_DOUBLE_EQ(wheel->vertical, -3.75);
    EXPECT_DOUBLE_EQ(wheel->vertical120, -30);
    EXPECT_FALSE(wheel->hasHorizontal);
    EXPECT_FALSE(parseWheelLine(" event4   POINTER_AXIS   +1.2s vert 15.00/0.0* horiz 0.00/0.0 "
                                "(wheel)"));
}

} // namespace
} // namespace qb::vmtest
