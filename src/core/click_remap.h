// SPDX-License-Identifier: GPL-3.0-or-later
// The click remap: what a physical button event of the mouse becomes under the active profile's
// click slots, and the presses it remembers between a button's down and its up. A plain value:
// it reads no clock, no device and no global state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "gestures.h"
#include "profile.h"
#include "shortcut.h"

namespace qb {

// A physical click that the active profile remapped, remembered while its button is down. What
// it holds was resolved at the down, so the up gets the same treatment whatever changed since.
struct Press {
    std::int64_t action = 0; // never 0 for a held press
    std::optional<SavedShortcut> shortcut;
    std::optional<std::int64_t> button; // remapped to this button; none: runs on release
    GestureDispatchContext context;
};

// What becomes of one physical button event. Small and plain: one is made for every button
// event of the mouse.
struct ClickOutcome {
    enum class Kind {
        pass,    // goes on unchanged
        rewrite, // goes on as an event of `button`, in the same direction
        swallow, // is dropped
    };
    Kind kind = Kind::pass;
    std::int64_t button = 0;
};

class ClickRemap {
public:
    // The physical button `physical` went down with `restingFingers` on the surface (0 when the
    // last contact frame is too old to tell). `profile` is the active one; `snapshot` is asked
    // only when the click is remapped. A press still held for the same button is replaced.
    ClickOutcome down(std::int64_t physical, std::int64_t restingFingers,
                      const WorkProfile& profile,
                      const std::function<GestureDispatchContext()>& snapshot);
    // The physical button `physical` came up: ends its press, if it has one. A press that runs
    // its action on release is handed to `run`, to be checked against the present situation.
    template <class Run> ClickOutcome up(std::int64_t physical, Run&& run) {
        const auto entry = presses_.find(physical);
        if (entry == presses_.end()) {
            return {};
        }
        const Press press = std::move(entry->second);
        presses_.erase(entry);
        if (!press.button) {
            run(press);
            return {ClickOutcome::Kind::swallow, 0};
        }
        return {ClickOutcome::Kind::rewrite, *press.button};
    }
    // A down of `physical` while its earlier press is still held means that press's up was lost
    // (as across a resync of the device): forgets it and returns the remapped button whose
    // rewritten down still waits for its up, so that the caller releases it before the new down.
    std::optional<std::int64_t> endStale(std::int64_t physical);
    // Forgets every held press (their actions are dropped) and returns the remapped buttons
    // whose rewritten down still waits for its up.
    std::vector<std::int64_t> releaseAll();

    [[nodiscard]] bool empty() const { return presses_.empty(); }
    [[nodiscard]] std::size_t size() const { return presses_.size(); }
    [[nodiscard]] const Press* held(std::int64_t physical) const;

private:
    std::map<std::int64_t, Press> presses_; // by physical button
};

} // namespace qb
