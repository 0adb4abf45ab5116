// SPDX-License-Identifier: GPL-3.0-or-later
#include "contact_assembly.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <linux/input-event-codes.h>

namespace qb::detail {

namespace {

// Every code from ABS_MT_SLOT up is multitouch state, stored or not (touch size and
// orientation too): a change of any of them is a new frame, as the client always saw it.
bool isMultitouch(std::uint16_t code) {
    return code >= ABS_MT_SLOT && code <= ABS_MAX;
}

} // namespace

ContactAssembler::ContactAssembler(const ContactAxes& axes)
    : axes_(axes), slots_(static_cast<std::size_t>(std::max(axes.slotCount, 0))) {}

void ContactAssembler::seed(std::span<const SlotValues> values, std::int32_t currentSlot) {
    const std::size_t kept = std::min(values.size(), slots_.size());
    std::copy_n(values.begin(), kept, slots_.begin());
    std::fill(slots_.begin() + static_cast<std::ptrdiff_t>(kept), slots_.end(), SlotValues{});
    current_ = currentSlot;
}

bool ContactAssembler::feed(std::uint16_t type, std::uint16_t code, std::int32_t value,
                            ContactFrame& out) {
    if (type == EV_SYN) {
        if (code == SYN_DROPPED) {
            forced_ = true;
            return false;
        }
        if (code != SYN_REPORT || (!changed_ && !forced_)) {
            return false;
        }
        changed_ = false;
        forced_ = false;
        return buildFrame(out);
    }
    if (type != EV_ABS || !isMultitouch(code)) {
        return false;
    }
    changed_ = true;
    if (code == ABS_MT_SLOT) {
        // A slot the device never advertised selects none: what follows belongs to no slot we
        // keep, and must not overwrite the one selected before.
        current_ = value;
        return false;
    }
    if (current_ < 0 || current_ >= slotCount()) {
        return false;
    }
    // Raw values only, stored as they arrive: a new contact that comes without a position
    // keeps the slot's last one, and a new tracking id in a slot that still held one is a new
    // contact in its place.
    SlotValues& slot = slots_[static_cast<std::size_t>(current_)];
    switch (code) {
    case ABS_MT_TRACKING_ID:
        slot.trackingId = value;
        break;
    case ABS_MT_POSITION_X:
        slot.x = value;
        break;
    case ABS_MT_POSITION_Y:
        slot.y = value;
        break;
    default:
        break;
    }
    return false;
}

bool ContactAssembler::frameIfTouching(ContactFrame& out) const {
    return anyContact() && buildFrame(out);
}

bool ContactAssembler::anyContact() const noexcept {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const SlotValues& slot) { return slot.trackingId >= 0; });
}

bool ContactAssembler::buildFrame(ContactFrame& out) const {
    // One record more than the filter accepts is enough for it to drop the frame whole.
    std::array<TouchRecord, maxRecordsPerFrame + 1> records{};
    std::size_t count = 0;
    for (const SlotValues& slot : slots_) {
        if (count == records.size()) {
            break;
        }
        if (slot.trackingId < 0) {
            continue;
        }
        records[count++] = TouchRecord{slot.trackingId, touchState::touching,
                                       normalizeAxis(slot.x, axes_.x.minimum, axes_.x.maximum),
                                       normalizeAxis(slot.y, axes_.y.minimum, axes_.y.maximum)};
    }
    return filterFrame(records.data(), count, out);
}

} // namespace qb::detail
