// SPDX-License-Identifier: GPL-3.0-or-later
// The grab against the real driver: the grab, the clone, the handler's three answers,
// and the ways the tap ends by itself (unplug, a stalled main thread, a killed process).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bridge.h"
#include "bridge_vm_support.h"
#include "grab_events.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest::bridge {
namespace {

using Lines = std::vector<std::string>;

std::string grabHelper; // argv[1]

std::uint64_t devnumOf(const std::string& node) {
    struct stat st {};
    return ::stat(node.c_str(), &st) == 0 ? st.st_rdev : 0;
}

// Key and relative events only, SYN_REPORTs as "|": what the desktop would act on.
Lines pointerEvents(const std::vector<input_event>& events) {
    Lines out;
    for (const auto& ev : events) {
        if (ev.type == EV_KEY || ev.type == EV_REL) {
            out.push_back(describe(ev));
        }
    }
    return out;
}

class GrabTest : public testing::Test {
protected:
    void SetUp() override {
        QB_VM_REQUIRE_MAGIC_MOUSE();
        QB_VM_REQUIRE_DEVICE("/dev/uinput");
        ASSERT_TRUE(writeSysfs("/sys/module/hid_magicmouse/parameters/emulate_scroll_wheel", "Y"));
        Grab::clear();
        Grab::answer(Answer::pass);
        mouse_ = MagicMouse::create(Model::MagicMouse2Bluetooth);
        node_ = mouse_->waitForEventNode(deadlineIn(kNodeWait));
        ASSERT_EQ(onMain([] { return sensorStart(&Frames::client); }), 1);
        other_.emplace(node_); // another program reading the mouse, as the desktop does
        ASSERT_TRUE(mouse_->waitForOpen(deadlineIn(kEventWait)));
    }
    void TearDown() override {
        onMain([] {
            testSensor().grabDisable();
            sensorStop();
        });
    }

    void enable() {
        ASSERT_TRUE(onMain([] { return testSensor().grabEnable(Grab::handler()); }));
        ASSERT_TRUE(onMain([] { return testSensor().grabEnabled(); }));
        const char* node = testSensor().cloneNode();
        ASSERT_NE(node, nullptr);
        if (!clone_ || clone_->path() != node) {
            clone_.emplace(node);
        }
        clone_->readFor(std::chrono::milliseconds(50)); // nothing stale
    }

    Lines cloneSees() { return pointerEvents(clone_->readFor(kQuietWait)); }
    Lines otherSees() { return pointerEvents(other_->readFor(kQuietWait)); }

    std::unique_ptr<MagicMouse> mouse_;
    std::string node_;
    std::optional<EvdevReader> other_;
    std::optional<EvdevReader> clone_;
};

TEST_F(GrabTest, GrabHidesTheMouseAndTheCloneCarriesIt) {
    enable();
    libevdev* clone = clone_->device();
    libevdev* real = other_->device();
    EXPECT_STREQ(libevdev_get_name(clone), libevdev_get_name(real));
    EXPECT_EQ(libevdev_get_id_bustype(clone), libevdev_get_id_bustype(real));
    EXPECT_EQ(libevdev_get_id_vendor(clone), libevdev_get_id_vendor(real));
    EXPECT_EQ(libevdev_get_id_product(clone), libevdev_get_id_product(real));
    EXPECT_STREQ(libevdev_get_phys(clone), "quillbrook/virtual");
    EXPECT_FALSE(libevdev_has_event_type(clone, EV_ABS));
    for (const unsigned code : std::vector<unsigned>{REL_X, REL_Y, REL_WHEEL, REL_HWHEEL}) {
        EXPECT_TRUE(libevdev_has_event_code(clone, EV_REL, code)) << code;
    }
    EXPECT_EQ(QBIsMouseSender(devnumOf(clone_->path())), 0);
    EXPECT_EQ(QBIsMouseSender(devnumOf(node_)), 1);

    mouse_->sendMotion(7, -5);
    EXPECT_EQ(cloneSees(), (Lines{"REL_X 7", "REL_Y -5"}));
    EXPECT_EQ(otherSees(), Lines{});
    EXPECT_NE(other_->grab(), 0); // the bridge holds the grab

    // A finger sliding along the surface scrolls (the driver's wheel emulation).
    Touch finger{.id = 1, .x = 0, .y = -600};
    mouse_->sendTouches({finger});
    finger.state = touch_state::kDrag;
    for (int y = -500; y <= 600; y += 100) {
        finger.y = y;
        mouse_->sendTouches({finger});
    }
    const Lines scrolled = cloneSees();
    EXPECT_NE(std::find_if(scrolled.begin(), scrolled.end(),
                           [](const std::string& s) { return s.starts_with("REL_WHEEL "); }),
              scrolled.end())
        << testing::PrintToString(scrolled);
    const auto calls = Grab::calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().type, grabEvent::scrollWheel);
    EXPECT_EQ(calls.back().sender, devnumOf(node_));
    EXPECT_EQ(otherSees(), Lines{});
}

