// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's handler: what passes, what is rewritten, what is swallowed and run on
// release, and how held presses end.
#include <linux/input-event-codes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"

namespace qb::test {
namespace {

using Output = std::vector<std::string>;

// Gestures live with `fingers` resting on the surface, the frame `age` seconds old.
void restingFingers(ControllerFixture& f, int fingers, double age = 0.1) {
    // Drives the controller through a fixture with a fake platform, clock and event source, and
    // checks what happens to grabbed pointer events. A typical test switches gestures on, fills a
    // slot, rests fingers and then sends button events. event() returns whether the event goes on,
    // with its possibly rewritten form in `last`, while actions and releases the controller posts
    // itself show up in platform.output. Deferred work runs only when the fake clock is advanced,
    // so tests advance it before reading that output, even by 0. Slots count from 0, so slot 1
    // answers a two-finger click.
    f.rest(fingers);
    f.platform.advance(age);
}

TEST(ClickTap, OwnEventsAndOtherDevicesPassUntouched) {
    struct Case {
        const char* name;
        std::uint64_t sender;
        std::int64_t userData;
    };
    const Case cases[] = {
        {"the program's own event", mouseSender, marker},
        {"another pointing device", trackpadSender, 0},
        {"sender 0", 0, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        // With two fingers resting, this slot would turn a left click into a right one, so an
        // unchanged type shows that the event was ignored and not merely unassigned.
        f.setSlot(1, action::right);
        restingFingers(f, 2);
        for (const std::uint32_t type : {grabEvent::leftDown, grabEvent::leftUp}) {
            EXPECT_TRUE(f.event(type, 0, row.sender, row.userData));
            EXPECT_EQ(f.last.type, type);
            EXPECT_EQ(f.last.button, 0);
        }
        // An ignored event must leave no trace either: no click time, no clicked flag and no held
        // press.
        EXPECT_EQ(f.view().lastClick(), 0);
        EXPECT_FALSE(f.view().gesture().clicked());
        EXPECT_TRUE(f.view().presses().empty());
    }
}

TEST(ClickTap, NothingChangesWhileGesturesCannotRun) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(0, action::right);
    restingFingers(f, 1);
    // The slot and the fingers are ready for a remap, so this flag alone keeps the click as it is.
    f.platform.active = true;
    EXPECT_TRUE(f.event(grabEvent::leftDown));
    EXPECT_EQ(f.last.type, grabEvent::leftDown);
    EXPECT_EQ(f.view().lastClick(), 0);
    EXPECT_EQ(f.platform.senderLookups, 0) << "the cheap checks come first";
}

TEST(ClickTap, SenderIsLookedUpOnlyWhenItChanges) {
    ControllerFixture f;
    f.switchOn();
    // Two events from one sender cost one lookup, and a different sender costs the second.
    f.event(grabEvent::scrollWheel, 0, mouseSender);
    f.event(grabEvent::scrollWheel, 0, mouseSender);
    EXPECT_EQ(f.platform.senderLookups, 1);
    f.event(grabEvent::scrollWheel, 0, trackpadSender);
    EXPECT_EQ(f.platform.senderLookups, 2);
    EXPECT_EQ(f.view().lastSender(), trackpadSender);
    EXPECT_FALSE(f.view().senderIsMouse());
}

TEST(ClickTap, ScrollDuringATouchKeepsItFromBeingATap) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(4, action::left);
    f.rest(1);
    // The scroll itself goes through unchanged; its effect is to mark the current touch as moved.
    EXPECT_TRUE(f.event(grabEvent::scrollWheel));
    EXPECT_EQ(f.last.type, grabEvent::scrollWheel);
    EXPECT_TRUE(f.view().gesture().moved());
    f.platform.advance(0.1);
    // An empty frame lifts the finger after 0.1 s. The later advance gives a pending tap time to
    // run, so the empty output means that none was recognised.
    f.frame({});
    f.platform.advance(0.2);
    EXPECT_TRUE(f.platform.output.empty());
    EXPECT_EQ(f.view().lastGesture(), QStringLiteral("\u2014"));
}

TEST(ClickTap, RemappedClickIsRewrittenThroughItsUp) {
    struct Case {
        std::int64_t code;
        std::uint32_t down, up;
        std::int64_t button;
    };
    // Each row sends the same physical left click with two fingers resting; only the slot's code
    // decides which button and event types come out.
    const Case cases[] = {
        {action::left, grabEvent::leftDown, grabEvent::leftUp, 0},
        {action::right, grabEvent::rightDown, grabEvent::rightUp, 1},
        {action::middle, grabEvent::otherDown, grabEvent::otherUp, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.code);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(1, row.code);
        restingFingers(f, 2);
        EXPECT_TRUE(f.event(grabEvent::leftDown));
        EXPECT_EQ(f.last.type, row.down);
        EXPECT_EQ(f.last.button, row.button);
        EXPECT_EQ(f.view().lastGesture(), L("gesture.click", 2));
        // The up is sent as a plain left up and has to leave with the button its down was given,
        // or the rewritten button would stay pressed.
        EXPECT_TRUE(f.event(grabEvent::leftUp));
        EXPECT_EQ(f.last.type, row.up);
        EXPECT_EQ(f.last.button, row.button);
        EXPECT_TRUE(f.view().presses().empty());
        f.platform.advance(0.2);
        EXPECT_TRUE(f.platform.output.empty()) << "a remapped click runs nothing";
    }
}

TEST(ClickTap, OtherActionsAreSwallowedAndRunOnRelease) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(1, action::copy);
    restingFingers(f, 2);
    EXPECT_FALSE(f.event(grabEvent::leftDown));
    // Time passing while the button is held must not start the action; only the up queues it.
    f.platform.advance(0.3);
    EXPECT_TRUE(f.platform.output.empty()) << "nothing before the release";
    EXPECT_FALSE(f.event(grabEvent::leftUp));
    f.platform.advance(0);
    // Key 29 encloses key 46: pressed first, released last.
    EXPECT_EQ(f.platform.output, (Output{"key 29 down", "key 46 down", "key 46 up", "key 29 up"}));
}

