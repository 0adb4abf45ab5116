// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshots the AppStream metainfo shows, made from the real window in the language of
// the run: a mouse connected with its battery, gestures on, a profile with taps, clicks and a
// recorded shortcut. They go to the build tree (metainfo-<language>.png); scripts/update-
// screenshots copies them into resources/screenshots, which the package ships.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "actions.h"
#include "controller_fixture.h"
#include "gesture_slot.h"
#include "localization.h"
#include "qt_test_main.h"

using qb::test::ControllerFixture;

class WindowScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowAsAUserSeesIt();
};

void WindowScreenshotsTest::theWindowAsAUserSeesIt() {
    ControllerFixture f(false);
    f.platform.battery = qb::BatteryState{80, false};
    QVERIFY(f.c().applicationDidFinishLaunching());
    qb::ProfileStore& store = f.c().profiles();
    store.setAction(qb::action::middle, qb::clickSlot(2));
    store.setAction(qb::action::left, qb::tapSlot(1));
    store.setAction(qb::action::right, qb::tapSlot(2));
    store.setAction(qb::action::overview, qb::tapSlot(3));
    store.setShortcut(qb::SavedShortcut(17, 0xC0000, "⌃⌥T"), qb::tapSlot(4));
    store.setAction(qb::action::custom, qb::tapSlot(4));
    f.c().refreshProfileUI();
    const auto window = [&f] { return f.view().window(); };
    f.view().gesturesSwitch()->click(); // the user ticks "Enable gestures"
    // ... and both login settings (the autostart entry goes to this test's own config home).
    for (const char* name : {"startAtLogin", "gesturesAtStart"}) {
        auto* box = window()->findChild<QCheckBox*>(QString::fromLatin1(name));
        QVERIFY(box != nullptr);
        if (!box->isChecked()) { // the entry of an earlier run may be there already
            box->click();
        }
    }
    QVERIFY(f.c().gesturesOn());
    f.view().status()->setText(qb::L("sensor.connected", 0));
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    f.c().show();
    QApplication::processEvents();
    const QString shot =
        QDir(QStringLiteral(QB_SCREENSHOT_DIR))
            .filePath(QStringLiteral("metainfo-%1.png").arg(qb::localizationName()));
    QVERIFY(window()->grab().save(shot));
}

QB_QT_TEST_MAIN(WindowScreenshotsTest)
#include "window_screenshots_test.moc"
