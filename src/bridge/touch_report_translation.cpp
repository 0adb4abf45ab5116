// SPDX-License-Identifier: GPL-3.0-or-later
// A line-by-line model of two pieces of the kernel: hid-magicmouse's raw event handler
// (magicmouse_raw_event, magicmouse_emit_touch, magicmouse_emit_buttons, as in 6.1 to 6.16)
// and what the input core does with the driver's calls (input_handle_abs_event and its
// friends in drivers/input/input.c, input_mt_report_slot_state in input-mt.c). Where the
// driver computes in C's int or short, so does this.
#include "touch_report_translation.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace qb::detail {

namespace {

// hid-magicmouse.c
constexpr int touchStateMask = 0xf0;
// Any non-zero high nibble of a record's last byte counts as a finger on the surface, but only the
// start and drag values act on the scroll state.
constexpr int touchStateNone = 0x00;
constexpr int touchStateStart = 0x30;
constexpr int touchStateDrag = 0x40;
constexpr int scrollHrSteps = 10;
// Ten high-resolution steps of 12 add up to the 120 units that stand for one wheel click.
constexpr int scrollHrMultiplier = 120 / scrollHrSteps;
constexpr int scrollHrThreshold = 90; // units
constexpr int scrollAccelDefault = 7;
constexpr std::int64_t scrollAccelWindowNs = 500'000'000; // HZ / 2
constexpr int middleButtonStart = -350;
constexpr int middleButtonStop = 350;
constexpr int firmTouchSize = 8;
constexpr std::size_t maxTouchRecords = 15;
constexpr std::size_t recordBytes = 8;

// input-mt.c: tracking ids wrap at TRKID_MAX.
constexpr std::uint32_t trackingIdMask = 0xffff;

// These ranges have to agree with what emitTouch computes: a size byte shifted left by 2 tops out
// at 1020, and the six-bit orientation, -32 to 31, becomes -31 to 32 once negated. For the
// resolutions, 2358 / 90.56 gives 26 and 3636 / 51.52 gives 70.
constexpr std::array<AbsAxis, 7> absAxes{{
    {ABS_MT_SLOT, 0, magicMouseSlots - 1, 0, 0},
    {ABS_MT_TOUCH_MAJOR, 0, 255 << 2, 4, 0},
    {ABS_MT_TOUCH_MINOR, 0, 255 << 2, 4, 0},
    {ABS_MT_ORIENTATION, -31, 32, 1, 0},
    // MOUSE_RES_X and MOUSE_RES_Y: (max - min) / (90.56 mm, 51.52 mm), truncated to int.
    {ABS_MT_POSITION_X, -1100, 1258, 4, 26},
    {ABS_MT_POSITION_Y, -1589, 2047, 4, 70},
    {ABS_MT_TRACKING_ID, 0, static_cast<std::int32_t>(trackingIdMask), 0, 0},
}};

// Null tells abs that the device has no such axis, and the value is then dropped.
const AbsAxis* axis(std::uint16_t code) {
    for (const AbsAxis& a : absAxes) {
        if (a.code == code) {
            return &a;
        }
    }
    return nullptr;
}

// input_defuzz_abs_event: a value within the fuzz of the old one is pulled towards it.
std::int32_t defuzz(std::int32_t value, std::int32_t old, std::int32_t fuzz) {
    // The narrowest band must be tested first, since the wider ones contain it. With fuzz 4 and an
    // old value of 100, 101 gives 100, 103 gives 403 / 4 = 100, 106 gives 103, and 108 passes
    // unchanged. With fuzz 1, going from 10 to 11 gives 21 / 2 = 10, so that step is swallowed,
    // while 10 to 9 gives 9.
    if (fuzz != 0) {
        if (value > old - fuzz / 2 && value < old + fuzz / 2) {
            return old;
        }
        if (value > old - fuzz && value < old + fuzz) {
            return (old * 3 + value) / 4;
        }
        if (value > old - fuzz * 2 && value < old + fuzz * 2) {
            return (old + value) / 2;
        }
    }
    return value;
}

// The signed value of the top `bits` of `word`, as C's arithmetic right shift of an int.
std::int32_t topBits(std::uint32_t word, int bits) {
    // The field must already sit at the top of the word, so that its highest bit becomes the sign.
    // With 12 bits, 0xfff00000 gives -1. `bits` has to be from 1 to 32.
    return static_cast<std::int32_t>(word) >> (32 - bits);
}

// Both parts are widened to 64 bits before they are multiplied, so a narrow time type can't
// overflow.
std::int64_t nanoseconds(const timeval& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + std::int64_t{time.tv_usec} * 1000;
}

// Only the first character that isn't white space counts. A missing or empty file gives the
// fallback, while any other character, such as N, means false.
bool readFlag(const std::string& dir, const char* name, bool fallback) {
    std::ifstream in(dir + "/" + name);
    char c = 0;
    if (!(in >> c)) {
        return fallback;
    }
    return c == 'Y' || c == 'y' || c == '1';
}

// The whole word must be a number within lo to hi, or the fallback is used: "32x" and an
// out-of-range value are both refused, not cut short or clamped.
int readNumber(const std::string& dir, const char* name, int fallback, int lo, int hi) {
    std::ifstream in(dir + "/" + name);
    std::string text;
    if (!(in >> text)) {
        return fallback;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        return fallback;
    }
    return value;
}

} // namespace

