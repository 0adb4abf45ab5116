// SPDX-License-Identifier: GPL-3.0-or-later
// The click remap as sequences of physical button events against a profile that may change
// between them: what each event becomes, which presses run an action, and what a release of
// all held presses still owes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions.h"
#include "click_remap.h"
#include "profile.h"
#include "shortcut.h"

namespace {

using qb::ClickOutcome;
using qb::ClickRemap;
using qb::GestureDispatchContext;
using qb::SavedShortcut;
using qb::WorkProfile;
using Kind = ClickOutcome::Kind;
namespace action = qb::action;

// Replays scripted button events against ClickRemap and checks the outcome of each one. A test is
// a table of sequences built with the small Step helpers, where a step holds both the input and
// what is expected of it. For each sequence, run() starts with a fresh remap and an empty profile,
// applies the steps in order and uses the step number as the snapshot's generation, which ties an
// action back to the down that captured it. The last test calls endStale directly, since no Step
// covers it.
const SavedShortcut commandB(11, 0x100000, "B");
// Carries another label than commandB, which is how a test sees which of the two a press captured.
const SavedShortcut commandC(8, 0x100000, "C");

// One thing that happens: a physical down or up, the active profile's click slot changing, or
// every held press let go at once.
struct Step {
    enum class Op { down, up, assign, releaseAll };
    // down() relies on this default; the other helpers set their own operation.
    Op op = Op::down;
    std::int64_t button = 0;  // physical button (down, up)
    // A slot's finger count is one more than its index, so 2 here means the slot at index 1.
    std::int64_t fingers = 0; // resting fingers (down); the slot's finger count (assign)
    std::int64_t code = 0;    // assign
    std::optional<SavedShortcut> shortcut = std::nullopt;

    // What is expected of it.
    Kind kind = Kind::pass;
    std::int64_t to = 0;                  // rewrite: the new button
    // Empty means that nothing may run at this step, which is checked as strictly as a wrong
    // action.
    std::optional<std::int64_t> runs;     // an action that runs now
    // Empty means the press must carry no shortcut at all, not that the label is ignored.
    std::optional<std::string> runsLabel; // with this shortcut
    std::vector<std::int64_t> released;   // releaseAll: the buttons that still owe their up
};

// `to` is compared only when `kind` is rewrite, so the other kinds leave it at 0.
Step down(std::int64_t button, std::int64_t fingers, Kind kind, std::int64_t to = 0) {
    Step step;
    step.button = button;
    step.fingers = fingers;
    step.kind = kind;
    step.to = to;
    return step;
}
Step up(std::int64_t button, Kind kind, std::int64_t to = 0) {
    Step step;
    step.op = Step::Op::up;
    step.button = button;
    step.kind = kind;
    step.to = to;
    return step;
}
// An action runs on an up that is itself swallowed, so the kind is fixed here and callers give
// only the code and label.
Step upRuns(std::int64_t button, std::int64_t code, std::optional<std::string> label = {}) {
    Step step = up(button, Kind::swallow);
    step.runs = code;
    step.runsLabel = std::move(label);
    return step;
}
// Leaving out the shortcut clears whatever the slot held before, because run() copies both fields.
Step assign(std::int64_t fingers, std::int64_t code, std::optional<SavedShortcut> shortcut = {}) {
    Step step;
    step.op = Step::Op::assign;
    step.fingers = fingers;
    step.code = code;
    step.shortcut = std::move(shortcut);
    return step;
}
// The list is compared as a whole, so order and duplicates count.
Step releaseAll(std::vector<std::int64_t> released) {
    Step step;
    step.op = Step::Op::releaseAll;
    step.released = std::move(released);
    return step;
}

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// Runs `steps` from a profile with every click slot empty; each snapshot carries the number of
// the step that took it, so a running press shows when it was resolved.
void run(const Sequence& sequence) {
    SCOPED_TRACE(sequence.name);
    WorkProfile profile("Test");
    ClickRemap remap;
    std::vector<std::int64_t> snapshotsAt;
    // Room for the buttons 0 to 2, with -1 for one not pressed yet; at() throws if a sequence uses
    // a higher number.
    std::vector<std::int64_t> pressedAt(3, -1);
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        const auto index = static_cast<std::int64_t>(i);
        ClickOutcome outcome;
        std::optional<qb::Press> runs;
        // Cases that end in `continue` do their own checks or have none; those that end in `break`
        // go on to the outcome checks below the switch.
        switch (step.op) {
        case Step::Op::assign: {
            // Finger count 1 maps to index 0. A count of 0 would wrap to a huge index and make
            // at() throw.
            const auto slot = static_cast<std::size_t>(step.fingers - 1);
            profile.actions.at(slot) = step.code;
            profile.shortcuts.at(slot) = step.shortcut;
            continue;
        }
        case Step::Op::releaseAll:
            EXPECT_EQ(remap.releaseAll(), step.released);
            EXPECT_TRUE(remap.empty());
            continue;
        case Step::Op::down: {
            const std::size_t before = snapshotsAt.size();
            // The callback records that it was called and stamps the context with this step's
            // number. A down at step 1 thus yields generation 1, which the matching up must hand
            // back.
            outcome = remap.down(step.button, step.fingers, profile, [&] {
                snapshotsAt.push_back(index);
                return GestureDispatchContext{index, {}, 42};
            });
            // Both rewrite and swallow leave a press behind; pass leaves none and must not ask for
            // a snapshot.
            const bool held = step.kind != Kind::pass;
            EXPECT_EQ(snapshotsAt.size(), before + (held ? 1U : 0U))
                << "a snapshot is taken exactly for a remapped click";
            EXPECT_EQ(remap.held(step.button) != nullptr, held);
            if (held) {
                pressedAt.at(static_cast<std::size_t>(step.button)) = index;
            }
            break;
        }
        case Step::Op::up:
            // The callback only stores the press, so its contents can be checked after the switch
            // along with the outcome.
            outcome = remap.up(step.button, [&](const qb::Press& press) {
                EXPECT_FALSE(runs.has_value()) << "one up runs one action at most";
                runs = press;
            });
            EXPECT_EQ(remap.held(step.button), nullptr) << "an up always ends its press";
            break;
        }
        EXPECT_EQ(outcome.kind, step.kind);
        if (step.kind == Kind::rewrite) {
            EXPECT_EQ(outcome.button, step.to);
        }
        // A fatal assertion, because the block below dereferences `runs`. On failure it leaves
        // run() only, so the caller still goes on to its next sequence.
        ASSERT_EQ(runs.has_value(), step.runs.has_value());
        if (step.runs) {
            EXPECT_EQ(runs->action, *step.runs);
            EXPECT_EQ(runs->button, std::nullopt);
            EXPECT_EQ(runs->context.generation, pressedAt.at(static_cast<std::size_t>(step.button)))
                << "the snapshot of the press's own down";
            // Both sides are optional labels, so a shortcut that is missing or unexpected fails
            // just as a wrong label does.
            EXPECT_EQ(runs->shortcut ? std::optional(runs->shortcut->label()) : std::nullopt,
                      step.runsLabel);
        }
    }
}

