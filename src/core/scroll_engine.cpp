// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll_engine.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

using State = ScrollEngine::State;
using Event = ScrollEngine::Event;

// Turns finger contacts on a surface into wheel amounts and swipes through a six-state machine.
// Each frame stamps the time, updates the followed contacts, then dispatches button, pointer,
// touch, lift and motion events in a fixed order; each event goes to the handler of the state the
// earlier ones left. The handlers share the track table, the locked axis and the finger ids, and
// write through a pointer to the step being built, which is set only while a frame or a tick runs.
// A lift may start a glide, which tick() then carries on until it ends or is interrupted.
constexpr std::int32_t detent = static_cast<std::int32_t>(ScrollEngine::hiResPerDetent);
// No step writes more than this on one axis (a contact that jumped across the surface at the
// fastest speed is still far below it); keeps every sum inside 32 bits.
constexpr double mostHiResPerStep = 1 << 20;

// A NaN or infinite size is refused as well as zero and negative ones, because contacts are
// multiplied by these sizes and every later distance rests on the product.
bool usable(SurfaceSize surface) {
    return std::isfinite(surface.widthMm) && std::isfinite(surface.heightMm) &&
           surface.widthMm > 0 && surface.heightMm > 0;
}

// Zero counts as positive, so a finger that has not moved sideways has the direction "right";
// callers need their own distance check beside it.
double sign(double value) {
    return value < 0 ? -1.0 : 1.0;
}

// Whether a motion of (along, across) goes along its axis: ratio times as far as across it.
bool goesAlong(double along, double across, double ratio) {
    return std::abs(along) >= ratio * std::abs(across);
}

} // namespace

bool ScrollEngine::active() const noexcept {
    return settings_.mode != ScrollMode::system && usable(surface_);
}

// At speed 1 this is 120 / 3.2 = 37.5 units a millimetre, so 2.1 mm of finger gives 78.75 units:
// 78 go out and 0.75 is carried.
double ScrollEngine::rate() const {
    return hiResPerMm * settings_.speed;
}

void ScrollEngine::configure(const ScrollSettings& settings, SurfaceSize surface) {
    ScrollSettings next = settings;
    next.speed = clampedScrollSpeed(settings.speed);
    // This compares with the old values, so it has to come before they are replaced. A new surface
    // size would change the millimetre scale under the stored start points and paths, hence the
    // tracks are dropped. A change of speed alone leaves the state and the tracks as they are.
    if (next.mode != settings_.mode || surface != surface_) {
        stop();
    }
    settings_ = next;
    surface_ = surface;
    if (settings_.mode != ScrollMode::system && !usable(surface_)) {
        bug("a surface of no size: the engine stays off");
    }
}

// Builds one step from one packet. While the engine is inactive it returns an empty step before
// touching the clock or the tracks. The order below matters: handlers read the new positions and
// presence flags, and lifted tracks stay in the table until all handlers have run.
ScrollStep ScrollEngine::frame(std::span<const Finger> fingers, double time, bool pointerMoved,
                               bool buttonHeld) {
    ScrollStep step;
    if (!active()) {
        return step;
    }
    out_ = &step;
    // Only for the log: a bad time reported by advanceTo() below would otherwise carry the event
    // of the previous call.
    event_ = Event::motion;
    advanceTo(time);
    takeContacts(fingers);
    // Set before any event goes out, so that the motion event of this same frame is already held
    // back. With the pointer moved at 10.00 s, a frame at 10.05 s starts nothing and one at 10.12
    // s may.
    if (pointerMoved || buttonHeld) {
        settledFrom_ = now_ + settleSeconds;
    }
    // Button and pointer events come before the touch and motion events, so start points are reset
    // and a glide or pairing is ended before this frame's motion is judged.
    if (buttonHeld) {
        dispatch(Event::button);
    }
    if (pointerMoved) {
        dispatch(Event::pointerMotion);
    }
    if (anyLanded_) {
        dispatch(Event::touch);
    }
    const std::size_t present = presentCount();
    // When the last contacts go together, the state gets one allLifted event instead of a lift for
    // each, so a handler can tell "others still rest" from "nothing touches".
    if (present == 0 && trackCount_ > 0) {
        dispatch(Event::allLifted);
    } else {
        for (std::size_t i = 0; i < trackCount_; ++i) {
            if (!tracks_[i].present) {
                dispatch(Event::lift, tracks_[i].id);
            }
        }
    }
    // With a button held no motion event is sent at all, so neither a start nor a scroll can come
    // from this frame.
    if (present > 0 && !buttonHeld) {
        dispatch(Event::motion);
    }
    // Must follow the lift events: their handlers look the lifted finger up and read its path for
    // the glide's velocity.
    dropLifted();
    step.touchMoved = touchMoved_ && present > 0;
    // The mark lasts over frames for as long as something touches, then is cleared here so that
    // the next touch begins without it.
    if (present == 0) {
        touchMoved_ = false;
    }
    out_ = nullptr;
    return step;
}

