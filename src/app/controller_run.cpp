// SPDX-License-Identifier: GPL-3.0-or-later
// Run control: the gestures switch, pause and quit, and the program's own activation changes.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include "controller.h"
#include "localization.h"
#include "platform.h"

namespace qb {

void Controller::toggle() {
    cancelPendingActions();
    if (gesturesSwitch->isChecked()) {
        // Each condition is asked only when the ones before it hold: without a sensor no
        // permission is queried and no tap is made.
        if (ready && platform_.mayPostInput() && platform_.mayWatchInput() && installTap()) {
            return;
        }
        gesturesSwitch->setChecked(false);
        status->setText(L("error.enable"));
        return;
    }
    releasePresses();
    if (grabCreated) {
        platform_.grabDisable();
    }
}

void Controller::pause() {
    cancelPendingActions();
    // Paused, gestures stay off also when a mouse that went away comes back.
    resumeWhenBack_ = false;
    gesturesSwitch->setChecked(false);
    toggle();
}

void Controller::quit() {
    QCoreApplication::quit();
}

void Controller::applicationDidResignActive() {
    cancelPendingActions();
    releasePresses();
    gesture.reset();
}

void Controller::applicationDidBecomeActive() {
    cancelPendingActions();
    releasePresses();
    gesture.reset();
}

void Controller::applicationWillTerminate() {
    // Held buttons are released while the tap's clone still exists, before the sensor stops.
    pause();
    platform_.sensorStop();
}

} // namespace qb