TEST(ClickTap, DoubleClickSlotPostsFourButtonEventsOnRelease) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(0, action::doubleClick);
    restingFingers(f, 1);
    EXPECT_FALSE(f.event(grabEvent::leftDown));
    EXPECT_FALSE(f.event(grabEvent::leftUp));
    f.platform.advance(0);
    // Both physical events are swallowed, so these four are the only button events that come out.
    EXPECT_EQ(f.platform.output,
              (Output{"button 0 down", "button 0 up", "button 0 down", "button 0 up"}));
}

TEST(ClickTap, DeferredPressDiesWithAChangeBeforeItsRelease) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*change)(ControllerFixture&);
        bool upPasses; // the press was dropped, so its up finds nothing to swallow
    };
    // The first two changes drop the press, so the up passes. After a focus change the press is
    // still held, so the up is swallowed, but its action does not run.
    const Case cases[] = {
        {"profile chosen in the menu",
         [](ControllerFixture& f) {
             f.view().profileMenu()->setCurrentIndex(0);
             f.c().selectProfile();
         },
         true},
        {"program becomes active and resigns again",
         [](ControllerFixture& f) {
             f.c().applicationDidBecomeActive();
             f.c().applicationDidResignActive();
         },
         true},
        {"focus moves to another application",
         [](ControllerFixture& f) { f.platform.frontmost = 77; }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(0, action::paste);
        restingFingers(f, 1);
        EXPECT_FALSE(f.event(grabEvent::leftDown));
        row.change(f);
        EXPECT_EQ(f.event(grabEvent::leftUp), row.upPasses);
        f.platform.advance(0.1);
        EXPECT_TRUE(f.platform.output.empty());
    }
}