std::optional<double> ScrollEngine::deadline() const {
    if (state_ != State::gliding) {
        return std::nullopt;
    }
    return nextTick_;
}

// Takes the same road as frame() but leaves the contacts alone, so the tracks hold what the last
// frame reported. Called in a state other than gliding it only logs a bug and returns an empty
// step.
ScrollStep ScrollEngine::tick(double time) {
    ScrollStep step;
    if (!active()) {
        return step;
    }
    out_ = &step;
    event_ = Event::tick;
    advanceTo(time);
    dispatch(Event::tick);
    out_ = nullptr;
    return step;
}

// The event goes first so that the log shows the state being left. The clock, the settle time and
// the carried fractions are not reset: times given after a stop must still not run backwards, and
// the next scroll goes on from the carried remainder.
void ScrollEngine::stop() {
    dispatch(Event::stop);
    trackCount_ = 0;
    scrollFinger_ = noFinger;
    pairFinger_ = noFinger;
    touchMoved_ = false;
}

// Keeps now_ from ever decreasing, which the path walks rely on when they break at the first
// sample that is too old. A time equal to the last one is accepted; NaN is tested on its own
// because it would pass the comparison.
void ScrollEngine::advanceTo(double time) {
    if (std::isnan(time) || time < now_) {
        bug("a time before the last one: taken as the last one");
        return;
    }
    now_ = time;
}

// ---- the machine ----------------------------------------------------------------------------

void ScrollEngine::dispatch(Event event, std::int64_t finger) {
    event_ = event;
    switch (state_) {
    case State::idle:
        onIdle(event, finger);
        return;
    case State::touching:
        onTouching(event, finger);
        return;
    case State::pairing:
        onPairing(event, finger);
        return;
    case State::scrolling:
        onScrolling(event, finger);
        return;
    case State::gliding:
        onGliding(event, finger);
        return;
    case State::spent:
        onSpent(event, finger);
        return;
    }
}

// The hook runs before the state changes, so state() still gives the old one inside it. Entering
// the current state again logs nothing.
void ScrollEngine::enter(State next) {
    if (log_ && next != state_) {
        log_(LogEntry{false, state_, event_, next, ""});
    }
    state_ = next;
}

void ScrollEngine::bug(const char* note) {
    if (log_) {
        log_(LogEntry{true, state_, event_, state_, note});
    }
}

void ScrollEngine::onIdle(Event event, std::int64_t /*finger*/) {
    switch (event) {
    case Event::touch:
        enter(State::touching);
        return;
    case Event::lift:
    case Event::allLifted:
    case Event::motion:
        bug("contacts followed while idle");
        return;
    case Event::tick:
        bug("a tick without a glide");
        return;
    case Event::pointerMotion:
    case Event::button:
    case Event::stop:
        return;
    }
}

void ScrollEngine::onTouching(Event event, std::int64_t /*finger*/) {
    switch (event) {
    case Event::touch:
    case Event::lift:
        return;
    case Event::allLifted:
        enter(State::idle);
        return;
    case Event::motion:
        considerStart();
        return;
    case Event::pointerMotion:
    case Event::button:
        restartAll();
        return;
    case Event::tick:
        bug("a tick without a glide");
        return;
    case Event::stop:
        enter(State::idle);
        return;
    }
}

