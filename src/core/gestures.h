// SPDX-License-Identifier: GPL-3.0-or-later
// The tap recognizer over contact frames and the snapshot a recognized gesture carries until its
// action runs. Plain values: nothing here reads a clock, a device or global state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "uuid.h"

namespace qb {

// One contact of one frame, in normalized surface units.
struct Finger {
    std::int64_t id = 0;
    double x = 0;
    double y = 0;
};

// Follows one touch sequence (first frame with contacts to the next frame without) and judges
// it when it ends: a tap of `peak` fingers when short, still, unclicked and never over four.
// A plain value: copying it copies the whole state.
class GestureState {
public:
    static constexpr double shortestTap = 0.035;    // seconds, bound included
    static constexpr double longestTap = 0.3;       // seconds, bound included
    static constexpr double movementRadius = 0.045; // normalized units, strictly beyond moves
    static constexpr std::int64_t mostFingers = 4;

    // Feeds one frame taken at `time` (seconds on a clock that only moves forward). Returns the
    // finger count of the tap this frame completes; only an empty frame can complete one.
    std::optional<std::int64_t> update(const std::vector<Finger>& fingers, double time);
    // A physical button of the mouse was pressed: the current sequence is no tap.
    void physicalClick() { clicked_ = true; }
    // The wheel turned: the fingers on the surface are scrolling, so this touch is no tap. Also
    // kept while nothing touches, for the fingers that scrolled may land before it is seen.
    void markMoved() { moved_ = true; }
    // Abandons any sequence in progress without a result.
    void reset() { *this = GestureState(); }

    // Contacts in the most recent frame: the fingers resting on the surface now.
    [[nodiscard]] std::int64_t count() const { return count_; }
    // Time of the current sequence's first frame; nothing while no sequence is in progress.
    [[nodiscard]] std::optional<double> began() const { return began_; }
    // Most contacts seen in one frame of the current sequence.
    [[nodiscard]] std::int64_t peak() const { return peak_; }
    // How many contacts the current sequence has seen, each with its position in the first
    // frame it appeared in.
    [[nodiscard]] std::size_t originCount() const { return originCount_ + moreOrigins_.size(); }
    [[nodiscard]] bool moved() const { return moved_; }
    [[nodiscard]] bool clicked() const { return clicked_; }
    // Some frame of the current sequence held more than four contacts.
    [[nodiscard]] bool invalid() const { return invalid_; }

private:
    std::int64_t count_ = 0;
    std::optional<double> began_;
    std::int64_t peak_ = 0;
    // Looked up per finger and frame: a fixed array for the usual few contacts, searched in
    // order, and a vector only for a sequence that sees more distinct contacts than that.
    struct Origin {
        std::int64_t id = 0;
        double x = 0;
        double y = 0;
    };
    static constexpr std::size_t fixedOrigins = 16;
    [[nodiscard]] const Origin* findOrigin(std::int64_t id) const;
    void addOrigin(const Finger& finger);

    std::array<Origin, fixedOrigins> origins_{};
    std::size_t originCount_ = 0;
    std::vector<Origin> moreOrigins_;
    bool moved_ = false;
    bool clicked_ = false;
    bool invalid_ = false;
};

// Runs the recognizer's self-test; prints its PASS line or ends the process at a failed check.
void runTests();

// What a pending gesture action depends on, taken when the gesture was recognized.
struct GestureDispatchContext {
    std::int64_t generation = 0;
    Uuid profile;
    std::optional<std::int32_t> targetPID;

    // True exactly when gestures are on, the user is not configuring, and generation, profile
    // and a present frontmost process id all equal the snapshot's.
    [[nodiscard]] bool isCurrent(std::int64_t presentGeneration, const Uuid& presentProfile,
                                 std::optional<std::int32_t> presentPID, bool enabled,
                                 bool configuring) const;
};

// Runs the dispatch rule's self-test; prints its PASS line or ends the process at a failed check.
void dispatchTests();

} // namespace qb
