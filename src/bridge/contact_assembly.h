// SPDX-License-Identifier: GPL-3.0-or-later
// From the mouse's multitouch events (protocol B) to the contact frames the client receives.
// It keeps its own copy of the slots, fed with the raw (type, code, value) events as they
// arrive, and builds a frame once per SYN_REPORT, so it is tested and fuzzed without a device.
// No libevdev, no OS calls: the reader seeds it from libevdev's slot state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frame_filter.h"

namespace qb::detail {

struct AxisRange {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

// What the device advertises: the position axes' ranges and its number of slots.
struct ContactAxes {
    AxisRange x;
    AxisRange y;
    std::int32_t slotCount = 0;
};

// The raw values of one slot. A tracking id below 0 means the slot holds no contact.
struct SlotValues {
    std::int32_t trackingId = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class ContactAssembler {
public:
    // Every slot free with positions 0, slot 0 selected; a negative slot count means none.
    explicit ContactAssembler(const ContactAxes& axes);

    // Replaces the slots with the device's own state (read at open, or after SYN_DROPPED once
    // the resync has read the kernel's slots). Slots beyond `values` stay free; entries beyond
    // the slot count are ignored; a current slot outside 0..slots-1 selects none until the
    // next ABS_MT_SLOT. A frame already asked for is still delivered.
    void seed(std::span<const SlotValues> values, std::int32_t currentSlot);

    // One event as it arrives. True when `out` holds a frame to deliver: only at SYN_REPORT,
    // and only when the packet changed a multitouch axis or a SYN_DROPPED asked for one (the
    // frame after a resync is always sent, so a finger whose release was lost is withdrawn).
    [[nodiscard]] bool feed(std::uint16_t type, std::uint16_t code, std::int32_t value,
                            ContactFrame& out);

    // The frame of the present slots when at least one holds a contact: what a reader that
    // opens with fingers already down must say at once. False otherwise, or when the frame is
    // dropped whole (more than 32 records).
    [[nodiscard]] bool frameIfTouching(ContactFrame& out) const;

    [[nodiscard]] std::int32_t slotCount() const noexcept {
        return static_cast<std::int32_t>(slots_.size());
    }

private:
    // One record per slot with a tracking id, in slot order, through the frame filter.
    [[nodiscard]] bool buildFrame(ContactFrame& out) const;
    [[nodiscard]] bool anyContact() const noexcept;

    ContactAxes axes_;
    std::vector<SlotValues> slots_;
    std::int32_t current_ = 0; // the slot ABS_MT_* values go to; outside the slots: none
    bool changed_ = false;     // this packet changed a multitouch axis
    bool forced_ = false;      // a SYN_DROPPED asked for the next frame
};

} // namespace qb::detail
