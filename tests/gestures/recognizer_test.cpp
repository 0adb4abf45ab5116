// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gestures.h"
#include "self_test_output.h"

namespace {

using qb::Finger;
using qb::GestureState;

// One thing that happens to the recognizer: a frame (empty when `fingers` is), a physical
// click, a scroll mark from outside, or a reset.
struct Step {
    // Only a frame step uses `fingers` and `time`; run() turns the other three kinds into calls
    // without arguments.
    enum class Kind { frame, click, scroll, reset };
    Kind kind = Kind::frame;
    // Empty means that every contact has lifted. That ends the sequence, and it is also run()'s
    // cue to record a result.
    std::vector<Finger> fingers;
    double time = 0;
};

// The braces fill the members in the order they are declared, so a member added to Step before
// `time` would shift these values.
Step frame(std::vector<Finger> fingers, double time) {
    return {Step::Kind::frame, std::move(fingers), time};
}
// Each lift adds one entry to what run() returns, so a case needs as many entries in `taps` as it
// has lifts, even for lifts that report nothing.
Step lift(double time) {
    return {Step::Kind::frame, {}, time};
}
Step click() {
    return {Step::Kind::click, {}, 0};
}
Step scroll() {
    return {Step::Kind::scroll, {}, 0};
}
Step reset() {
    return {Step::Kind::reset, {}, 0};
}

// With `y` left at its default on both frames, the distance moved is simply the difference in `x`.
Finger at(std::int64_t id, double x, double y = 0.5) {
    return Finger{id, x, y};
}
// All contacts lie on the same point and differ only by id. Going from centre(2) to centre(1)
// therefore lifts contact 2 and leaves contact 1 exactly where it was, so the finger count changes
// without any movement.
std::vector<Finger> centre(std::int64_t n) {
    std::vector<Finger> list;
    for (std::int64_t id = 1; id <= n; ++id) {
        list.push_back(at(id, 0.5));
    }
    return list;
}

using Results = std::vector<std::optional<std::int64_t>>;

// Feeds the steps and gives the result of every empty frame; frames with contacts must never
// report anything.
Results run(GestureState& state, const std::vector<Step>& steps) {
    Results results;
    for (const auto& step : steps) {
        switch (step.kind) {
        case Step::Kind::frame: {
            const auto result = state.update(step.fingers, step.time);
            // The test is on the step and not on the result, so an empty frame that reports
            // nothing is recorded too: two lifts while idle give two empty entries.
            if (step.fingers.empty()) {
                results.push_back(result);
            } else {
                // EXPECT and not ASSERT, because googletest's fatal assertions return without a
                // value and this function has to return one.
                EXPECT_EQ(result, std::nullopt) << "a frame with contacts reported a tap";
            }
            break;
        }
        case Step::Kind::click:
            state.physicalClick();
            break;
        case Step::Kind::scroll:
            // A mark made while idle carries over and voids the next sequence, whereas a click
            // made while idle is forgotten. The two ...WhileIdle... cases hold these rules apart.
            state.markMoved();
            break;
        case Step::Kind::reset:
            state.reset();
            break;
        }
    }
    return results;
}

struct RecognizerCase {
    std::string name;
    std::vector<Step> steps;
    Results taps; // result of each empty frame, in order
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Without it a failure would dump the bytes of the struct.
void PrintTo(const RecognizerCase& c, std::ostream* os) {
    *os << c.name;
}

class RecognizerTest : public ::testing::TestWithParam<RecognizerCase> {};

// One state lives through all the steps of a case, so cases with two sequences also show whether
// anything leaks from the first into the second. Whole vectors are compared, so a missing or
// surplus result fails like a wrong one.
TEST_P(RecognizerTest, JudgesEachSequenceWhenItEnds) {
    GestureState state;
    EXPECT_EQ(run(state, GetParam().steps), GetParam().taps);
}

// Converts to an empty optional inside the braces of a case's `taps`, next to plain numbers:
// {none, 1}.
const auto none = std::nullopt;

// Times run from the first frame with contacts to the empty one, and the count reported is the
// highest seen: GradualLandingAndRelease holds 1, 2, then 1 contact over 0.16 s and gives 2. The
// radius cases start at 0.0 so that the subtraction keeps 0.045 exactly; from 0.5 it could round
// across the limit. The generator at the end uses each name as the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RecognizerTest,
    ::testing::Values(
        // Duration bounds, both included, compared on the difference as computed.
        RecognizerCase{"ShortestTapIncluded", {frame(centre(1), 0.0), lift(0.035)}, {1}},
        RecognizerCase{"LongestTapIncluded", {frame(centre(1), 0.0), lift(0.3)}, {1}},
        RecognizerCase{"TooShort", {frame(centre(1), 0.0), lift(0.01)}, {none}},
        RecognizerCase{"TooLong", {frame(centre(1), 0.0), lift(1.0)}, {none}},
        // 1.035 - 1.0 and 1.3 - 1.0 fall just outside the bounds in binary floating point.
        RecognizerCase{
            "ComputedDifferenceBelowShortest", {frame(centre(1), 1.0), lift(1.035)}, {none}},
        RecognizerCase{
            "ComputedDifferenceAboveLongest", {frame(centre(1), 1.0), lift(1.3)}, {none}},
        RecognizerCase{
            "IntermediateFramesDoNotMatter",
            {frame(centre(1), 0.0), frame(centre(1), 0.2), frame(centre(1), 0.29), lift(0.3)},
            {1}},
        // Finger counts.
        RecognizerCase{"FourFingers", {frame(centre(4), 0.0), lift(0.1)}, {4}},
        RecognizerCase{
            "GradualLandingAndRelease",
            {frame(centre(1), 0.0), frame(centre(2), 0.05), frame(centre(1), 0.1), lift(0.16)},
            {2}},
        RecognizerCase{
            "FiveFingersOnce",
            {frame(centre(1), 0.0), frame(centre(5), 0.05), frame(centre(1), 0.1), lift(0.15)},
            {none}},
        RecognizerCase{"FiveFingersOnly", {frame(centre(5), 0.0), lift(0.1)}, {none}},
        // Movement against each contact's first position.
        RecognizerCase{"MovedBeyondRadius",
                       {frame({at(1, 0.5)}, 0.0), frame({at(1, 0.6)}, 0.05), lift(0.1)},
                       {none}},
        RecognizerCase{"ExactlyRadiusIsStill",
                       {frame({at(1, 0.0)}, 0.0), frame({at(1, 0.045)}, 0.05), lift(0.1)},
                       {1}},
        RecognizerCase{"JustBeyondRadius",
                       {frame({at(1, 0.0)}, 0.0), frame({at(1, 0.0455)}, 0.05), lift(0.1)},
                       {none}},
        RecognizerCase{"DiagonalDistanceNotPerAxis", // 0.03 and 0.04 apart: 0.05 away
                       {frame({at(1, 0.5, 0.5)}, 0.0), frame({at(1, 0.53, 0.54)}, 0.05), lift(0.1)},
                       {none}},
        RecognizerCase{"SlowDriftAddsUp", // each step 0.03, together 0.06
                       {frame({at(1, 0.5)}, 0.0), frame({at(1, 0.53)}, 0.05),
                        frame({at(1, 0.56)}, 0.1), lift(0.15)},
                       {none}},
        RecognizerCase{"ReturningContactComparedWithFirstPosition",
                       {frame({at(1, 0.5)}, 0.0), frame({at(2, 0.2)}, 0.05),
                        frame({at(1, 0.6)}, 0.1), lift(0.15)},
                       {none}},
        RecognizerCase{"LateContactGetsItsOwnOrigin",
                       {frame({at(1, 0.2)}, 0.0), frame({at(1, 0.2), at(2, 0.8)}, 0.05),
                        frame({at(1, 0.2), at(2, 0.8)}, 0.1), lift(0.15)},
                       {2}},
        // Clicks and scroll marks.
        RecognizerCase{
            "ClickSuppressesOnlyItsSequence",
            {frame(centre(1), 0.0), click(), lift(0.1), frame(centre(1), 1.0), lift(1.1)},
            {none, 1}},
        RecognizerCase{
            "ClickWhileIdleIsForgotten", {click(), frame(centre(1), 0.0), lift(0.1)}, {1}},
        RecognizerCase{
            "ScrollWhileIdleVoidsTheNextSequenceOnly",
            {scroll(), frame(centre(1), 0.0), lift(0.1), frame(centre(1), 1.0), lift(1.1)},
            {none, 1}},
        RecognizerCase{
            "ScrollDuringSequence", {frame(centre(1), 0.0), scroll(), lift(0.1)}, {none}},
        // Resets.
        RecognizerCase{
            "ResetAbandonsTheSequence",
            {frame(centre(1), 0.0), reset(), lift(0.1), frame(centre(1), 5.0), lift(5.1)},
            {none, 1}},
        RecognizerCase{
            "AfterResetJudgedFromOwnFirstFrame", // 0.6 s from the first frame, 0.1 from the new one
            {frame(centre(1), 0.0), reset(), frame(centre(1), 0.5), lift(0.6)},
            {1}},
        RecognizerCase{"ResetClearsTooManyFingers",
                       {frame(centre(5), 0.0), reset(), frame(centre(2), 0.5), lift(0.6)},
                       {2}},
        // Independence of successive sequences.
        RecognizerCase{"MovedThenClean",
                       {frame({at(1, 0.5)}, 0.0), frame({at(1, 0.9)}, 0.05), lift(0.1),
                        frame({at(1, 0.9)}, 1.0), lift(1.1)},
                       {none, 1}},
        RecognizerCase{"InvalidThenClean",
                       {frame(centre(6), 0.0), lift(0.1), frame(centre(3), 1.0), lift(1.1)},
                       {none, 3}},
        RecognizerCase{"SameIdsInNextSequenceGetFreshOrigins",
                       {frame({at(1, 0.1)}, 0.0), lift(0.1), frame({at(1, 0.9)}, 1.0), lift(1.1)},
                       {1, 1}},
        RecognizerCase{"EmptyFrameWhileIdle", {lift(0.0), lift(0.1)}, {none, none}}),
    [](const auto& param) { return param.param.name; });

void expectInitial(const GestureState& state) {
    EXPECT_EQ(state.count(), 0);
    // The start is optional because 0.0 is a valid time, at which many sequences here begin; only
    // an empty value can mean that nothing is going on.
    EXPECT_FALSE(state.began().has_value());
    EXPECT_EQ(state.peak(), 0);
    EXPECT_EQ(state.originCount(), 0U);
    EXPECT_FALSE(state.moved());
    EXPECT_FALSE(state.clicked());
    EXPECT_FALSE(state.invalid());
}

// Each ending reaches its verdict for a different reason, and the state has to be cleared on every
// one of these ways out, not just after a valid tap.
TEST(RecognizerState, EveryEmptyFrameLeavesTheInitialState) {
    const std::vector<std::vector<Step>> endings = {
        {frame(centre(2), 0.0), lift(0.1)},                              // a tap
        {frame(centre(6), 0.0), lift(0.1)},                              // too many fingers
        {frame({at(1, 0.1)}, 0.0), frame({at(1, 0.9)}, 0.1), lift(0.2)}, // moved
        {frame(centre(1), 0.0), click(), lift(0.1)},                     // clicked
        {frame(centre(1), 0.0), lift(4.0)},                              // too long
        {lift(0.0)},                                                     // nothing going on
    };
    for (const auto& steps : endings) {
        // A new state for each ending, so that one which clears too little is not covered up by
        // the one before it.
        GestureState state;
        // The results are dropped on purpose: only what the last frame leaves behind counts here.
        run(state, steps);
        expectInitial(state);
    }
}

// Going from three contacts to one lowers the count at once, but the peak, the start time and the
// origins belong to the whole sequence and stay until it ends.
TEST(RecognizerState, FollowsTheCurrentFrame) {
    GestureState state;
    state.update(centre(3), 1.0);
    EXPECT_EQ(state.count(), 3);
    EXPECT_EQ(state.began(), 1.0);
    state.update(centre(1), 1.05);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(state.peak(), 3);
    EXPECT_EQ(state.began(), 1.0);
    // Contacts 2 and 3 have lifted and still keep their origins. That is how a contact that comes
    // back is compared with its first position and not with the place where it returns.
    EXPECT_EQ(state.originCount(), 3U);
}

// The copy is taken in the middle of a sequence. Both get the same empty frame after 0.1 s, so the
// click is the only difference between them: it voids the copy, while the original still reports
// its two fingers.
TEST(RecognizerState, CopiesAreIndependent) {
    GestureState original;
    original.update(centre(2), 0.0);
    GestureState copy = original;
    copy.physicalClick();
    EXPECT_EQ(copy.update({}, 0.1), std::nullopt);
    EXPECT_EQ(original.update({}, 0.1), 2);
}

// More distinct contacts in one sequence than the recognizer keeps in its fixed array: the
// later ones are still followed from their own first positions.
TEST(RecognizerState, FollowsMoreContactsThanItsFixedArray) {
    // Both outcomes are needed: losing track of the late contact would fail the moving run, and
    // measuring it from another contact's origin would fail the resting one.
    for (const bool lateOneMoves : {false, true}) {
        GestureState state;
        double time = 0.0;
        // Contact 1 rests while 1..24 land one at a time; 24 then moves or not.
        for (std::int64_t id = 2; id <= 24; ++id) {
            // Each frame holds just two contacts, so the peak stays at 2 and the sequence is not
            // voided for too many fingers while the number of origins grows.
            state.update({at(1, 0.1), at(id, 0.01 * static_cast<double>(id))}, time);
            time += 0.01;
        }
        // Contact 24 landed at 0.24 in the loop's last round. A shift of 0.05 is beyond the 0.045
        // that still counts as resting, and 0.01 is well within it.
        const double x = 0.24 + (lateOneMoves ? 0.05 : 0.01);
        state.update({at(1, 0.1), at(24, x)}, time);
        // Contact 1 and the 23 that landed after it.
        EXPECT_EQ(state.originCount(), 24U);
        EXPECT_EQ(state.moved(), lateOneMoves);
        // The loop's 23 rounds bring `time` to about 0.23, so this lift ends a sequence of about
        // 0.24 s, inside the duration bounds. Movement is then the one thing that can void the
        // tap.
        EXPECT_EQ(state.update({}, time + 0.01),
                  lateOneMoves ? std::nullopt : std::optional<std::int64_t>{2});
    }
}

// At the movement radius the verdict is hypot's to the last bit, whatever shortcut the
// recognizer takes on the way.
TEST(RecognizerState, MovementVerdictAtTheRadiusIsHypots) {
    // Disagreements are counted and checked once, so that a systematic error gives one failure
    // with a number and not up to 2000 messages.
    int differing = 0;
    for (int step = 0; step < 2000; ++step) {
        // The last step gives 1999 * 0.000785 = 1.569, just short of a quarter turn, so the points
        // run from movement almost purely in x to movement almost purely in y.
        const double angle = 0.000785 * step;
        double dx = GestureState::movementRadius * std::cos(angle);
        double dy = GestureState::movementRadius * std::sin(angle);
        // A few representable neighbours on either side of the circle.
        const int nudge = step % 7 - 3;
        // `nudge` runs from -3 to 3: step 0 moves `dx` three representable values down, step 3
        // leaves it alone and step 6 moves it three up. `dx` stays positive over the quarter turn,
        // so up means away from the centre.
        for (int i = 0; i < std::abs(nudge); ++i) {
            dx = std::nextafter(dx, nudge > 0 ? 1.0 : -1.0);
        }
        const double x0 = 0.25;
        const double y0 = 0.5;
        const double x1 = x0 + dx;
        const double y1 = y0 + dy;
        // The distance is taken from the positions and not from `dx` and `dy`, because adding 0.25
        // and 0.5 rounds. The recognizer sees only the rounded positions, so the expected verdict
        // has to start from the same values.
        const bool beyond = std::hypot(x1 - x0, y1 - y0) > GestureState::movementRadius;
        GestureState state;
        state.update({at(1, x0, y0)}, 0.0);
        // The first frame set the origin and this one is judged against it; moved() can be read
        // right away, without a lift.
        state.update({at(1, x1, y1)}, 0.05);
        if (state.moved() != beyond) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

// EXPECT_EXIT runs the block in a child process and matches only what that writes to standard
// error, hence the joining of the two outputs first. Eq asks for the whole text, so an extra line
// fails too. The block has to end in exit, since a statement that returns counts as a failed death
// test.
TEST(RecognizerSelfTestDeathTest, PrintsOnlyItsPassLine) {
    EXPECT_EXIT(
        {
            qb::unit::joinStandardOutputToError();
            qb::runTests();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::Eq("PASS: taps de 1–4 dedos, clique sem tap duplicado, movimento, duração, "
                      "excesso de dedos, soltura gradual e ruído.\n"));
}

// The dispatch rule: a snapshot taken at recognition runs only in the same situation.
struct DispatchCase {
    std::string name;
    std::int64_t generation;
    // A flag and not an id, because the profile's id is random and exists only once the test body
    // runs.
    bool sameProfile;
    // The process in front when the action is due, empty when there is none; the snapshot was
    // taken with 42.
    std::optional<std::int32_t> presentPID;
    bool enabled;
    bool configuring;
    bool current;
};

void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

class DispatchRuleTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchRuleTest, SnapshotTakenWithFrontmostProcess) {
    const auto& c = GetParam();
    const qb::Uuid profile = qb::Uuid::random();
    // The table's rows are written against these values: generation 3, this profile and process
    // 42.
    const qb::GestureDispatchContext snapshot{3, profile, 42};
    const qb::Uuid present = c.sameProfile ? profile : qb::Uuid::random();
    EXPECT_EQ(snapshot.isCurrent(c.generation, present, c.presentPID, c.enabled, c.configuring),
              c.current);
}

// Every row after the first differs from it in just one argument, so a failure points at one
// condition. The generation is tried both above and below the snapshot's 3, because it has to be
// equal and not merely recent enough.
INSTANTIATE_TEST_SUITE_P(
    Situations, DispatchRuleTest,
    ::testing::Values(DispatchCase{"Unchanged", 3, true, 42, true, false, true},
                      DispatchCase{"Paused", 4, true, 42, true, false, false},
                      DispatchCase{"OlderGeneration", 2, true, 42, true, false, false},
                      DispatchCase{"ProfileChanged", 3, false, 42, true, false, false},
                      DispatchCase{"FocusChanged", 3, true, 99, true, false, false},
                      DispatchCase{"SwitchedOff", 3, true, 42, false, false, false},
                      DispatchCase{"Configuring", 3, true, 42, true, true, false},
                      DispatchCase{"NoFrontmostNow", 3, true, std::nullopt, true, false, false}),
    [](const auto& param) { return param.param.name; });

// Two empty optionals compare equal, so a plain comparison of the processes would accept the first
// call below. The 0 in the second catches a missing process being treated as number 0.
TEST(DispatchRule, SnapshotWithoutFrontmostProcessIsNeverCurrent) {
    const qb::Uuid profile = qb::Uuid::random();
    const qb::GestureDispatchContext snapshot{0, profile, std::nullopt};
    EXPECT_FALSE(snapshot.isCurrent(0, profile, std::nullopt, true, false));
    EXPECT_FALSE(snapshot.isCurrent(0, profile, 0, true, false));
    EXPECT_FALSE(snapshot.isCurrent(0, profile, 42, true, false));
}

// The same arrangement as for the recognizer's self-test, in a child process of its own.
TEST(DispatchSelfTestDeathTest, PrintsOnlyItsPassLine) {
    EXPECT_EXIT(
        {
            qb::unit::joinStandardOutputToError();
            qb::dispatchTests();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::Eq("PASS: pending gestures cancel on pause, profile changes, focus changes "
                      "and configuration.\n"));
}

} // namespace
