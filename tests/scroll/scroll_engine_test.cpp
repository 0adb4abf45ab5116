// SPDX-License-Identifier: GPL-3.0-or-later
// The scroll engine over finger paths in the driver's units (finger_paths.h): how far and which
// way it scrolls and how its detents pair with the hi-res amounts, the axis lock, the start
// threshold and what holds a start back, the glide and every way it stops, swipes against
// scrolls, and that a touch that scrolled is never a tap.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "finger_paths.h"
#include "gestures.h"
#include "scroll_engine.h"

namespace qb::scrolltest {
namespace {

using State = ScrollEngine::State;

// Plays modelled finger paths through a scroll engine and checks the wheel steps, swipes,
// deadlines and state that come out. Most cases are table rows: a row describes contacts,
// Recording turns them into packets, play() feeds those to the engine along with the ticks it asks
// for, and totals() sums the result. Tests that must break into a glide, or run the tap recognizer
// beside the engine, call frame() and tick() themselves. An engine remembers state and time
// between calls, so each run starts with a fresh one. Distances are in millimetres and become
// hi-res units through mmRate.
ScrollEngine engineFor(ScrollMode mode, double speed = 1.0) {
    ScrollEngine engine;
    engine.configure(ScrollSettings{mode, speed}, magicMouse);
    return engine;
}

// Whether any frame with contacts said the touch moved, and whether an empty one ever did.
struct MovedMarks {
    bool any = false;
    bool onEmptyFrame = false;
};

// Takes the same packets that were given to play(): it writes one non-tick output for each packet,
// in order, and that is how an output finds its packet again.
MovedMarks movedMarks(const Played& run, const std::vector<Packet>& packets) {
    MovedMarks marks;
    std::size_t packet = 0;
    for (const Output& out : run.outputs) {
        if (out.tick) {
            EXPECT_FALSE(out.step.touchMoved) << "a tick says a touch moved";
            continue;
        }
        if (out.step.touchMoved) {
            marks.any = true;
            marks.onEmptyFrame = marks.onEmptyFrame || packets.at(packet).fingers.empty();
        }
        // Counts frames only. A tick has left the loop body by now; counting it would pair the
        // following frames with the wrong packets.
        ++packet;
    }
    return marks;
}

// ---- how far, which way, and the detents -----------------------------------------------------

struct DistanceCase {
    std::string name;
    Mm from;
    Mm to;
    double duration = 0.4;
    // Passed to the engine as it stands, even when out of range; the expected totals must already
    // contain its effect.
    double speed = 1.0;
    double vertical = 0; // expected hi-res totals
    double horizontal = 0;
    // Zero also switches on the exact detent count at the end of the test, which only holds for a
    // path without noise.
    double wobbleUnits = 0;
    // In hi-res units either way. The jittering row widens it to 8, since noise shifts the first
    // and last positions as well.
    double tolerance = 1.5;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& out, const DistanceCase& c) {
    return out << c.name;
}

class Distance : public testing::TestWithParam<DistanceCase> {};

TEST_P(Distance, ScrollsTheDistanceMovedWithTheKernelsSignsAndPairsTheDetents) {
    const DistanceCase& c = GetParam();
    ScrollEngine engine = engineFor(ScrollMode::smooth, c.speed);
    // With a duration of 0.4 s the finger lands at 0, moves from 0.05 to 0.45 s and lifts at 0.55
    // s. The rest before the lift lets the end position be reported, so the whole distance can be
    // counted.
    Contact finger = slide(1, c.from, c.to, 0, 0.05, c.duration, 0.05 + c.duration + 0.1);
    finger.wobbleUnits = c.wobbleUnits;
    const auto packets = Recording{{finger}}.packets();
    const Played run = play(engine, packets);

    const Totals sum = run.totals();
    EXPECT_NEAR(static_cast<double>(sum.vertical), c.vertical, c.tolerance);
    EXPECT_NEAR(static_cast<double>(sum.horizontal), c.horizontal, c.tolerance);
    // One detent for every 120 accumulated, in the same step as the unit that completed it: a
    // client of REL_WHEEL is never more than one detent behind one of REL_WHEEL_HI_RES.
    std::int64_t hiRes[2] = {0, 0};
    // Running sums, index 0 for vertical and 1 for horizontal. They are checked after every
    // output, because a detent that came late would no longer show in the final totals.
    std::int64_t detents[2] = {0, 0};
    for (const Output& out : run.outputs) {
        hiRes[0] += out.step.wheel.verticalHiRes;
        hiRes[1] += out.step.wheel.horizontalHiRes;
        detents[0] += out.step.wheel.verticalDetents;
        detents[1] += out.step.wheel.horizontalDetents;
        for (int axis = 0; axis < 2; ++axis) {
            // At 130 hi-res units one detent gives |120 - 130| = 10 and passes, while none gives
            // 130 and fails. The comparison is strict, so at exactly 120 the detent must already
            // be out.
            ASSERT_LT(std::abs(detents[axis] * 120 - hiRes[axis]), 120)
                << "at " << out.time << " on axis " << axis;
        }
    }
    // Noise can carry the sum to 120, which gives a detent, and back to 119, where the division
    // gives 0. The pairing check above accepts that, but equality would not.
    if (c.wobbleUnits == 0) {
        // A path that only goes one way ends with every whole detent out.
        EXPECT_EQ(sum.verticalDetents, sum.vertical / 120);
        // Integer division drops the fraction towards zero, so a total of -250 expects -2 detents,
        // not -3.
        EXPECT_EQ(sum.horizontalDetents, sum.horizontal / 120);
    }
    EXPECT_EQ(engine.state(), State::idle);
}

// Hi-res units for a millimetre at speed 1. Expected values are built from the engine's own
// constant, so they follow when that rate changes.
const double mmRate = ScrollEngine::hiResPerMm;

// Fields go by position: after the two points come duration, speed, vertical and horizontal, so a
// sideways row has to spell out a vertical 0. The speed rows all move 20 mm: 0.25 expects the
// amount of 5 mm, 2 that of 40 mm, and 50 that of 80 mm, which fixes the upper limit of the speed
// at 4.
INSTANTIATE_TEST_SUITE_P(
    Slides, Distance,
    testing::Values(
        // evdev y falls towards the top of the surface: the kernel makes that REL_WHEEL > 0.
        DistanceCase{"TowardsTheTopIsPositive", {0, 10}, {0, -10}, 0.4, 1, 20 * mmRate},
        DistanceCase{"TowardsTheUserIsNegative", {0, -10}, {0, 10}, 0.4, 1, -20 * mmRate},
        DistanceCase{"RightIsPositive", {-15, 0}, {15, 0}, 0.4, 1, 0, 30 * mmRate},
        DistanceCase{"LeftIsNegative", {15, 0}, {-15, 0}, 0.4, 1, 0, -30 * mmRate},
        DistanceCase{"TwiceTheSpeed", {0, 10}, {0, -10}, 0.4, 2, 40 * mmRate},
        DistanceCase{"TheSlowestSpeed", {0, 10}, {0, -10}, 0.4, 0.25, 5 * mmRate},
        DistanceCase{"SpeedBeyondTheRangeIsClamped", {0, 10}, {0, -10}, 0.4, 50, 80 * mmRate},
        // A unit of travel a report is half a hi-res unit: only carried fractions add up.
        DistanceCase{"ACreepingFingerStillScrolls", {0, 5}, {0, -5}, 6.0, 1, 10 * mmRate},
        // Its hi-res steps jitter either way by a unit: the detents still come.
        DistanceCase{"AJitteringSlowScrollStillClicksItsDetents",
                     {0, 8},
                     {0, -8},
                     4.0,
                     1,
                     16 * mmRate,
                     0,
                     1.5,
                     8}),
    [](const auto& param) { return param.param.name; });

TEST(Detents, StayPairedWithTheHiResAmountsAcrossAReversal) {
    ScrollEngine engine = engineFor(ScrollMode::smooth);
    // 10 mm towards the user, then 5 mm back, without lifting.
    Contact finger{1, 0, 1.3, [](double at) {
                       // stroke() clamps its argument, so each term holds still outside its own
                       // window: `down` grows from 0.05 to 0.45 s, `back` from 0.6 to 1.0 s. The
                       // finger thus goes from y = -5 to 5, waits, and returns to 0.
                       const double down = 10 * stroke((at - 0.05) / 0.4);
                       const double back = 5 * stroke((at - 0.6) / 0.4);
                       return Mm{0, -5 + down - back};
                   }};
    const Played run = play(engine, Recording{{finger}}.packets());
    const Totals sum = run.totals();
    // Only the net 5 mm towards the user is left, negative by the sign rule: the way back must be
    // subtracted in full, with no new threshold to pay.
    EXPECT_NEAR(static_cast<double>(sum.vertical), -5 * mmRate, 1.5);
    // After a reversal the detent count may differ from the total divided by 120, so only the
    // distance between the two is bounded here.
    EXPECT_LT(std::abs(sum.verticalDetents * 120 - sum.vertical), 120);
    EXPECT_EQ(sum.horizontal, 0);
}

// ---- the start: threshold, what holds it back, resting fingers --------------------------------

struct StartCase {
    std::string name;
    Recording recording;
    // Rows that leave the totals out expect no scrolling.
    double vertical = 0;
    double horizontal = 0;
    double tolerance = 2;
    // Whether some frame must mark the touch as moved. The totals alone allow a stray unit or two
    // in a row that expects nothing; this flag does not.
    bool moved = false;
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) {
    return out << c.name;
}

class Start : public testing::TestWithParam<StartCase> {};

TEST_P(Start, ScrollsOnlyBeyondTheThresholdAndNeverWhileTheMouseIsHandled) {
    const StartCase& c = GetParam();
    ScrollEngine engine = engineFor(ScrollMode::smooth);
    const auto packets = c.recording.packets();
    const Played run = play(engine, packets);
    const Totals sum = run.totals();
    EXPECT_NEAR(static_cast<double>(sum.vertical), c.vertical, c.tolerance);
    EXPECT_NEAR(static_cast<double>(sum.horizontal), c.horizontal, c.tolerance);
    // The mark is checked apart from the amounts because the tap recognizer acts on it alone, as
    // taps() below shows.
    const MovedMarks marks = movedMarks(run, packets);
    EXPECT_EQ(marks.any, c.moved);
    EXPECT_FALSE(marks.onEmptyFrame);
}

// 20 mm towards the top over 0.4 s from at = 0.1, lifted after a rest.
Contact upstroke(std::int64_t id = 1, double x = 0) {
    return slide(id, {x, 10}, {x, -10}, 0, 0.1, 0.4, 0.7);
}
double upstrokeAt(double at) {
    return 20 * stroke((at - 0.1) / 0.4);
}
// Makes a condition for Recording's pointer or button that holds from t0 onwards. The first report
// of these rows is at exactly 0, so from(0) covers the whole recording. t0 is captured by value,
// as the lambda outlives the call.
std::function<bool(double)> from(double t0) {
    return [t0](double at) { return at >= t0; };
}

// Recording is filled by position too: contacts, jitter, seed, pointer, button, so a row with a
// button has to spell out a pointer that never moves. The threshold lies between the 1.5 mm that
// gives nothing and the 3 mm that counts in full from where the finger landed. After the pointer
// stops at 0.3 s the expected distance starts at 0.4 s, about 2.1 of the 20 mm, with 0.6 mm of
// slack. A button at 0.3 s leaves the first 10 mm.
INSTANTIATE_TEST_SUITE_P(
    Touches, Start,
    testing::Values(
        StartCase{"ARestingFingerNeverScrolls", {{rest(1, {0, 0}, 0, 1.0, 2.0)}}},
        StartCase{"BelowTheThresholdNothing", {{slide(1, {0, 0}, {0, -1.5}, 0, 0.05, 0.2, 0.4)}}},
        StartCase{"BeyondItTheWholeDistance",
                  {{slide(1, {0, 0}, {0, -3}, 0, 0.05, 0.2, 0.4)}},
                  3 * mmRate,
                  0,
                  1.5,
                  true},
        StartCase{"NothingWhileThePointerMoves", {{upstroke()}, 0.0005, 1, from(0)}},
        StartCase{"NothingWhileAButtonIsHeld",
                  {{upstroke()}, 0.0005, 1, [](double) { return false; }, from(0)}},
        // The pointer stops at 0.3 s: what the finger moved until it settled is not scrolled.
        StartCase{"AfterThePointerStopsOnlyWhatFollows",
                  {{upstroke()}, 0.0005, 1, [](double at) { return at < 0.3; }},
                  (20 - upstrokeAt(0.4)) * mmRate,
                  0,
                  0.6 * mmRate,
                  true},
        StartCase{"ARestingFingerBesideNeverBlocks",
                  {{rest(1, {-12, 6}, 0, 0.7), upstroke(2)}},
                  20 * mmRate,
                  0,
                  1.5,
                  true},
        StartCase{"ARestingFingerBesideASidewaysSlide",
                  {{rest(1, {-5, 8}, 0, 0.7), slide(2, {-15, -5}, {15, -5}, 0, 0.1, 0.4, 0.7)}},
                  0,
                  30 * mmRate,
                  1.5,
                  true},
        StartCase{"PointerMotionDoesNotStopAScroll",
                  {{upstroke()}, 0.0005, 1, [](double at) { return at > 0.3 && at < 0.45; }},
                  20 * mmRate,
                  0,
                  1.5,
                  true},
        StartCase{"AButtonStopsAScroll",
                  {{upstroke()}, 0.0005, 1, [](double) { return false; }, from(0.3)},
                  upstrokeAt(0.3) * mmRate,
                  0,
                  0.5 * mmRate,
                  true}),
    [](const auto& param) { return param.param.name; });

// ---- the axis lock ---------------------------------------------------------------------------

struct AxisCase {
    std::string name;
    std::function<Mm(double)> path; // over 0 to 1 s, lifted at 1.1 s
    double vertical = 0;
    double verticalTolerance = 2;
    // A range, not a value with a tolerance, because a change of axis uses up some of the travel.
    // Rows that leave both bounds at 0 demand exactly no horizontal scrolling.
    double horizontalLeast = 0;
    double horizontalMost = 0;
};

std::ostream& operator<<(std::ostream& out, const AxisCase& c) {
    return out << c.name;
}

class AxisLock : public testing::TestWithParam<AxisCase> {};

TEST_P(AxisLock, KeepsTheStartingAxisUntilTheOtherClearlyTakesOver) {
    const AxisCase& c = GetParam();
    ScrollEngine engine = engineFor(ScrollMode::smooth);
    // Each path stands still by 0.85 s at the latest apart from the sine wobble, so the lift at
    // 1.1 s comes after the whole stroke.
    const Played run = play(engine, Recording{{Contact{1, 0, 1.1, c.path}}}.packets());
    const Totals sum = run.totals();
    EXPECT_NEAR(static_cast<double>(sum.vertical), c.vertical, c.verticalTolerance);
    EXPECT_GE(static_cast<double>(sum.horizontal), c.horizontalLeast);
    EXPECT_LE(static_cast<double>(sum.horizontal), c.horizontalMost);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AxisLock,
    testing::Values(
        AxisCase{"ASidewaysWobbleStaysVertical",
                 [](double at) {
                     // Swings 1.5 mm to either side four times a second. The upward stroke ends at
                     // 0.8 s but the swing goes on until the lift, so even sideways motion with
                     // nothing upright beside it must not change the axis here.
                     return Mm{1.5 * std::sin(2 * 3.14159265 * 4 * at), 10 - 20 * stroke(at / 0.8)};
                 },
                 20 * mmRate},
        AxisCase{"ADiagonalThatStartsUprightStaysUpright",
                 [](double at) {
                     // Both axes share one progress value, so the direction is the same
                     // throughout: 8 mm across for 20 mm up. The 8 mm are dropped, not added to
                     // the vertical amount.
                     const double p = stroke(at / 0.8);
                     return Mm{8 * p, 10 - 20 * p};
                 },
                 20 * mmRate},
        AxisCase{"ABriefSidewaysJerkDoesNotTakeOver",
                 [](double at) {
                     // The jerk falls in the fastest part of the upstroke. In its 50 ms the finger
                     // goes 2.5 mm sideways against about 2.3 mm up, so sideways leads for a
                     // moment, and that must not be enough.
                     return Mm{2.5 * stroke((at - 0.4) / 0.05), 10 - 20 * stroke(at / 0.8)};
                 },
                 20 * mmRate},
        // 15 mm up, then 25 mm right: the second part scrolls sideways, less what it took to
        // show that it had taken over.
        AxisCase{"SidewaysClearlyTakesOver",
                 [](double at) {
                     // The upward part ends at 0.4 s and the sideways part starts at 0.45 s. Up to
                     // 6 of the 25 mm may go into the change of axis; more than 25 mm would mean
                     // travel counted twice.
                     return Mm{25 * stroke((at - 0.45) / 0.4), 10 - 15 * stroke(at / 0.4)};
                 },
                 15 * mmRate, 2, (25 - 6) * mmRate, 25 * mmRate}),
    [](const auto& param) { return param.param.name; });

// ---- momentum --------------------------------------------------------------------------------

// A flick towards the top: 20 mm over 0.2 s, lifted three quarters through, still fast.
Contact flick(std::int64_t id = 1, double landAt = 0) {
    // With landAt = 0 the stroke starts at 0.02 s and is cut off at 0.17 s, three quarters of 0.2
    // s. By then it has covered about 17.9 mm and still moves at about 105 mm/s. Tests below use
    // 0.17 s as the lift, so change them together.
    return slide(id, {0, 10}, {0, -10}, landAt, landAt + 0.02, 0.2, landAt + 0.17);
}

// The pointers lead into run.outputs, so the run must outlive the result and stay unchanged; a
// temporary Played would leave them dangling.
std::vector<const Output*> ticksOf(const Played& run) {
    std::vector<const Output*> ticks;
    for (const Output& out : run.outputs) {
        if (out.tick) {
            ticks.push_back(&out);
        }
    }
    return ticks;
}

TEST(Momentum, GlidesOnAFixedGridDecayingWithTheTimeConstantAndEndsInTime) {
    ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
    const Played run = play(engine, Recording{{flick()}}.packets());
    ASSERT_TRUE(run.lastLift);
    const double lift = *run.lastLift;
    const auto ticks = ticksOf(run);
    // Also guards the indexing below, where sumOf() reads the first 20 ticks without a bounds
    // check.
    ASSERT_GT(ticks.size(), 50U);

    // Absolute deadlines: every one on the grid from the lift but the last, the glide's end.
    for (std::size_t i = 0; i + 1 < run.deadlines.size(); ++i) {
        // Ticks since the lift. A whole number shows that deadlines are counted from the lift and
        // not from the previous tick, so small errors can't add up over the glide.
        const double k = (run.deadlines[i] - lift) / ScrollEngine::tickSeconds;
        EXPECT_NEAR(k, std::round(k), 1e-6) << "deadline " << i;
        const double gap = run.deadlines[i + 1] - run.deadlines[i];
        // The last gap leads to the end of the glide, which may fall between two grid points, so
        // it can be shorter than a tick but not longer.
        if (i + 2 < run.deadlines.size()) {
            EXPECT_NEAR(gap, ScrollEngine::tickSeconds, 1e-9) << "deadline " << i;
        } else {
            EXPECT_LE(gap, ScrollEngine::tickSeconds + 1e-9) << "the end";
        }
    }
    EXPECT_LE(run.deadlines.back() - lift, ScrollEngine::longestGlideSeconds + 1e-9);
    EXPECT_EQ(engine.state(), State::idle);
    EXPECT_FALSE(engine.deadline());

    // The same way as the scroll, never growing; over 10 ticks it falls by exp(-0.08 / tau).
    for (std::size_t i = 0; i + 1 < ticks.size(); ++i) {
        EXPECT_GE(ticks[i]->step.wheel.verticalHiRes, 0);
        // Steps are whole units, so one may exceed the step before it by a unit although the speed
        // falls: amounts of 2.6 and 2.5 with the fraction carried over can come out as 2 and then
        // 3.
        EXPECT_LE(ticks[i + 1]->step.wheel.verticalHiRes, ticks[i]->step.wheel.verticalHiRes + 1);
        EXPECT_EQ(ticks[i]->step.wheel.horizontalHiRes, 0);
    }
    const auto sumOf = [&](std::size_t from, std::size_t count) {
        double sum = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            sum += ticks[i]->step.wheel.verticalHiRes;
        }
        return sum;
    };
    // Each tick of the second ten comes ten ticks after its partner in the first, so each pair has
    // this same ratio and so do the sums, whatever the starting speed. Summing ten also evens out
    // the rounding to whole units.
    const double expectedRatio = std::exp(-10 * ScrollEngine::tickSeconds / ScrollEngine::glideTau);
    EXPECT_NEAR(sumOf(10, 10) / sumOf(0, 10), expectedRatio, 0.03);