void ScrollEngine::onPairing(Event event, std::int64_t finger) {
    switch (event) {
    case Event::touch:
        return;
    // By its id the lifted finger is either half of a pair, which ends the touch as spent, or the
    // lone sideways finger, or a bystander, which changes nothing.
    case Event::lift:
        if (finger == pairFinger_) {
            enter(State::spent);
        } else if (finger == scrollFinger_) {
            if (pairFinger_ != noFinger) {
                enter(State::spent);
            } else if (const Track* primary = find(scrollFinger_)) {
                // A flick beside a resting finger, over before a partner could show.
                startScrolling(*primary, true);
                // The scroll is started and ended within the same event, so the distance is
                // written out and the path may still give a glide.
                liftScrollFinger();
            }
        }
        return;
    case Event::allLifted:
        // A pair that lifts before both fingers reached the swipe distance gives neither a swipe
        // nor a scroll.
        if (pairFinger_ != noFinger) {
            enter(State::idle);
        } else if (const Track* primary = find(scrollFinger_)) {
            startScrolling(*primary, true);
            liftScrollFinger();
        } else {
            bug("the pairing's finger is not followed");
            enter(State::idle);
        }
        return;
    case Event::motion:
        decidePairing();
        return;
    case Event::pointerMotion:
    case Event::button:
        restartAll();
        enter(State::touching);
        return;
    case Event::tick:
        bug("a tick without a glide");
        return;
    case Event::stop:
        enter(State::idle);
        return;
    }
}

void ScrollEngine::onScrolling(Event event, std::int64_t finger) {
    switch (event) {
    case Event::touch:
        return;
    case Event::lift:
        if (finger == scrollFinger_) {
            liftScrollFinger();
        }
        return;
    case Event::allLifted:
        liftScrollFinger();
        return;
    case Event::motion:
        scrollMotion();
        return;
    case Event::pointerMotion:
        // The finger is clearly sliding: the mouse jiggling under it changes nothing.
        return;
    case Event::button:
        restartAll();
        enter(State::touching);
        return;
    case Event::tick:
        bug("a tick without a glide");
        return;
    case Event::stop:
        enter(State::idle);
        return;
    }
}

void ScrollEngine::onGliding(Event event, std::int64_t /*finger*/) {
    switch (event) {
    case Event::touch:
        // Touching the surface stops the page, and that touch is no tap.
        touchMoved_ = true;
        enter(State::touching);
        return;
    case Event::lift:
    case Event::allLifted:
        return; // fingers that rested beside the scrolling one
    // Start points were reset at the lift, so travel here is what a resting finger has moved since
    // then. Beyond the threshold it ends the glide, and as its start point is kept, the next
    // motion event can start a scroll that includes that distance.
    case Event::motion:
        for (std::size_t i = 0; i < trackCount_; ++i) {
            if (tracks_[i].present && travel(tracks_[i]) > startThresholdMm) {
                enter(State::touching);
                return;
            }
        }
        return;
    case Event::pointerMotion:
    case Event::button:
        restartAll();
        settle();
        return;
    case Event::tick:
        // The glide is written out first, up to its end at most, so the final tick delivers the
        // remainder before the state is left.
        glideTo(now_);
        if (now_ >= glideEnd_) {
            settle();
            return;
        }
        {
            // The next point of the grid from the lift, strictly after now.
            auto k = std::floor((now_ - glideStart_) / tickSeconds) + 1;
            // Guards against rounding: if the division falls just short of a whole number, the
            // computed point could equal now and the same deadline would come twice. For a lift at
            // 5.000 s and a tick at 5.021 s, floor(2.625) + 1 = 3 gives 5.024 s.
            while (glideStart_ + k * tickSeconds <= now_) {
                ++k;
            }
            nextTick_ = std::min(glideStart_ + k * tickSeconds, glideEnd_);
        }
        return;
    case Event::stop:
        enter(State::idle);
        return;
    }
}

