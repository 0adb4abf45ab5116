// SPDX-License-Identifier: GPL-3.0-or-later
// Scrolling from the touch surface as the mouse's own system does it: one finger sliding over
// the surface scrolls by the distance it moves, keeps gliding after a lift at speed and slows
// down; two fingers swiped sideways together make a swipe instead. A state machine with no
// clock and no device of its own: the reader feeds it every packet's contacts with the packet's
// time, and calls tick() at deadline() while it glides. Its answers are wheel amounts for the
// clone, a swipe, and whether the touch moved (so it is never a tap).
//
// Why the rules are what they are:
// - The amounts keep the kernel driver's signs (hid-magicmouse, 6.1 and 6.12): a finger moving
//   towards the top of the surface (evdev y falling) gives positive REL_WHEEL, a finger moving
//   right (evdev x rising) positive REL_HWHEEL. So the desktop's natural-scrolling setting for
//   the mouse keeps its meaning when this engine takes over from the driver's wheel.
// - Hi-res units are 120 a detent with fractions carried, and one detent goes out for every 120
//   accumulated, net of direction changes: old clients (REL_WHEEL) and new ones
//   (REL_WHEEL_HI_RES) scroll the same amount. The accumulator is never reset on a reversal, so
//   a slow scroll whose hi-res steps jitter by a unit either way still clicks its detents.
// - A finger starts scrolling only beyond a small threshold from where it landed, so a resting
//   or pressing finger never scrolls; then the first threshold's distance is scrolled too (the
//   page moves as far as the finger did). While a button is held or shortly after the pointer
//   moved, nothing starts and the fingers' start points follow them: holding or moving the
//   mouse shifts the fingers on its surface.
// - Only the finger that slides scrolls; fingers resting beside it are ignored, never a reason
//   to wait. A finger that starts sideways while another touches waits a moment to see whether
//   that one moves with it (a swipe), and scrolls from where it started when it does not.
// - A scroll keeps the axis it started on until the other axis clearly takes over (most of the
//   recent motion, and a few millimetres of it).
// - The glide's velocity is the slope of the finger's last tens of milliseconds; it decays as
//   v0 exp(-t/tau), integrated exactly between ticks so that late ticks lose nothing. Ticks are
//   absolute deadlines on a fixed grid from the lift. A new touch, a button, pointer motion and
//   stop() end it at once; the touch that stopped it never counts as a tap (it was meant to
//   stop the page, not to click).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>

#include "gestures.h"
#include "scroll_settings.h"
#include "swipe.h"