TEST(ClickRemap, RemappedClicksAreRewrittenThroughTheirUp) {
    // In the last sequence the first click uses the one-finger slot and becomes button 1. The
    // second rests two fingers, whose slot is empty, so it passes: nothing carries over from the
    // finished press.
    const Sequence sequences[] = {
        {"to the left button",
         {assign(2, action::left), down(0, 2, Kind::rewrite, 0), up(0, Kind::rewrite, 0)}},
        {"to the right button",
         {assign(2, action::right), down(0, 2, Kind::rewrite, 1), up(0, Kind::rewrite, 1)}},
        {"to the middle button",
         {assign(3, action::middle), down(1, 3, Kind::rewrite, 2), up(1, Kind::rewrite, 2)}},
        {"a second click is judged again",
         {assign(1, action::right), down(0, 1, Kind::rewrite, 1), up(0, Kind::rewrite, 1),
          down(0, 2, Kind::pass), up(0, Kind::pass)}},
    };
    for (const Sequence& sequence : sequences) {
        run(sequence);
    }
}

TEST(ClickRemap, OtherActionsAreSwallowedAndRunOnTheirUp) {
    const Sequence sequences[] = {
        {"copy", {assign(2, action::copy), down(0, 2, Kind::swallow), upRuns(0, action::copy)}},
        {"double click",
         {assign(1, action::doubleClick), down(0, 1, Kind::swallow),
          upRuns(0, action::doubleClick)}},
        {"desktop action",
         {assign(4, action::showDesktop), down(2, 4, Kind::swallow),
          upRuns(2, action::showDesktop)}},
        {"recorded shortcut",
         {assign(1, action::custom, commandB), down(0, 1, Kind::swallow),
          upRuns(0, action::custom, "B")}},
    };
    for (const Sequence& sequence : sequences) {
        run(sequence);
    }
}

