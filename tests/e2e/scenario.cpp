// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario.h"

#include <array>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCheckBox>

#include "grab_events.h"
#include "virtual_input.h"

namespace qb::e2e {

using namespace vmtest;

namespace {

// Finger positions: apart from each other, away from the middle band where one firm touch
// makes the driver report the middle button, and still, so the driver makes no wheel events.
constexpr int kFirstX = -900;
// Four fingers land at x = -900, -350, 200 and 750.
constexpr int kFingerSpacing = 550;
constexpr int kFingerY = 200;
// A scroll step: more than one wheel detent ((64 - scroll_speed 32) * 7 = 224 units).
constexpr int kScrollStep = 300;
constexpr milliseconds kScrollPause{15};
constexpr milliseconds kMotionPause{8};
// After the last step: long enough for an action due 80 ms after a lift, on a slow VM.
constexpr milliseconds kSettle{700};
// Shorter than kSettle because play() reads the clone second, when its events have had the whole
// settle time to queue up.
constexpr milliseconds kDrainWindow{60};

} // namespace

// Like the factories below, it fills in only the fields that play() reads for its op; the rest
// stay empty.
Step touch(int fingers) {
    return Step{Op::touch, fingers, {}, {}, {}};
}
Step lift() {
    return Step{Op::lift, 0, {}, {}, {}};
}
Step press() {
    return Step{Op::press, 0, {}, {}, {}};
}
Step release() {
    return Step{Op::release, 0, {}, {}, {}};
}
Step scroll(int steps) {
    return Step{Op::scroll, steps, {}, {}, {}};
}
Step motion(int packets) {
    return Step{Op::motion, packets, {}, {}, {}};
}
Step wait(milliseconds duration) {
    return Step{Op::wait, 0, duration, {}, {}};
}
// The action may run more than once, as a scenario can be played for several mouse models, so it
// must not hold references to locals of the caller.
Step program(std::string what, std::function<void(Program&)> action) {
    return Step{Op::program, 0, {}, std::move(what), std::move(action)};
}
Step unplug() {
    return Step{Op::unplug, 0, {}, {}, {}};
}
std::vector<Step> tap(int fingers) {
    return {touch(fingers), wait(milliseconds(120)), lift()};
}

std::ostream& operator<<(std::ostream& os, const Scenario& scenario) {
    return os << scenario.name;
}

// Ids and places depend only on the index, so a lift built with the same count names the same
// touches where they came down, and the lift adds no movement. Ids start at 1.
std::vector<Touch> fingers(int count, std::uint8_t state) {
    std::vector<Touch> touches;
    for (int i = 0; i < count; ++i) {
        Touch t;
        t.id = i + 1;
        t.x = kFirstX + kFingerSpacing * i;
        t.y = kFingerY;
        t.state = state;
        touches.push_back(t);
    }
    return touches;
}

std::vector<std::string> keysAndWheels(const std::vector<input_event>& events) {
    std::vector<std::string> out;
    for (const input_event& event : events) {
        // The high-resolution wheel codes are not counted, so a detent that the kernel reports in
        // both forms appears once.
        const bool wheel =
            event.type == EV_REL && (event.code == REL_WHEEL || event.code == REL_HWHEEL);
        if (event.type == EV_KEY || wheel) {
            out.push_back(describe(event));
        }
    }
    return out;
}

// Walks both lists in order with one cursor into the actual events. A "+" entry takes every event
// of its code that follows, so another entry for that code right after it could not match. An
// empty expectation matches only an empty list.
bool matches(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    std::size_t a = 0;
    for (const std::string& want : expected) {
        if (!want.empty() && want.back() == '+') {
            // The space closes the code name: "REL_WHEEL+" takes "REL_WHEEL -1" but not
            // "REL_WHEEL_HI_RES -120".
            const std::string prefix = want.substr(0, want.size() - 1) + " ";
            std::size_t n = 0;
            while (a < actual.size() && actual[a].starts_with(prefix)) {
                ++a;
                ++n;
            }
            if (n == 0) {
                return false;
            }
        } else {
            if (a >= actual.size() || actual[a] != want) {
                return false;
            }
            ++a;
        }
    }
    // Events left over after the last expected entry are a mismatch too.
    return a == actual.size();
}

std::vector<std::string> buttonsDown(const std::string& node) {
    std::vector<std::string> down;
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return down;
    }
    // One bit for each key code, with the size rounded up to hold KEY_MAX itself.
    std::array<unsigned char, KEY_MAX / 8 + 1> bits{};
    if (::ioctl(fd, EVIOCGKEY(bits.size()), bits.data()) >= 0) {
        for (const unsigned code :
             {unsigned{BTN_LEFT}, unsigned{BTN_RIGHT}, unsigned{BTN_MIDDLE}}) {
            // BTN_RIGHT is 273, so its state is bit 1 of byte 34.
            if ((bits[code / 8] & (1U << (code % 8))) != 0) {
                down.push_back(codeName(EV_KEY, code));
            }
        }
    }
    ::close(fd);
    return down;
}

