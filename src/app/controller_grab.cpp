// SPDX-License-Identifier: GPL-3.0-or-later
// The grab: the mouse's real buttons and wheel keep clicks and scrolls from counting as
// taps, void taps they overtake, and clicks with resting fingers are remapped.
#include <QCheckBox>
#include <QLabel>
#include <QMetaObject>

#include "actions.h"
#include "controller.h"
#include "localization.h"
#include "platform.h"

namespace qb {

namespace {

bool isButtonDown(std::uint32_t type) {
    return type == grabEvent::leftDown || type == grabEvent::rightDown ||
           type == grabEvent::otherDown;
}

bool isButtonUp(std::uint32_t type) {
    return type == grabEvent::leftUp || type == grabEvent::rightUp || type == grabEvent::otherUp;
}

bool isDrag(std::uint32_t type) {
    return type == grabEvent::leftDragged || type == grabEvent::rightDragged ||
           type == grabEvent::otherDragged;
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
    constexpr bool pass = true;
    constexpr bool swallow = false;

    if (type == grabDisabledByTimeout || type == grabDisabledByInput) {
        releasePresses();
        enabled->setChecked(false);
        status->setText(L("error.paused"));
        return pass;
    }
    if (!canRunGestures()) {
        return pass;
    }
    if (event.userData == marker) {
        return pass;
    }
    if (event.sender != lastSender) {
        lastSender = event.sender;
        senderIsMouse = platform_.isMouseSender(event.sender);
    }
    if (!senderIsMouse) {
        return pass;
    }
    const double now = platform_.now();
    if (type == grabEvent::scrollWheel) {
        gesture.moved = true;
        return pass;
    }
    const std::int64_t physical = event.button;

    if (isButtonDown(type)) {
        lastClick = now;
        gesture.physicalClick();
        const std::int64_t fingers = gesture.count;
        if (now - lastFrame < frameFreshness && fingers >= 1 && fingers <= 4) {
            lastGesture = L("gesture.click", fingers);
            const auto slot = static_cast<std::size_t>(fingers - 1);
            const WorkProfile profile = profiles().current();
            const std::int64_t code = profile.actions.at(slot);
            if (code != action::none) {
                const std::optional<std::int64_t> remapped = remappedButton(code);
                presses[physical] =
                    Press{code, profile.shortcuts.at(slot), remapped, dispatchContext()};
                if (!remapped) {
                    return swallow;
                }
                rewrite(event, *remapped, true, false);
                return pass;
            }
        }
        return pass;
    }

    if (!isButtonUp(type) && !isDrag(type)) {
        return pass;
    }
    const auto entry = presses.find(physical);
    if (entry == presses.end()) {
        return pass;
    }
    if (isButtonUp(type)) {
        const Press press = entry->second;
        presses.erase(entry);
        if (!press.button) {
            // Run outside the tap's handler, which must answer at once.
            QMetaObject::invokeMethod(
                this,
                [this, press] {
                    if (mayDispatch(press.context)) {
                        perform(press.action, press.shortcut);
                    }
                },
                Qt::QueuedConnection);
            return swallow;
        }
        rewrite(event, *press.button, false, false);
        return pass;
    }
    if (!entry->second.button) {
        return swallow;
    }
    rewrite(event, *entry->second.button, false, true);
    return pass;
}

void Controller::rewrite(GrabEvent& event, std::int64_t button, bool down, bool drag) {
    if (button == button::left) {
        event.type = drag ? grabEvent::leftDragged : down ? grabEvent::leftDown : grabEvent::leftUp;
    } else if (button == button::right) {
        event.type = drag   ? grabEvent::rightDragged
                     : down ? grabEvent::rightDown
                            : grabEvent::rightUp;
    } else {
        event.type = drag   ? grabEvent::otherDragged
                     : down ? grabEvent::otherDown
                            : grabEvent::otherUp;
    }
    event.button = button;
}

} // namespace qb
