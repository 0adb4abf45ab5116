// SPDX-License-Identifier: GPL-3.0-or-later
// Construction, the profile store and the program-wide reference.
#include "controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "application_bus.h"
#include "localization.h"
#include "session_watcher.h"
#include "settings_store.h"
#include "single_instance.h"
#include "sleep_watcher.h"
#include "stored_profile_name.h"

namespace qb {

namespace {
const QString emDash = QStringLiteral("\u2014");
} // namespace

QPointer<Controller>& controller() {
    static QPointer<Controller> instance;
    return instance;
}

Controller::Controller(Platform& platform, KeyValueStore& defaults, QString dataDir,
                       QString instanceName)
    : scrollSettings_(readScrollSettings(defaults)), platform_(platform), defaults_(defaults),
      writes_(defaults), dataDir_(std::move(dataDir)), instanceName_(std::move(instanceName)) {
    if (const auto* file = dynamic_cast<const SettingsStore*>(&defaults)) {
        settingsPlace_ = file->path();
    }
    // The three status lines and the switch exist from the start so that every operation can
    // write them; the window places them when it is built.
    status = new QLabel();
    live = new QLabel(L("live", std::int64_t{0}, emDash, QString()));
    permission = new QLabel();
    gesturesSwitch = new QCheckBox(L("enable"));
    gesturesSwitch->setObjectName(QStringLiteral("gesturesSwitch"));
    lastGesture = emDash;
}

Controller::~Controller() {
    // The window owns the labels and the checkbox once it has placed them.
    if (!window) {
        delete status;
        delete live;
        delete permission;
        delete gesturesSwitch;
        delete applicationMenu_;
    }
    delete statusItem;
}

ProfileStore& Controller::profiles() {
    if (!profileStore_) {
        profileStore_ = std::make_unique<ProfileStore>(writes_, L("profile.default").toStdString(),
                                                       limitStoredProfileName);
    }
    return *profileStore_;
}

} // namespace qb