    // It starts at the speed the finger scrolled in its last 50 ms.
    double fingerHiRes = 0;
    // Takes the frames from 50 ms before the lift up to it, leaving out the empty report at the
    // lift itself and all ticks.
    for (const Output& out : run.outputs) {
        if (!out.tick && out.time < lift && out.time >= lift - 0.05) {
            fingerHiRes += out.step.wheel.verticalHiRes;
        }
    }
    const double fingerRate = fingerHiRes / 0.05;
    const double glideRate = sumOf(0, 3) / (3 * ScrollEngine::tickSeconds);
    // The margin is wide because the finger is slowing down at the lift, only about six reports
    // fall into the window, and the glide already decays during its first three ticks.
    EXPECT_NEAR(glideRate / fingerRate, 1.0, 0.35);
}

TEST(Momentum, LateTicksLoseNothing) {
    const auto packets = Recording{{flick()}}.packets();
    ScrollEngine onTime = engineFor(ScrollMode::smoothWithMomentum);
    const Totals reference = play(onTime, packets).totals();
    // Without this, an engine that never scrolled would pass by matching zero with zero.
    ASSERT_GT(reference.vertical, 0);
    // The delay is added to every tick, not just the first. At 0.1 s a single tick has to make up
    // for several grid steps, and the total may still differ by one unit at most.
    for (const double late : {0.003, 0.02, 0.1}) {
        ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
        const Totals sum = play(engine, packets, late).totals();
        EXPECT_NEAR(static_cast<double>(sum.vertical), static_cast<double>(reference.vertical), 1)
            << late << " s late";
        EXPECT_EQ(sum.verticalDetents, sum.vertical / 120);
    }
}

struct NoGlideCase {
    std::string name;
    ScrollMode mode;
    Contact finger;
};

std::ostream& operator<<(std::ostream& out, const NoGlideCase& c) {
    return out << c.name;
}

class NoGlide : public testing::TestWithParam<NoGlideCase> {};

TEST_P(NoGlide, AfterTheLift) {
    ScrollEngine engine = engineFor(GetParam().mode);
    const Played run = play(engine, Recording{{GetParam().finger}}.packets());
    // Shows that the finger did scroll, so the missing deadlines below mean that no glide started
    // and not that nothing happened.
    EXPECT_GT(run.totals().vertical, 0) << "it scrolled first";
    EXPECT_TRUE(run.deadlines.empty());
    EXPECT_EQ(engine.state(), State::idle);
}

// All three lift after scrolling upwards; they differ in the mode and in how fast the finger still
// was at the end.
INSTANTIATE_TEST_SUITE_P(
    Lifts, NoGlide,
    testing::Values(NoGlideCase{"WithoutMomentum", ScrollMode::smooth, flick()},
                    // The stroke is over 80 ms before the lift.
                    NoGlideCase{"AFingerThatStoppedFirst", ScrollMode::smoothWithMomentum,
                                slide(1, {0, 10}, {0, -10}, 0, 0.02, 0.2, 0.3)},
                    NoGlideCase{"AFingerLiftedSlowly", ScrollMode::smoothWithMomentum,
                                Contact{1, 0, 0.6,
                                        [](double at) {
                                            // A steady 20 mm/s without the stroke profile, so the
                                            // speed at the lift is the same as throughout: 12 mm
                                            // in 0.6 s, against about 105 mm/s when flick() lifts.
                                            return Mm{0, 5 - 20 * at};
                                        }}}),
    [](const auto& param) { return param.param.name; });

// Everything that stops a glide, 0.2 s into it.
struct StopCase {
    std::string name;
    // Gets the engine in mid-glide and the current time, and returns the step the engine wrote.
    // Calls that give no step return an empty one, so all rows go through the same checks.
    std::function<ScrollStep(ScrollEngine&, double)> stop;
    bool touchMoved = false;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) {
    return out << c.name;
}

class GlideStop : public testing::TestWithParam<StopCase> {};

TEST_P(GlideStop, EndsItAtOnce) {
    ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
    std::vector<ScrollEngine::LogEntry> bugs;
    engine.setLogHook([&](const ScrollEngine::LogEntry& entry) {
        if (entry.bug) {
            bugs.push_back(entry);
        }
    });
    const auto packets = Recording{{flick()}}.packets();
    // play() won't do here, as it would tick the glide to its end. No ticks are needed between
    // these packets: the glide starts with the last one, the empty report at the lift.
    for (const Packet& packet : packets) {
        engine.frame(packet.fingers, packet.time, false, false);
    }
    const double lift = packets.back().time;
    std::int64_t glided = 0;
    // The deadline is asked for again after every tick, because each tick moves it on.
    while (engine.deadline() && *engine.deadline() < lift + 0.2) {
        glided += engine.tick(*engine.deadline()).wheel.verticalHiRes;
    }
    ASSERT_GT(glided, 0);
    // The glide must still be running, or the row would stop something that had already ended.
    ASSERT_TRUE(engine.deadline());

    const ScrollStep stopped = GetParam().stop(engine, lift + 0.2);
    // Stopping must not write what was left of the glide in one go.
    EXPECT_TRUE(stopped.wheel.empty());
    EXPECT_EQ(stopped.touchMoved, GetParam().touchMoved);
    EXPECT_FALSE(engine.deadline());
    // Not a check for idle, since a new touch leaves the engine with a finger down.
    EXPECT_NE(engine.state(), State::gliding);
    EXPECT_TRUE(bugs.empty());
    // A tick that was already due when it stopped writes nothing, and is reported.
    EXPECT_TRUE(engine.tick(lift + 0.21).wheel.empty());
    // Exactly one report from an engine that is still on. With the system's wheel chosen it is
    // off, and the late tick passes without a report.
    EXPECT_EQ(bugs.size(), engine.active() ? 1U : 0U);
}

// Its id differs from the flick's, so the engine sees a new contact and not the old finger again.
const std::vector<Finger> oneFinger = {Finger{7, 0.5, 0.5}};

// The last two arguments of frame() are pointer motion and held button, in that order. The click
// and pointer rows pass no fingers: either one ends a glide without a touch.
INSTANTIATE_TEST_SUITE_P(
    Stops, GlideStop,
    testing::Values(
        StopCase{"ANewTouchThatIsNoTap",
                 [](ScrollEngine& e, double at) { return e.frame(oneFinger, at, false, false); },
                 true},
        StopCase{"AClick", [](ScrollEngine& e, double at) { return e.frame({}, at, false, true); }},
        StopCase{"PointerMotion",
                 [](ScrollEngine& e, double at) { return e.frame({}, at, true, false); }},
        StopCase{"Stop",
                 [](ScrollEngine& e, double) {
                     e.stop();
                     return ScrollStep{};
                 }},
        StopCase{"MomentumSwitchedOff",
                 [](ScrollEngine& e, double) {
                     e.configure(ScrollSettings{ScrollMode::smooth, 1.0}, magicMouse);
                     return ScrollStep{};
                 }},
        StopCase{"TheSystemsWheelChosen",
                 [](ScrollEngine& e, double) {
                     e.configure(ScrollSettings{ScrollMode::system, 1.0}, magicMouse);
                     return ScrollStep{};
                 }},
        StopCase{"AnotherSurface",
                 [](ScrollEngine& e, double) {
                     // Hands back the engine's own settings, so the size of the surface is the
                     // only change.
                     e.configure(e.settings(), SurfaceSize{80, 50});
                     return ScrollStep{};
                 }}),
    [](const auto& param) { return param.param.name; });

TEST(Momentum, TheTouchThatStopsItScrollsOnlyOnceItMoves) {
    ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
    Recording recording{{flick(1), rest(2, {5, 5}, 0.4, 0.6, 1.0)}};
    // Finger 2 lands 0.23 s after the lift, rests, then slides 10 mm towards the top.
    recording.contacts[1] = Contact{2, 0.4, 1.2, [](double at) {
                                        return Mm{5, 5 - 10 * stroke((at - 0.7) / 0.3)};
                                    }};
    const auto packets = recording.packets();
    const Played run = play(engine, packets);
    // The touch is first seen in the first report at or after 0.4 s, not at 0.4 s exactly, and the
    // glide may run until that report. The real time is therefore looked up.
    const auto landing = std::find_if(packets.begin(), packets.end(), [](const Packet& p) {
        return !p.fingers.empty() && p.fingers.front().id == 2;
    });
    ASSERT_NE(landing, packets.end());
    const double landed = landing->time;
    // totals() includes both ends of its range, so the microsecond keeps the landing frame out of
    // the glide's share.
    ASSERT_GT(run.totals(0.17, landed - 1e-6).vertical, 0) << "it glided";
    EXPECT_EQ(run.totals(landed, 0.7).vertical, 0) << "the touch stopped it and rested";
    EXPECT_NEAR(static_cast<double>(run.totals(0.7, 2).vertical), 10 * mmRate, 2);
    // The glide ended where the touch landed, and the slide did not glide on: it stopped on
    // the surface before it lifted.
    ASSERT_FALSE(run.deadlines.empty());
    EXPECT_LT(run.deadlines.back(), landed);
}

TEST(Momentum, ARestingFingerLetsItGlideAndStopsItWhenItSlides) {
    for (const bool slides : {false, true}) {
        ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
        // Finger 2 rests beside the flick and stays 1.5 s; in the second run it slides 4 mm
        // sideways 0.2 s after the lift.
        Contact resting{2, 0, 1.8, [slides](double at) {
                            // In the sliding run the finger moves from 0.37 to 0.42 s; otherwise
                            // the added term is 0 and only the noise is left.
                            return Mm{-10 + (slides ? 4 * stroke((at - 0.37) / 0.05) : 0), 8};
                        }};
        resting.wobbleUnits = 1.0;
        const Played run = play(engine, Recording{{flick(1), resting}}.packets());
        const double glideEnd = run.deadlines.empty() ? 0 : run.deadlines.back();
        if (slides) {
            // The slide is over at 0.42 s, so the last deadline must come during it or just after.
            EXPECT_LT(glideEnd, 0.45) << "the resting finger's slide stopped it";
        } else {
            // Finger 2 stays down until 1.8 s, so the glide has to start with one finger still on
            // the surface and last at least a second.
            EXPECT_GT(glideEnd, 0.17 + 1.0) << "it glided on beside the resting finger";
        }
    }
}

// ---- swipes ------------------------------------------------------------------------------------

struct SwipeCase {
    std::string name;
    Recording recording;
    int left = 0;
    int right = 0;
    // Whether any hi-res amount is expected. It is separate from the swipes because a row may
    // expect neither, as when the pointer moves.
    bool scrolls = false;
};

std::ostream& operator<<(std::ostream& out, const SwipeCase& c) {
    return out << c.name;
}

// Two fingers 13 mm apart sliding `dx` mm sideways (and `dy` towards the user) over `duration`,
// the second 10 ms behind the first, `dx2` for the second when it goes its own way.
Recording pair(double dx, double duration, double dy = 0, std::optional<double> dx2 = {}) {
    // Both fingers lift together, 60 ms after the first has stopped and 50 ms after the second.
    // For a duration of 0.15 s that is 0.26 s.
    const double lift = 0.05 + duration + 0.06;
    // Each finger's path is centred on x = 0: dx = 30 runs from -15 to 15. A dx2 of -30 sends the
    // second from 15 to -15, against the first.
    return Recording{{slide(1, {-dx / 2, -5}, {dx / 2, -5 + dy}, 0, 0.05, duration, lift),
                      slide(2, {-dx2.value_or(dx) / 2, 8}, {dx2.value_or(dx) / 2, 8 + dy}, 0.01,
                            0.06, duration, lift)}};
}

class Swipes : public testing::TestWithParam<SwipeCase> {};

TEST_P(Swipes, TwoFingersSidewaysQuicklyAreASwipeThatNeverScrolls) {
    const SwipeCase& c = GetParam();
    // Momentum is on so that a swipe that wrongly turned into a glide would show up as deadlines.
    ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
    const auto packets = c.recording.packets();
    const Played run = play(engine, packets);
    const Totals sum = run.totals();
    EXPECT_EQ(sum.swipesLeft, c.left);
    EXPECT_EQ(sum.swipesRight, c.right);
    if (c.left + c.right > 0) {
        EXPECT_EQ(sum.vertical, 0);
        EXPECT_EQ(sum.horizontal, 0);
        EXPECT_TRUE(run.deadlines.empty()) << "a swipe does not glide";
        EXPECT_TRUE(movedMarks(run, packets).any) << "a swipe is no tap";
    }
    // Compares two truth values, so a row fails both when it scrolls against expectation and when
    // it should scroll but doesn't.
    EXPECT_EQ(sum.vertical != 0 || sum.horizontal != 0, c.scrolls);
    EXPECT_EQ(engine.state(), State::idle);
}

// The first number is swipes to the left, the second to the right. The 30 mm count as a swipe in
// 0.15 s and in 0.45 s, about 200 and 67 mm/s on average, but scroll in 1.5 s, at 20 mm/s.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Swipes,
    testing::Values(
        SwipeCase{"QuicklyRight", pair(30, 0.15), 0, 1},
        SwipeCase{"QuicklyLeft", pair(-30, 0.15), 1, 0},
        SwipeCase{"AtAModeratePace", pair(30, 0.45), 0, 1},
        SwipeCase{"SlowlySidewaysScrolls", pair(30, 1.5), 0, 0, true},
        SwipeCase{"QuicklyUprightScrolls", pair(0, 0.15, -20), 0, 0, true},
        SwipeCase{"OppositeWaysIsNoSwipe", pair(30, 0.15, 0, -30), 0, 0, true},
        SwipeCase{"ThreeFingersAreNoSwipe",
                  [] {
                      // The third finger lifts at 0.26 s, the same moment as this pair, so there
                      // is no stretch in which two fingers are left to swipe alone.
                      Recording r = pair(30, 0.15);
                      r.contacts.push_back(slide(3, {-15, 18}, {15, 18}, 0, 0.05, 0.15, 0.26));
                      return r;
                  }(),
                  0, 0, true},
        SwipeCase{"OneFingerBesideARestingOneScrolls",
                  Recording{{rest(1, {0, 8}, 0, 0.3),
                             slide(2, {-15, -5}, {15, -5}, 0, 0.05, 0.15, 0.26)}},
                  0, 0, true},
        SwipeCase{"NotWhileThePointerMoves",
                  [] {
                      Recording r = pair(30, 0.15);
                      r.pointer = [](double) { return true; };
                      return r;
                  }(),
                  0, 0, false},
        // Right, then back left without lifting: one swipe, and the way back scrolls nothing.
        SwipeCase{"OnceATouch",
                  Recording{{Contact{1, 0, 0.6,
                                     [](double at) {
                                         // Goes right from 0.05 to 0.2 s and back from 0.3 to 0.45
                                         // s. The way back is as long and as fast as the row that
                                         // swipes left, so it is only the earlier swipe in the
                                         // same touch that keeps it from counting.
                                         return Mm{30 * stroke((at - 0.05) / 0.15) -
                                                       30 * stroke((at - 0.3) / 0.15),
                                                   -5};
                                     }},
                             Contact{2, 0, 0.6,
                                     [](double at) {
                                         return Mm{30 * stroke((at - 0.06) / 0.15) -
                                                       30 * stroke((at - 0.31) / 0.15),
                                                   8};
                                     }}}},
                  0, 1}),
    [](const auto& param) { return param.param.name; });