// Each field's default serves as its own fallback, so a missing directory gives the plain defaults
// and one unreadable file affects just its own field.
DriverParameters readDriverParameters(const std::string& parametersDir) {
    DriverParameters p;
    p.emulate3Button = readFlag(parametersDir, "emulate_3button", p.emulate3Button);
    p.emulateScrollWheel = readFlag(parametersDir, "emulate_scroll_wheel", p.emulateScrollWheel);
    p.scrollSpeed = readNumber(parametersDir, "scroll_speed", p.scrollSpeed, 0, 63);
    p.scrollAcceleration = readFlag(parametersDir, "scroll_acceleration", p.scrollAcceleration);
    p.reportUndeciphered = readFlag(parametersDir, "report_undeciphered", p.reportUndeciphered);
    return p;
}

// The span refers to a constant table with static storage, so it stays valid for the whole run.
std::span<const AbsAxis> magicMouseAbsAxes() noexcept {
    return absAxes;
}

// The constructor keeps this list for hasKey, so a code left out here is also dropped by key.
std::vector<std::uint16_t> magicMouseKeys(const DriverParameters& p) {
    std::vector<std::uint16_t> keys{BTN_LEFT, BTN_RIGHT};
    if (p.emulate3Button) {
        keys.push_back(BTN_MIDDLE);
    }
    return keys;
}

// The wheel codes depend on the same flag that lets emitTouch call emitScroll, so the two must
// change together.
std::vector<std::uint16_t> magicMouseRels(const DriverParameters& p) {
    std::vector<std::uint16_t> rels{REL_X, REL_Y};
    if (p.emulateScrollWheel) {
        rels.insert(rels.end(), {REL_HWHEEL, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES});
    }
    return rels;
}

std::vector<std::uint16_t> magicMouseMscs(const DriverParameters& p) {
    if (p.reportUndeciphered) {
        return {MSC_RAW};
    }
    return {};
}

