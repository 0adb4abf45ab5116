// SPDX-License-Identifier: GPL-3.0-or-later
// A small language for end-to-end scenarios: a table of timed steps done to a uhid Magic Mouse
// (touches, lifts, button presses, driver-made scrolls, motion) and to the program (pause,
// activation, profile switch, ...), and the key and wheel events expected on the mouse's clone
// and on the program's own device, read back from evdev.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "program.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"

namespace qb::e2e {

using std::chrono::milliseconds;

enum class Op { touch, lift, press, release, scroll, motion, wait, program, unplug };

struct Step {
    Op op = Op::wait;
    int count = 0;                        // touch: fingers; scroll: wheel steps; motion: packets
    milliseconds duration{0};             // wait
    std::string what;                     // program: what is done, for messages
    std::function<void(Program&)> action; // program: runs on the main thread
};

[[nodiscard]] Step touch(int fingers);  // fingers 1..n come down, still, apart from each other
[[nodiscard]] Step lift();              // every finger on the surface lifts
[[nodiscard]] Step press();             // the mouse's button goes down (the driver says left)
[[nodiscard]] Step release();           // and up
[[nodiscard]] Step scroll(int steps);   // finger 1 slides far along y, one report a step
[[nodiscard]] Step motion(int packets); // the mouse moves, one relative packet each
[[nodiscard]] Step wait(milliseconds duration);
[[nodiscard]] Step program(std::string what, std::function<void(Program&)> action);
[[nodiscard]] Step unplug(); // the mouse goes away (the next scenario plugs one in)
// touch(n), held for 120 ms (a tap needs 35-300 ms of contact, with room for a slow VM), lift.
[[nodiscard]] std::vector<Step> tap(int fingers);

struct Scenario {
    std::string name;                                    // a test name: letters, digits, _
    std::vector<std::pair<int, std::int64_t>> slotCodes; // slot -> action code, over the defaults
    std::vector<std::vector<Step>> steps;                // concatenated in order
    // Expected EV_KEY and wheel events ("BTN_RIGHT 1", "KEY_C 0"); "REL_WHEEL+" stands for
    // one or more REL_WHEEL events of any value.
    std::vector<std::string> clone;
    std::vector<std::string> own;
    // The program's first event must come about 80 ms after the lift: at least 70 ms (it must
    // never run before its delay) and under 1 s.
    bool timedAfterLift = false;
};
std::ostream& operator<<(std::ostream& os, const Scenario& scenario);

// Defaults of every scenario: clicks with resting fingers not remapped, taps of 1-4 fingers
// left, right, middle and copy.
inline constexpr std::int64_t kDefaultSlots[8] = {0, 0, 0, 0, 1, 2, 3, 5};

struct Outcome {
    std::vector<std::string> clone;
    std::vector<std::string> own;
    std::optional<double> ownMsAfterLift; // the program's first event, after the last lift
    std::vector<std::string> held;        // buttons still down anywhere at the end
};

// What the scenarios run against: one program, one mouse at a time and the two readers.
class Stage {
public:
    explicit Stage(Program& program) : program_(program) {}
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Plugs in a mouse of the model (unplugging one of another model), connects the program to
    // it and switches the gestures on with the scenario's slots. Throws on failure.
    void prepare(vmtest::Model model, const Scenario& scenario);
    // Runs the steps, then reads back for a settle window.
    Outcome play(const Scenario& scenario);

    // Plugs in a fresh mouse of the model and reconnects (as the reconnect button does).
    void plugIn(vmtest::Model model);
    void unplugMouse();
    // Switches the gestures on; throws when the checkbox does not stay on.
    void switchOn();
    void openReaders();
    // Drops what the readers hold.
    void drain();

    vmtest::MagicMouse* mouse() { return mouse_.get(); }
    [[nodiscard]] const std::string& mouseNode() const { return mouseNode_; }
    Program& program() { return program_; }
    vmtest::EvdevReader* clone() { return clone_ ? &*clone_ : nullptr; }
    vmtest::EvdevReader* own() { return own_ ? &*own_ : nullptr; }

private:
    Program& program_;
    std::unique_ptr<vmtest::MagicMouse> mouse_;
    std::string mouseNode_;
    std::optional<vmtest::EvdevReader> clone_;
    std::optional<vmtest::EvdevReader> own_;
};

// Key and wheel events only, as "CODE value"; motion, multitouch and SYN are left out.
[[nodiscard]] std::vector<std::string> keysAndWheels(const std::vector<input_event>& events);
// Whether the events match the expectation (with its "+" entries).
[[nodiscard]] bool matches(const std::vector<std::string>& actual,
                           const std::vector<std::string>& expected);
// The buttons the node's device holds right now (EVIOCGKEY), e.g. {"BTN_RIGHT"}; nothing for
// a node that is gone.
[[nodiscard]] std::vector<std::string> buttonsDown(const std::string& node);
// A reader whose event times are on CLOCK_MONOTONIC, the clock of steady_clock.
[[nodiscard]] vmtest::EvdevReader monotonicReader(const std::string& node);
[[nodiscard]] double msSince(const input_event& event, vmtest::Clock::time_point since);
// The fingers touch(n) puts down.
[[nodiscard]] std::vector<vmtest::Touch> fingers(int count, std::uint8_t state);

} // namespace qb::e2e