// ---- taps ------------------------------------------------------------------------------------

// The recognizer fed as the reader will feed it: the engine's mark before the frame.
std::vector<std::int64_t> taps(const std::vector<Packet>& packets, ScrollEngine* engine) {
    // With a null engine the recognizer works alone, which gives tests a result to compare
    // against.
    GestureState recognizer;
    std::vector<std::int64_t> found;
    for (const Packet& packet : packets) {
        if (engine != nullptr) {
            // Ticks due before the packet run first, so that the times the engine gets never go
            // backwards and a glide is still under way when the next touch lands.
            while (engine->deadline() && *engine->deadline() < packet.time) {
                engine->tick(*engine->deadline());
            }
            // The mark has to reach the recognizer before the update below, or this packet would
            // be judged without knowing that the touch moved.
            if (engine->frame(packet.fingers, packet.time, false, false).touchMoved) {
                recognizer.markMoved();
            }
        }
        if (const auto tap = recognizer.update(packet.fingers, packet.time)) {
            found.push_back(*tap);
        }
    }
    return found;
}

TEST(Taps, ATouchThatScrolledIsNoTapAndAStillOneIsOne) {
    // 3 mm sideways in 0.1 s: within the recognizer's own radius (0.045 of the 90 mm width).
    const auto flickPackets = Recording{{slide(1, {0, 0}, {3, 0}, 0, 0.03, 0.1, 0.15)}}.packets();
    // The control run: the path alone is a tap, so the empty result below can only come from the
    // engine's mark.
    ASSERT_EQ(taps(flickPackets, nullptr), std::vector<std::int64_t>{1})
        << "the recognizer alone takes it for a tap";
    ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
    EXPECT_TRUE(taps(flickPackets, &engine).empty());

    // A fresh engine, because this recording starts again at time 0 and the first engine has
    // already seen later times.
    ScrollEngine still = engineFor(ScrollMode::smoothWithMomentum);
    EXPECT_EQ(taps(Recording{{rest(1, {0, 0}, 0, 0.12, 1.0)}}.packets(), &still),
              std::vector<std::int64_t>{1});
}

