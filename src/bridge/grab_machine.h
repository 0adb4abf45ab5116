// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's rules as a state machine with no clock and no device of its own. The reader
// thread feeds it what happened (the main thread's wish, the end of a packet, the outcome of a
// grab it was told to make) with the event time and whether buttons are held; the machine
// answers what to do next (look at the kernel's buttons, grab, ungrab, release the clone's
// buttons), what to tell the main thread, and who owns a packet.
//
// Why the rules are what they are:
// - The grab waits until no button is held: a button pressed before the grab would have its
//   down on the mouse and its up on the clone, and stay down on the desktop. The kernel is
//   asked before the grab (it may be ahead of what the reader has read) and again after it (a
//   press may land between the two): a press there means let go and try again later.
// - The ungrab waits until no button is held: the button's up then goes out on the clone,
//   where its down went.
// - A packet belongs to the clone only when it is stamped after the grab took hold and before
//   it was let go: packets from before may have reached other readers already.
// - The clone never holds a button the mouse does not.
#pragma once

#include <cstdint>

namespace qb::detail {

// Event times in microseconds, on the clock the device stamps its events with.
using Micros = std::int64_t;

class GrabMachine {
public:
    enum class State {
        off,        // not wanted, not grabbed
        waiting,    // wanted, not grabbed: a button is held, or a grab is not tried yet
        checking,   // wanted: asked for the kernel's buttons before grabbing
        grabbing,   // wanted: asked to grab
        confirming, // grabbed: asked for the kernel's buttons again
        backingOff, // grabbed, but a button went down meanwhile: asked to ungrab, then wait
        grabbed,    // wanted and grabbed: packets go through the main thread
        lettingGo,  // not wanted any more, still grabbed until no button is held
        ungrabbing, // asked to ungrab, then off
    };

    enum class Event {
        switchedOn,    // the main thread wants the grab
        switchedOff,   // the main thread does not want it (or it timed out)
        packetEnded,   // a SYN_REPORT, after the packet was written or passed over
        kernelButtons, // the kernel's button state, as asked for (`buttonsHeld`)
        grabTaken,     // the grab ioctl succeeded at `at`
        grabRefused,   // the grab ioctl failed
        released,      // the ungrab ioctl was made at `at`
    };

    // What the reader does next, before it reads on.
    enum class Action { none, readKernelButtons, grab, ungrab };

    // What the main thread hears of the grab.
    enum class Report { none, grabbed, deferred, failed };

    struct Input {
        Event event = Event::packetEnded;
        Micros at = 0;            // the event's time (grabTaken, released)
        bool buttonsHeld = false; // the reader's view; the kernel's for kernelButtons
        bool cloneHoldsButtons = false;
    };

    struct Answer {
        Action action = Action::none;
        Report report = Report::none;
        bool releaseClone = false; // write the ups of every button the clone holds
        bool operator==(const Answer&) const = default;
    };

    // Where a packet that ended at `stamp` goes.
    enum class Fate {
        notOurs,      // other readers may have seen it: it does not go to the clone
        toClone,      // written to the clone unchanged
        toMainThread, // its button and wheel events are asked about first
    };

    Answer step(const Input& input);
    [[nodiscard]] Fate fate(Micros stamp, bool hasButtonOrWheel) const;

    [[nodiscard]] State state() const noexcept { return state_; }
    // Whether the reader holds the kernel's grab (it lets go when it closes).
    [[nodiscard]] bool holdsGrab() const noexcept;

private:
    Answer onOff(const Input& input);
    Answer onWaiting(const Input& input);
    Answer onChecking(const Input& input);
    Answer onGrabbing(const Input& input);
    Answer onConfirming(const Input& input);
    Answer onBackingOff(const Input& input);
    Answer onGrabbed(const Input& input);
    Answer onLettingGo(const Input& input);
    Answer onUngrabbing(const Input& input);

    // From waiting: try now, or keep waiting while a button is held.
    Answer tryGrab(const Input& input);
    static Answer keepCloneHonest(const Input& input);

    static constexpr Micros never = INT64_MAX;

    State state_ = State::off;
    // Packets stamped in (ownedFrom_, ownedUntil_) go to the clone.
    Micros ownedFrom_ = never;
    Micros ownedUntil_ = never;
};

[[nodiscard]] const char* toString(GrabMachine::State state) noexcept;
[[nodiscard]] const char* toString(GrabMachine::Event event) noexcept;

} // namespace qb::detail
