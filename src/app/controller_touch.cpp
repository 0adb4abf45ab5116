// SPDX-License-Identifier: GPL-3.0-or-later
// Touch intake: connecting the sensor, taking its frames in on the main thread, and scheduling
// the action of every recognized tap. And the connection's life without the window: the mouse
// going away and coming back (udev), the login session going inactive and active again
// (logind), the process being stopped from a terminal (SIGTSTP, SIGCONT).
#include <QCheckBox>
#include <QLabel>

#include "controller.h"
#include "gesture_slot.h"
#include "localization.h"
#include "platform.h"
#include "profile.h"
#include "quit_on_signal.h"
#include "session_watcher.h"
#include "stored_boolean.h"

namespace qb {

namespace {

// The sensor calls this on the main thread, through the same queue as the grab's packets,
// so frames and clicks reach the controller in the order the mouse produced them.
void sensorClient(std::int32_t count, const std::int32_t* ids, const float* xs, const float* ys) {
    // Main thread only; kept from frame to frame so that a frame allocates nothing.
    static std::vector<Finger> fingers;
    fingers.clear();
    if (ids != nullptr && xs != nullptr && ys != nullptr && count > 0) {
        fingers.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            fingers.push_back(
                Finger{ids[i], static_cast<double>(xs[i]), static_cast<double>(ys[i])});
        }
    }
    if (Controller* target = controller()) {
        target->receive(fingers);
    }
}

// The settings key of the window's "turn gestures back on" box: written 1 or 0, read as any
// spelling of a switch (stored_boolean.h); on when absent or unclear.
const std::string resumeKey = "resumeGesturesOnReconnect";

bool storedResumeSetting(KeyValueStore& settings) {
    const std::optional<std::string> stored = settings.readText(resumeKey);
    return !stored || storedBoolean(*stored).value_or(true);
}

} // namespace

void Controller::reconnect() {
    // However the connection is made again (launch, wake, the button), gestures start off.
    resumeWhenBack_ = false;
    pause();
    gesture.reset();
    lastFrame = 0;
    ++connections_;
    ready = platform_.sensorStart(&sensorClient);
    const std::string key = platform_.sensorStatus();
    status->setText(L(key.c_str(), std::int64_t{platform_.sensorStatusError()}));
    updateBattery();
    refresh();
}

void Controller::woke() {
    pause();
    // A session left before the sleep connects when the user comes back to it, not now.
    if (!sessionUsable_) {
        resumeAfterSession_ = false;
        return;
    }
    reconnect();
}

void Controller::receive(const std::vector<Finger>& fingers) {
    // The frame's time is when the main thread takes it in, on the clock clicks are stamped
    // with, so the click guard compares like with like.
    const double now = platform_.now();
    lastFrame = now;
    const std::optional<std::int64_t> tap = gesture.update(fingers, now);
    if (!tap) {
        return;
    }
    const std::int64_t fingersTapped = *tap;
    const auto gestureSlot = static_cast<std::size_t>(tapSlot(fingersTapped));
    lastGesture = L("gesture.tap", fingersTapped);
    const WorkProfile profile = profiles().current();
    const std::int64_t code = profile.actions.at(gestureSlot);
    const std::optional<SavedShortcut> shortcut = profile.shortcuts.at(gestureSlot);
    const GestureDispatchContext context = dispatchContext();
    if (!canRunGestures()) {
        return;
    }
    platform_.schedule(dispatchDelay,
                       [self = QPointer<Controller>(this), context, now, code, shortcut] {
                           Controller* target = self.data();
                           if (target == nullptr || !target->mayDispatch(context)) {
                               return;
                           }
                           // A physical click from shortly before the tap onwards means the fingers
                           // were clicking, not tapping.
                           if (target->lastClick < now - clickGuard) {
                               target->perform(code, shortcut);
                           }
                       });
}

QCheckBox* Controller::makeResumeSetting() {
    resumeOnReconnect = new QCheckBox(L("reconnect.resume"));
    resumeOnReconnect->setChecked(storedResumeSetting(defaults_));
    // Saved through the watch the profiles write through, so that a failed save shows as
    // theirs do, and is tried again with every later save until it gets through.
    connect(resumeOnReconnect, &QCheckBox::toggled, this, [this] {
        resumeUnsaved_ = true;
        showSaveOutcome();
    });
    return resumeOnReconnect;
}

void Controller::saveResumeSetting() {
    resumeUnsaved_ = resumeOnReconnect != nullptr &&
                     !writes_.writeInteger(resumeKey, resumeOnReconnect->isChecked() ? 1 : 0);
}

