// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles that follow the application in front: a switch for an application is a profile
// change like a choice in the menu, except that nothing is saved and the user's choice comes
// back as soon as an application without a bound profile is in front.
#include <algorithm>
#include <map>
#include <set>

#include <QCoreApplication>
#include <QLabel>

#include "app_id.h"
#include "applications_dialog.h"
#include "controller.h"
#include "localization.h"
#include "platform.h"
#include "recording_scope.h"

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
        shownApplication.reset();
        return;
    }
    shownApplication = application;
    if (!shown) {
        statusBeforeApplication = status->text();
    }
    applicationStatus =
        L("profile.application", profiles().current().name, application->displayName());
    status->setText(applicationStatus);
}

void Controller::chooseApplications() {
    cancelPendingActions();
    releasePresses();
    const RecordingScope scope(*this, true);

    ProfileStore& store = profiles();
    const WorkProfile active = store.current();
    const std::set<std::string> here(active.applications.begin(), active.applications.end());
    std::map<std::string, std::string> elsewhere;
    for (const WorkProfile& profile : store.profiles()) {
        if (profile.id == active.id) {
            continue;
        }
        for (const std::string& key : profile.applications) {
            elsewhere.emplace(key, profile.name);
        }
    }
    std::vector<ApplicationChoice> choices = platform_.applicationChoices();
    // Not the program itself: its own windows never make a profile active.
    const std::int32_t ownPid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
    std::erase_if(choices, [ownPid](const ApplicationChoice& choice) {
        return choice.identity.pid == ownPid || choice.identity.desktopId == desktopFileId;
    });
    std::set<std::string> listed;
    for (const ApplicationChoice& choice : choices) {
        listed.insert(choice.identity.bindingKey());
    }
    // A binding whose application is neither running nor installed stays in the list, so that
    // it can be seen and removed.
    std::set<std::string> bound = here;
    for (const auto& [key, profileName] : elsewhere) {
        bound.insert(key);
    }
    for (const std::string& key : bound) {
        if (listed.count(key) == 0) {
            ApplicationIdentity identity;
            (key.ends_with(".desktop") ? identity.desktopId : identity.executable) = key;
            choices.push_back(ApplicationChoice{identity, {}, false});
        }
    }

    ApplicationsDialog dialog(QString::fromStdString(active.name), choices, here, elsewhere,
                              window.get());
    dialog.showFocusExtension(platform_.focusExtension().kind,
                              [this] { return platform_.enableFocusExtension(); });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::vector<std::string> ticked = dialog.ticked();
    for (const std::string& key : ticked) {
        if (here.count(key) == 0) {
            store.bind(key, active.id);
        }
    }
    for (const std::string& key : here) {
        if (std::find(ticked.begin(), ticked.end(), key) == ticked.end()) {
            store.unbind(key);
        }
    }
}

} // namespace qb
