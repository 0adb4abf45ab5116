// SPDX-License-Identifier: GPL-3.0-or-later
// Finger paths as the Magic Mouse reports them, for the scroll engine's tables: positions in
// the driver's own units (x -1100..1258 at 26 units/mm, y -1589..2047 at 70 units/mm, evdev's
// y, which grows towards the user), whole units as the device sends them, passed through the
// input core's fuzz filter as evdev readers get them (fuzz 4 on both axes), a report every
// 8 ms with a little jitter, and a contact that wobbles by a unit or two as a resting finger
// does.
// A slide follows the minimum-jerk profile of a hand's stroke (slow start, fast middle, slow
// end), not a straight ramp, so velocities at the lift are those of a real flick.
//
// These are modelled, not recorded: no Magic Mouse is attached here. The model's numbers come
// from the driver (axis ranges and resolutions) and from the engine's own design; a path built
// from them is deterministic for a given seed.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "gestures.h"
#include "scroll_engine.h"

namespace qb::scrolltest {

inline constexpr double minX = -1100;
inline constexpr double maxX = 1258;
inline constexpr double minY = -1589;
inline constexpr double maxY = 2047;
inline constexpr double unitsPerMmX = 26;
inline constexpr double unitsPerMmY = 70;
inline constexpr SurfaceSize magicMouse{(maxX - minX) / unitsPerMmX, (maxY - minY) / unitsPerMmY};
inline constexpr double reportSeconds = 0.008;
inline constexpr int axisFuzz = 4;

// The input core's filter of ABS values with a fuzz (input_defuzz_abs_event in the kernel's
// drivers/input/input.c): a change within half the fuzz is dropped, within the fuzz it moves a
// quarter of the way, within twice the fuzz half of it; the old value is the slot's last one.
inline int defuzz(int value, int old, int fuzz) {
    if (value > old - fuzz / 2 && value < old + fuzz / 2) {
        return old;
    }
    if (value > old - fuzz && value < old + fuzz) {
        return (old * 3 + value) / 4;
    }
    if (value > old - fuzz * 2 && value < old + fuzz * 2) {
        return (old + value) / 2;
    }
    return value;
}

// A point on the surface in millimetres from its centre-ish origin (driver unit 0, 0).
struct Mm {
    double x = 0;
    double y = 0;
};

// One contact: present from `from` to `until` (seconds), at a position that is a function of
// the time.
struct Contact {
    std::int64_t id = 0;
    double from = 0;
    double until = 0;
    std::function<Mm(double)> at;
    double wobbleUnits = 0; // seeded noise in driver units, as a resting finger shows
};

// Minimum-jerk progress from 0 to 1 over [0, 1].
inline double stroke(double s) {
    s = std::clamp(s, 0.0, 1.0);
    return s * s * s * (10 - 15 * s + 6 * s * s);
}

// A finger that lands at `start`, rests until `moveAt`, slides to `end` over `duration`,
// then rests until it lifts at `liftAt`.
inline Contact slide(std::int64_t id, Mm start, Mm end, double landAt, double moveAt,
                     double duration, double liftAt) {
    return Contact{id, landAt, liftAt, [=](double t) {
                       const double p = stroke((t - moveAt) / duration);
                       return Mm{start.x + (end.x - start.x) * p, start.y + (end.y - start.y) * p};
                   }};
}

inline Contact rest(std::int64_t id, Mm where, double landAt, double liftAt,
                    double wobbleUnits = 1.5) {
    return Contact{id, landAt, liftAt, [=](double) { return where; }, wobbleUnits};
}

// A frame as the reader hands it over.
struct Packet {
    double time = 0;
    std::vector<Finger> fingers;
    bool pointerMoved = false;
    bool buttonHeld = false;
};

// Reports every 8 ms (jittered by up to `jitter` seconds either way) from `start` while any
// contact touches, and one empty report after the last lift. `pointer` and `button` say, for a
// report's time, whether it moved the pointer or held a button.
struct Recording {
    std::vector<Contact> contacts;
    double jitter = 0.0005;
    std::uint32_t seed = 1;
    std::function<bool(double)> pointer = [](double) { return false; };
    std::function<bool(double)> button = [](double) { return false; };

