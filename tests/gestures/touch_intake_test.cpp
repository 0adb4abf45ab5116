// SPDX-License-Identifier: GPL-3.0-or-later
// Frames reach the recognizer on the main thread; recognized taps are scheduled with their
// snapshot and run 80 ms later unless something made them stale or a click overtook them.

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"

namespace qb::test {
namespace {

using Output = std::vector<std::string>;
// What the platform records for one complete left click, in order. The tests compare it with the
// whole output, so a second click or a missing release fails.
const Output leftClick = {"button 0 down", "button 0 up"};

TEST(TouchIntake, TapRunsItsSlotsActionAfterTheDelay) {
    struct Case {
        int fingers;
        // The slot that belongs to the finger count, which is three higher in each row: 1 finger
        // uses slot 4, 4 fingers use slot 7.
        int slot;
        std::int64_t code;
        Output expected;
    };
    const Case cases[] = {
        {1, 4, action::left, leftClick},
        {2, 5, action::right, {"button 1 down", "button 1 up"}},
        {4, 7, action::middle, {"button 2 down", "button 2 up"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fingers);
        // A new fixture for each row, so that no output or pending job of the row before can count
        // towards this one.
        ControllerFixture f;
        f.switchOn();
        f.setSlot(row.slot, row.code);
        f.tap(row.fingers);
        EXPECT_EQ(f.view().lastGesture(), L("gesture.tap", row.fingers));
        // 0.079 s is just short of the 80 ms delay, and the further 0.002 s brings the total to
        // 0.081. Stepping around the limit avoids depending on how the sum rounds exactly at it.
        f.platform.advance(0.079);
        EXPECT_TRUE(f.platform.output.empty()) << "ran before its delay";
        f.platform.advance(0.002);
        EXPECT_EQ(f.platform.output, row.expected);
    }
}

TEST(TouchIntake, NothingIsScheduledWhileGesturesCannotRun) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the
        // fixture as an argument.
        void (*prepare)(ControllerFixture&);
    };
    const Case cases[] = {
        {"paused", [](ControllerFixture& f) { f.c().pause(); }},
        {"program active", [](ControllerFixture& f) { f.platform.active = true; }},
        {"dialog open", [](ControllerFixture& f) { f.view().setRecording(true); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(4, action::left);
        // Applied after the setup and before the tap, so the tap is recognized as usual and only
        // its scheduling is held back.
        row.prepare(f);
        f.tap(1);
        EXPECT_EQ(f.view().lastGesture(), L("gesture.tap", 1)) << "the tap still shows";
        // Checking the queue tells a tap that was not scheduled from one that was scheduled and
        // then refused when due; the output alone would be empty in both cases.
        EXPECT_EQ(f.platform.pendingJobs(), 0U);
        f.platform.advance(1);
        EXPECT_TRUE(f.platform.output.empty());
    }
}

// Here the tap is scheduled under good conditions and the change comes at 0.04 s, halfway through
// the delay. The clock then goes on to 0.14 s, well past the moment the action was due. The first
// row changes nothing and proves that the tap would otherwise have run.
TEST(TouchIntake, ChangesWithinTheDelayVoidThePendingTap) {
    struct Case {
        const char* name;
        void (*change)(ControllerFixture&);
        bool runs;
    };
    const Case cases[] = {
        {"nothing changes", [](ControllerFixture&) {}, true},
        {"pause", [](ControllerFixture& f) { f.c().pause(); }, false},
        {"pause and switch on again",
         [](ControllerFixture& f) {
             // By the time the action is due gestures are on again, so looking only at the switch
             // would let it run. The pause itself has to void it.
             f.c().pause();
             f.clickCheckbox();
             // Without this check a click that failed to switch gestures on would turn the row
             // into a second plain pause, and it would pass for the wrong reason. ASSERT leaves
             // only the lambda; the rest of the row still runs.
             ASSERT_TRUE(f.view().gesturesSwitch()->isChecked());
         },
         false},
        {"another profile becomes active",
         [](ControllerFixture& f) { f.c().profiles().add("Other", false); }, false},
        {"another application comes to the front",
         [](ControllerFixture& f) { f.platform.frontmost = 43; }, false},
        {"no application is frontmost",
         [](ControllerFixture& f) { f.platform.frontmost = std::nullopt; }, false},
        {"the program becomes active",
         [](ControllerFixture& f) {
             // Set before the call, so the platform already reports the program as active while
             // the controller handles the change.
             f.platform.active = true;
             f.c().applicationDidBecomeActive();
         },
         false},
        {"the program resigns and nothing else changes",
         [](ControllerFixture& f) { f.c().applicationDidResignActive(); }, false},
        {"a dialog opens", [](ControllerFixture& f) { f.view().setRecording(true); }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(4, action::left);
        f.tap(1);
        f.platform.advance(0.04);
        row.change(f);
        f.platform.advance(0.1);
        EXPECT_EQ(f.platform.output, row.runs ? leftClick : Output{});
    }
}

TEST(TouchIntake, SnapshotWithoutFrontmostApplicationNeverRuns) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(4, action::left);
    // Cleared before the tap and left so: the situation is the same at recognition and when the
    // action is due, and still nothing may run.
    f.platform.frontmost = std::nullopt;
    f.tap(1);
    f.platform.advance(0.2);
    EXPECT_TRUE(f.platform.output.empty());
}

TEST(TouchIntake, PhysicalClickGuardsTheTap) {
    struct Case {
        const char* name;
        // The sign picks the branch below. With 0.1 the click comes first and the tap follows;
        // with -0.05 the tap comes first and the click 0.05 s later, while the 80 ms delay is
        // still running.
        double clickBeforeTouch; // seconds before the touch begins; negative: after the lift
        bool runs;
    };
    // The touch lasts 0.1 s, so a click 0.1 s before it is 0.2 s before the completing frame.
    const Case cases[] = {
        {"click 0.2 s before the completing frame", 0.1, true},
        {"click 0.05 s after the completing frame", -0.05, false},
        {"click 0.01 s after the completing frame", -0.01, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(4, action::left);
        if (row.clickBeforeTouch > 0) {
            f.event(grabEvent::leftDown);
            f.event(grabEvent::leftUp);
            f.platform.advance(row.clickBeforeTouch);
            f.tap(1);
        } else {
            f.tap(1);
            f.platform.advance(-row.clickBeforeTouch);
            EXPECT_TRUE(f.event(grabEvent::leftDown));
            EXPECT_TRUE(f.event(grabEvent::leftUp));
        }
        f.platform.advance(0.2);
        // The physical click leaves nothing in this output: the first row expects the tap's click
        // alone, although a real one came before it.
        EXPECT_EQ(f.platform.output, row.runs ? leftClick : Output{});
    }
}

// The output is read once both delays are over. It has to hold two complete clicks, so a second
// tap may neither replace nor void the first.
TEST(TouchIntake, EachTapKeepsItsOwnPendingAction) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(4, action::left);
    f.tap(1);
    f.tap(1);
    f.platform.advance(0.2);
    EXPECT_EQ(f.platform.output,
              (Output{"button 0 down", "button 0 up", "button 0 down", "button 0 up"}));
}

TEST(TouchIntake, PendingTapOfAGoneControllerDoesNothing) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(4, action::left);
    f.tap(1);
    // The controller goes while its job is still queued in the platform, which lives on in the
    // fixture. The job then falls due with no controller left to act on.
    f.controller.reset();
    f.platform.advance(0.2);
    EXPECT_TRUE(f.platform.output.empty());
}

TEST(TouchIntake, ReconnectPausesAndForgetsTheTouch) {
    ControllerFixture f;
    f.switchOn();
    // The two fingers stay down, so the recognizer is in the middle of a sequence when the
    // connection is renewed.
    f.rest(2);
    // Makes sure there is a time to forget; otherwise the 0 expected below would prove nothing.
    ASSERT_GT(f.view().lastFrame(), 0);
    f.c().reconnect();
    EXPECT_EQ(f.view().lastFrame(), 0);
    EXPECT_EQ(f.view().gesture().count(), 0);
    EXPECT_FALSE(f.view().gesture().began().has_value());
    EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
    // The sensor is ready again although gestures are off: a successful reconnect does not switch
    // them back on.
    EXPECT_TRUE(f.view().ready());
    EXPECT_EQ(f.view().status()->text(), L("sensor.connected", 0));
}

TEST(TouchIntake, FailedConnectionShowsTheSensorStatus) {
    ControllerFixture f;
    f.platform.sensorConnects = false;
    f.platform.status = "sensor.missing";
    f.c().reconnect();
    EXPECT_FALSE(f.view().ready());
    EXPECT_EQ(f.view().status()->text(), L("sensor.missing", 0));
    f.platform.status = "sensor.blocked";
    // The error number fills the placeholder of the message, so the second status is expected with
    // 13 where the first had 0. Reconnecting again also shows that a new status replaces the old
    // text.
    f.platform.statusError = 13;
    f.c().reconnect();
    EXPECT_EQ(f.view().status()->text(), L("sensor.blocked", 13));
}

TEST(TouchIntake, WakeReconnectsWithGesturesOff) {
    ControllerFixture f;
    f.switchOn();
    // Read after the setup, which may start the sensor itself, so that only the start caused by
    // waking is counted.
    const int starts = f.platform.sensorStarts;
    f.c().woke();
    EXPECT_EQ(f.platform.sensorStarts, starts + 1);
    EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
}

TEST(TouchIntake, EmptyFrameStillStampsTheTime) {
    ControllerFixture f;
    f.platform.clock = 1234.5;
    // A frame without contacts while nothing is going on: it has no gesture to report, but it
    // still shows that the sensor is delivering.
    f.frame({});
    EXPECT_EQ(f.view().lastFrame(), 1234.5);
}

TEST(TouchIntake, SensorClientFeedsTheRecognizerAtOnceAndInOrder) {
    // The sensor calls its client on the main thread, through the queue the grab's packets
    // take too (the order across threads is the bridge's: bridge.vm.grab), so the client feeds
    // the recognizer at once, one frame after the other.
    ControllerFixture f;
    f.c().reconnect();
    ASSERT_NE(f.platform.client, nullptr);
    // Taken after reconnect(), which is what hands the platform its client.
    const QBClient client = f.platform.client;
    const std::int32_t ids[] = {1, 2, 3};
    const float xs[] = {0.1F, 0.5F, 0.9F};
    const float ys[] = {0.2F, 0.4F, 0.6F};
    client(3, ids, xs, ys);
    EXPECT_EQ(f.view().gesture().count(), 3);
    EXPECT_EQ(f.view().lastFrame(), f.platform.clock);
    // The arrays still hold three entries; the count alone says how many are valid, so the third
    // must be ignored.
    client(2, ids, xs, ys);
    EXPECT_EQ(f.view().gesture().count(), 2) << "the later frame must come last";
    // A peak of 3 beside a count of 2 shows that both frames arrived and in this order.
    EXPECT_EQ(f.view().gesture().peak(), 3);
    // With a count of 0 the arrays may be null, so the client must not read them.
    client(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(f.view().gesture().count(), 0);
}

} // namespace
} // namespace qb::test