EvdevReader monotonicReader(const std::string& node) {
    EvdevReader reader(node);
    // Evdev stamps events with the realtime clock by default, and msSince() would then subtract
    // times of two different clocks.
    if (libevdev_set_clock_id(reader.device(), CLOCK_MONOTONIC) != 0) {
        throw std::runtime_error("EVIOCSCLOCKID failed on " + node);
    }
    return reader;
}

// Both times are brought to nanoseconds: an event at 12 s 345000 us against a start at 12.260 s
// gives 85. The result is negative when the event came first.
double msSince(const input_event& event, Clock::time_point since) {
    const double eventNs = static_cast<double>(event.input_event_sec) * 1e9 +
                           static_cast<double>(event.input_event_usec) * 1e3;
    const double sinceNs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since.time_since_epoch()).count());
    return (eventNs - sinceNs) / 1e6;
}

Stage::~Stage() {
    if (mouse_ && !mouse_->destroyed()) {
        mouse_->destroy();
    }
}

void Stage::plugIn(Model model) {
    mouse_ = MagicMouse::create(model);
    // The node must exist before the reconnect below, or the program would have no mouse to find.
    mouseNode_ = mouse_->waitForEventNode(deadlineIn(kNodeWait));
    const bool ready = onMain([this] {
        program_.controller().reconnect();
        return program_.view().ready();
    });
    if (!ready) {
        throw std::runtime_error("the program did not connect to " + mouse_->name() + " at " +
                                 mouseNode_);
    }
    clone_.reset(); // a new mouse may get a new clone
}

void Stage::unplugMouse() {
    if (!mouse_ || mouse_->destroyed()) {
        return;
    }
    mouse_->destroy();
    // Waiting until the node is gone keeps later steps from taking the old mouse's node for a live
    // one.
    if (!waitForPathGone(mouseNode_, deadlineIn(kNodeWait))) {
        throw std::runtime_error(mouseNode_ + " is still there after the unplug");
    }
}

void Stage::switchOn() {
    const bool on = onMain([this] {
        // The click toggles, so it is made only when the gestures are off. The state is then read
        // again, as the program may have refused to stay on.
        if (!program_.gesturesOn()) {
            program_.clickCheckbox();
        }
        return program_.gesturesOn();
    });
    if (!on) {
        throw std::runtime_error("the checkbox did not stay on");
    }
}

// Needs the gestures switched on, because the clone comes with the grab. The reader of the
// program's own device is opened once and kept, while the clone's is replaced when its path
// changes. Each path is copied into a string on the main thread, so no pointer into the program's
// state is used from this one.
void Stage::openReaders() {
    if (!own_) {
        const std::string node = onMain([this] {
            const char* path = program_.platform().real().outputNode();
            return std::string(path != nullptr ? path : "");
        });
        if (node.empty()) {
            throw std::runtime_error("the program's own device was not made");
        }
        own_.emplace(monotonicReader(node));
    }
    const std::string cloneNode = onMain([this] {
        const char* path = program_.platform().real().cloneNode();
        return std::string(path != nullptr ? path : "");
    });
    if (cloneNode.empty()) {
        throw std::runtime_error("the grab made no clone");
    }
    // An equal path does not prove it is the same device, since node numbers are reused; that is
    // why plugIn() drops the reader.
    if (!clone_ || clone_->path() != cloneNode) {
        clone_.emplace(monotonicReader(cloneNode));
    }
}

void Stage::drain() {
    if (own_) {
        (void)own_->readFor(kDrainWindow);
    }
    if (clone_) {
        (void)clone_->readFor(kDrainWindow);
    }
}