MagicMouseTranslator::MagicMouseTranslator(std::uint8_t touchReport,
                                           const DriverParameters& parameters)
    : touchReport_(touchReport), parameters_(parameters), keyCodes_(magicMouseKeys(parameters)),
      relCodes_(magicMouseRels(parameters)), scrollAccel_(scrollAccelDefault) {
    // Keeps the divisor 64 - scrollSpeed in emitScroll between 1 and 64, whatever the caller
    // passed.
    parameters_.scrollSpeed = std::clamp(parameters_.scrollSpeed, 0, 63);
    for (Slot& s : slots_) {
        // -1 marks an empty slot. Zero is a valid tracking id, so without this the first touch in
        // a slot would look as if it already had one.
        s.abs[ABS_MT_TRACKING_ID - ABS_MT_TOUCH_MAJOR] = -1;
    }
    // Room for the largest report: 15 touches with at most 12 events each, plus three buttons, two
    // motions and the SYN_REPORT, make 186.
    pending_.reserve(256);
}

bool MagicMouseTranslator::hasKey(std::uint16_t code) const {
    return std::find(keyCodes_.begin(), keyCodes_.end(), code) != keyCodes_.end();
}

bool MagicMouseTranslator::hasRel(std::uint16_t code) const {
    return std::find(relCodes_.begin(), relCodes_.end(), code) != relCodes_.end();
}

// The time stays zero here; sync stamps the whole packet at once.
void MagicMouseTranslator::pass(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    pending_.push_back(event);
}

void MagicMouseTranslator::key(std::uint16_t code, bool down) {
    if (!hasKey(code)) {
        return;
    }
    // These bits match the state bits of emitButtons, which reads keys_ back as the previous
    // state.
    const unsigned bit = code == BTN_LEFT ? 1U : code == BTN_RIGHT ? 2U : 4U;
    if (((keys_ & bit) != 0) == down) {
        return;
    }
    keys_ ^= bit;
    pass(EV_KEY, code, down ? 1 : 0);
}

void MagicMouseTranslator::rel(std::uint16_t code, std::int32_t value) {
    // Zero motion is dropped, so a report in which nothing changed leaves pending_ empty and sync
    // sends nothing.
    if (value != 0 && hasRel(code)) {
        pass(EV_REL, code, value);
    }
}

void MagicMouseTranslator::msc(std::uint16_t code, std::int32_t value) {
    if (parameters_.reportUndeciphered && code == MSC_RAW) {
        pass(EV_MSC, code, value); // MSC events are never filtered
    }
}

void MagicMouseTranslator::slot(int number) {
    if (number >= 0 && number < magicMouseSlots) {
        stagedSlot_ = number; // staged: flushed before the slot's first value that passes
    }
}

void MagicMouseTranslator::abs(std::uint16_t code, std::int32_t value) {
    const AbsAxis* info = axis(code);
    if (info == nullptr || code == ABS_MT_SLOT) {
        return; // not an axis of the device (ABS_MT_TOOL_TYPE)
    }
    // The index relies on the multitouch codes following ABS_MT_TOUCH_MAJOR. The check above must
    // come first, as it keeps out codes that would fall outside the array.
    std::int32_t& old = slots_[static_cast<std::size_t>(stagedSlot_)]
                            .abs[static_cast<std::size_t>(code - ABS_MT_TOUCH_MAJOR)];
    value = defuzz(value, old, info->fuzz);
    if (value == old) {
        return;
    }
    // The defuzzed value is stored, so the next one is compared with what was last sent and not
    // with the last raw reading.
    old = value;
    // The slot event goes out only with a value that changed, and once for a run of values in the
    // same slot. A finger that rests unchanged costs no events.
    if (stagedSlot_ != emittedSlot_) {
        emittedSlot_ = stagedSlot_;
        pass(EV_ABS, ABS_MT_SLOT, stagedSlot_);
    }
    pass(EV_ABS, code, value);
}

// Appends to `out` without clearing it. A packet with no events gets no SYN_REPORT either.
void MagicMouseTranslator::sync(const timeval& time, std::vector<input_event>& out) {
    if (!pending_.empty()) {
        pass(EV_SYN, SYN_REPORT, 0);
        for (input_event& event : pending_) {
            event.input_event_sec = time.tv_sec;
            event.input_event_usec = time.tv_usec;
            out.push_back(event);
        }
    }
    pending_.clear();
}