// Every event but allLifted and stop is swallowed, so a finger landing beside the remaining ones
// cannot start anything either.
void ScrollEngine::onSpent(Event event, std::int64_t /*finger*/) {
    switch (event) {
    case Event::touch:
    case Event::lift:
    case Event::motion:
    case Event::pointerMotion:
    case Event::button:
        return;
    case Event::allLifted:
        enter(State::idle);
        return;
    case Event::tick:
        bug("a tick without a glide");
        return;
    case Event::stop:
        enter(State::idle);
        return;
    }
}

// ---- contacts -------------------------------------------------------------------------------

void ScrollEngine::takeContacts(std::span<const Finger> fingers) {
    for (std::size_t i = 0; i < trackCount_; ++i) {
        tracks_[i].present = false;
    }
    anyLanded_ = false;
    for (const Finger& finger : fingers) {
        // A contact without a finite position counts as not reported, so a finger already followed
        // is treated as lifted in this frame.
        if (!std::isfinite(finger.x) || !std::isfinite(finger.y)) {
            continue;
        }
        Track* track = find(finger.id);
        if (track != nullptr && track->present) {
            continue; // the same contact twice in one frame: the first one counts
        }
        const double x = finger.x * surface_.widthMm;
        const double y = finger.y * surface_.heightMm;
        if (track == nullptr) {
            // Lifted tracks still hold their slots at this point, so with a full table a new
            // finger is passed over until a later frame finds room.
            if (trackCount_ == tracks_.size()) {
                continue;
            }
            track = &tracks_[trackCount_++];
            *track = Track{};
            track->id = finger.id;
            track->startX = x;
            track->startY = y;
            anyLanded_ = true;
        }
        track->present = true;
        track->x = x;
        track->y = y;
        // A sample is stored even when the finger stands still. A pause before the lift therefore
        // flattens the slope that startGlide() measures.
        track->path[track->pathHead] = Sample{now_, x, y};
        track->pathHead = (track->pathHead + 1) % pathSamples;
        track->pathCount = std::min(track->pathCount + 1, pathSamples);
    }
}

// Closes the gaps in place and keeps the order of landing. Tracks move between slots here, so a
// Track pointer must not be kept from one frame to the next.
void ScrollEngine::dropLifted() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < trackCount_; ++i) {
        if (tracks_[i].present) {
            if (kept != i) {
                tracks_[kept] = tracks_[i];
            }
            ++kept;
        }
    }
    trackCount_ = kept;
}

ScrollEngine::Track* ScrollEngine::find(std::int64_t id) {
    for (std::size_t i = 0; i < trackCount_; ++i) {
        if (tracks_[i].id == id) {
            return &tracks_[i];
        }
    }
    return nullptr;
}

std::size_t ScrollEngine::presentCount() const {
    return static_cast<std::size_t>(
        std::count_if(tracks_.begin(), tracks_.begin() + static_cast<std::ptrdiff_t>(trackCount_),
                      [](const Track& track) { return track.present; }));
}

void ScrollEngine::restartAll() {
    for (std::size_t i = 0; i < trackCount_; ++i) {
        tracks_[i].startX = tracks_[i].x;
        tracks_[i].startY = tracks_[i].y;
    }
}

double ScrollEngine::travel(const Track& track) {
    return std::hypot(track.x - track.startX, track.y - track.startY);
}

// ---- decisions ------------------------------------------------------------------------------

void ScrollEngine::considerStart() {
    // While the pointer has just moved, start points follow the fingers, so drift from that time
    // never counts towards the threshold afterwards.
    if (now_ < settledFrom_) {
        restartAll();
        return;
    }
    const Track* primary = nullptr;
    // Starting from the threshold makes one comparison do both jobs: a finger must go beyond 2 mm
    // and farther than those before it. On a tie the one that landed first wins.
    double farthest = startThresholdMm;
    for (std::size_t i = 0; i < trackCount_; ++i) {
        const Track& track = tracks_[i];
        if (track.present && travel(track) > farthest) {
            farthest = travel(track);
            primary = &track;
        }
    }
    if (primary == nullptr) {
        return;
    }
    // A plain majority is enough to wait for a partner, so (3, 2) mm pairs here; the stricter 2 to
    // 1 ratio is applied in decidePairing() once a partner shows.
    const bool sideways =
        std::abs(primary->x - primary->startX) > std::abs(primary->y - primary->startY);
    if (sideways && presentCount() > 1) {
        startPairing(*primary);
        return;
    }
    startScrolling(*primary, true);
}

