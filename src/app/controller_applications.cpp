// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles that follow the application in front: a switch for an application is a profile
// change like a choice in the menu, except that nothing is saved and the user's choice comes
// back as soon as an application without a bound profile is in front.
#include <QCoreApplication>
#include <QLabel>

#include "controller.h"
#include "localization.h"
#include "platform.h"

namespace qb {

void Controller::frontmostApplicationChanged() {
    const std::optional<ApplicationIdentity> front = platform_.frontmostApplication();
    // The user is working in the settings window: its profile panel must keep showing the
    // profile that was in use, and the application behind it is still the one it was for.
    if (front && front->pid && *front->pid == QCoreApplication::applicationPid()) {
        return;
    }
    ProfileStore& store = profiles();
    const Uuid wanted = resolveActiveProfile(store.chosenID(), store.profiles(), front);
    const bool forApplication = wanted != store.chosenID();
    if (wanted == store.activeID()) {
        // Another application bound to the same profile: only the status line's name changes.
        if (forApplication) {
            showApplicationProfile(front);
        }
        return;
    }
    cancelPendingActions();
    releasePresses();
    gesture.reset();
    store.activateForApplication(forApplication ? std::optional<Uuid>(wanted) : std::nullopt);
    lastGesture = QStringLiteral("\u2014");
    lastAction.clear();
    refreshProfileUI();
    showApplicationProfile(forApplication ? front : std::nullopt);
    updateMenuIcon();
}

void Controller::showApplicationProfile(const std::optional<ApplicationIdentity>& application) {
    if (status == nullptr) {
        return;
    }
    const bool shown = !applicationStatus.isEmpty() && status->text() == applicationStatus;
    if (!application) {
        // Back to the text the application's profile replaced, unless something newer (an
        // error, a sensor status) has taken the line since.
        if (shown) {
            status->setText(statusBeforeApplication);
        }
        applicationStatus.clear();
        return;
    }
    if (!shown) {
        statusBeforeApplication = status->text();
    }
    applicationStatus = L("profile.application", profiles().current().name,
                          application->displayName());
    status->setText(applicationStatus);
}

} // namespace qb
