// SPDX-License-Identifier: GPL-3.0-or-later
// From a Magic Mouse's raw input reports to the evdev events the kernel's hid-magicmouse driver
// would deliver for them: the same codes, values and order, multitouch protocol B with the
// mouse's touch id as the slot, the kernel's tracking ids, the emulated middle button and
// wheel, and the input core's filtering (unchanged values dropped, fuzz, the slot event only
// before a value that passes). A mouse that the generic driver holds (the USB-C model before
// Linux 6.16) reaches the program's reader through this, read from its hidraw node, and the
// reader cannot tell it from one the driver holds.
//
// Pure code: no device, no clock (the caller passes each report's time), fuzzed and tested
// against the real driver in the kernel test VM.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <linux/input.h>

namespace qb::detail {

// hid-magicmouse's module parameters (/sys/module/hid_magicmouse/parameters), with its
// defaults. emulate3Button, emulateScrollWheel and reportUndeciphered also decide which codes
// the device advertises, as they do at the driver's probe.
struct DriverParameters {
    bool emulate3Button = true;
    bool emulateScrollWheel = true;
    int scrollSpeed = 32; // 0..63
    bool scrollAcceleration = false;
    bool reportUndeciphered = false;
    bool operator==(const DriverParameters&) const = default;
};

// The parameters the loaded module has, where it is loaded (it may be, for the other mice),
// else the defaults. `parametersDir` is /sys/module/hid_magicmouse/parameters.
[[nodiscard]] DriverParameters
readDriverParameters(const std::string& parametersDir = "/sys/module/hid_magicmouse/parameters");

// An absolute axis as the driver sets it up (input_set_abs_params, input_abs_set_res).
struct AbsAxis {
    std::uint16_t code;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t fuzz;
    std::int32_t resolution;
};

// The mouse's axes: slots 0..15, tracking ids 0..65535, touch sizes 0..1020, orientation
// -31..32, positions -1100..1258 (26 units/mm) and -1589..2047 (70 units/mm).
[[nodiscard]] std::span<const AbsAxis> magicMouseAbsAxes() noexcept;
inline constexpr int magicMouseSlots = 16;

// The keys, relative axes and MSC codes the driver advertises with these parameters.
[[nodiscard]] std::vector<std::uint16_t> magicMouseKeys(const DriverParameters& p);
[[nodiscard]] std::vector<std::uint16_t> magicMouseRels(const DriverParameters& p);
[[nodiscard]] std::vector<std::uint16_t> magicMouseMscs(const DriverParameters& p);

class MagicMouseTranslator {
public:
    // `touchReport`: 0x12 (Magic Mouse 2 and the USB-C model) or 0x29 (the first model).
    MagicMouseTranslator(std::uint8_t touchReport, const DriverParameters& parameters);

    // One raw input report, report id first, received at `time` (CLOCK_MONOTONIC): appends the
    // events evdev would deliver for it, each stamped with `time`, SYN_REPORT last; appends
    // nothing when nothing passes the input core. False for a report the driver ignores
    // (another id, a size the driver refuses).
    bool translate(std::span<const std::uint8_t> report, const timeval& time,
                   std::vector<input_event>& out);

    [[nodiscard]] const DriverParameters& parameters() const noexcept { return parameters_; }
    // The buttons evdev holds down now (bit 0 left, 1 right, 2 middle).
    [[nodiscard]] unsigned heldButtons() const noexcept { return keys_; }

private:
    struct Touch {
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::int16_t scrollX = 0;
        std::int16_t scrollY = 0;
        std::int16_t scrollXHr = 0;
        std::int16_t scrollYHr = 0;
        std::uint8_t size = 0;
        bool scrollXActive = false;
        bool scrollYActive = false;
    };
    // One slot's values as the input core keeps them (ABS_MT_TOUCH_MAJOR .. TRACKING_ID).
    struct Slot {
        std::array<std::int32_t, ABS_MT_TOOL_Y - ABS_MT_TOUCH_MAJOR + 1> abs{};
    };

    void emitTouch(int rawIndex, const std::uint8_t* record, std::int64_t nowNs);
    void emitScroll(Touch& touch, int state, std::int32_t x, std::int32_t y, std::int64_t nowNs);
    void emitButtons(int state);
    [[nodiscard]] int firmTouch() const;

    // The input core: input_event() and input_sync() with the filtering evdev sees.
    void key(std::uint16_t code, bool down);
    void rel(std::uint16_t code, std::int32_t value);
    void abs(std::uint16_t code, std::int32_t value);
    void msc(std::uint16_t code, std::int32_t value);
    void slot(int number);
    void sync(const timeval& time, std::vector<input_event>& out);
    void pass(std::uint16_t type, std::uint16_t code, std::int32_t value);
    [[nodiscard]] bool hasKey(std::uint16_t code) const;
    [[nodiscard]] bool hasRel(std::uint16_t code) const;

    std::uint8_t touchReport_;
    DriverParameters parameters_;
    std::vector<std::uint16_t> keyCodes_;
    std::vector<std::uint16_t> relCodes_;

    // The driver's state (struct magicmouse_sc).
    int ntouches_ = 0;
    int scrollAccel_;
    std::optional<std::int64_t> scrollTimeNs_;
    std::array<Touch, magicMouseSlots> touches_{};
    std::array<int, magicMouseSlots> trackingIds_{};

    // The input core's state (struct input_dev, struct input_mt).
    unsigned keys_ = 0;
    std::array<Slot, magicMouseSlots> slots_{};
    int stagedSlot_ = 0;  // mt->slot
    int emittedSlot_ = 0; // absinfo[ABS_MT_SLOT].value
    std::uint32_t nextTrackingId_ = 0;
    std::vector<input_event> pending_;
};

} // namespace qb::detail
