// SPDX-License-Identifier: GPL-3.0-or-later
// The battery's answers reach the controller after the question: an answer still shows for the
// connection it was asked for, and for no other.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "controller.h"
#include "controller_access.h"
#include "fake_platform.h"
#include "localization.h"
#include "settings_store.h"

namespace qb::test {
namespace {

// The controller with its window, over a settings file of its own; battery reads are answered
// when the test says.
struct Answers {
    Answers() {
        platform.batteryAnswersLater = true;
        controller->buildWindow();
    }
    Controller& c() { return *controller; }
    ControllerAccess view() { return ControllerAccess(*controller); }
    void answer(std::optional<BatteryState> state) {
        platform.battery = state;
        platform.answerBattery();
    }
    [[nodiscard]] bool shown() { return view().batteryLine()->isVisibleTo(view().window()); }

    FakePlatform platform;
    QTemporaryDir home;
    SettingsStore settings{home.filePath(QStringLiteral("Quillbrook.conf"))};
    std::unique_ptr<Controller> controller = std::make_unique<Controller>(
        platform, settings, QStringLiteral(QB_DATA_DIR), home.filePath(QStringLiteral("socket")));
};

TEST(BatteryAnswers, ShowForTheConnectionTheyWereAskedFor) {
    Answers f;
    f.c().reconnect();
    ASSERT_EQ(f.platform.pendingBatteryReads.size(), 1U);
    EXPECT_FALSE(f.c().batteryState().has_value()); // nothing until the answer
    f.answer(BatteryState{55, false});
    EXPECT_EQ(f.c().batteryState(), (BatteryState{55, false}));
    EXPECT_TRUE(f.shown());
    EXPECT_EQ(f.view().batteryLine()->text(), L("battery", 55));

    // A change of the power supply asks again; its answer replaces the shown one.
    f.c().deviceChanged(DeviceChange{DeviceChange::Kind::batteryChanged, {}});
    f.answer(BatteryState{9, false});
    EXPECT_EQ(f.c().batteryState(), (BatteryState{9, false}));
    EXPECT_EQ(f.c().lowBatteryNotices(), 1);
}

TEST(BatteryAnswers, ForAMouseThatWentAwayAreDropped) {
    Answers f;
    f.c().reconnect();
    f.c().deviceChanged(DeviceChange{DeviceChange::Kind::nodeRemoved, f.platform.sensorNode()});
    ASSERT_FALSE(f.view().ready());
    // The answer for the mouse that went away comes now: it shows for nobody.
    f.answer(BatteryState{8, false});
    EXPECT_FALSE(f.c().batteryState().has_value());
    EXPECT_FALSE(f.shown());
    EXPECT_EQ(f.c().lowBatteryNotices(), 0);

    // A mouse comes back while an answer from before is still on its way: only the new
    // connection's own answer shows.
    f.c().reconnect();
    f.c().deviceChanged(DeviceChange{DeviceChange::Kind::nodeRemoved, f.platform.sensorNode()});
    f.c().deviceChanged(DeviceChange{DeviceChange::Kind::mouseAdded, "/dev/input/event9"});
    ASSERT_TRUE(f.view().ready());
    ASSERT_EQ(f.platform.pendingBatteryReads.size(), 2U);
    f.answer(BatteryState{5, false});
    EXPECT_FALSE(f.c().batteryState().has_value());
    f.answer(BatteryState{70, true});
    EXPECT_EQ(f.c().batteryState(), (BatteryState{70, true}));
    EXPECT_EQ(f.c().lowBatteryNotices(), 0);
}

} // namespace
} // namespace qb::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qb::loadLocalization(
        QDir(QStringLiteral(QB_DATA_DIR)).filePath(QStringLiteral("translations")));
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
