// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on the real kernel: the real Controller with its window on Qt's offscreen
// platform, the real bridge (evdev sensor, grab with its uinput clone, the program's own
// uinput device), a temporary settings file, and Magic Mice made through uhid and bound by the
// kernel's hid-magicmouse driver. Each scenario is a row of a table: timed steps, and the key
// and wheel events that must come out of the clone and of "Quillbrook virtual input".
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>

#include <gtest/gtest.h>

#include "actions.h"
#include "child_process.h"
#include "e2e_main.h"
#include "program.h"
#include "scenario.h"
#include "vmtest/vm_gtest.h"

namespace qb::e2e {
namespace {

using vmtest::Model;

Program* gProgram = nullptr;
Stage* gStage = nullptr;

const std::vector<std::string> kLeftClick{"BTN_LEFT 1", "BTN_LEFT 0"};
const std::vector<std::string> kRightClick{"BTN_RIGHT 1", "BTN_RIGHT 0"};
const std::vector<std::string> kMiddleClick{"BTN_MIDDLE 1", "BTN_MIDDLE 0"};
const std::vector<std::string> kCopy{"KEY_LEFTCTRL 1", "KEY_C 1", "KEY_C 0", "KEY_LEFTCTRL 0"};

Step pauseProgram() {
    return program("pause", [](Program& p) { p.controller().pause(); });
}
Step activateProgram() {
    return program("activate", [](Program& p) { p.platform().setActive(true); });
}
Step clickCheckbox() {
    return program("click the checkbox", [](Program& p) { p.clickCheckbox(); });
}
Step switchProfile() {
    return program("switch profile", [](Program& p) {
        QComboBox* menu = p.view().profileMenu();
        menu->setCurrentIndex((menu->currentIndex() + 1) % menu->count());
        p.controller().selectProfile();
    });
}

// The pretended browser, bound to the second profile, which taps a right click with one
// finger; the first profile, the user's choice, taps its default left click.
const ApplicationIdentity kBrowser{kFrontmostPid + 1, "org.example.Browser.desktop", "browser",
                                   "Browser"};
const ApplicationIdentity kEditor{kFrontmostPid + 2, "org.example.Editor.desktop", "editor",
                                  "Editor"};

Step bindBrowserProfile() {
    return program("bind the second profile to the browser", [](Program& p) {
        ProfileStore& store = p.controller().profiles();
        const Uuid first = store.profiles().at(0).id;
        const Uuid second = store.profiles().at(1).id;
        store.select(second);
        store.setAction(action::right, tapSlotBase);
        store.bind(kBrowser.bindingKey(), second);
        store.select(first);
        store.setAction(action::left, tapSlotBase);
        p.controller().refreshProfileUI();
    });
}
Step unbindBrowserProfile() {
    return program("unbind the browser", [](Program& p) {
        p.platform().setFrontmost(std::nullopt);
        p.controller().profiles().unbind(kBrowser.bindingKey());
    });
}
Step focus(const ApplicationIdentity& application) {
    return program("focus " + application.name,
                   [application](Program& p) { p.platform().setFrontmost(application); });
}

// Two fingers rest, the button goes down and is held a moment.
std::vector<Step> pressWithTwoFingers() {
    return {touch(2), wait(milliseconds(80)), press(), wait(milliseconds(60))};
}

const std::vector<Scenario>& allScenarios() {
    static const std::vector<Scenario> table{
        {"tap1_left", {}, {tap(1)}, {}, kLeftClick, true},
        {"tap2_right", {}, {tap(2)}, {}, kRightClick, true},
        {"tap3_middle", {}, {tap(3)}, {}, kMiddleClick, true},
        {"tap4_copy", {}, {tap(4)}, {}, kCopy, true},
        {"tap_while_paused", {}, {{pauseProgram()}, tap(1)}, {}, {}, false},
        {"tap_while_program_active", {}, {{activateProgram()}, tap(1)}, {}, {}, false},
        {"activation_within_delay",
         {},
         {tap(1), {wait(milliseconds(20)), activateProgram()}},
         {},
         {},
         false},
        {"profile_switch_within_delay",
         {},
         {tap(1), {wait(milliseconds(20)), switchProfile()}},
         {},
         {},
         false},
        {"pause_and_retick_within_delay",
         {},
         {tap(1), {wait(milliseconds(10)), pauseProgram(), clickCheckbox()}},
         {},
         {},
         false},
        {"click_after_lift_voids_tap",
         {},
         {tap(1), {wait(milliseconds(50)), press(), wait(milliseconds(40)), release()}},
         kLeftClick,
         {},
         false},
        {"click_before_touch_keeps_tap",
         {},
         {{press(), wait(milliseconds(40)), release(), wait(milliseconds(160))}, tap(1)},
         kLeftClick,
         kLeftClick,
         true},
        {"scroll_during_touch_no_tap",
         {},
         {{touch(1), wait(milliseconds(20)), scroll(4), wait(milliseconds(20)), lift()}},
         {"REL_WHEEL+"},
         {},
         false},
        {"two_finger_click_to_right",
         {{1, action::right}},
         {pressWithTwoFingers(), {release(), wait(milliseconds(40)), lift()}},
         kRightClick,
         {},
         false},
        {"two_finger_click_to_copy",
         {{1, action::copy}},
         {pressWithTwoFingers(), {release(), wait(milliseconds(40)), lift()}},
         {},
         kCopy,
         false},
        {"untick_while_remapped_held",
         {{1, action::right}},
         {pressWithTwoFingers(), {clickCheckbox(), wait(milliseconds(60)), release(), lift()}},
         kRightClick,
         {},
         false},
        {"activation_while_remapped_held",
         {{1, action::right}},
         {pressWithTwoFingers(), {activateProgram(), wait(milliseconds(60)), release(), lift()}},
         kRightClick,
         {},
         false},
        {"tap_follows_the_application_in_front",
         {},
         {{bindBrowserProfile(), focus(kBrowser)},
          tap(1),
          {wait(milliseconds(250)), focus(kEditor)},
          tap(1),
          {wait(milliseconds(250)), focus(kBrowser)},
          tap(1),
          {wait(milliseconds(250)), unbindBrowserProfile()}},
         {},
         {"BTN_RIGHT 1", "BTN_RIGHT 0", "BTN_LEFT 1", "BTN_LEFT 0", "BTN_RIGHT 1", "BTN_RIGHT 0"},
         false},
        {"unplug_while_remapped_held",
         {{1, action::right}},
         {pressWithTwoFingers(), {unplug(), wait(milliseconds(300))}},
         kRightClick,
         {},
         false},
    };
    return table;
}

struct Case {
    Model model;
    Scenario scenario;
};

std::vector<Case> casesFor(Model model, const std::vector<std::string>& names) {
    std::vector<Case> cases;
    for (const Scenario& s : allScenarios()) {
        if (names.empty() || std::find(names.begin(), names.end(), s.name) != names.end()) {
            cases.push_back(Case{model, s});
        }
    }
    return cases;
}

std::string join(const std::vector<std::string>& items) {
    std::ostringstream out;
    out << "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out << (i ? ", " : "") << items[i];
    }
    out << "}";
    return out.str();
}

#define QB_E2E_REQUIRE_KERNEL()                                                                    \
    do {                                                                                           \
        QB_VM_REQUIRE_MAGIC_MOUSE();                                                               \
        QB_VM_REQUIRE_DEVICE("/dev/uinput");                                                       \
        if (gStage == nullptr) GTEST_SKIP() << "the program could not be built";                   \
    } while (false)

class Scenarios : public testing::TestWithParam<Case> {};

TEST_P(Scenarios, EventsReadBackFromEvdev) {
    QB_E2E_REQUIRE_KERNEL();
    const Case& c = GetParam();
    const Scenario& s = c.scenario;
    ASSERT_NO_THROW(gStage->prepare(c.model, s));
    Outcome out;
    ASSERT_NO_THROW(out = gStage->play(s));
    EXPECT_TRUE(matches(out.clone, s.clone))
        << "clone: " << join(out.clone) << "\n   expected: " << join(s.clone);
    EXPECT_TRUE(matches(out.own, s.own))
        << "program's device: " << join(out.own) << "\n   expected: " << join(s.own);
    if (s.timedAfterLift) {
        ASSERT_TRUE(out.ownMsAfterLift.has_value());
        // Never before the 80 ms delay (less a little for the report's own way in), and not
        // long after it.
        EXPECT_GE(*out.ownMsAfterLift, 70.0);
        EXPECT_LT(*out.ownMsAfterLift, 1000.0);
    }
    EXPECT_TRUE(out.held.empty()) << "still held: " << join(out.held);
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::string(vmtest::modelName(info.param.model)) + "_" + info.param.scenario.name;
}

INSTANTIATE_TEST_SUITE_P(MagicMouse2Bluetooth, Scenarios,
                         testing::ValuesIn(casesFor(Model::MagicMouse2Bluetooth, {})), caseName);
const std::vector<std::string> kEveryModel{"tap1_left",
                                           "tap2_right",
                                           "tap3_middle",
                                           "tap4_copy",
                                           "scroll_during_touch_no_tap",
                                           "two_finger_click_to_right"};
INSTANTIATE_TEST_SUITE_P(MagicMouse, Scenarios,
                         testing::ValuesIn(casesFor(Model::MagicMouse, kEveryModel)), caseName);
INSTANTIATE_TEST_SUITE_P(MagicMouse2Usb, Scenarios,
                         testing::ValuesIn(casesFor(Model::MagicMouse2Usb, kEveryModel)), caseName);

// Polls fn on the main thread until it holds or the deadline passes.
template <typename Fn> bool eventually(Fn fn, vmtest::Deadline deadline) {
    while (vmtest::Clock::now() < deadline) {
        if (onMain(fn)) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return onMain(fn);
}

TEST(Lifecycle, UnplugReplugReconnectThenFramesFlowAndTapWorksAgain) {
    QB_E2E_REQUIRE_KERNEL();
    const Scenario tapOne{"tap1_left", {}, {tap(1)}, {}, kLeftClick, true};
    ASSERT_NO_THROW(gStage->prepare(Model::MagicMouse2Bluetooth, tapOne));
    ASSERT_NO_THROW(gStage->unplugMouse());
    // The tap went away with the mouse: the program says so by switching the gestures off.
    EXPECT_TRUE(
        eventually([] { return !gProgram->gesturesOn(); }, vmtest::deadlineIn(vmtest::kEventWait)));

    ASSERT_NO_THROW(gStage->plugIn(Model::MagicMouse2Bluetooth));
    const double before = onMain([] { return gProgram->view().lastFrame(); });
    gStage->mouse()->sendTouches(fingers(1, vmtest::touch_state::kStart));
    EXPECT_TRUE(eventually([before] { return gProgram->view().lastFrame() > before; },
                           vmtest::deadlineIn(vmtest::kEventWait)))
        << "no frame reached the program after the reconnection";
    // Held past the longest tap before it lifts, so this probe is no tap of its own.
    std::this_thread::sleep_for(milliseconds(400));
    const double touched = onMain([] { return gProgram->view().lastFrame(); });
    gStage->mouse()->sendTouches(fingers(1, vmtest::touch_state::kLifted));
    EXPECT_TRUE(eventually([touched] { return gProgram->view().lastFrame() > touched; },
                           vmtest::deadlineIn(vmtest::kEventWait)));

    ASSERT_NO_THROW(gStage->switchOn());
    ASSERT_NO_THROW(gStage->openReaders());
    gStage->drain();
    const Outcome out = gStage->play(tapOne);
    EXPECT_TRUE(matches(out.own, kLeftClick)) << join(out.own);
    EXPECT_TRUE(out.clone.empty()) << join(out.clone);
}

// Reads the child's lines until one starts with `prefix`, or the deadline passes.
std::optional<std::string> readLine(test::ChildProcess& child, const std::string& prefix,
                                    vmtest::Deadline deadline) {
    while (vmtest::Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - vmtest::Clock::now());
        const auto line = child.nextLine(left);
        if (line && line->starts_with(prefix)) {
            return line;
        }
        if (!line && !child.running()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

TEST(Lifecycle, KillNineWhileGrabbingGivesTheMouseBack) {
    QB_E2E_REQUIRE_KERNEL();
    // The program under test here is a process of its own; the one in this process lets go.
    onMain([] { gProgram->controller().pause(); });
    if (gStage->mouse() == nullptr || gStage->mouse()->destroyed()) {
        ASSERT_NO_THROW(gStage->plugIn(Model::MagicMouse2Bluetooth));
    }
    vmtest::EvdevReader other(gStage->mouseNode());

    // Stopped when the case ends early, so it never keeps the grab from the cases after it.
    test::ChildProcess holder({QB_E2E_HOLDER});
    const auto ready = readLine(holder, "ready", vmtest::deadlineIn(std::chrono::seconds(20)));
    ASSERT_TRUE(ready.has_value()) << "the program did not switch its gestures on ("
                                   << holder.howItEnded() << "); its output:\n"
                                   << holder.output();

    // While it holds the grab, no other reader gets the mouse's events.
    EXPECT_EQ(other.grab(), -EBUSY);
    gStage->mouse()->sendMotion(4, 2);
    EXPECT_FALSE(other.nextFrame(vmtest::deadlineIn(vmtest::kQuietWait)).has_value());

    holder.signal(SIGKILL);
    const auto status = holder.waitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the program outlived SIGKILL";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);

    // The kernel dropped the grab with the process: the events reach other readers again.
    gStage->mouse()->sendMotion(4, 2);
    const auto frame = other.nextFrame(vmtest::deadlineIn(vmtest::kEventWait));
    ASSERT_TRUE(frame.has_value()) << "the mouse is still shut off from other readers";
    bool moved = false;
    for (const input_event& e : *frame) {
        moved = moved || (e.type == EV_REL && e.code == REL_X && e.value == 4);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(other.grab(), 0);
    EXPECT_EQ(other.ungrab(), 0);
    EXPECT_TRUE(buttonsDown(gStage->mouseNode()).empty());
}

void setUp() {
    if (vmtest::moduleMissing("hid_magicmouse") || vmtest::deviceMissing("/dev/uinput")) {
        return; // every case skips with its reason
    }
    const bool launched = onMain([] {
        gProgram = new Program(buildDataDir());
        if (!gProgram->launch()) {
            return false;
        }
        // A second work profile to switch to; the first stays active.
        ProfileStore& store = gProgram->controller().profiles();
        const Uuid first = store.activeID();
        store.add("Second", true);
        store.select(first);
        gProgram->controller().refreshProfileUI();
        return true;
    });
    if (launched) {
        gStage = new Stage(*gProgram);
    }
}

void tearDown() {
    delete gStage;
    gStage = nullptr;
    onMain([] {
        delete gProgram;
        gProgram = nullptr;
    });
}

} // namespace
} // namespace qb::e2e

int main(int argc, char** argv) {
    return qb::e2e::runE2eTests(argc, argv, qb::e2e::setUp, qb::e2e::tearDown);
}
