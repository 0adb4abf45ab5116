// SPDX-License-Identifier: GPL-3.0-or-later
// The node-level behaviour the program relies on, seen in the VM: a uinput device reads back,
// a grab shuts out other readers, an unplug removes the node, an ordinary user is refused.
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest {
namespace {

using Lines = std::vector<std::string>;

// Checks device nodes end to end: events written to a virtual device pass through the kernel and
// are read back from its node by an EvdevReader. The Uinput tests build their own device with
// libevdev, while the MouseNode tests share a fixture that makes a uhid mouse and waits for its
// node. Frames are turned into text here so that an exact comparison names the events that differ.
// A reader has to be open before the events it should see are sent, because evdev queues events
// only for clients that are already open.
Lines lines(const std::optional<Frame>& frame) {
    return frame ? describe(*frame) : Lines{"(no frame within the deadline)"};
}

// One deleter with two overloads serves both libevdev handle types, so each unique_ptr picks the
// matching release call.
struct UinputFree {
    void operator()(libevdev_uinput* u) const { libevdev_uinput_destroy(u); }
    void operator()(libevdev* d) const { libevdev_free(d); }
};

TEST(Uinput, ADeviceMadeInTheVmReadsBack) {
    QB_VM_REQUIRE_DEVICE("/dev/uinput");
    QB_VM_REQUIRE_MODULE("evdev");
    std::unique_ptr<libevdev, UinputFree> proto(libevdev_new());
    // The name is compared again once the node is open, which shows that the node belongs to this
    // device.
    const std::string name = uniqueName("qb test uinput");
    libevdev_set_name(proto.get(), name.c_str());
    // The kernel drops events whose code the device never announced, so each code written below is
    // enabled first.
    libevdev_enable_event_code(proto.get(), EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(proto.get(), EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(proto.get(), EV_REL, REL_Y, nullptr);
    libevdev_uinput* raw = nullptr;
    ASSERT_EQ(libevdev_uinput_create_from_device(proto.get(), LIBEVDEV_UINPUT_OPEN_MANAGED, &raw),
              0);
    // Takes ownership from here on. Locals are destroyed in reverse order: the reader closes the
    // node first, then the uinput device goes, then the prototype.
    std::unique_ptr<libevdev_uinput, UinputFree> uinput(raw);
    const char* node = libevdev_uinput_get_devnode(raw);
    ASSERT_NE(node, nullptr);

    EvdevReader reader(node);
    EXPECT_EQ(std::string(libevdev_get_name(reader.device())), name);
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_REL, REL_X, 7), 0);
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_REL, REL_Y, -3), 0);
    // SYN_REPORT ends the frame. Without it the two motions would not come out as one complete
    // packet.
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_SYN, SYN_REPORT, 0), 0);
    EXPECT_EQ(lines(reader.nextFrame(deadlineIn(kEventWait))), (Lines{"REL_X 7", "REL_Y -3"}));
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_KEY, BTN_LEFT, 1), 0);
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_SYN, SYN_REPORT, 0), 0);
    EXPECT_EQ(lines(reader.nextFrame(deadlineIn(kEventWait))), (Lines{"BTN_LEFT 1"}));
}

TEST(Uinput, AReaderThatFellBehindResyncsAfterSynDropped) {
    QB_VM_REQUIRE_DEVICE("/dev/uinput");
    QB_VM_REQUIRE_MODULE("evdev");
    std::unique_ptr<libevdev, UinputFree> proto(libevdev_new());
    const std::string name = uniqueName("qb test uinput overflow");
    libevdev_set_name(proto.get(), name.c_str());
    // An absolute axis needs its range when it is enabled. A fuzz of 0 turns the kernel's
    // smoothing off, so steps of 1 are not filtered away.
    const input_absinfo axis{
        .value = 0, .minimum = 0, .maximum = 10000, .fuzz = 0, .flat = 0, .resolution = 0};
    libevdev_enable_event_code(proto.get(), EV_ABS, ABS_X, &axis);
    libevdev_enable_event_code(proto.get(), EV_KEY, BTN_LEFT, nullptr);
    libevdev_uinput* raw = nullptr;
    ASSERT_EQ(libevdev_uinput_create_from_device(proto.get(), LIBEVDEV_UINPUT_OPEN_MANAGED, &raw),
              0);
    std::unique_ptr<libevdev_uinput, UinputFree> uinput(raw);
    EvdevReader reader(libevdev_uinput_get_devnode(raw));

    // Far more frames than the evdev client buffer holds, none read meanwhile.
    constexpr int kFrames = 2000;
    // Each value differs from the one before, since the kernel drops an unchanged absolute value.
    // That makes 2000 frames of two events, 4000 in all, ending at ABS_X 2000.
    for (int i = 1; i <= kFrames; ++i) {
        ASSERT_EQ(libevdev_uinput_write_event(raw, EV_ABS, ABS_X, i), 0);
        ASSERT_EQ(libevdev_uinput_write_event(raw, EV_SYN, SYN_REPORT, 0), 0);
    }
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_KEY, BTN_LEFT, 1), 0);
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_SYN, SYN_REPORT, 0), 0);

    bool dropped = false;
    // Reading is also what brings libevdev's own copy of the device state up to date, so it has to
    // come before the value checks below.
    for (const auto& ev : reader.readFor(kQuietWait))
        dropped = dropped || (ev.type == EV_SYN && ev.code == SYN_DROPPED);
    EXPECT_TRUE(dropped);
    // Most of the frames were lost, yet the state must end at the last value written, 2000, with
    // the button held.
    EXPECT_EQ(libevdev_get_event_value(reader.device(), EV_ABS, ABS_X), kFrames);
    EXPECT_EQ(libevdev_get_event_value(reader.device(), EV_KEY, BTN_LEFT), 1);

    // And live events flow again afterwards.
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_KEY, BTN_LEFT, 0), 0);
    ASSERT_EQ(libevdev_uinput_write_event(raw, EV_SYN, SYN_REPORT, 0), 0);
    EXPECT_EQ(lines(reader.nextFrame(deadlineIn(kEventWait))), (Lines{"BTN_LEFT 0"}));
}