int MagicMouseTranslator::firmTouch() const {
    // Only one "firm" touch among the first ntouches records, or none.
    int touch = -1;
    for (int ii = 0; ii < ntouches_; ++ii) {
        const int idx = trackingIds_[static_cast<std::size_t>(ii)];
        if (touches_[static_cast<std::size_t>(idx)].size < firmTouchSize) {
            continue;
        }
        if (touch >= 0) {
            // A second firm touch makes the press ambiguous. Sizes 9 and 3 give the first touch, 9
            // and 8 give -1.
            return -1;
        }
        touch = idx;
    }
    return touch;
}

void MagicMouseTranslator::emitButtons(int state) {
    // Taken before the key calls below, which change keys_; the comparison at the end needs the
    // old state.
    const int lastState = static_cast<int>(keys_ & 7U);
    if (parameters_.emulate3Button) {
        // A button held keeps its meaning; a fresh press with one firm touch is decided by
        // where that touch lies.
        if (state == 0) {
            // released
        } else if (lastState != 0) {
            // The mouse reports only left and right, so a held middle button must be carried over
            // from keys_ or it would turn into one of those while still down.
            state = lastState;
        } else if (const int id = firmTouch(); id >= 0) {
            const int x = touches_[static_cast<std::size_t>(id)].x;
            // With x at -400 the press is left, at 400 right, and from -350 to 350 inclusive it is
            // middle. Without a single firm touch the mouse's own button bits stand.
            state = x < middleButtonStart ? 1 : x > middleButtonStop ? 2 : 4;
        }
        key(BTN_MIDDLE, (state & 4) != 0);
    }
    key(BTN_LEFT, (state & 1) != 0);
    key(BTN_RIGHT, (state & 2) != 0);
    // Any press or release ends the scroll acceleration built up so far.
    if (state != lastState) {
        scrollAccel_ = scrollAccelDefault;
    }
}

