// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in self-tests of the tap recognizer and of the dispatch rule (--self-test).
#include <cstdio>

#include "check.h"
#include "gestures.h"

namespace qb {

namespace {

Finger finger(std::int64_t id, double x = 0.5) {
    return Finger{id, x, 0.5};
}

// fingers 1..n at the centre of the surface.
std::vector<Finger> fingers(std::int64_t n) {
    std::vector<Finger> list;
    for (std::int64_t id = 1; id <= n; ++id) {
        list.push_back(finger(id));
    }
    return list;
}

const std::vector<Finger> none;

} // namespace

void runTests() {
    // Taps of one to four fingers, and a click during the touch that must not yield a tap.
    for (std::int64_t n = 1; n <= 4; ++n) {
        GestureState state;
        QB_CHECK(state.update(fingers(n), 1.0) == std::nullopt);
        QB_CHECK(state.update(none, 1.15) == n);
        state.update(fingers(n), 2.0);
        state.physicalClick();
        QB_CHECK(state.update(none, 2.15) == std::nullopt);
    }

    // One recognizer through all scenarios: each ends with an empty frame, which returns it to
    // its initial state, so each scenario also proves that the previous one left nothing behind.
    GestureState state;

    // Movement: the contact drifts 0.1, beyond the radius.
    state.update({finger(1)}, 1.0);
    state.update({finger(1, 0.6)}, 1.1);
    QB_CHECK(state.update(none, 1.2) == std::nullopt);

    // Duration: one second is no tap.
    state.update({finger(1)}, 2.0);
    QB_CHECK(state.update(none, 3.0) == std::nullopt);

    // Too many fingers.
    state.update(fingers(5), 4.0);
    QB_CHECK(state.update(none, 4.1) == std::nullopt);

    // Gradual release counts the most fingers at once.
    state.update({finger(1)}, 5.0);
    state.update({finger(1), finger(2)}, 5.04);
    state.update({finger(1)}, 5.1);
    QB_CHECK(state.update(none, 5.16) == 2);

    // Noise: too short.
    state.update({finger(1)}, 6.0);
    QB_CHECK(state.update(none, 6.01) == std::nullopt);

    std::fputs("PASS: taps de 1–4 dedos, clique sem tap duplicado, movimento, duração, "
               "excesso de dedos, soltura gradual e ruído.\n",
               stdout);
    std::fflush(stdout);
}

void dispatchTests() {
    const Uuid profile = Uuid::random();
    const GestureDispatchContext snapshot{3, profile, 42};

    QB_CHECK(snapshot.isCurrent(3, profile, 42, true, false));            // unchanged
    QB_CHECK(!snapshot.isCurrent(4, profile, 42, true, false));           // paused
    QB_CHECK(!snapshot.isCurrent(3, Uuid::random(), 42, true, false));    // profile changed
    QB_CHECK(!snapshot.isCurrent(3, profile, 99, true, false));           // focus changed
    QB_CHECK(!snapshot.isCurrent(3, profile, 42, false, false));          // switched off
    QB_CHECK(!snapshot.isCurrent(3, profile, 42, true, true));            // configuring
    QB_CHECK(!snapshot.isCurrent(3, profile, std::nullopt, true, false)); // no frontmost app

    std::fputs("PASS: pending gestures cancel on pause, profile changes, focus changes and "
               "configuration.\n",
               stdout);
    std::fflush(stdout);
}

} // namespace qb