TEST(ClickTap, ClicksThatAreNotRemapped) {
    struct Case {
        const char* name;
        int fingers;
        double age;
        std::int64_t slotCode;
        bool showsGesture;
    };
    // One row for each reason to leave a click alone. The gesture label appears only in the last
    // one, where the finger count and frame age are fine and just the slot is empty.
    const Case cases[] = {
        {"five fingers", 5, 0.1, action::right, false},
        {"frame 0.25 s old", 2, 0.25, action::right, false},
        {"no fingers", 0, 0.1, action::right, false},
        {"slot holds nothing", 2, 0.1, action::none, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        // Fills the four click slots alike, so a refusal in the first three rows cannot come from
        // an unassigned finger count.
        for (int slot = 0; slot < 4; ++slot) {
            f.setSlot(slot, row.slotCode);
        }
        restingFingers(f, row.fingers, row.age);
        // Taken after the age has been added, since the click time is expected to equal the clock
        // at the moment of the event.
        const double now = f.platform.clock;
        EXPECT_TRUE(f.event(grabEvent::leftDown));
        EXPECT_EQ(f.last.type, grabEvent::leftDown);
        EXPECT_EQ(f.view().lastClick(), now);
        EXPECT_TRUE(f.view().gesture().clicked());
        EXPECT_TRUE(f.view().presses().empty());
        EXPECT_EQ(f.view().lastGesture(),
                  row.showsGesture ? L("gesture.click", row.fingers) : QStringLiteral("\u2014"));
        EXPECT_TRUE(f.event(grabEvent::leftUp));
        EXPECT_EQ(f.last.type, grabEvent::leftUp);
    }
}

TEST(ClickTap, MiddleButtonCountsAsAPhysicalClick) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(2, action::left);
    restingFingers(f, 3);
    // Physical button 2 with three fingers uses slot 2 and comes out as the left button, so both
    // type and number change.
    EXPECT_TRUE(f.event(grabEvent::otherDown, 2));
    EXPECT_EQ(f.view().lastClick(), f.platform.clock);
    EXPECT_EQ(f.last.type, grabEvent::leftDown);
    EXPECT_EQ(f.last.button, 0);
    EXPECT_TRUE(f.event(grabEvent::otherUp, 2));
    EXPECT_EQ(f.last.type, grabEvent::leftUp);
}

TEST(ClickTap, PressesOfOneButtonLeaveTheOtherAlone) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(0, action::middle);
    restingFingers(f, 1);
    EXPECT_TRUE(f.event(grabEvent::leftDown, 0));
    // Button 1 was never pressed, so its up passes and must not end the press held for button 0.
    EXPECT_TRUE(f.event(grabEvent::rightUp, 1));
    EXPECT_EQ(f.last.type, grabEvent::rightUp) << "the right button has no press";
    EXPECT_EQ(f.view().presses().size(), 1U);
    EXPECT_TRUE(f.event(grabEvent::leftUp, 0));
    EXPECT_EQ(f.last.type, grabEvent::otherUp);
}

