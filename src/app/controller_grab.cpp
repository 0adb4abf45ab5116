// SPDX-License-Identifier: GPL-3.0-or-later
// The grab: the mouse's real buttons and wheel keep clicks and scrolls from counting as
// taps, void taps they overtake, and clicks with resting fingers are remapped.
#include <QCheckBox>
#include <QLabel>
#include <QMetaObject>

#include "actions.h"
#include "controller.h"
#include "gesture_slot.h"
#include "localization.h"
#include "platform.h"

namespace qb {

namespace {

constexpr bool pass = true;
constexpr bool swallow = false;

bool isButtonDown(std::uint32_t type) {
    return type == grabEvent::leftDown || type == grabEvent::rightDown ||
           type == grabEvent::otherDown;
}

bool isButtonUp(std::uint32_t type) {
    return type == grabEvent::leftUp || type == grabEvent::rightUp || type == grabEvent::otherUp;
}

} // namespace

bool Controller::installTap() {
    // The first enable makes the mouse's clone; later ones grab again with the same clone.
    const bool on = platform_.grabEnable(
        [self = QPointer<Controller>(this)](std::uint32_t type, GrabEvent& event) {
            return self ? self->handle(type, event) : true;
        });
    if (on) {
        grabCreated = true;
    }
    return on;
}

bool Controller::handle(std::uint32_t type, GrabEvent& event) {
    if (type == grabDisabledByTimeout || type == grabDisabledByInput) {
        // A vanished mouse switches gestures on again when it comes back (mouseCameBack).
        resumeWhenBack_ =
            resumeWhenBack_ || (type == grabDisabledByInput && gesturesSwitch->isChecked());
        grabStoppedBySystem();
        return pass;
    }
    // The cheap checks first: the sender's lookup may ask the device database.
    if (!canRunGestures() || event.userData == marker || !fromMouse(event.sender)) {
        return pass;
    }
    if (type == grabEvent::scrollWheel) {
        gesture.markMoved();
        return pass;
    }
    const bool down = isButtonDown(type);
    if (!down && !isButtonUp(type)) {
        return pass;
    }
    const ClickOutcome outcome = down ? buttonDown(event.button) : buttonUp(event.button);
    switch (outcome.kind) {
    case ClickOutcome::Kind::pass:
        return pass;
    case ClickOutcome::Kind::swallow:
        return swallow;
    case ClickOutcome::Kind::rewrite:
        rewrite(event, outcome.button, down);
        return pass;
    }
    return pass;
}

void Controller::grabStoppedBySystem() {
    releasePresses();
    gesturesSwitch->setChecked(false);
    status->setText(L("error.paused"));
}

bool Controller::fromMouse(std::uint64_t sender) {
    if (sender != lastSender) {
        lastSender = sender;
        senderIsMouse = platform_.isMouseSender(sender);
    }
    return senderIsMouse;
}

ClickOutcome Controller::buttonDown(std::int64_t physical) {
    const double now = platform_.now();
    lastClick = now;
    gesture.physicalClick();
    if (const auto stale = presses.endStale(physical)) {
        platform_.grabReleaseButton(*stale);
    }
    // Fingers rest on the surface only as far as a fresh frame tells.
    const std::int64_t resting = now - lastFrame < frameFreshness ? gesture.count() : 0;
    return hasGestureSlot(resting) ? clickWithFingers(physical, resting) : ClickOutcome{};
}

ClickOutcome Controller::clickWithFingers(std::int64_t physical, std::int64_t resting) {
    lastGesture = L("gesture.click", resting);
    return presses.down(physical, resting, profiles().current(),
                        [this] { return dispatchContext(); });
}

ClickOutcome Controller::buttonUp(std::int64_t physical) {
    return presses.up(physical, [this](const Press& press) {
        // Run outside the grab's handler, which must answer at once.
        QMetaObject::invokeMethod(
            this,
            [this, press] {
                if (mayDispatch(press.context)) {
                    perform(press.action, press.shortcut);
                }
            },
            Qt::QueuedConnection);
    });
}

void Controller::rewrite(GrabEvent& event, std::int64_t button, bool down) {
    if (button == button::left) {
        event.type = down ? grabEvent::leftDown : grabEvent::leftUp;
    } else if (button == button::right) {
        event.type = down ? grabEvent::rightDown : grabEvent::rightUp;
    } else {
        event.type = down ? grabEvent::otherDown : grabEvent::otherUp;
    }
    event.button = button;
}

} // namespace qb