TEST_F(GrabTest, PassRewriteAndDrop) {
    enable();
    mouse_->sendButtons(true, false);
    mouse_->sendButtons(false, false);
    EXPECT_EQ(cloneSees(), (Lines{"BTN_LEFT 1", "BTN_LEFT 0"}));
    auto calls = Grab::calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].type, grabEvent::leftDown);
    EXPECT_EQ(calls[1].type, grabEvent::leftUp);
    EXPECT_EQ(calls[0].button, 0);

    Grab::answer(Answer::leftToRight);
    mouse_->sendButtons(true, false);
    mouse_->sendMotion(3, 4); // a drag: motion passes as it is
    mouse_->sendButtons(false, false);
    EXPECT_EQ(cloneSees(), (Lines{"BTN_RIGHT 1", "REL_X 3", "REL_Y 4", "BTN_RIGHT 0"}));

    Grab::answer(Answer::drop);
    mouse_->sendButtons(false, true);
    mouse_->sendMotion(1, 1);
    mouse_->sendButtons(false, false);
    EXPECT_EQ(cloneSees(), (Lines{"REL_X 1", "REL_Y 1"}));
    calls = Grab::calls();
    ASSERT_GE(calls.size(), 2U);
    EXPECT_EQ(calls[calls.size() - 2].type, grabEvent::rightDown);
    EXPECT_EQ(calls.back().type, grabEvent::rightUp);
    EXPECT_EQ(otherSees(), Lines{});
}

TEST_F(GrabTest, FramesAndButtonsReachTheMainThreadInDeviceOrder) {
    enable();
    Journal::clear();
    // One report each: a finger lands, the button goes down under it, the finger lifts with
    // the button's up in the same report. Left of the middle, so the driver says left.
    Touch finger{.id = 1, .x = -800, .y = 200};
    mouse_->sendTouches({finger});
    mouse_->send(Report{.left = true, .touches = {finger}});
    finger.state = touch_state::kLifted;
    mouse_->send(Report{.left = false, .touches = {finger}});
    EXPECT_EQ(cloneSees(), (Lines{"BTN_LEFT 1", "BTN_LEFT 0"}));
    const std::string down = "grab " + std::to_string(grabEvent::leftDown);
    const std::string up = "grab " + std::to_string(grabEvent::leftUp);
    // Both go through the sensor's one post: the frame that lifted the finger arrives before
    // the up of its own report, the finger's frame before the down.
    EXPECT_EQ(Journal::entries(), (Lines{"frame 1", down, "frame 0", up}));
}

TEST_F(GrabTest, TheCloneIsMadeWhenTheMouseConnects) {
    // Before the grab is ever switched on, so the desktop has opened it by the first packet.
    const char* node = onMain([] { return testSensor().cloneNode(); });
    ASSERT_NE(node, nullptr);
    EvdevReader clone(node);
    EXPECT_STREQ(libevdev_get_phys(clone.device()), "quillbrook/virtual");
    EXPECT_STREQ(libevdev_get_name(clone.device()), libevdev_get_name(other_->device()));
    // Nothing goes out on it while the grab is off.
    mouse_->sendMotion(1, 1);
    EXPECT_TRUE(pointerEvents(clone.readFor(kQuietWait)).empty());
    EXPECT_EQ(otherSees(), (Lines{"REL_X 1", "REL_Y 1"}));
}

