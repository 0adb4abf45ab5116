// SPDX-License-Identifier: GPL-3.0-or-later
// Launch, the tray item, the window's permission and live lines and the permission buttons.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "localization.h"
#include "tray_icons.h"

namespace qb::test {
namespace {

const QString emDash = QStringLiteral("\u2014");

// QIcon has no equality of its own, so icons are compared as images drawn at one fixed size.
QImage picture(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage();
}

// Launches in the constructor and keeps the result for the test to assert, because a constructor
// cannot use ASSERT_TRUE. Whatever the launch itself depends on has to be set before it, so such a
// test takes ControllerFixture(false) and launches by hand, as the one without a tray host does.
struct Launched : ControllerFixture {
    Launched() : ControllerFixture(false) { launched = c().applicationDidFinishLaunching(); }
    bool launched = false;
};

TEST(Launch, OpensTheWindowAndTrayWithGesturesOff) {
    Launched f;
    ASSERT_TRUE(f.launched);
    ASSERT_NE(f.view().window(), nullptr);
    EXPECT_TRUE(f.view().window()->isVisible());
    ASSERT_NE(f.view().statusItem(), nullptr);
    // Open, the gesture item, the profiles between two separators, Quit.
    EXPECT_EQ(f.view().statusItem()->contextMenu()->actions().size(), 6);
    // With a single profile the items sit at 0 Open, 1 gestures, 2 separator, 3 profile, 4
    // separator, 5 Quit. Each further profile would move the second separator down by one.
    EXPECT_TRUE(f.view().statusItem()->contextMenu()->actions().at(2)->isSeparator());
    EXPECT_TRUE(f.view().statusItem()->contextMenu()->actions().at(4)->isSeparator());
    EXPECT_EQ(f.platform.sensorStarts, 1);
    EXPECT_FALSE(f.view().gesturesSwitch()->isChecked());
    EXPECT_TRUE(f.view().timer()->isActive());
    EXPECT_EQ(f.view().timer()->interval(), 200);
    EXPECT_EQ(f.view().status()->text(), L("sensor.connected", 0));
}

TEST(Launch, WithoutTrayHostTheWindowCarriesOn) {
    ControllerFixture f(false);
    f.platform.tray = false;
    ASSERT_TRUE(f.c().applicationDidFinishLaunching());
    EXPECT_EQ(f.view().statusItem(), nullptr);
    EXPECT_TRUE(f.view().window()->isVisible());
    f.c().updateMenuIcon(); // no tray item: nothing to draw, nothing fails
    f.c().refresh();
}

TEST(Launch, ClosingTheWindowKeepsTheProgramAndTimerRunning) {
    Launched f;
    f.view().window()->close();
    EXPECT_FALSE(f.view().window()->isVisible());
    EXPECT_TRUE(f.view().timer()->isActive());
    f.c().show();
    EXPECT_TRUE(f.view().window()->isVisible());
}

TEST(Launch, ActivationChangesReachTheController) {
    Launched f;
    ASSERT_TRUE(f.finishLaunch());
    ASSERT_TRUE(f.platform.activationChanged);
    const std::int64_t before = f.view().actionGeneration();
    f.platform.activationChanged(true);
    f.platform.activationChanged(false);
    // Becoming active and resigning each move the generation on by one.
    EXPECT_EQ(f.view().actionGeneration(), before + 2);
}

TEST(StatusDisplay, TrayShowsStateAndActiveProfile) {
    Launched f;
    const QString profile = QString::fromStdString(f.c().profiles().current().name);
    const QIcon on = trayIcon(QStringLiteral(QB_TEST_DATA_DIR), true);
    const QIcon off = trayIcon(QStringLiteral(QB_TEST_DATA_DIR), false);
    // Guards the icon checks below: if both states drew the same picture, they would pass
    // whichever icon the tray had.
    ASSERT_NE(picture(on), picture(off)) << "the two states must look different";

    // In the tooltip menu.pause names the state while gestures are off; in the tray menu the same
    // text is the item shown while they are on. A change to that text reaches both places.
    EXPECT_EQ(f.view().statusItem()->toolTip(),
              QStringLiteral("Quillbrook · ") + L("menu.pause") + QStringLiteral(" · ") + profile);
    EXPECT_EQ(picture(f.view().statusItem()->icon()), picture(off));

    f.clickCheckbox();
    ASSERT_TRUE(f.view().gesturesSwitch()->isChecked());
    f.c().refresh();
    EXPECT_EQ(f.view().statusItem()->toolTip(),
              QStringLiteral("Quillbrook · ") + L("menu.active") + QStringLiteral(" · ") + profile);
    EXPECT_EQ(picture(f.view().statusItem()->icon()), picture(on));

    f.c().profiles().rename("Evening");
    // The rename goes straight to the profile store, and the tooltip is checked after the refresh
    // that reads the new name.
    f.c().refresh();
    EXPECT_EQ(f.view().statusItem()->toolTip(),
              QStringLiteral("Quillbrook · ") + L("menu.active") + QStringLiteral(" · Evening"));
}

// The tray menu's texts, separators as "-", checked radio items marked "(*)".
QStringList trayMenu(Launched& f) {
    QStringList items;
    for (const QAction* action : f.view().statusItem()->contextMenu()->actions()) {
        // Items that cannot be checked report isChecked() as false, so Open, the gesture item and
        // Quit come out as their bare text.
        items << (action->isSeparator() ? QStringLiteral("-")
                  : action->isChecked() ? action->text() + QStringLiteral(" (*)")
                                        : action->text());
    }
    return items;
}

// Finds an item by its exact stored text, so an ampersand in a profile name has to be given
// doubled. Returns null when nothing matches. The gesture item's text changes with the state, so
// look it up again after each switch.
QAction* trayItem(Launched& f, const QString& text) {
    for (QAction* action : f.view().statusItem()->contextMenu()->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(TrayMenu, SwitchesGesturesBothWaysAndChoosesProfiles) {
    Launched f;
    const QString first = QString::fromStdString(f.c().profiles().current().name);
    EXPECT_EQ(trayMenu(f), (QStringList{L("menu.open"), L("menu.resume"), "-", first + " (*)", "-",
                                        L("menu.exit")}));

    // Off: the item switches on, with the checks of the checkbox.
    trayItem(f, L("menu.resume"))->trigger();
    EXPECT_TRUE(f.c().gesturesOn());
    EXPECT_TRUE(f.platform.grabOn);
    EXPECT_EQ(trayMenu(f).at(1), L("menu.pause"));
    trayItem(f, L("menu.pause"))->trigger();
    EXPECT_FALSE(f.c().gesturesOn());
    EXPECT_FALSE(f.platform.grabOn);
    EXPECT_EQ(trayMenu(f).at(1), L("menu.resume"));

    // A refused switch-on says why in the status line, for a window that may be hidden.
    f.platform.watchAllowed = false;
    trayItem(f, L("menu.resume"))->trigger();
    EXPECT_FALSE(f.c().gesturesOn());
    // Posting is still allowed and watching is not, hence ok first and pending second. The
    // checkbox test in run_control_test.cpp expects error.enable for the same refusal.
    EXPECT_EQ(f.view().status()->text(), L("permissions", L("ok"), L("pending")));
    EXPECT_EQ(trayMenu(f).at(1), L("menu.resume"));

    // The profiles, in stored order with the active one marked, follow every change.
    f.c().profiles().add("Evening & night", false);
    f.c().refreshProfileUI();
    // The added profile becomes the active one and takes the mark from the first. Its ampersand is
    // doubled because Qt menus read a single one as the mark of a shortcut letter.
    EXPECT_EQ(trayMenu(f), (QStringList{L("menu.open"), L("menu.resume"), "-", first,
                                        "Evening && night (*)", "-", L("menu.exit")}));
    trayItem(f, first)->trigger();
    EXPECT_EQ(QString::fromStdString(f.c().profiles().current().name), first);
    // A choice made in the tray has to reach the window's profile list as well.
    EXPECT_EQ(f.view().profileMenu()->currentText(), first);
    EXPECT_EQ(trayMenu(f).at(3), first + " (*)");
    f.c().profiles().rename("Day");
    f.c().refreshProfileUI();
    EXPECT_EQ(trayMenu(f).at(3), QStringLiteral("Day (*)"));

    // While a dialog works on the active profile the choice is refused and the mark stays.
    f.view().setRecording(true);
    // Qt moves the mark of a checkable item as it is triggered, before the handler runs, so a
    // refusal also has to put the mark back on the active profile.
    trayItem(f, QStringLiteral("Evening && night"))->trigger();
    EXPECT_EQ(f.c().profiles().current().name, "Day");
    EXPECT_EQ(trayMenu(f).at(3), QStringLiteral("Day (*)"));
}

TEST(StatusDisplay, PermissionLineNamesAccessibilityFirst) {
    struct Case {
        bool post, watch;
        const char *first, *second;
    };
    // The first word follows post and the second watch: post without watch reads ok, pending. The
    // mixed rows would catch the two being swapped.
    const Case cases[] = {
        {true, false, "ok", "pending"},
        {false, true, "pending", "ok"},
        {true, true, "ok", "ok"},
    };
    for (const Case& row : cases) {
        ControllerFixture f;
        f.platform.postAllowed = row.post;
        f.platform.watchAllowed = row.watch;
        f.c().show();
        f.c().refresh();
        EXPECT_EQ(f.view().permission()->text(), L("permissions", L(row.first), L(row.second)));
    }
}

TEST(StatusDisplay, LiveLineCountsFingersOfFreshFramesOnly) {
    struct Case {
        double age;
        int shown;
    };
    // A frame counts while it is younger than 0.5 s, and the limit itself is already stale. 1000.0
    // and 1000.5 are exact as doubles, so rounding does not blur the row at the limit.
    const Case cases[] = {{0.49, 3}, {0.5, 0}, {2.0, 0}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.age);
        ControllerFixture f;
        f.c().show();
        // Set before rest(), so the frame is stamped 1000.0 and the later clock gives exactly the
        // row's age. The start is well away from 0, a stamp that reads as no frame.
        f.platform.clock = 1000.0;
        f.rest(3);
        f.platform.clock = 1000.0 + row.age;
        f.c().refresh();
        EXPECT_EQ(f.view().live()->text(), L("live", row.shown, emDash, QString()));
    }
    // A frame stamped 0 reads as no frame since the connection, however early the clock is.
    ControllerFixture beforeAnyFrame;
    beforeAnyFrame.c().show();
    beforeAnyFrame.platform.clock = 0;
    beforeAnyFrame.rest(2);
    // Shows that the frame did arrive with two fingers, so the 0 below comes from its stamp and
    // not from a lost frame. Its age of 0.1 s alone would still let it count.
    ASSERT_EQ(beforeAnyFrame.view().gesture().count(), 2);
    beforeAnyFrame.platform.clock = 0.1;
    beforeAnyFrame.c().refresh();
    EXPECT_EQ(beforeAnyFrame.view().live()->text(), L("live", 0, emDash, QString()));
}

TEST(Permissions, ButtonsOpenTheHelpPageSectionEveryTime) {
    ControllerFixture f;
    f.c().access();
    f.c().monitor();
    f.c().monitor();
    ASSERT_EQ(f.platform.opened.size(), 3U);
    const QString page = QStringLiteral(QB_TEST_DATA_DIR "/help/index.html");
    // toLocalFile() leaves the fragment out, so the page and its section are checked separately.
    EXPECT_EQ(f.platform.opened[0].toLocalFile(), page);
    EXPECT_EQ(f.platform.opened[0].fragment(), QStringLiteral("accessibility"));
    EXPECT_EQ(f.platform.opened[1].fragment(), QStringLiteral("input-monitoring"));
    // The second monitor() call opens the same address again, so the section is not remembered as
    // already shown.
    EXPECT_EQ(f.platform.opened[2], f.platform.opened[1]);
}

// Five times a second: a hidden window's lines are left alone, and shown again it says what
// is true then; a shown line is set again only when what it says changed.
TEST(StatusDisplay, HiddenWindowLinesCatchUpWhenShown) {
    ControllerFixture f;
    f.platform.postAllowed = true;
    f.platform.watchAllowed = false;
    f.c().show();
    f.c().refresh();
    EXPECT_EQ(f.view().permission()->text(), L("permissions", L("ok"), L("pending")));

    f.view().window()->hide();
    f.platform.watchAllowed = true;
    f.platform.clock = 1000.0;
    f.rest(2);
    f.c().refresh();
    EXPECT_EQ(f.view().permission()->text(), L("permissions", L("ok"), L("pending")));

    // No refresh() follows: show() itself has to bring both lines up to date. The clock still
    // stands at the frame's time, so its two fingers count.
    f.c().show();
    EXPECT_EQ(f.view().permission()->text(), L("permissions", L("ok"), L("ok")));
    EXPECT_EQ(f.view().live()->text(), L("live", 2, emDash, QString()));

    // Unchanged inputs: the line is not set again (a text put there stays).
    f.view().live()->setText(QStringLiteral("marker"));
    f.c().refresh();
    // The marker differs from the text last set and still stays, so the controller must compare
    // with what it last said and not with the label's present text.
    EXPECT_EQ(f.view().live()->text(), QStringLiteral("marker"));
    f.platform.clock = 1000.6; // the frame is stale now: the count drops to 0
    f.c().refresh();
    EXPECT_EQ(f.view().live()->text(), L("live", 0, emDash, QString()));
}

} // namespace
} // namespace qb::test
