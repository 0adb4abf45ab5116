// SPDX-License-Identifier: GPL-3.0-or-later
// Touch intake: connecting the sensor, taking its frames in on the main thread, and scheduling
// the action of every recognized tap.
#include <QLabel>

#include "controller.h"
#include "gesture_slot.h"
#include "localization.h"
#include "platform.h"
#include "profile.h"

namespace qb {

namespace {

// The sensor calls this on the main thread, through the same queue as the grab's packets,
// so frames and clicks reach the controller in the order the mouse produced them.
void sensorClient(std::int32_t count, const std::int32_t* ids, const float* xs, const float* ys) {
    std::vector<Finger> fingers;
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

} // namespace

void Controller::reconnect() {
    pause();
    gesture.reset();
    lastFrame = 0;
    ready = platform_.sensorStart(&sensorClient);
    const std::string key = platform_.sensorStatus();
    status->setText(L(key.c_str(), std::int64_t{platform_.sensorStatusError()}));
    refresh();
}

void Controller::woke() {
    pause();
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

} // namespace qb