void ScrollEngine::startPairing(const Track& primary) {
    scrollFinger_ = primary.id;
    pairFinger_ = noFinger;
    pairingSince_ = now_;
    touchMoved_ = true;
    enter(State::pairing);
    // Decided at once with this frame's positions, since the partner may already have moved far
    // enough; a swipe can come out of the very frame that began the pairing.
    decidePairing();
}

void ScrollEngine::decidePairing() {
    Track* primary = find(scrollFinger_);
    if (primary == nullptr || !primary->present) {
        bug("the pairing's finger is not in the frame");
        enter(State::spent);
        return;
    }
    const double way = sign(primary->x - primary->startX);
    const auto movesWith = [&](const Track& track) {
        const double dx = track.x - track.startX;
        const double dy = track.y - track.startY;
        return sign(dx) == way && std::abs(dx) >= partnerMm && goesAlong(dx, dy, sidewaysRatio);
    };
    const Track* partner = nullptr;
    int partners = 0;
    for (std::size_t i = 0; i < trackCount_; ++i) {
        const Track& track = tracks_[i];
        if (track.present && track.id != scrollFinger_ && movesWith(track)) {
            ++partners;
            // The first match is taken, but the partner already chosen replaces it if it still
            // moves along.
            if (partner == nullptr || track.id == pairFinger_) {
                partner = &track;
            }
        }
    }
    const double waited = now_ - pairingSince_;
    if (partners > 1) {
        // Three fingers or more moving: no two-finger swipe. The ambiguous start is not scrolled.
        startScrolling(*primary, false);
        return;
    }
    if (partner == nullptr) {
        if (pairFinger_ != noFinger) {
            // The partner stopped going along: the pair is not swiping.
            startScrolling(*primary, false);
        } else if (waited >= partnerWaitSeconds) {
            // Nobody moved with it: the others rest, and it scrolls from where it started.
            startScrolling(*primary, true);
        }
        return;
    }
    pairFinger_ = partner->id;
    const double primaryDx = primary->x - primary->startX;
    const double partnerDx = partner->x - partner->startX;
    if (!goesAlong(primaryDx, primary->y - primary->startY, sidewaysRatio)) {
        startScrolling(*primary, false);
        return;
    }
    if (std::abs(primaryDx) >= swipeMm && std::abs(partnerDx) >= swipeMm) {
        if (waited <= swipeSeconds) {
            out_->swipe = primaryDx > 0 ? Swipe::right : Swipe::left;
            enter(State::spent);
        } else {
            startScrolling(*primary, false);
        }
        return;
    }
    if (waited > swipeSeconds) {
        startScrolling(*primary, false);
    }
}

// With fromStart the distance since the start point is written now; without it that distance is
// dropped and scrolling counts from the current position. The axis is the larger of the two
// distances, vertical on a tie.
void ScrollEngine::startScrolling(const Track& finger, bool fromStart) {
    scrollFinger_ = finger.id;
    const double dx = finger.x - finger.startX;
    const double dy = finger.y - finger.startY;
    axis_ = std::abs(dx) > std::abs(dy) ? Axis::horizontal : Axis::vertical;
    touchMoved_ = true;
    enter(State::scrolling);
    if (fromStart) {
        emit(axis_, axis_ == Axis::horizontal ? dx : dy);
    }
    scrolledX_ = finger.x;
    scrolledY_ = finger.y;
}