TEST(ClickRemap, AnUpGetsWhatItsDownResolvedWhateverChangedSince) {
    // Each sequence edits the slot between down and up. With the shortcut re-recorded, the down
    // captures "B", the slot then holds "C", and the up still runs "B". The last row is the
    // reverse: a down that passed is not picked up by a slot filled later.
    const Sequence sequences[] = {
        {"remapped button reassigned",
         {assign(1, action::right), down(0, 1, Kind::rewrite, 1), assign(1, action::middle),
          up(0, Kind::rewrite, 1)}},
        {"remapped button cleared",
         {assign(1, action::right), down(0, 1, Kind::rewrite, 1), assign(1, action::none),
          up(0, Kind::rewrite, 1)}},
        {"shortcut re-recorded",
         {assign(1, action::custom, commandB), down(0, 1, Kind::swallow),
          assign(1, action::custom, commandC), upRuns(0, action::custom, "B")}},
        {"deferred action turned into a remap",
         {assign(2, action::paste), down(0, 2, Kind::swallow), assign(2, action::left),
          upRuns(0, action::paste)}},
        {"slot set only after the down",
         {down(0, 1, Kind::pass), assign(1, action::right), up(0, Kind::pass)}},
    };
    for (const Sequence& sequence : sequences) {
        run(sequence);
    }
}

TEST(ClickRemap, ClicksThatAreNotRemappedPassAndHoldNothing) {
    // The filled slots show that the finger count is what rules a click out. Slots exist for one
    // to four fingers, so five finds none even though the four-finger slot is set, and 0 or -1
    // must not reach an index.
    const Sequence sequences[] = {
        {"empty slot", {assign(2, action::none), down(0, 2, Kind::pass), up(0, Kind::pass)}},
        {"no fingers known", {assign(1, action::right), down(0, 0, Kind::pass), up(0, Kind::pass)}},
        {"five fingers", {assign(4, action::right), down(0, 5, Kind::pass), up(0, Kind::pass)}},
        {"negative count", {assign(1, action::right), down(0, -1, Kind::pass)}},
        {"up without a down", {assign(1, action::right), up(0, Kind::pass), up(1, Kind::pass)}},
    };
    for (const Sequence& sequence : sequences) {
        run(sequence);
    }
}

TEST(ClickRemap, EachPhysicalButtonHasAPressOfItsOwn) {
    const Sequence sequences[] = {
        {"the other button's up passes",
         {assign(1, action::middle), down(0, 1, Kind::rewrite, 2), up(1, Kind::pass),
          up(0, Kind::rewrite, 2)}},
        {"two held presses end in any order",
         {assign(1, action::right), assign(2, action::copy), down(0, 1, Kind::rewrite, 1),
          down(1, 2, Kind::swallow), up(0, Kind::rewrite, 1), upRuns(1, action::copy)}},
    };
    for (const Sequence& sequence : sequences) {
        run(sequence);
    }
}

TEST(ClickRemap, ReleasingAllOwesTheUpsOfRemappedButtonsOnly) {
    // In the mixed sequence, buttons 0 and 2 were both rewritten to 2 and button 1 was deferred,
    // so the result is {2, 2}: one entry for each rewritten press, none for the deferred one. The
    // ups that follow then pass, since no press is left.
    const Sequence sequences[] = {
        {"nothing held", {releaseAll({})}},
        {"a remapped press",
         {assign(1, action::right), down(0, 1, Kind::rewrite, 1), releaseAll({1}),
          up(0, Kind::pass)}},
        {"a deferred press drops its action",
         {assign(1, action::copy), down(0, 1, Kind::swallow), releaseAll({}), up(0, Kind::pass)}},
        {"both kinds, by physical button",
         {assign(1, action::middle), assign(2, action::undo), down(0, 1, Kind::rewrite, 2),
          down(1, 2, Kind::swallow), down(2, 1, Kind::rewrite, 2), releaseAll({2, 2}),
          up(0, Kind::pass), up(1, Kind::pass), up(2, Kind::pass)}},
    };
    for (const Sequence& sequence : sequences) {
        run(sequence);
    }
}

TEST(ClickRemap, ADownOverAHeldPressEndsItAndOwesItsRemappedUp) {
    const WorkProfile profile = [] {
        WorkProfile p("Default");
        p.actions.at(0) = action::right;
        p.actions.at(1) = action::copy;
        return p;
    }();
    const auto snapshot = [] { return GestureDispatchContext{}; };
    ClickRemap remap;
    EXPECT_EQ(remap.endStale(0), std::nullopt) << "nothing held";
    // One finger selects index 0, so physical button 0 is held as button 1, and that is the up
    // owed below.
    remap.down(0, 1, profile, snapshot);
    EXPECT_EQ(remap.endStale(0), std::optional<std::int64_t>(1));
    EXPECT_TRUE(remap.empty());
    // The same button again with two fingers, now a deferred copy: ending it empties the remap but
    // gives no button to release.
    remap.down(0, 2, profile, snapshot);
    EXPECT_EQ(remap.endStale(0), std::nullopt) << "a deferred press owes no up";
    EXPECT_TRUE(remap.empty());
}

} // namespace