namespace qb {

// The touch surface in millimetres: each axis's range over its resolution.
struct SurfaceSize {
    double widthMm = 0;
    double heightMm = 0;
    bool operator==(const SurfaceSize&) const = default;
};

// What one step writes on the clone, in one packet: REL_WHEEL_HI_RES and REL_HWHEEL_HI_RES (120
// a detent) with REL_WHEEL and REL_HWHEEL for the detents they completed.
struct WheelOutput {
    std::int32_t verticalHiRes = 0;
    std::int32_t horizontalHiRes = 0;
    std::int32_t verticalDetents = 0;
    std::int32_t horizontalDetents = 0;
    [[nodiscard]] bool empty() const {
        return verticalHiRes == 0 && horizontalHiRes == 0 && verticalDetents == 0 &&
               horizontalDetents == 0;
    }
    bool operator==(const WheelOutput&) const = default;
};

struct ScrollStep {
    WheelOutput wheel;
    Swipe swipe = Swipe::none;
    // The fingers on the surface scrolled, swiped or stopped a glide: they make no tap. Only
    // ever true for a frame with contacts, so it never outlives the touch (the recognizer keeps
    // a mark made while nothing touches for the next touch).
    bool touchMoved = false;
};

class ScrollEngine {
public:
    // Scrolling at speed 1: a detent for every 3.2 mm, the kernel driver's own vertical step at
    // its default speed ((64 - 32) x 7 = 224 units at 70 units/mm).
    static constexpr double hiResPerDetent = 120;
    static constexpr double hiResPerMm = hiResPerDetent / 3.2;
    // Distance from where a finger landed (or its start point last followed it) before it
    // scrolls: beyond a resting finger's drift and a pressing finger's roll.
    static constexpr double startThresholdMm = 2.0;
    // No scroll starts until this long after the last packet that moved the pointer or held a
    // button (the button's release rolls the finger too).
    static constexpr double settleSeconds = 0.1;
    // The other axis takes over a scroll when, over the last takeoverSeconds, it moved at least
    // takeoverMm and takeoverRatio times as far as the locked axis.
    static constexpr double takeoverSeconds = 0.1;
    static constexpr double takeoverMm = 3.0;
    static constexpr double takeoverRatio = 2.0;
    // A motion is sideways (or upright) when that axis moved this many times the other.
    static constexpr double sidewaysRatio = 2.0;
    // A finger that starts sideways waits this long for a second finger to move with it; one
    // that moved this far from its own start point along the same way is moving with it.
    static constexpr double partnerWaitSeconds = 0.05;
    static constexpr double partnerMm = 1.0;
    // A swipe: both fingers this far sideways, the same way, within this long of the first
    // one's start. Slower, it is a sideways scroll.
    static constexpr double swipeMm = 10.0;
    static constexpr double swipeSeconds = 0.2;
    // The glide: velocity from the path's last velocitySeconds (a slope over at least
    // shortestVelocitySpan of samples), only when the finger left faster than glideStartMmPerS;
    // it decays with the time constant glideTau and ends below glideStopMmPerS or after
    // longestGlideSeconds. A finger faster than fastestMmPerS is taken at that speed (a contact
    // that jumped). Ticks: 125 a second.
    static constexpr double velocitySeconds = 0.05;
    static constexpr double shortestVelocitySpan = 0.012;
    static constexpr double glideStartMmPerS = 35.0;
    static constexpr double glideStopMmPerS = 2.5;
    static constexpr double glideTau = 1.0 / 3.0;
    static constexpr double longestGlideSeconds = 1.5;
    static constexpr double fastestMmPerS = 800.0;
    static constexpr double tickSeconds = 0.008;
    // Contacts followed at once (the device reports at most 16).
    static constexpr std::size_t mostFingers = 16;

    enum class State {
        idle,      // nothing touches, nothing glides
        touching,  // fingers rest; none has gone beyond the start threshold
        pairing,   // a finger started sideways beside another: waiting for a swipe
        scrolling, // one finger scrolls
        gliding,   // momentum after the lift
        spent,     // the touch swiped, or a swipe's pair gave up: nothing until every finger lifts
    };

    enum class Event {
        touch,         // a finger landed
        lift,          // a finger lifted while others still touch
        allLifted,     // the last finger lifted
        motion,        // a frame with contacts (positions taken) and no button held
        pointerMotion, // the packet moved the pointer
        button,        // a button is held
        tick,          // the glide's deadline came
        stop,          // stop(), or settings that end what goes on
    };

    // A transition, or (bug) an event that should never come in that state.
    struct LogEntry {
        bool bug = false;
        State from = State::idle;
        Event event = Event::stop;
        State to = State::idle;
        const char* note = ""; // for a bug: what was wrong
    };
    using LogHook = std::function<void(const LogEntry&)>;

    // The settings and the surface. A change of mode or surface ends what goes on (the glide,
    // the scroll in progress); a change of speed applies from the next motion. A surface of no
    // size turns the engine off, as "System" does.
    void configure(const ScrollSettings& settings, SurfaceSize surface);

    // One packet of the mouse: its contacts (normalized positions; the contacts as they stand
    // for a packet that changed none), its time in seconds on a clock that only moves forward,
    // whether it moved the pointer and whether a button is held after it.
    ScrollStep frame(std::span<const Finger> fingers, double time, bool pointerMoved,
                     bool buttonHeld);
    // When to call tick(): the next tick of the glide, absolute seconds; nothing while no glide.
    [[nodiscard]] std::optional<double> deadline() const;
    // The glide up to `time`. Calling it late loses nothing; early gives the distance so far.
    ScrollStep tick(double time);
    // Ends the glide and the scroll in progress and forgets the contacts: a click, pointer
    // motion, the mouse gone, gestures or smooth scrolling off, the session left, the program
    // ending. Fingers still down afterwards count as new touches.
    void stop();