void ScrollEngine::scrollMotion() {
    const Track* finger = find(scrollFinger_);
    if (finger == nullptr || !finger->present) {
        bug("the scrolling finger is not in the frame");
        enter(State::touching);
        return;
    }
    // Before the emit, so that when the axis changes this frame's motion already goes to the new
    // one.
    checkTakeover(*finger);
    emit(axis_, axis_ == Axis::horizontal ? finger->x - scrolledX_ : finger->y - scrolledY_);
    // Both coordinates are advanced whichever axis was written. Otherwise a later change of axis
    // would write all the sideways drift gathered since the start in one jump.
    scrolledX_ = finger->x;
    scrolledY_ = finger->y;
}

void ScrollEngine::checkTakeover(const Track& finger) {
    // The oldest sample within the window, against the newest (this frame's).
    const Sample& newest = finger.path[(finger.pathHead + pathSamples - 1) % pathSamples];
    const Sample* oldest = &newest;
    for (std::size_t back = 2; back <= finger.pathCount; ++back) {
        const Sample& sample = finger.path[(finger.pathHead + pathSamples - back) % pathSamples];
        if (sample.time < now_ - takeoverSeconds) {
            break;
        }
        oldest = &sample;
    }
    const double dx = newest.x - oldest->x;
    const double dy = newest.y - oldest->y;
    const double locked = axis_ == Axis::vertical ? dy : dx;
    const double other = axis_ == Axis::vertical ? dx : dy;
    // On a vertical scroll, 4 mm sideways against 1.5 mm upright within the window changes the
    // axis; 4 mm against 2.5 mm does not, as 5 mm would be needed.
    if (std::abs(other) >= takeoverMm && goesAlong(other, locked, takeoverRatio)) {
        axis_ = axis_ == Axis::vertical ? Axis::horizontal : Axis::vertical;
        // Scrolled from here on along the new axis; what moved before stays with the old one.
    }
}

void ScrollEngine::liftScrollFinger() {
    const Track* finger = find(scrollFinger_);
    scrollFinger_ = noFinger;
    // Fingers still resting get fresh start points, so what they drifted during the scroll cannot
    // start a new one or end the glide.
    restartAll();
    if (settings_.mode == ScrollMode::smoothWithMomentum && finger != nullptr &&
        startGlide(*finger)) {
        enter(State::gliding);
        return;
    }
    settle();
}

bool ScrollEngine::startGlide(const Track& finger) {
    // Least-squares slope of the locked axis over the samples of the last velocitySeconds.
    double sumT = 0;
    double sumP = 0;
    std::size_t n = 0;
    double first = now_;
    double last = now_;
    const auto forEachRecent = [&](auto&& use) {
        for (std::size_t back = 1; back <= finger.pathCount; ++back) {
            const Sample& sample =
                finger.path[(finger.pathHead + pathSamples - back) % pathSamples];
            // The window counts back from the lift, not from the last sample: a finger last
            // reported more than 0.05 s earlier leaves no samples and so no glide.
            if (sample.time < now_ - velocitySeconds) {
                break;
            }
            use(sample);
        }
    };
    const auto along = [&](const Sample& sample) {
        return axis_ == Axis::vertical ? sample.y : sample.x;
    };
    forEachRecent([&](const Sample& sample) {
        sumT += sample.time;
        sumP += along(sample);
        first = std::min(first, sample.time);
        last = n == 0 ? sample.time : last;
        ++n;
    });
    // Also what keeps the division below sound: a span above zero means at least two different
    // times, hence a variance above zero.
    if (n < 2 || last - first < shortestVelocitySpan) {
        return false;
    }
    const double meanT = sumT / static_cast<double>(n);
    const double meanP = sumP / static_cast<double>(n);
    double covariance = 0;
    double variance = 0;
    forEachRecent([&](const Sample& sample) {
        covariance += (sample.time - meanT) * (along(sample) - meanP);
        variance += (sample.time - meanT) * (sample.time - meanT);
    });
    const double mmPerS = std::clamp(covariance / variance, -fastestMmPerS, fastestMmPerS);
    if (std::abs(mmPerS) < glideStartMmPerS) {
        return false;
    }
    glideAxis_ = axis_;
    glideVelocity_ = rate() * (axis_ == Axis::vertical ? -mmPerS : mmPerS);
    glideStart_ = now_;
    glideDone_ = now_;
    // The time for the speed to decay to the stop speed: from 100 mm/s that is ln(40) / 3, about
    // 1.23 s; from 400 mm/s it would be 1.69 s and is cut to 1.5 s. The logarithm is positive
    // because slower starts than 35 mm/s were turned away above.
    glideEnd_ = now_ + std::min(longestGlideSeconds,
                                glideTau * std::log(std::abs(mmPerS) / glideStopMmPerS));
    nextTick_ = std::min(now_ + tickSeconds, glideEnd_);
    return true;
}

