// SPDX-License-Identifier: GPL-3.0-or-later
// The controls from outside the window: a later start's `--gestures`, `--profile` and `--quit`
// (through the single-instance socket) and the same over the session bus. Each is answered
// at once: done, or refused with the reason a user can act on.
#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <QTimer>

#include "application_bus.h"
#include "controller.h"
#include "localization.h"
#include "platform.h"
#include "window_activation.h"

namespace qb {

bool Controller::gesturesOn() const {
    return gesturesSwitch->isChecked();
}

std::optional<QString> Controller::switchOnRefusal() {
    // In toggle()'s order: without a mouse the permissions are not the question yet.
    if (!ready) {
        return L(platform_.sensorStatus().c_str(), std::int64_t{platform_.sensorStatusError()});
    }
    const bool mayPost = platform_.mayPostInput();
    const bool mayWatch = platform_.mayWatchInput();
    if (!mayPost || !mayWatch) {
        return L("permissions", mayPost ? L("ok") : L("pending"),
                 mayWatch ? L("ok") : L("pending"));
    }
    return std::nullopt;
}

ControlAnswer Controller::setGestures(bool on) {
    startSwitchPending_ = false; // the user decided
    if (!on) {
        pause();
        return {true, {}};
    }
    if (gesturesSwitch->isChecked()) {
        return {true, {}};
    }
    if (const std::optional<QString> refusal = switchOnRefusal()) {
        return {false, *refusal};
    }
    gesturesSwitch->setChecked(true);
    toggle();
    if (!gesturesSwitch->isChecked()) {
        return {false, L("error.enable")};
    }
    return {true, {}};
}

ControlAnswer Controller::chooseProfileNamed(const QString& name) {
    std::optional<Uuid> found;
    int matches = 0;
    for (const WorkProfile& profile : profiles().profiles()) {
        if (QString::fromStdString(profile.name) == name) {
            found = profile.id;
            ++matches;
        }
    }
    if (matches == 0) {
        return {false, L("control.noprofile", name)};
    }
    if (matches > 1) {
        return {false, L("control.ambiguous", name)};
    }
    if (!chooseProfile(*found)) {
        return {false, L("control.busy")};
    }
    return {true, {}};
}

ControlAnswer Controller::control(const ControlCommand& command) {
    switch (command.kind) {
    case ControlCommand::Kind::gesturesOn:
        return setGestures(true);
    case ControlCommand::Kind::gesturesOff:
        return setGestures(false);
    case ControlCommand::Kind::profile:
        return chooseProfileNamed(QString::fromStdString(command.profile));
    case ControlCommand::Kind::quit:
        // After the answer has gone out.
        QTimer::singleShot(0, this, &Controller::quit);
        return {true, {}};
    }
    return {false, {}};
}

void Controller::startOnSessionBus() {
    ApplicationBus::Handlers handlers;
    handlers.control = [this](const ControlCommand& command) { return control(command); };
    handlers.activate = [this](const LaunchTokens& tokens) {
        // As for a later start: the launcher's token lets the window come to the front.
        handActivationToToolkit(tokens);
        show();
        activateShownWindow(tokens);
    };
    handlers.state = [this] {
        ApplicationBus::State state;
        state.gesturesOn = gesturesOn();
        state.activeProfile = QString::fromStdString(profiles().current().name);
        for (const WorkProfile& profile : profiles().profiles()) {
            state.profiles << QString::fromStdString(profile.name);
        }
        state.batteryLevel = battery_ ? battery_->level : -1;
        return state;
    };
    bus_ = std::make_unique<ApplicationBus>(std::move(handlers));
    if (!bus_->start(QDBusConnection::sessionBus())) {
        bus_.reset(); // no session bus: the socket's controls still work
    }
}

void Controller::publishState() {
    if (bus_) {
        bus_->publish();
    }
}

} // namespace qb