// Turns one finger's movement into wheel events. The finger has separate anchors for clicks and
// for high-resolution steps, and scrollAccel_, shared by all fingers, scales both: 7 is slowest, 1
// fastest. With scrollSpeed 32 and scrollAccel_ 7, a click takes 32 * 7 = 224 units and a fine
// step 224 / 10 = 22.
void MagicMouseTranslator::emitScroll(Touch& touch, int state, std::int32_t x, std::int32_t y,
                                      std::int64_t nowNs) {
    const int speed = 64 - parameters_.scrollSpeed;
    int stepX = touch.scrollX - x;
    int stepY = touch.scrollY - y;
    // The floor of 1 prevents a division by zero: at scrollSpeed 63 the quotient is 7 / 10 = 0.
    const int stepHr = std::max((speed * scrollAccel_) / scrollHrSteps, 1);
    int stepXHr = touch.scrollXHr - x;
    int stepYHr = touch.scrollYHr - y;
    switch (state) {
    case touchStateStart:
        touch.scrollX = static_cast<std::int16_t>(x);
        touch.scrollY = static_cast<std::int16_t>(y);
        touch.scrollXHr = static_cast<std::int16_t>(x);
        touch.scrollYHr = static_cast<std::int16_t>(y);
        touch.scrollXActive = false;
        touch.scrollYActive = false;
        // Acceleration goes on while fingers come back within half a second.
        if (parameters_.scrollAcceleration && scrollTimeNs_ &&
            nowNs < *scrollTimeNs_ + scrollAccelWindowNs) {
            scrollAccel_ = std::max(scrollAccel_ - 1, 1);
        } else {
            scrollAccel_ = scrollAccelDefault;
        }
        break;
    case touchStateDrag:
        // The anchor moves by whole clicks only, so the rest counts towards the next one. At 224
        // units a click, moving from 0 to 500 gives -500 / 224 = -2, sends 2 and puts the anchor
        // at 448, with 52 units left over.
        stepX /= speed * scrollAccel_;
        if (stepX != 0) {
            touch.scrollX = static_cast<std::int16_t>(touch.scrollX - stepX * speed * scrollAccel_);
            scrollTimeNs_ = nowNs;
            rel(REL_HWHEEL, -stepX);
        }
        // The sign isn't turned here as it is for x: a falling y scrolls by a positive amount.
        stepY /= speed * scrollAccel_;
        if (stepY != 0) {
            touch.scrollY = static_cast<std::int16_t>(touch.scrollY - stepY * speed * scrollAccel_);
            scrollTimeNs_ = nowNs;
            rel(REL_WHEEL, stepY);
        }
        // The first 90 units send no fine steps, and passing them re-anchors at the current
        // position, so there is no jump. The axis then stays active until the finger's next start.
        if (!touch.scrollXActive && std::abs(stepXHr) > scrollHrThreshold) {
            touch.scrollXActive = true;
            touch.scrollXHr = static_cast<std::int16_t>(x);
            stepXHr = 0;
        }
        // With a fine step of 22 units, 50 units give two steps, sent as 2 * 12 = 24, and 6 units
        // remain.
        stepXHr /= stepHr;
        if (stepXHr != 0 && touch.scrollXActive) {
            touch.scrollXHr = static_cast<std::int16_t>(touch.scrollXHr - stepXHr * stepHr);
            rel(REL_HWHEEL_HI_RES, -stepXHr * scrollHrMultiplier);
        }
        if (!touch.scrollYActive && std::abs(stepYHr) > scrollHrThreshold) {
            touch.scrollYActive = true;
            touch.scrollYHr = static_cast<std::int16_t>(y);
            stepYHr = 0;
        }
        stepYHr /= stepHr;
        if (stepYHr != 0 && touch.scrollYActive) {
            touch.scrollYHr = static_cast<std::int16_t>(touch.scrollYHr - stepYHr * stepHr);
            rel(REL_WHEEL_HI_RES, stepYHr * scrollHrMultiplier);
        }
        break;
    default:
        break;
    }
}

void MagicMouseTranslator::emitTouch(int rawIndex, const std::uint8_t* t, std::int64_t nowNs) {
    // The id straddles two bytes: its low two bits top t[5], its high two are the lowest of t[6].
    // The rest of those bytes is size and orientation. With t[5] = 0x48 and t[6] = 0x81, the id is
    // 5, the size 8 and the orientation 0.
    const int id = ((t[6] << 2) | (t[5] >> 6)) & 0xf;
    // x and y are signed 12-bit values that share t[1]: its low nibble tops x, its high nibble
    // ends y. Bytes 0x9c, 0x8f, 0x0c give x = 0xf9c = -100 and y = -0x0c8 = -200.
    const std::int32_t x = topBits((std::uint32_t{t[1]} << 28) | (std::uint32_t{t[0]} << 20), 12);
    const std::int32_t y = -topBits((std::uint32_t{t[2]} << 24) | (std::uint32_t{t[1]} << 16), 12);
    const int size = t[5] & 0x3f;
    const int orientation = (t[6] >> 2) - 32;
    const int touchMajor = t[3];
    const int touchMinor = t[4];
    const int state = t[7] & touchStateMask;
    const bool down = state != touchStateNone;

    trackingIds_[static_cast<std::size_t>(rawIndex)] = id;
    Touch& touch = touches_[static_cast<std::size_t>(id)];
    touch.x = static_cast<std::int16_t>(x);
    touch.y = static_cast<std::int16_t>(y);
    touch.size = static_cast<std::uint8_t>(size);

    if (parameters_.emulateScrollWheel) {
        // Scrolling works on the raw position, before abs smooths it, and its events precede those
        // of the touch.
        emitScroll(touch, state, x, y, nowNs);
    }
    if (down) {
        ++ntouches_;
    }

    // input_mt_slot and input_mt_report_slot_state: a slot that becomes active gets the next
    // tracking id, one that goes inactive -1.
    slot(id);
    if (!down) {
        // The slot's other values stay stored, so a finger that comes back with the same ones
        // doesn't send them again. For a slot already empty, abs finds no change and sends
        // nothing.
        abs(ABS_MT_TRACKING_ID, -1);
        return;
    }
    std::int32_t trackingId =
        slots_[static_cast<std::size_t>(id)].abs[ABS_MT_TRACKING_ID - ABS_MT_TOUCH_MAJOR];
    if (trackingId < 0) {
        // The mask wraps the id from 65535 to 0, so it can't become negative and be taken for an
        // empty slot.
        trackingId = static_cast<std::int32_t>(nextTrackingId_++ & trackingIdMask);
    }
    abs(ABS_MT_TRACKING_ID, trackingId);
    abs(ABS_MT_TOUCH_MAJOR, touchMajor << 2);
    abs(ABS_MT_TOUCH_MINOR, touchMinor << 2);
    abs(ABS_MT_ORIENTATION, -orientation);
    abs(ABS_MT_POSITION_X, x);
    abs(ABS_MT_POSITION_Y, y);
    msc(MSC_RAW, t[7]);
}