    [[nodiscard]] std::vector<Packet> packets() const {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> jitterOf(-jitter, jitter);
        std::normal_distribution<double> wobble(0, 1);
        double first = contacts.empty() ? 0 : contacts.front().from;
        double last = first;
        for (const Contact& contact : contacts) {
            first = std::min(first, contact.from);
            last = std::max(last, contact.until);
        }
        std::vector<Packet> list;
        // Per contact, what evdev last reported on each axis (a new contact starts afresh).
        std::vector<std::optional<std::pair<int, int>>> reported(contacts.size());
        for (int k = 0;; ++k) {
            const double t = first + k * reportSeconds + (k == 0 ? 0 : jitterOf(random));
            Packet packet{t, {}, pointer(t), button(t)};
            for (const Contact& contact : contacts) {
                if (t < contact.from || t >= contact.until) {
                    continue;
                }
                const Mm mm = contact.at(t);
                const double wx = contact.wobbleUnits * wobble(random);
                const double wy = contact.wobbleUnits * wobble(random);
                // Whole driver units, then normalized over each axis's range as the reader does.
                const double ux = std::round(mm.x * unitsPerMmX + wx);
                const double uy = std::round(mm.y * unitsPerMmY + wy);
                packet.fingers.push_back(
                    Finger{contact.id, (ux - minX) / (maxX - minX), (uy - minY) / (maxY - minY)});
            }
            list.push_back(packet);
            if (packet.fingers.empty() && t >= last) {
                break;
            }
        }
        return list;
    }
};

// What the engine wrote, step by step.
struct Output {
    double time = 0;
    bool tick = false;
    ScrollStep step;
};

struct Totals {
    std::int64_t vertical = 0;
    std::int64_t horizontal = 0;
    std::int64_t verticalDetents = 0;
    std::int64_t horizontalDetents = 0;
    int swipesLeft = 0;
    int swipesRight = 0;
};

struct Played {
    std::vector<Output> outputs;
    std::vector<double> deadlines; // every deadline the engine asked for, in order
    std::optional<double> lastLift;

    [[nodiscard]] Totals totals(double from = -1e9, double until = 1e9) const {
        Totals sum;
        for (const Output& out : outputs) {
            if (out.time < from || out.time > until) {
                continue;
            }
            sum.vertical += out.step.wheel.verticalHiRes;
            sum.horizontal += out.step.wheel.horizontalHiRes;
            sum.verticalDetents += out.step.wheel.verticalDetents;
            sum.horizontalDetents += out.step.wheel.horizontalDetents;
            sum.swipesLeft += out.step.swipe == Swipe::left ? 1 : 0;
            sum.swipesRight += out.step.swipe == Swipe::right ? 1 : 0;
        }
        return sum;
    }
};

// Feeds the packets in order and calls tick() at every deadline that comes before the next
// packet (`late` seconds after it), then ticks out the glide. At most 1000 ticks.
inline Played play(ScrollEngine& engine, const std::vector<Packet>& packets, double late = 0) {
    Played run;
    const auto tickUntil = [&](double before) {
        for (int n = 0; n < 1000; ++n) {
            const auto due = engine.deadline();
            if (!due || *due + late >= before) {
                return;
            }
            run.deadlines.push_back(*due);
            const double at = *due + late;
            run.outputs.push_back(Output{at, true, engine.tick(at)});
        }
    };
    for (const Packet& packet : packets) {
        tickUntil(packet.time);
        run.outputs.push_back(Output{
            packet.time, false,
            engine.frame(packet.fingers, packet.time, packet.pointerMoved, packet.buttonHeld)});
        if (packet.fingers.empty()) {
            run.lastLift = packet.time;
        }
    }
    tickUntil(1e9);
    return run;
}

// The expected hi-res total of a finger moving `mm` along an axis at `speed`.
inline double expectedHiRes(double mm, double speed = 1.0) {
    return mm * ScrollEngine::hiResPerMm * speed;
}

} // namespace qb::scrolltest