void Controller::watchConnection() {
    platform_.watchDevices([self = QPointer<Controller>(this)](const DeviceChange& change) {
        if (self) {
            self->deviceChanged(change);
        }
    });
    sessionWatcher_ = std::make_unique<SessionWatcher>();
    connect(sessionWatcher_.get(), &SessionWatcher::usableChanged, this,
            &Controller::sessionChanged);
    if (!sessionWatcher_->usable()) {
        sessionChanged(false);
    }
    releaseOnStopSignals(
        [self = QPointer<Controller>(this)] {
            if (self) {
                self->processStopping();
            }
        },
        [self = QPointer<Controller>(this)] {
            if (self) {
                self->processContinued();
            }
        });
}

bool Controller::watchingSession() const {
    return sessionWatcher_ && sessionWatcher_->watching();
}

void Controller::deviceChanged(const DeviceChange& change) {
    switch (change.kind) {
    case DeviceChange::Kind::batteryChanged:
        updateBattery();
        return;
    case DeviceChange::Kind::nodeRemoved:
        if (ready && change.devnode == platform_.sensorNode()) {
            mouseWentAway();
        }
        return;
    case DeviceChange::Kind::mouseAdded:
        // The connected mouse stays; while the session is not the user's, nothing connects.
        if (!ready && sessionUsable_) {
            mouseCameBack();
        }
        return;
    }
}

void Controller::mouseWentAway() {
    // The grab may have told of the vanished device first and switched the box off already;
    // handle() remembers then that gestures were on.
    if (gesturesSwitch->isChecked()) {
        resumeWhenBack_ = true;
    }
    const bool resume = resumeWhenBack_;
    pause(); // releases what is held while the clone still exists
    platform_.sensorStop();
    resumeWhenBack_ = resume;
    ready = false;
    ++connections_;
    gesture.reset();
    lastFrame = 0;
    status->setText(L("mouse.away"));
    updateBattery();
    refresh();
}

void Controller::mouseCameBack() {
    const bool resume = resumeWhenBack_ && resumeSettingOn();
    reconnect(); // pauses, forgets resumeWhenBack_
    if (!ready) {
        resumeWhenBack_ = resume; // e.g. the node is not accessible yet: the next one may be
        return;
    }
    if (resume) {
        // The checks of a switch-on by the user; a failure shows "error.enable".
        gesturesSwitch->setChecked(true);
        toggle();
        if (!gesturesSwitch->isChecked()) {
            refresh();
            return;
        }
    }
    status->setText(L("mouse.reconnected"));
    refresh();
}

bool Controller::resumeSettingOn() {
    if (resumeOnReconnect != nullptr) {
        return resumeOnReconnect->isChecked();
    }
    return storedResumeSetting(defaults_);
}

void Controller::sessionChanged(bool usable) {
    if (usable == sessionUsable_) {
        return;
    }
    sessionUsable_ = usable;
    if (!usable) {
        resumeAfterSession_ = gesturesSwitch->isChecked() || resumeWhenBack_;
        pause();
        // No device of the program stays open in a session that is not the user's: the
        // mouse's node, the grab's clone and the program's own output device all go.
        platform_.closeDevices();
        ready = false;
        gesture.reset();
        lastFrame = 0;
        refresh();
        return;
    }
    const bool resume = resumeAfterSession_;
    resumeAfterSession_ = false;
    reconnect();
    if (ready && resume) {
        gesturesSwitch->setChecked(true);
        toggle();
    }
    refresh();
}

void Controller::processStopping() {
    // The process is about to stop: it must hold neither the mouse nor a button meanwhile.
    // Stopping the sensor waits for its reader to ungrab (a plain switch-off ungrabs only once
    // no button is down) and releases what the clone holds.
    stoppedBySignal_ = true;
    gesturesBeforeStop_ = gesturesSwitch->isChecked();
    const bool resume = resumeWhenBack_;
    pause();
    resumeWhenBack_ = resume;
    gesture.reset();
    lastFrame = 0;
    if (ready) {
        platform_.sensorStop();
        ready = false;
    }
}

void Controller::processContinued() {
    // A SIGCONT after an uncatchable SIGSTOP finds everything as it was.
    if (!stoppedBySignal_) {
        return;
    }
    stoppedBySignal_ = false;
    // A session left meanwhile is taken up again when the user comes back to it.
    if (!sessionUsable_) {
        resumeAfterSession_ = resumeAfterSession_ || gesturesBeforeStop_;
        return;
    }
    const bool resume = gesturesBeforeStop_ || resumeWhenBack_;
    reconnect();
    if (ready && resume) {
        gesturesSwitch->setChecked(true);
        toggle();
    } else if (!ready && resume) {
        resumeWhenBack_ = true; // the mouse went away while the process was stopped
    }
    refresh();
}

} // namespace qb
