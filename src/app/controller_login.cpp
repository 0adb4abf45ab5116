// SPDX-License-Identifier: GPL-3.0-or-later
// Starting with the session: the window's two settings, "Start Quillbrook when I log in" (the
// XDG autostart entry) and "Switch gestures on at start", and the switch-on at start itself,
// made as soon as the mouse is connected and both permissions allow it.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include "autostart_entry.h"
#include "controller.h"
#include "localization.h"
#include "platform.h"

namespace qb {

namespace {

// The settings key of "Switch gestures on at start": 1 or 0, off when absent.
const std::string startGesturesKey = "startGesturesOn";

} // namespace

bool Controller::startGesturesSettingOn() {
    return defaults_.readText(startGesturesKey) == std::optional<std::string>("1");
}

void Controller::makeLoginSettings() {
    autostartBox_ = new QCheckBox(L("login.start"));
    autostartBox_->setObjectName(QStringLiteral("startAtLogin"));
    autostartBox_->setChecked(AutostartEntry().enabled());
    connect(autostartBox_, &QCheckBox::clicked, this, [this](bool on) {
        AutostartEntry entry;
        if (!entry.setEnabled(
                on, AutostartEntry::programName(QCoreApplication::applicationFilePath()))) {
            status->setText(L("error.autostart", entry.path()));
        }
        autostartBox_->setChecked(entry.enabled());
    });

    startGesturesBox_ = new QCheckBox(L("login.gestures"));
    startGesturesBox_->setObjectName(QStringLiteral("gesturesAtStart"));
    startGesturesBox_->setChecked(startGesturesSettingOn());
    connect(startGesturesBox_, &QCheckBox::toggled, this,
            [this](bool on) { defaults_.writeInteger(startGesturesKey, on ? 1 : 0); });
}

void Controller::switchOnAtStartWhenReady() {
    if (!startSwitchPending_) {
        return;
    }
    if (gesturesOn()) {
        startSwitchPending_ = false;
        return;
    }
    // Asked in toggle()'s order, so that without a mouse no permission is queried.
    if (!ready || !sessionUsable_ || !platform_.mayPostInput() || !platform_.mayWatchInput()) {
        return;
    }
    startSwitchPending_ = false;
    gesturesSwitch->setChecked(true);
    toggle(); // a failure shows "error.enable"
}

void Controller::showAutostartState() {
    // The desktop's own autostart settings may have changed or removed the entry meanwhile.
    if (autostartBox_ != nullptr) {
        autostartBox_->setChecked(AutostartEntry().enabled());
    }
}

} // namespace qb
