// SPDX-License-Identifier: GPL-3.0-or-later
// Profile commands and the two dialogs: choosing, naming and filling work profiles, and
// recording a slot's shortcut.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "actions.h"
#include "controller.h"
#include "localization.h"
#include "naming_dialog.h"
#include "profile_name.h"
#include "recording_scope.h"
#include "shortcut_recorder.h"

namespace qb {

namespace {

struct NamingMode {
    const char* titleKey;
    bool startsWithName;
};

constexpr NamingMode namingModes[] = {
    {"profile.new", false},
    {"profile.rename", true},
    {"profile.duplicate", true},
};

constexpr int renameMode = 1;
constexpr int duplicateMode = 2;

} // namespace

void Controller::changed(QComboBox* popup) {
    cancelPendingActions();
    const int gestureSlot = popup->property("tag").toInt();
    const std::int64_t code = popup->currentIndex();
    const WorkProfile profile = profiles().current();
    const bool hasShortcut = profile.shortcut(gestureSlot).has_value();
    if (code == action::custom && !hasShortcut) {
        // Saving a recording sets the code; cancelling leaves the slot as it was.
        beginRecording(gestureSlot);
    } else {
        profiles().setAction(code, gestureSlot);
    }
    refreshProfileUI();
}

void Controller::selectProfile() {
    if (profileMenu == nullptr || profileMenu->currentIndex() < 0) {
        return;
    }
    const QVariant represented = profileMenu->currentData();
    if (represented.typeId() != QMetaType::QString) {
        return;
    }
    const std::optional<Uuid> id = Uuid::parse(represented.toString().toStdString());
    if (!id) {
        return;
    }
    chooseProfile(*id);
}

bool Controller::chooseProfile(const Uuid& id) {
    if (recording) {
        return false; // the open dialog names, fills or binds the active profile
    }
    cancelPendingActions();
    releasePresses();
    gesture.reset();
    profiles().select(id);
    showApplicationProfile(std::nullopt);
    lastGesture = QStringLiteral("\u2014");
    lastAction.clear();
    refreshProfileUI();
    return true;
}

void Controller::nameProfile(int mode) {
    if (mode < 0 || mode > duplicateMode) {
        return;
    }
    cancelPendingActions();
    releasePresses();
    const RecordingScope scope(*this, false);

    const NamingMode& chosen = namingModes[mode];
    QString initial =
        chosen.startsWithName ? QString::fromStdString(profiles().current().name) : QString();
    if (mode == duplicateMode) {
        // A copy is offered a name of its own, so the menu never shows the same name twice.
        QStringList taken;
        for (const WorkProfile& profile : profiles().profiles()) {
            taken << QString::fromStdString(profile.name);
        }
        initial = distinctProfileName(initial, taken, L("profile.copy"));
    }
    NamingDialog dialog(L(chosen.titleKey), initial, window.get());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString name = profileNameFromInput(dialog.field()->text());
    if (name.isEmpty()) {
        return;
    }
    releasePresses();
    gesture.reset();
    if (mode == renameMode) {
        profiles().rename(name.toStdString());
        if (shownApplication) {
            showApplicationProfile(shownApplication); // the status line names it anew
        }
    } else {
        profiles().add(name.toStdString(), mode == duplicateMode);
        showApplicationProfile(std::nullopt);
    }
    refreshProfileUI();
}

void Controller::newProfile() {
    nameProfile(0);
}
void Controller::renameProfile() {
    nameProfile(renameMode);
}
void Controller::duplicateProfile() {
    nameProfile(duplicateMode);
}

void Controller::deleteProfile() {
    if (profiles().profiles().size() < 2) {
        return; // the last profile stays; its button is off
    }
    cancelPendingActions();
    releasePresses();
    const RecordingScope scope(*this, true);

    const WorkProfile doomed = profiles().current();
    DeleteProfileDialog dialog(QString::fromStdString(doomed.name), window.get());
    dialog.exec();
    if (!dialog.confirmed()) {
        return;
    }
    // As on any change of the active profile: nothing the deleted mapping started runs on.
    cancelPendingActions();
    releasePresses();
    gesture.reset();
    profiles().remove(doomed.id);
    if (profiles().chosenID() == profiles().activeID()) {
        showApplicationProfile(std::nullopt);
    }
    lastGesture = QStringLiteral("\u2014");
    lastAction.clear();
}

void Controller::recordShortcut(QAbstractButton* button) {
    beginRecording(button->property("tag").toInt());
}

void Controller::beginRecording(int gestureSlot) {
    cancelPendingActions();
    releasePresses();
    const RecordingScope scope(*this, true);

    ShortcutRecorder recorder(window.get());
    const bool saved = recorder.exec() == QDialog::Accepted;
    if (saved && recorder.captured()) {
        profiles().setShortcut(*recorder.captured(), gestureSlot);
    }
}

} // namespace qb