TEST(Taps, TheTapThatStopsAGlideIsNoneAndTheNextOneIs) {
    ScrollEngine engine = engineFor(ScrollMode::smoothWithMomentum);
    // The flick lifts at 0.17 s, finger 2 lands at 0.4 s while the glide runs, and finger 3 lands
    // at 3.0 s, when there is no glide left to stop. One engine and one recognizer see all three,
    // so a mark kept too long would show in the last touch.
    Recording recording{{flick(1), rest(2, {0, 0}, 0.4, 0.5, 1.0), rest(3, {0, 0}, 3.0, 3.1, 1.0)}};
    EXPECT_EQ(taps(recording.packets(), &engine), std::vector<std::int64_t>{1});
}

// ---- the log and the off states ----------------------------------------------------------------

TEST(Log, TellsEveryTransitionAndWhatShouldNeverCome) {
    ScrollEngine engine = engineFor(ScrollMode::smooth);
    std::vector<std::string> lines;
    engine.setLogHook([&](const ScrollEngine::LogEntry& entry) {
        // Starting with a std::string makes the rest of the chain string concatenation. The note
        // is added for bugs only, so ordinary transitions compare as fixed text.
        lines.push_back(std::string(entry.bug ? "bug " : "") + toString(entry.from) + " -" +
                        toString(entry.event) + "-> " + toString(entry.to) +
                        (entry.bug ? std::string(": ") + entry.note : ""));
    });
    play(engine, Recording{{upstroke()}}.packets());
    // Compares the whole list, so an entry for every frame, or a second one for the same change,
    // would fail as well.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"idle -touch-> touching", "touching -motion-> scrolling",
                                        "scrolling -allLifted-> idle"}));
    lines.clear();
    // The order matters. The recording ended before 1.0 s, so it is this tick at 5.0 that makes
    // the time of the next frame a step back.
    engine.tick(5.0);
    engine.frame({}, 1.0, false, false);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "bug idle -tick-> idle: a tick without a glide");
    // rfind() with position 0 tests whether the line starts with this text; what follows it is
    // left open.
    EXPECT_EQ(lines[1].rfind("bug idle -motion-> idle: a time before", 0), 0U) << lines[1];
}

TEST(Off, TheSystemsWheelAndASurfaceOfNoSizeScrollNothing) {
    const auto packets = Recording{{flick()}}.packets();
    ScrollEngine system = engineFor(ScrollMode::system);
    EXPECT_FALSE(system.active());
    const Played systemRun = play(system, packets);
    EXPECT_EQ(systemRun.totals().vertical, 0);
    EXPECT_FALSE(movedMarks(systemRun, packets).any) << "the kernel's wheel marks it instead";

    // Set up by hand, since engineFor() always passes the Magic Mouse's size.
    ScrollEngine unknown;
    int bugs = 0;
    // Set before configure(), because the report being counted comes from that call.
    unknown.setLogHook([&](const ScrollEngine::LogEntry& entry) { bugs += entry.bug ? 1 : 0; });
    // One side of zero is enough to keep the engine off, even with a usable height.
    unknown.configure(ScrollSettings{}, SurfaceSize{0, 51.9});
    EXPECT_FALSE(unknown.active());
    EXPECT_EQ(bugs, 1);
    // Frames are still accepted while the engine is off; they just scroll nothing.
    EXPECT_EQ(play(unknown, packets).totals().vertical, 0);
}

} // namespace
} // namespace qb::scrolltest