TEST_F(GrabTest, DisableUngrabsAndKeepsTheClone) {
    enable();
    const std::string cloneNode = clone_->path();
    onMain([] { testSensor().grabDisable(); });
    EXPECT_FALSE(onMain([] { return testSensor().grabEnabled(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mouse_->sendMotion(2, 2);
    EXPECT_EQ(otherSees(), (Lines{"REL_X 2", "REL_Y 2"}));
    EXPECT_EQ(cloneSees(), Lines{});
    enable();
    EXPECT_EQ(clone_->path(), cloneNode);
    mouse_->sendMotion(2, 2);
    EXPECT_EQ(cloneSees(), (Lines{"REL_X 2", "REL_Y 2"}));
    EXPECT_EQ(otherSees(), Lines{});
}

// The main thread's switches reach the reader whatever it is doing: here it is busy with a
// stream of motion while the grab goes on and off, and the last switch of each kind holds.
TEST_F(GrabTest, SwitchesWhileTheMouseStreamsAllTakeHold) {
    enable();
    std::atomic<bool> streaming{true};
    std::thread stream([&] {
        while (streaming.load()) {
            mouse_->sendMotion(1, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    for (int round = 0; round < 20; ++round) {
        onMain([] { testSensor().grabDisable(); });
        EXPECT_TRUE(onMain([] { return testSensor().grabEnable(Grab::handler()); })) << round;
    }
    streaming = false;
    stream.join();
    clone_->readFor(kQuietWait);
    other_->readFor(kQuietWait);
    mouse_->sendMotion(5, 5);
    EXPECT_EQ(cloneSees(), (Lines{"REL_X 5", "REL_Y 5"}));
    EXPECT_EQ(otherSees(), Lines{});
    onMain([] { testSensor().grabDisable(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mouse_->sendMotion(6, 6);
    EXPECT_EQ(otherSees(), (Lines{"REL_X 6", "REL_Y 6"}));
    EXPECT_EQ(cloneSees(), Lines{});
}

TEST_F(GrabTest, DisableWhileHeldFinishesTheClickOnTheClone) {
    enable();
    mouse_->sendButtons(true, false);
    EXPECT_EQ(cloneSees(), Lines{"BTN_LEFT 1"});
    onMain([] { testSensor().grabDisable(); });
    // The grab stays until the button is up, so the up goes where the down went.
    mouse_->sendButtons(false, false);
    EXPECT_EQ(cloneSees(), Lines{"BTN_LEFT 0"});
    EXPECT_EQ(otherSees(), Lines{});
    mouse_->sendMotion(1, 2);
    EXPECT_EQ(otherSees(), (Lines{"REL_X 1", "REL_Y 2"}));
}

TEST_F(GrabTest, UnplugReleasesAHeldRewrittenButton) {
    enable();
    Grab::answer(Answer::leftToRight);
    mouse_->sendButtons(true, false);
    EXPECT_EQ(cloneSees(), Lines{"BTN_RIGHT 1"});
    mouse_->destroy();
    EXPECT_EQ(Grab::waitForNotification(deadlineIn(kEventWait)), grabDisabledByInput);
    EXPECT_EQ(cloneSees(), Lines{"BTN_RIGHT 0"});
    EXPECT_FALSE(onMain([] { return testSensor().grabEnabled(); }));
    EXPECT_EQ(libevdev_get_event_value(clone_->device(), EV_KEY, BTN_RIGHT), 0);
}

TEST_F(GrabTest, StalledMainThreadTimesOutAndFreesTheMouse) {
    enable();
    {
        MainThreadStall stall;
        mouse_->sendButtons(true, false);
        mouse_->sendButtons(false, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The reader gave up waiting: the click went out unchanged, the mouse is free.
        EXPECT_EQ(cloneSees(), (Lines{"BTN_LEFT 1", "BTN_LEFT 0"}));
        mouse_->sendMotion(4, 4);
        EXPECT_EQ(otherSees(), (Lines{"REL_X 4", "REL_Y 4"}));
    }
    EXPECT_EQ(Grab::waitForNotification(deadlineIn(kEventWait)), grabDisabledByTimeout);
    EXPECT_FALSE(onMain([] { return testSensor().grabEnabled(); }));
    // The late answer to the stalled packet is not asked for any more.
    EXPECT_TRUE(Grab::calls().empty());
}

TEST_F(GrabTest, TheProgramsOwnDevicesAreNeverChosen) {
    enable(); // the clone now exists, with the mouse's very name
    onMain([] { sensorStop(); });
    other_.reset();
    mouse_->destroy();
    ASSERT_TRUE(waitForPathGone(node_, deadlineIn(kNodeWait)));
    EXPECT_EQ(onMain([] { return sensorStart(&Frames::client); }), 0);
    EXPECT_STREQ(sensorStatus(), "sensor.missing");
}

TEST_F(GrabTest, KilledGrabberLetsGoOfTheMouse) {
    ASSERT_FALSE(grabHelper.empty());
    onMain([] { sensorStop(); });
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(grabHelper.c_str(), grabHelper.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[128] = {};
    ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
    EXPECT_STREQ(line, "grabbed\n");
    mouse_->sendMotion(1, 1);
    EXPECT_EQ(otherSees(), Lines{});
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    fclose(lines);
    mouse_->sendMotion(3, 3);
    EXPECT_EQ(otherSees(), (Lines{"REL_X 3", "REL_Y 3"}));
    EXPECT_EQ(other_->grab(), 0);
    other_->ungrab();
}

} // namespace
} // namespace qb::vmtest::bridge

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-') {
        qb::vmtest::bridge::grabHelper = argv[1];
    }
    return qb::vmtest::bridge::runTestsBesideEventLoop(argc, argv);
}
