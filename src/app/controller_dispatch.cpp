// SPDX-License-Identifier: GPL-3.0-or-later
// Dispatch: the gate every pending action passes, the actions themselves as synthesized input
// or desktop calls, and the release of held presses.
#include <QCheckBox>
#include <QLabel>
#include <QPointer>

#include "actions.h"
#include "controller.h"
#include "keycodes.h"
#include "layout_keys.h"
#include "localization.h"
#include "platform.h"
#include "shortcut_display.h"

namespace qb {

bool Controller::canRunGestures() const {
    return gesturesSwitch->isChecked() && !recording && !platform_.applicationActive();
}

void Controller::cancelPendingActions() {
    ++actionGeneration;
}

GestureDispatchContext Controller::dispatchContext() {
    return GestureDispatchContext{actionGeneration, profiles().activeID(),
                                  platform_.frontmostPID()};
}

bool Controller::mayDispatch(const GestureDispatchContext& context) {
    const std::int64_t generation = actionGeneration;
    const Uuid profile = profiles().activeID();
    const std::optional<std::int32_t> pid = platform_.frontmostPID();
    const bool on = gesturesSwitch->isChecked();
    const bool configuring = recording || platform_.applicationActive();
    return context.isCurrent(generation, profile, pid, on, configuring);
}

void Controller::testDesktop() {
    perform(action::showDesktop, std::nullopt);
}

void Controller::showDesktopAnswer(const QString& name, std::int32_t result) {
    if (result == 0) {
        lastAction = L("action.sent");
    } else {
        lastAction = L("action.failed", std::int64_t{result});
        status->setText(L("error.action", name, std::int64_t{result}));
    }
    refresh();
}

void Controller::perform(std::int64_t code, const std::optional<SavedShortcut>& shortcut) {
    if (code == action::custom) {
        // The shortcut is replayed by key position; a key code this keyboard has no key for
        // cannot be replayed and counts as missing.
        const std::optional<std::uint16_t> key =
            shortcut && shortcut->isValid() ? evdevKeyForMac(shortcut->keyCode()) : std::nullopt;
        if (!key) {
            status->setText(L("shortcut.missing"));
            return;
        }
        sendKeys(*key, evdevModifiersFor(shortcut->flags(), shortcut->keyCode()));
        lastAction = QStringLiteral("\u00B7 ") + shortcutDisplayText(*shortcut);
        refresh();
        return;
    }
    if (code == action::overview || code == action::showDesktop) {
        // The desktop answers later (the main thread never waits for it), maybe after the
        // controller is gone.
        const QString name = choices().at(static_cast<qsizetype>(code));
        platform_.desktopAction(code == action::showDesktop ? 1 : 0,
                                [self = QPointer<Controller>(this), name](std::int32_t result) {
                                    if (Controller* controller = self.data()) {
                                        controller->showDesktopAnswer(name, result);
                                    }
                                });
        return;
    }
    if (code >= action::left && code <= action::doubleClick) {
        const std::int64_t pressed = code == action::right    ? button::right
                                     : code == action::middle ? button::middle
                                                              : button::left;
        // The desktop counts a second click within its double-click time as a double click;
        // the whole click (both of a double click) goes out in one batch.
        platform_.postClick(pressed, code == action::doubleClick ? 2 : 1);
        return;
    }
    // Copy, paste, cut, undo and redo press the key that types their letter on the user's
    // layout (the US Z key types W on AZERTY, where Ctrl+W closes the tab).
    if (!keyActionFor(code)) {
        return; // not in the catalogue: nothing, and no need to ask for the layout
    }
    if (const std::optional<KeyCombo> combo = keyActionOnLayout(code, platform_.letterKeys())) {
        sendKeys(combo->key, combo->modifiers);
    }
}

void Controller::postMouse(std::int64_t button, bool down) {
    // The virtual device's buttons act at the pointer: there is no position or click count to
    // carry.
    platform_.postButton(button, down);
}

void Controller::sendKeys(std::uint16_t evdevKey, const std::vector<std::uint16_t>& modifiers) {
    // Linux applications read modifiers from the keys held, not from a mask on the event, so
    // the modifiers go down before the key and come up after it, innermost first, all in one
    // batch.
    platform_.postKeyCombo(evdevKey, modifiers);
}

void Controller::releasePresses() {
    // Deferred presses are dropped with their actions; a remapped one still owes its up.
    for (const std::int64_t button : presses.releaseAll()) {
        // The rewritten down went out on the mouse's clone, so its up must go out there too,
        // or the desktop keeps that button held. Without a clone nothing was rewritten there.
        if (!platform_.grabReleaseButton(button)) {
            postMouse(button, false);
        }
    }
}

} // namespace qb