void ScrollEngine::glideTo(double time) {
    const double until = std::min(time, glideEnd_);
    if (until <= glideDone_) {
        return;
    }
    const auto distance = [this](double at) {
        return glideVelocity_ * glideTau * (1 - std::exp(-(at - glideStart_) / glideTau));
    };
    // The difference of two points on one curve, so the sum over the ticks is the same however
    // they are spaced. At speed 1, 100 mm/s gives 3750 units/s and about 1219 units over the whole
    // glide.
    emitHiRes(glideAxis_, distance(until) - distance(glideDone_));
    glideDone_ = until;
}

void ScrollEngine::settle() {
    // Presence has to be counted, since during a lift event the lifted tracks are still in the
    // table.
    enter(trackCount_ > 0 && presentCount() > 0 ? State::touching : State::idle);
}

// ---- output ---------------------------------------------------------------------------------

void ScrollEngine::emit(Axis axis, double fingerMm) {
    // The kernel's signs: up the surface (y falling) is a positive wheel, right a positive one.
    emitHiRes(axis, rate() * (axis == Axis::vertical ? -fingerMm : fingerMm));
}

void ScrollEngine::emitHiRes(Axis axis, double hiRes) {
    if (out_ == nullptr) {
        bug("output outside a step");
        return;
    }
    const auto index = static_cast<std::size_t>(axis == Axis::vertical ? 0 : 1);
    // The fraction carried from the last call on this axis is added before the limit; what lies
    // beyond the limit is dropped, not carried.
    const double exact = std::clamp(residual_[index] + hiRes, -mostHiResPerStep, mostHiResPerStep);
    // Cutting towards zero leaves a remainder with the sign of the amount: 2.7 writes 2 and
    // carries 0.7, and a following -1.0 makes -0.3, which writes nothing and carries -0.3.
    const double whole = std::trunc(exact);
    residual_[index] = exact - whole;
    const auto units = static_cast<std::int32_t>(whole);
    if (units == 0) {
        return;
    }
    std::int32_t& towards = detentsAt_[index];
    towards += units;
    // Division towards zero treats both directions alike: 100 held plus 30 gives one detent and
    // keeps 10; 20 back then leaves -10 and gives no detent.
    const std::int32_t detents = towards / detent;
    towards -= detents * detent;
    WheelOutput& wheel = out_->wheel;
    if (axis == Axis::vertical) {
        wheel.verticalHiRes += units;
        wheel.verticalDetents += detents;
    } else {
        wheel.horizontalHiRes += units;
        wheel.horizontalDetents += detents;
    }
}

// The switch has no default and falls through to "?" for a value outside the enumerators, so a new
// state needs its own case here to be named in a log.
const char* toString(ScrollEngine::State state) noexcept {
    switch (state) {
    case State::idle:
        return "idle";
    case State::touching:
        return "touching";
    case State::pairing:
        return "pairing";
    case State::scrolling:
        return "scrolling";
    case State::gliding:
        return "gliding";
    case State::spent:
        return "spent";
    }
    return "?";
}

const char* toString(ScrollEngine::Event event) noexcept {
    switch (event) {
    case Event::touch:
        return "touch";
    case Event::lift:
        return "lift";
    case Event::allLifted:
        return "allLifted";
    case Event::motion:
        return "motion";
    case Event::pointerMotion:
        return "pointerMotion";
    case Event::button:
        return "button";
    case Event::tick:
        return "tick";
    case Event::stop:
        return "stop";
    }
    return "?";
}

} // namespace qb
