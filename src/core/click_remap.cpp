// SPDX-License-Identifier: GPL-3.0-or-later
#include "click_remap.h"

#include "actions.h"
#include "gesture_slot.h"

namespace qb {

// Turns a button press into a pass, a rewrite or a swallow, and keeps remapped presses until their
// release. The resting fingers pick the slot: two fingers read slot 1, and code 2 there rewrites
// the click to button 1. Codes without a button are swallowed and stay in presses_ for up() to
// run. Call endStale() before down() for a button still held, as a new press overwrites the old
// one.
ClickOutcome ClickRemap::down(std::int64_t physical, std::int64_t restingFingers,
                              const WorkProfile& profile,
                              const std::function<GestureDispatchContext()>& snapshot) {
    if (!hasGestureSlot(restingFingers)) {
        return {};
    }
    const auto gestureSlot = static_cast<std::size_t>(clickSlot(restingFingers));
    const std::int64_t code = profile.actions.at(gestureSlot);
    if (code == action::none) {
        return {};
    }
    const std::optional<std::int64_t> remapped = remappedButton(code);
    presses_[physical] = Press{code, profile.shortcuts.at(gestureSlot), remapped, snapshot()};
    if (!remapped) {
        return {ClickOutcome::Kind::swallow, 0};
    }
    return {ClickOutcome::Kind::rewrite, *remapped};
}

std::optional<std::int64_t> ClickRemap::endStale(std::int64_t physical) {
    const auto entry = presses_.find(physical);
    if (entry == presses_.end()) {
        return std::nullopt;
    }
    // Copied out first, because erasing invalidates the entry.
    const std::optional<std::int64_t> button = entry->second.button;
    presses_.erase(entry);
    return button;
}

std::vector<std::int64_t> ClickRemap::releaseAll() {
    std::vector<std::int64_t> buttons;
    for (const auto& [physical, press] : presses_) {
        // Presses without a button were swallowed at their down, so nothing needs releasing.
        if (press.button) {
            buttons.push_back(*press.button);
        }
    }
    presses_.clear();
    return buttons;
}

// The pointer is valid only until that press is erased.
const Press* ClickRemap::held(std::int64_t physical) const {
    const auto entry = presses_.find(physical);
    return entry == presses_.end() ? nullptr : &entry->second;
}

} // namespace qb
