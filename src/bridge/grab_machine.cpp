// SPDX-License-Identifier: GPL-3.0-or-later
#include "grab_machine.h"

namespace qb::detail {

namespace {

using State = GrabMachine::State;
using Event = GrabMachine::Event;
using Action = GrabMachine::Action;
using Report = GrabMachine::Report;
using Answer = GrabMachine::Answer;

constexpr Answer nothing{};

} // namespace

Answer GrabMachine::step(const Input& input) {
    switch (state_) {
    case State::off:
        return onOff(input);
    case State::waiting:
        return onWaiting(input);
    case State::checking:
        return onChecking(input);
    case State::grabbing:
        return onGrabbing(input);
    case State::confirming:
        return onConfirming(input);
    case State::backingOff:
        return onBackingOff(input);
    case State::grabbed:
        return onGrabbed(input);
    case State::lettingGo:
        return onLettingGo(input);
    case State::ungrabbing:
        return onUngrabbing(input);
    }
    return nothing;
}

GrabMachine::Fate GrabMachine::fate(Micros stamp, bool hasButtonOrWheel) const {
    if (stamp <= ownedFrom_ || stamp >= ownedUntil_) {
        return Fate::notOurs;
    }
    return state_ == State::grabbed && hasButtonOrWheel ? Fate::toMainThread : Fate::toClone;
}

bool GrabMachine::holdsGrab() const noexcept {
    switch (state_) {
    case State::off:
    case State::waiting:
    case State::checking:
    case State::grabbing:
        return false;
    case State::confirming:
    case State::backingOff:
    case State::grabbed:
    case State::lettingGo:
    case State::ungrabbing:
        return true;
    }
    return false;
}

Answer GrabMachine::keepCloneHonest(const Input& input) {
    Answer answer;
    answer.releaseClone = input.cloneHoldsButtons && !input.buttonsHeld;
    return answer;
}

Answer GrabMachine::tryGrab(const Input& input) {
    if (input.buttonsHeld) {
        state_ = State::waiting;
        return Answer{Action::none, Report::deferred, false};
    }
    state_ = State::checking;
    return Answer{Action::readKernelButtons, Report::none, false};
}

Answer GrabMachine::onOff(const Input& input) {
    switch (input.event) {
    case Event::switchedOn:
        return tryGrab(input);
    case Event::packetEnded:
        return keepCloneHonest(input);
    case Event::switchedOff:
    case Event::kernelButtons:
    case Event::grabTaken:
    case Event::grabRefused:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onWaiting(const Input& input) {
    switch (input.event) {
    case Event::switchedOn:
        return tryGrab(input);
    case Event::switchedOff:
        state_ = State::off;
        return nothing;
    case Event::packetEnded: {
        Answer answer = tryGrab(input);
        answer.releaseClone = keepCloneHonest(input).releaseClone;
        return answer;
    }
    case Event::kernelButtons:
    case Event::grabTaken:
    case Event::grabRefused:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onChecking(const Input& input) {
    switch (input.event) {
    case Event::kernelButtons:
        if (input.buttonsHeld) {
            state_ = State::waiting;
            return Answer{Action::none, Report::deferred, false};
        }
        state_ = State::grabbing;
        return Answer{Action::grab, Report::none, false};
    case Event::switchedOff:
        state_ = State::off;
        return nothing;
    case Event::switchedOn:
    case Event::packetEnded:
    case Event::grabTaken:
    case Event::grabRefused:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onGrabbing(const Input& input) {
    switch (input.event) {
    case Event::grabTaken:
        // Packets stamped up to now may have reached other readers too; later ones reach
        // only this reader.
        ownedFrom_ = input.at;
        ownedUntil_ = never;
        state_ = State::confirming;
        return Answer{Action::readKernelButtons, Report::none, false};
    case Event::grabRefused:
        state_ = State::off;
        return Answer{Action::none, Report::failed, false};
    case Event::switchedOn:
    case Event::switchedOff:
    case Event::packetEnded:
    case Event::kernelButtons:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onConfirming(const Input& input) {
    switch (input.event) {
    case Event::kernelButtons:
        if (input.buttonsHeld) {
            // Pressed between the first look and the grab: let go and try at a later packet.
            state_ = State::backingOff;
            return Answer{Action::ungrab, Report::deferred, false};
        }
        state_ = State::grabbed;
        return Answer{Action::none, Report::grabbed, false};
    case Event::switchedOn:
    case Event::switchedOff:
    case Event::packetEnded:
    case Event::grabTaken:
    case Event::grabRefused:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onBackingOff(const Input& input) {
    switch (input.event) {
    case Event::released:
        ownedUntil_ = input.at;
        state_ = State::waiting;
        return keepCloneHonest(input);
    case Event::switchedOn:
    case Event::switchedOff:
    case Event::packetEnded:
    case Event::kernelButtons:
    case Event::grabTaken:
    case Event::grabRefused:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onGrabbed(const Input& input) {
    switch (input.event) {
    case Event::switchedOff:
        if (input.buttonsHeld) {
            // Packets pass unchanged until the button is up, so its up goes out on the clone.
            state_ = State::lettingGo;
            return nothing;
        }
        state_ = State::ungrabbing;
        return Answer{Action::ungrab, Report::none, false};
    case Event::packetEnded:
        return keepCloneHonest(input);
    case Event::switchedOn:
        // Switched off and on again before the reader took the first wish: it sees only
        // this one, and the switch waits for an answer.
        return Answer{Action::none, Report::grabbed, false};
    case Event::kernelButtons:
    case Event::grabTaken:
    case Event::grabRefused:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onLettingGo(const Input& input) {
    switch (input.event) {
    case Event::switchedOn:
        state_ = State::grabbed;
        return Answer{Action::none, Report::grabbed, false};
    case Event::packetEnded: {
        Answer answer = keepCloneHonest(input);
        if (!input.buttonsHeld) {
            state_ = State::ungrabbing;
            answer.action = Action::ungrab;
        }
        return answer;
    }
    case Event::switchedOff:
    case Event::kernelButtons:
    case Event::grabTaken:
    case Event::grabRefused:
    case Event::released:
        return nothing;
    }
    return nothing;
}

Answer GrabMachine::onUngrabbing(const Input& input) {
    switch (input.event) {
    case Event::released:
        // Packets stamped before this reached only this reader and still go to the clone;
        // those stamped while the kernel lets go may have reached others and do not.
        ownedUntil_ = input.at;
        state_ = State::off;
        return keepCloneHonest(input);
    case Event::switchedOn:
    case Event::switchedOff:
    case Event::packetEnded:
    case Event::kernelButtons:
    case Event::grabTaken:
    case Event::grabRefused:
        return nothing;
    }
    return nothing;
}

const char* toString(GrabMachine::State state) noexcept {
    switch (state) {
    case State::off:
        return "off";
    case State::waiting:
        return "waiting";
    case State::checking:
        return "checking";
    case State::grabbing:
        return "grabbing";
    case State::confirming:
        return "confirming";
    case State::backingOff:
        return "backingOff";
    case State::grabbed:
        return "grabbed";
    case State::lettingGo:
        return "lettingGo";
    case State::ungrabbing:
        return "ungrabbing";
    }
    return "?";
}

const char* toString(GrabMachine::Event event) noexcept {
    switch (event) {
    case Event::switchedOn:
        return "switchedOn";
    case Event::switchedOff:
        return "switchedOff";
    case Event::packetEnded:
        return "packetEnded";
    case Event::kernelButtons:
        return "kernelButtons";
    case Event::grabTaken:
        return "grabTaken";
    case Event::grabRefused:
        return "grabRefused";
    case Event::released:
        return "released";
    }
    return "?";
}

} // namespace qb::detail