// Brings the stage to the same state whatever the scenario before it left behind. The mouse is
// kept if it is plugged in and of the right model. The drain comes last, so that events caused by
// the setup are not counted as the scenario's.
void Stage::prepare(Model model, const Scenario& scenario) {
    if (!mouse_ || mouse_->destroyed() || mouse_->model() != model) {
        unplugMouse();
        plugIn(model);
    }
    onMain([this, &scenario] {
        Controller& c = program_.controller();
        // Pausing first makes switchOn() below start the gestures afresh, with the new slots in
        // place.
        if (program_.gesturesOn()) {
            c.pause();
        }
        program_.platform().setActive(false);
        // All eight slots are reset first, so an override from an earlier scenario does not
        // linger. A row with {1, action::right} then changes slot 1 alone.
        for (int slot = 0; slot < 8; ++slot) {
            c.profiles().setAction(kDefaultSlots[slot], slot);
        }
        for (const auto& [slot, code] : scenario.slotCodes) {
            c.profiles().setAction(code, slot);
        }
    });
    switchOn();
    openReaders();
    drain();
}

// Call prepare() or openReaders() first, because the mouse and both readers are used unchecked.
// Steps run in turn on the calling thread, and only program actions go to the main thread. Nothing
// is read until the steps are over; events wait in the readers' queues.
Outcome Stage::play(const Scenario& scenario) {
    int down = 0;
    int scrolled = 0;
    std::optional<Clock::time_point> lastLift;
    for (const auto& group : scenario.steps) {
        for (const Step& step : group) {
            switch (step.op) {
            case Op::touch:
                mouse_->sendTouches(fingers(step.count, touch_state::kStart));
                down = step.count;
                scrolled = 0;
                break;
            case Op::lift:
                // Taken before the report is sent, so the measured delay includes the report's own
                // way in.
                lastLift = Clock::now();
                mouse_->sendTouches(fingers(down, touch_state::kLifted));
                down = 0;
                break;
            case Op::press:
                mouse_->sendButtons(true, false);
                break;
            case Op::release:
                mouse_->sendButtons(false, false);
                break;
            case Op::scroll:
                for (int i = 0; i < step.count; ++i) {
                    scrolled += kScrollStep;
                    // With no fingers down, one is used for the slide. The offset adds up over the
                    // steps, so four of them put the first finger at y = 500, 800, 1100 and 1400
                    // while the others stay still.
                    auto touches = fingers(down > 0 ? down : 1, touch_state::kDrag);
                    touches[0].y = kFingerY + scrolled;
                    mouse_->sendTouches(touches);
                    std::this_thread::sleep_for(kScrollPause);
                }
                break;
            case Op::motion:
                for (int i = 0; i < step.count; ++i) {
                    mouse_->sendMotion(5, 3);
                    std::this_thread::sleep_for(kMotionPause);
                }
                break;
            case Op::wait:
                std::this_thread::sleep_for(step.duration);
                break;
            case Op::program:
                onMain([this, &step] { step.action(program_); });
                break;
            case Op::unplug:
                unplugMouse();
                break;
            }
        }
    }

    Outcome outcome;
    const std::vector<input_event> ownEvents = own_->readFor(kSettle);
    const std::vector<input_event> cloneEvents = clone_->readFor(kDrainWindow);
    outcome.own = keysAndWheels(ownEvents);
    outcome.clone = keysAndWheels(cloneEvents);
    if (lastLift) {
        // The first key event is set against the last lift, so the figure suits scenarios with a
        // single tap. With several taps it can be negative.
        for (const input_event& event : ownEvents) {
            if (event.type == EV_KEY) {
                outcome.ownMsAfterLift = msSince(event, *lastLift);
                break;
            }
        }
    }
    // Checked after the settle time, so a release still on its way is not reported as a held
    // button. A clone that went away with its mouse adds nothing.
    for (const auto& b : buttonsDown(clone_->path())) {
        outcome.held.push_back("clone " + b);
    }
    for (const auto& b : buttonsDown(own_->path())) {
        outcome.held.push_back("own device " + b);
    }
    if (mouse_ && !mouse_->destroyed()) {
        for (const auto& b : buttonsDown(mouseNode_)) {
            outcome.held.push_back("mouse " + b);
        }
    }
    return outcome;
}

} // namespace qb::e2e
