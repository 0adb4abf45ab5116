// SPDX-License-Identifier: GPL-3.0-or-later
// Switching gestures on and off, pausing, and termination.
#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"

namespace qb::test {
namespace {

using Output = std::vector<std::string>;

TEST(RunControl, SwitchingOnNeedsSensorPermissionsAndTap) {
    struct Case {
        const char* name;
        bool sensor, post, watch, tap;
        bool on;
        int permissionQueries;
        int grabEnables;
    };
    // The two counts show where each switch-on stops, as the checks run in the order sensor, post,
    // watch, tap. Without a sensor nothing is asked (0 queries); a refused post ends it after 1
    // query, a refused watch after 2 with no tap tried. The last row passes both queries and tries
    // the tap once, so a failed attempt counts in grabEnables too.
    const Case cases[] = {
        {"all granted", true, true, true, true, true, 2, 1},
        {"no sensor", false, true, true, true, false, 0, 0},
        {"may not post input", true, false, true, true, false, 1, 0},
        {"may not watch input", true, true, false, true, false, 2, 0},
        {"tap cannot be made", true, true, true, false, false, 2, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.platform.sensorConnects = row.sensor;
        f.platform.postAllowed = row.post;
        f.platform.watchAllowed = row.watch;
        f.platform.grabSucceeds = row.tap;
        f.c().reconnect();
        const QString statusBefore = f.view().status()->text();
        // Cleared right before the click, so that queries made while connecting do not count
        // towards the row's number.
        f.platform.permissionQueries = 0;
        f.clickCheckbox();
        EXPECT_EQ(f.view().gesturesSwitch()->isChecked(), row.on);
        EXPECT_EQ(f.c().canRunGestures(), row.on);
        EXPECT_EQ(f.platform.permissionQueries, row.permissionQueries);
        EXPECT_EQ(f.platform.grabEnables, row.grabEnables);
        EXPECT_EQ(f.view().status()->text(), row.on ? statusBefore : L("error.enable"));
    }
}

TEST(RunControl, LaterSwitchOnReusesTheTap) {
    ControllerFixture f;
    f.switchOn();
    f.clickCheckbox();
    EXPECT_FALSE(f.platform.grabOn);
    EXPECT_EQ(f.platform.grabDisables, 1);
    f.clickCheckbox();
    EXPECT_TRUE(f.platform.grabOn);
    // One enable from switchOn() and one from the second click, on either side of the single
    // disable.
    EXPECT_EQ(f.platform.grabEnables, 2);
    EXPECT_TRUE(f.view().grabCreated());
}

TEST(RunControl, GenerationMovesOnWithEverySwitch) {
    ControllerFixture f;
    f.switchOn();
    const std::int64_t before = f.view().actionGeneration();
    f.c().toggle();
    EXPECT_EQ(f.view().actionGeneration(), before + 1);
    f.c().pause();
    // toggle() moves the number on by one and pause() by two: from 5 it goes to 6, then 8.
    EXPECT_EQ(f.view().actionGeneration(), before + 3);
}

TEST(RunControl, PauseWhileOffStillDisablesTheTap) {
    ControllerFixture f;
    f.switchOn();
    f.c().pause();
    // Read after the first pause, so that the rise by one belongs to the second, made with the
    // switch already off.
    const int disables = f.platform.grabDisables;
    f.c().pause();
    EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
    EXPECT_EQ(f.platform.grabDisables, disables + 1);
}

TEST(RunControl, NoTapToDisableBeforeOneExists) {
    ControllerFixture f;
    f.c().pause();
    EXPECT_EQ(f.platform.grabDisables, 0);
}

TEST(RunControl, RightAfterStartGesturesCannotRun) {
    ControllerFixture f;
    f.c().reconnect();
    EXPECT_TRUE(f.view().ready());
    EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
    EXPECT_FALSE(f.c().canRunGestures());
}

TEST(RunControl, ActivationChangesForgetTheTouchInProgress) {
    ControllerFixture f;
    f.switchOn();
    f.rest(2);
    f.c().applicationDidResignActive();
    EXPECT_FALSE(f.view().gesture().began().has_value());
    // A new touch for the second change: the first has already emptied began(), so the last check
    // would otherwise pass by itself.
    f.rest(1);
    f.c().applicationDidBecomeActive();
    EXPECT_FALSE(f.view().gesture().began().has_value());
}

TEST(RunControl, TerminationReleasesHeldButtonsBeforeStoppingTheSensor) {
    ControllerFixture f;
    f.switchOn();
    f.setSlot(0, action::right);
    f.rest(1);
    f.platform.advance(0.05);
    ASSERT_TRUE(f.event(grabEvent::leftDown));
    f.c().applicationWillTerminate();
    // Comparing the whole list checks the order as well: the held button's up goes out first, then
    // the sensor stops, and nothing else is recorded.
    EXPECT_EQ(f.platform.output, (Output{"clone 1 up", "sensor stop"}));
    EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
    EXPECT_FALSE(f.platform.grabOn);
}

} // namespace
} // namespace qb::test