TEST(ClickTap, HeldRemappedButtonIsReleasedOnTheClone) {
    struct Case {
        const char* name;
        void (*end)(ControllerFixture&);
    };
    // Four ways to stop handling in the middle of a press. The physical up may then arrive too
    // late to be rewritten, so the release has to be posted at once.
    const Case cases[] = {
        {"program becomes active",
         [](ControllerFixture& f) { f.c().applicationDidBecomeActive(); }},
        {"user unticks the checkbox", [](ControllerFixture& f) { f.clickCheckbox(); }},
        {"pause from the menu", [](ControllerFixture& f) { f.c().pause(); }},
        {"tap disabled by the system",
         [](ControllerFixture& f) { f.event(grabDisabledByInput, 0, 0); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(0, action::right);
        restingFingers(f, 1);
        ASSERT_TRUE(f.event(grabEvent::leftDown));
        ASSERT_EQ(f.last.type, grabEvent::rightDown);
        row.end(f);
        // The release names button 1, which the clone saw go down, not physical button 0.
        EXPECT_EQ(f.platform.output, Output{"clone 1 up"});
        EXPECT_TRUE(f.view().presses().empty());
        // The physical up finds no press and passes as it is.
        f.platform.active = false;
        EXPECT_TRUE(f.event(grabEvent::leftUp));
        EXPECT_EQ(f.last.type, grabEvent::leftUp);
        EXPECT_EQ(f.last.button, 0);
        // Still a single entry: the late physical up must not release button 1 a second time.
        EXPECT_EQ(f.platform.output, Output{"clone 1 up"});
    }
}

TEST(ClickTap, ADownWhoseEarlierUpWasLostReleasesTheEarlierButtonFirst) {
    // After a resync of the device a button's up can be lost; its next down must not leave the
    // button the first down was rewritten to held on the clone.
    struct Case {
        const char* name;
        int fingers; // resting at the second down
        std::vector<std::string> output;
        std::uint32_t secondUp;
    };
    // Both rows owe the release of button 1. With one finger the second down becomes a right press
    // again and its up is rewritten; with none it stays a left click, yet the older press must
    // still be ended.
    const Case cases[] = {
        {"the second down is remapped again", 1, {"clone 1 up"}, grabEvent::rightUp},
        {"the second down passes as it is", 0, {"clone 1 up"}, grabEvent::leftUp},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.switchOn();
        f.setSlot(0, action::right);
        restingFingers(f, 1);
        ASSERT_TRUE(f.event(grabEvent::leftDown));
        ASSERT_EQ(f.last.type, grabEvent::rightDown);
        // Only the resting fingers change here. No up is sent in between, which stands for the
        // lost one.
        restingFingers(f, row.fingers);
        EXPECT_TRUE(f.event(grabEvent::leftDown));
        EXPECT_EQ(f.platform.output, row.output);
        EXPECT_TRUE(f.event(grabEvent::leftUp));
        EXPECT_EQ(f.last.type, row.secondUp);
        EXPECT_TRUE(f.view().presses().empty());
    }
}

TEST(ClickTap, ReleasingWithoutPressesPostsNothing) {
    ControllerFixture f;
    f.switchOn();
    f.c().releasePresses();
    EXPECT_TRUE(f.platform.output.empty());
}

TEST(ClickTap, SystemDisabledTapSwitchesGesturesOff) {
    for (const std::uint32_t type : {grabDisabledByTimeout, grabDisabledByInput}) {
        SCOPED_TRACE(type);
        ControllerFixture f;
        f.switchOn();
        // A baseline of one enable, so that the count of 2 below comes from the checkbox alone.
        ASSERT_EQ(f.platform.grabEnables, 1);
        GrabEvent notification;
        // Handed straight to the controller with a default event, since such a notification is
        // known by its type and not by a button.
        f.c().handle(type, notification);
        EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
        EXPECT_FALSE(f.c().canRunGestures());
        EXPECT_EQ(f.view().status()->text(), L("error.paused"));
        // The click both ticks the box and enables the existing grab again, so a system shutdown
        // of the grab can be undone by the user.
        f.clickCheckbox();
        EXPECT_TRUE(f.view().gesturesSwitch()->isChecked());
        EXPECT_EQ(f.platform.grabEnables, 2) << "the same tap is enabled again";
        EXPECT_TRUE(f.view().grabCreated());
    }
}

TEST(ClickTap, RewriteCoversEveryButtonAndDirection) {
    struct Case {
        std::int64_t button;
        bool down;
        std::uint32_t type;
    };
    // The types are written as literals, so the expected values do not depend on the grabEvent
    // constants.
    const Case cases[] = {
        {0, true, 1}, {0, false, 2}, {1, true, 3}, {1, false, 4}, {2, true, 25}, {2, false, 26},
    };
    for (const Case& row : cases) {
        // Each row starts from the same left down, so the type and button must both come from the
        // arguments, while the sender has to survive the rewrite.
        GrabEvent event{grabEvent::leftDown, 0, mouseSender, 0};
        Controller::rewrite(event, row.button, row.down);
        EXPECT_EQ(event.type, row.type);
        EXPECT_EQ(event.button, row.button);
        EXPECT_EQ(event.sender, mouseSender);
    }
}

} // namespace
} // namespace qb::test
