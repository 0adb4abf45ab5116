// SPDX-License-Identifier: GPL-3.0-or-later
// The scroll engine over arbitrary packets, ticks, stops and settings. Input: a first byte for
// the mode (its value modulo 3) and the speed (the byte itself, as a factor of byte / 32),
// then steps. A step is a byte of what it is (low two bits: a packet, a tick, stop() or new
// settings from the next byte; bit 2: the pointer moved; bit 3: a button is held; bits 4 to 6:
// how many fingers), a byte of milliseconds since the last step, and for a packet three bytes
// a finger (id in the low four bits; x and y over a little more than the surface).
// Invariants: the detents never stray a detent from the hi-res amounts on either axis; a
// touch moved only on a packet with contacts, never on a tick; a swipe only on a packet with
// two fingers or more; no deadline in the past and none after stop(); every step bounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "scroll_engine.h"

namespace {

qb::ScrollSettings settingsFrom(std::uint8_t byte) {
    constexpr qb::ScrollMode modes[] = {qb::ScrollMode::system, qb::ScrollMode::smooth,
                                        qb::ScrollMode::smoothWithMomentum};
    return qb::ScrollSettings{modes[byte % 3], byte / 32.0};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const qb::SurfaceSize surface{90.7, 51.9};
    qb::ScrollEngine engine;
    engine.configure(settingsFrom(data[0]), surface);
    std::int64_t hiRes[2] = {0, 0};
    std::int64_t detents[2] = {0, 0};
    double now = 1000;
    std::size_t at = 1;
    std::vector<qb::Finger> fingers;
    while (at + 2 <= size) {
        const std::uint8_t what = data[at];
        now += data[at + 1] / 1000.0;
        at += 2;
        qb::ScrollStep step;
        bool wasTick = false;
        switch (what & 3) {
        case 0: {
            fingers.clear();
            const std::size_t count = (what >> 4) & 7;
            for (std::size_t i = 0; i < count && at + 3 <= size; ++i, at += 3) {
                fingers.push_back(qb::Finger{data[at] & 15, data[at + 1] / 255.0 * 1.2 - 0.1,
                                             data[at + 2] / 255.0 * 1.2 - 0.1});
            }
            step = engine.frame(fingers, now, (what & 4) != 0, (what & 8) != 0);
            QB_FUZZ_CHECK(!step.touchMoved || !fingers.empty(),
                          "a touch moved only on a packet with contacts");
            QB_FUZZ_CHECK(step.swipe == qb::Swipe::none || fingers.size() >= 2,
                          "a swipe only with two fingers or more");
            break;
        }
        case 1:
            if (const auto due = engine.deadline()) {
                now = std::max(now, *due);
            }
            step = engine.tick(now);
            wasTick = true;
            QB_FUZZ_CHECK(!step.touchMoved, "a tick moves no touch");
            QB_FUZZ_CHECK(step.swipe == qb::Swipe::none, "a tick swipes nothing");
            break;
        case 2:
            engine.stop();
            QB_FUZZ_CHECK(!engine.deadline(), "no deadline after stop()");
            break;
        default:
            if (at < size) {
                engine.configure(settingsFrom(data[at++]), surface);
            }
            break;
        }
        const qb::WheelOutput& wheel = step.wheel;
        QB_FUZZ_CHECK(std::abs(wheel.verticalHiRes) <= (1 << 20) &&
                          std::abs(wheel.horizontalHiRes) <= (1 << 20),
                      "a step is bounded");
        hiRes[0] += wheel.verticalHiRes;
        hiRes[1] += wheel.horizontalHiRes;
        detents[0] += wheel.verticalDetents;
        detents[1] += wheel.horizontalDetents;
        for (int axis = 0; axis < 2; ++axis) {
            QB_FUZZ_CHECK(std::llabs(detents[axis] * 120 - hiRes[axis]) < 120,
                          "the detents stay within a detent of the hi-res amounts");
        }
        if (const auto due = engine.deadline()) {
            QB_FUZZ_CHECK(std::isfinite(*due), "a finite deadline");
            QB_FUZZ_CHECK(!wasTick || *due > now, "after a tick the next deadline lies ahead");
        }
        QB_FUZZ_CHECK(engine.active() || wheel.empty(), "nothing while off");
    }
    return 0;
}