    // Where transitions and should-never-happen events go; none by default.
    void setLogHook(LogHook hook) { log_ = std::move(hook); }

    [[nodiscard]] State state() const noexcept { return state_; }
    [[nodiscard]] const ScrollSettings& settings() const noexcept { return settings_; }
    // Whether the engine makes the wheel (a smooth mode on a surface of known size).
    [[nodiscard]] bool active() const noexcept;

private:
    struct Sample {
        double time = 0;
        double x = 0; // millimetres
        double y = 0;
    };
    static constexpr std::size_t pathSamples = 32; // 0.25 s at the device's 125 Hz
    struct Track {
        std::int64_t id = 0;
        bool present = false; // in the current frame
        double x = 0;         // millimetres, now
        double y = 0;
        double startX = 0; // where its start threshold is measured from
        double startY = 0;
        std::array<Sample, pathSamples> path{};
        std::size_t pathCount = 0; // samples kept, the newest at pathHead - 1
        std::size_t pathHead = 0;
    };
    enum class Axis { vertical, horizontal };

    static constexpr std::int64_t noFinger = -1;

    void dispatch(Event event, std::int64_t finger = noFinger);
    void onIdle(Event event, std::int64_t finger);
    void onTouching(Event event, std::int64_t finger);
    void onPairing(Event event, std::int64_t finger);
    void onScrolling(Event event, std::int64_t finger);
    void onGliding(Event event, std::int64_t finger);
    void onSpent(Event event, std::int64_t finger);
    void enter(State next);
    void bug(const char* note);

    // Tracks.
    void advanceTo(double time);
    void takeContacts(std::span<const Finger> fingers);
    void dropLifted();
    Track* find(std::int64_t id);
    [[nodiscard]] std::size_t presentCount() const;
    void restartAll(); // every start point where its finger is now
    [[nodiscard]] static double travel(const Track& track);
    [[nodiscard]] double rate() const; // hi-res units per millimetre at the chosen speed

    // Decisions.
    void considerStart();
    void startPairing(const Track& primary);
    void decidePairing();
    void startScrolling(const Track& finger, bool fromStart);
    void scrollMotion();
    void checkTakeover(const Track& finger);
    void liftScrollFinger();
    bool startGlide(const Track& finger);
    void glideTo(double time);
    void settle(); // touching when fingers rest, else idle

    // Output.
    void emit(Axis axis, double fingerMm);
    void emitHiRes(Axis axis, double hiRes);

    ScrollSettings settings_;
    SurfaceSize surface_;
    LogHook log_;
    State state_ = State::idle;

    std::array<Track, mostFingers> tracks_{};
    std::size_t trackCount_ = 0;
    bool anyLanded_ = false;
    double now_ = -std::numeric_limits<double>::infinity();
    double settledFrom_ = -std::numeric_limits<double>::infinity(); // no start before this
    Event event_ = Event::stop; // the event being dispatched, for the log
    bool touchMoved_ = false;

    std::int64_t scrollFinger_ = noFinger;
    Axis axis_ = Axis::vertical;
    double scrolledX_ = 0; // where the scroll finger was when last scrolled, millimetres
    double scrolledY_ = 0;
    std::int64_t pairFinger_ = noFinger; // the partner, once one moved with the primary
    double pairingSince_ = 0;

    Axis glideAxis_ = Axis::vertical;
    double glideStart_ = 0;
    double glideVelocity_ = 0; // hi-res units per second at glideStart_
    double glideEnd_ = 0;
    double glideDone_ = 0; // the glide is written up to this time
    double nextTick_ = 0;

    std::array<double, 2> residual_{};        // fractions of a hi-res unit carried, per axis
    std::array<std::int32_t, 2> detentsAt_{}; // hi-res units towards the next detent, per axis
    ScrollStep* out_ = nullptr;
};

[[nodiscard]] const char* toString(ScrollEngine::State state) noexcept;
[[nodiscard]] const char* toString(ScrollEngine::Event event) noexcept;

} // namespace qb