// A refused report returns false before any state or `out` is touched. True means the report was
// understood, even if it produced no events.
bool MagicMouseTranslator::translate(std::span<const std::uint8_t> report, const timeval& time,
                                     std::vector<input_event>& out) {
    if (report.empty() || report[0] != touchReport_) {
        return false;
    }
    const std::size_t size = report.size();
    std::size_t header = 0;
    std::size_t records = 0;
    if (touchReport_ == 0x12) {
        // Either 8 bytes, or 14 and 8 a touch.
        if (size != 8 && (size < 14 || (size - 14) % recordBytes != 0)) {
            return false;
        }
        header = 14;
        // An 8-byte report carries motion and buttons only, and the test keeps size - 14 from
        // wrapping around. A report of 30 bytes holds two touches.
        records = size >= 14 ? (size - 14) / recordBytes : 0;
    } else {
        // Six bytes and 8 a touch.
        if (size < 6 || (size - 6) % recordBytes != 0) {
            return false;
        }
        header = 6;
        records = (size - 6) / recordBytes;
    }
    if (records > maxTouchRecords) {
        return false; // the driver warns and drops it
    }
    const std::int64_t nowNs = nanoseconds(time);
    const std::uint8_t* data = report.data();
    ntouches_ = 0;
    // The touches must come before emitButtons, which uses their positions and sizes to choose the
    // button.
    for (std::size_t ii = 0; ii < records; ++ii) {
        emitTouch(static_cast<int>(ii), data + header + ii * recordBytes, nowNs);
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    int clicks = 0;
    if (touchReport_ == 0x12) {
        // Motion is 16-bit with the low byte first: 0xfe, 0xff gives -2.
        x = topBits((std::uint32_t{data[3]} << 24) | (std::uint32_t{data[2]} << 16), 16);
        y = topBits((std::uint32_t{data[5]} << 24) | (std::uint32_t{data[4]} << 16), 16);
        clicks = data[1];
    } else {
        // Motion has 10 bits here. data[3] holds the top two of x in bits 2 and 3, those of y in
        // bits 4 and 5, and the buttons in bits 0 and 1. With data[1] = 0xff and data[3] = 0x0c, x
        // is -1.
        x = topBits((std::uint32_t{data[3] & 0x0cU} << 28) | (std::uint32_t{data[1]} << 22), 10);
        y = topBits((std::uint32_t{data[3] & 0x30U} << 26) | (std::uint32_t{data[2]} << 22), 10);
        clicks = data[3];
    }
    emitButtons(clicks & 3);
    rel(REL_X, x);
    rel(REL_Y, y);
    sync(time, out);
    return true;
}

} // namespace qb::detail
