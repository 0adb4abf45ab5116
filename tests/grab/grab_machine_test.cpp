// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's rules as sequences of what the reader sees and what the machine must answer:
// the grab and the ungrab wait until no button is held, a press that races the grab backs it
// off, packets belong to the clone only while the grab holds, and the clone never keeps a
// button the mouse has let go. Times are seconds on the device's clock.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grab_machine.h"

namespace qb::detail {
namespace {

using State = GrabMachine::State;
using Event = GrabMachine::Event;
using Action = GrabMachine::Action;
using Report = GrabMachine::Report;
using Fate = GrabMachine::Fate;

Micros seconds(double s) {
    return static_cast<Micros>(s * 1e6);
}

// One thing the reader tells the machine, and what must follow.
struct Step {
    Event event;
    bool held = false; // buttons held (the kernel's for kernelButtons)
    double at = 0;     // seconds, for grabTaken and released
    State after = State::off;
    Action action = Action::none;
    Report report = Report::none;
    bool cloneHeld = false;
    bool releaseClone = false;
};

// A packet stamped at `stamp` and where it must go once the steps before it ran.
struct Ownership {
    std::size_t afterStep; // checked after this many steps
    double stamp;
    bool buttonOrWheel;
    Fate fate;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<Ownership> packets;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// The clean grab, as every case that reaches it begins.
std::vector<Step> grabAt(double at) {
    return {
        {Event::switchedOn, false, 0, State::checking, Action::readKernelButtons},
        {Event::kernelButtons, false, 0, State::grabbing, Action::grab},
        {Event::grabTaken, false, at, State::confirming, Action::readKernelButtons},
        {Event::kernelButtons, false, 0, State::grabbed, Action::none, Report::grabbed},
    };
}

std::vector<Step> then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

class GrabRules : public testing::TestWithParam<Case> {};

TEST_P(GrabRules, AnswerEachStep) {
    const Case& c = GetParam();
    GrabMachine machine;
    std::size_t next = 0;
    const auto checkPackets = [&](std::size_t done) {
        for (const Ownership& packet : c.packets) {
            if (packet.afterStep == done) {
                EXPECT_EQ(machine.fate(seconds(packet.stamp), packet.buttonOrWheel), packet.fate)
                    << "packet at " << packet.stamp << " s after step " << done;
            }
        }
    };
    checkPackets(0);
    for (const Step& step : c.steps) {
        ++next;
        const State before = machine.state();
        GrabMachine::Input input;
        input.event = step.event;
        input.at = seconds(step.at);
        input.buttonsHeld = step.held;
        input.cloneHoldsButtons = step.cloneHeld;
        const GrabMachine::Answer answer = machine.step(input);
        const std::string where = "step " + std::to_string(next) + ": " + toString(before) +
                                  " -> " + toString(step.event);
        EXPECT_EQ(machine.state(), step.after)
            << where << " ended in " << toString(machine.state());
        EXPECT_EQ(answer.action, step.action) << where;
        EXPECT_EQ(answer.report, step.report) << where;
        EXPECT_EQ(answer.releaseClone, step.releaseClone) << where;
        checkPackets(next);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, GrabRules,
    testing::Values(
        Case{"GrabsWhenNoButtonIsHeld",
             grabAt(1.0),
             {{0, 0.5, false, Fate::notOurs},
              {4, 0.9, true, Fate::notOurs}, // stamped before the grab: others saw it
              {4, 1.0, true, Fate::notOurs}, // stamped as the grab took hold: maybe too
              {4, 1.01, true, Fate::toMainThread},
              {4, 1.01, false, Fate::toClone}}}, // motion alone goes straight out
        Case{
            "GrabWaitsWhileTheReaderSeesAButtonHeld",
            then({{Event::switchedOn, true, 0, State::waiting, Action::none, Report::deferred},
                  {Event::packetEnded, true, 0, State::waiting, Action::none, Report::deferred},
                  {Event::packetEnded, false, 0, State::checking, Action::readKernelButtons}},
                 {{Event::kernelButtons, false, 0, State::grabbing, Action::grab},
                  {Event::grabTaken, false, 2.0, State::confirming, Action::readKernelButtons},
                  {Event::kernelButtons, false, 0, State::grabbed, Action::none, Report::grabbed}}),
            {{2, 1.5, true, Fate::notOurs}, {6, 2.5, true, Fate::toMainThread}}},
        Case{"GrabWaitsWhileTheKernelHasAButtonTheReaderHasNotRead",
             {{Event::switchedOn, false, 0, State::checking, Action::readKernelButtons},
              {Event::kernelButtons, true, 0, State::waiting, Action::none, Report::deferred},
              {Event::packetEnded, true, 0, State::waiting, Action::none, Report::deferred},
              {Event::packetEnded, false, 0, State::checking, Action::readKernelButtons},
              {Event::kernelButtons, false, 0, State::grabbing, Action::grab}},
             {{5, 9.0, true, Fate::notOurs}}},
        Case{"PressBetweenCheckAndGrabBacksOff",
             {{Event::switchedOn, false, 0, State::checking, Action::readKernelButtons},
              {Event::kernelButtons, false, 0, State::grabbing, Action::grab},
              {Event::grabTaken, false, 3.0, State::confirming, Action::readKernelButtons},
              {Event::kernelButtons, true, 0, State::backingOff, Action::ungrab, Report::deferred},
              {Event::released, true, 3.002, State::waiting},
              {Event::packetEnded, true, 0, State::waiting, Action::none, Report::deferred}},
             // Read after the ungrab but stamped while the grab held: only this reader has it.
             {{5, 3.001, true, Fate::toClone},
              {5, 3.002, true, Fate::notOurs},
              {5, 3.5, false, Fate::notOurs}}},
        Case{"GrabRefusedSwitchesOff",
             {{Event::switchedOn, false, 0, State::checking, Action::readKernelButtons},
              {Event::kernelButtons, false, 0, State::grabbing, Action::grab},
              {Event::grabRefused, false, 0, State::off, Action::none, Report::failed},
              {Event::packetEnded, false, 0, State::off}},
             {{3, 5.0, true, Fate::notOurs}}},
        Case{"UngrabWaitsUntilNoButtonIsHeld",
             then(grabAt(1.0), {{Event::switchedOff, true, 0, State::lettingGo},
                                {Event::packetEnded, true, 0, State::lettingGo},
                                {Event::packetEnded, false, 0, State::ungrabbing, Action::ungrab},
                                {Event::released, false, 4.0, State::off}}),
             // While letting go even a button packet goes out unchanged, so the up that
             // follows a down on the clone reaches the clone too.
             {{5, 3.0, true, Fate::toClone},
              {8, 3.9, true, Fate::toClone},
              {8, 4.0, false, Fate::notOurs}}},
        Case{"UngrabAtOnceWithNoButtonHeld",
             then(grabAt(1.0), {{Event::switchedOff, false, 0, State::ungrabbing, Action::ungrab},
                                {Event::released, false, 2.0, State::off},
                                {Event::switchedOff, false, 0, State::off}}),
             {{6, 1.5, true, Fate::toClone}, {6, 2.5, true, Fate::notOurs}}},
        Case{"SwitchedOnAgainWhileLettingGoKeepsTheGrab",
             then(grabAt(1.0),
                  {{Event::switchedOff, true, 0, State::lettingGo},
                   {Event::switchedOn, true, 0, State::grabbed, Action::none, Report::grabbed},
                   {Event::packetEnded, false, 0, State::grabbed}}),
             {{6, 2.0, true, Fate::toMainThread}}},
        // Switched off and on again before the reader took the first wish: it sees only "on",
        // and the one who switched it on waits for an answer.
        Case{"SwitchedOnWhileGrabbedAnswersAtOnce",
             then(grabAt(1.0),
                  {{Event::switchedOn, false, 0, State::grabbed, Action::none, Report::grabbed}}),
             {{5, 2.0, true, Fate::toMainThread}}},
        Case{"SwitchedOffWhileWaitingNeverGrabs",
             {{Event::switchedOn, true, 0, State::waiting, Action::none, Report::deferred},
              {Event::switchedOff, true, 0, State::off},
              {Event::packetEnded, false, 0, State::off}},
             {{3, 1.0, true, Fate::notOurs}}},
        Case{"TheCloneLetsGoOfButtonsTheMouseLetGo",
             then(grabAt(1.0), {{Event::packetEnded, true, 0, State::grabbed, Action::none,
                                 Report::none, true, false},
                                {Event::packetEnded, false, 0, State::grabbed, Action::none,
                                 Report::none, true, true},
                                {Event::switchedOff, false, 0, State::ungrabbing, Action::ungrab},
                                {Event::released, false, 2.0, State::off, Action::none,
                                 Report::none, true, true},
                                {Event::packetEnded, false, 0, State::off, Action::none,
                                 Report::none, true, true}}),
             {}}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(GrabMachine, HoldsTheGrabOnlyBetweenTakingAndReleasingIt) {
    GrabMachine machine;
    const auto step = [&machine](Event event, bool held = false) {
        GrabMachine::Input input;
        input.event = event;
        input.buttonsHeld = held;
        machine.step(input);
        return machine.holdsGrab();
    };
    EXPECT_FALSE(machine.holdsGrab());
    EXPECT_FALSE(step(Event::switchedOn));
    EXPECT_FALSE(step(Event::kernelButtons));
    EXPECT_TRUE(step(Event::grabTaken));
    EXPECT_TRUE(step(Event::kernelButtons));
    EXPECT_TRUE(step(Event::switchedOff, true));
    EXPECT_TRUE(step(Event::packetEnded, false));
    EXPECT_FALSE(step(Event::released));
}

} // namespace
} // namespace qb::detail