class MouseNode : public testing::Test {
protected:
    void SetUp() override {
        // A skip returns from SetUp, and GoogleTest then leaves out the test body, so no test runs
        // with mouse_ unset.
        QB_VM_REQUIRE_MAGIC_MOUSE();
        mouse_ = MagicMouse::create(Model::MagicMouse2Bluetooth);
        node_ = mouse_->waitForEventNode(deadlineIn(kNodeWait));
    }
    std::unique_ptr<MagicMouse> mouse_;
    std::string node_;
};

TEST_F(MouseNode, AGrabShutsOutASecondReader) {
    EvdevReader holder(node_);
    EvdevReader other(node_);
    ASSERT_TRUE(mouse_->waitForOpen(deadlineIn(kEventWait)));
    ASSERT_EQ(holder.grab(), 0);
    // The kernel allows one grab per device and refuses the second with EBUSY.
    EXPECT_EQ(other.grab(), -EBUSY);

    mouse_->sendTouches({{.id = 1, .x = 100, .y = 200}});
    EXPECT_FALSE(lines(holder.nextFrame(deadlineIn(kEventWait))).empty());
    EXPECT_TRUE(other.readFor(kQuietWait).empty());

    // Released, the other reader sees what changes from now on (only the change: it missed
    // the contact's start). Still in state Start: a dragging finger would scroll.
    ASSERT_EQ(holder.ungrab(), 0);
    // Only x changes, from 100 to 400, so the frame has neither a slot nor a y line.
    mouse_->sendTouches({{.id = 1, .x = 400, .y = 200}});
    EXPECT_EQ(lines(other.nextFrame(deadlineIn(kEventWait))), (Lines{"ABS_MT_POSITION_X 400"}));
    EXPECT_EQ(lines(holder.nextFrame(deadlineIn(kEventWait))), (Lines{"ABS_MT_POSITION_X 400"}));
}

TEST_F(MouseNode, AnUnplugRemovesTheNodeAndEndsReads) {
    EvdevReader reader(node_);
    // Read while the device still exists, to be checked for removal afterwards.
    const std::string hid = mouse_->hidSysfsPath();
    ASSERT_FALSE(hid.empty());
    mouse_->destroy();

    int error = 0;
    const Deadline deadline = deadlineIn(kEventWait);
    try {
        // Events still queued are read first, then the failing read throws. If the deadline passes
        // instead, error stays 0 and the check below fails.
        while (reader.nextEvent(deadline)) {
        }
    } catch (const std::system_error& e) {
        error = e.code().value();
    }
    EXPECT_EQ(error, ENODEV);
    EXPECT_TRUE(waitForPathGone(node_, deadlineIn(kEventWait)));
    EXPECT_TRUE(waitForPathGone(hid, deadlineIn(kEventWait)));
    // Comes after the wait for the path to go, since an open before that could still find the
    // node.
    EXPECT_THROW(EvdevReader{node_}, std::system_error);
}

TEST_F(MouseNode, AnOrdinaryUserIsRefusedTheInputDevices) {
    // Without udev the nodes stay root's, mode 0600: what the program sees without the
    // package's udev rule.
    for (const std::string& path : {node_, std::string("/dev/uhid"), std::string("/dev/uinput")}) {
        SCOPED_TRACE(path);
        // The callable returns 0 when the open succeeds, so access that should be refused fails
        // the comparison. ENOENT would fail it too: the node must exist and be denied.
        const int error = runAsTestUser([&path] {
            const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return 0;
            }
            return errno;
        });
        EXPECT_EQ(error, EACCES);
    }
}

} // namespace
} // namespace qb::vmtest
