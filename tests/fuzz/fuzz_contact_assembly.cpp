// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge's contact assembly over arbitrary multitouch event streams.
// Input: a 17-byte header (slot count as one byte; x minimum, x maximum, y minimum, y maximum as
// little-endian 32-bit values), then events of 8 bytes each (type and code as little-endian
// 16-bit values, value as a 32-bit one). Four types that evdev never uses drive the resync the
// reader performs: 0xFFFF, 0xFFFE and 0xFFFD set a snapshot slot's (code) tracking id, x or y to
// the value, 0xFFFC seeds the assembler with the snapshot and the value as current slot, and
// 0xFFFB asks for the frame a reader sends at open.
// Invariants: a frame comes only at SYN_REPORT, after a multitouch change or a SYN_DROPPED
// (and then always, unless more than 32 slots hold contacts); it holds at most 16 contacts,
// the tracking ids of the live slots in slot order, at positions within 0..1 that are the
// slot's last raw values normalized; more than 32 live slots never give a frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <linux/input-event-codes.h>

#include "contact_assembly.h"
#include "fuzz_check.h"

namespace {

using qb::detail::ContactAssembler;
using qb::detail::ContactAxes;
using qb::detail::ContactFrame;
using qb::detail::SlotValues;

constexpr std::size_t headerBytes = 17;
constexpr std::size_t eventBytes = 8;
constexpr std::uint16_t snapshotId = 0xFFFF;
constexpr std::uint16_t snapshotX = 0xFFFE;
constexpr std::uint16_t snapshotY = 0xFFFD;
constexpr std::uint16_t seedSnapshot = 0xFFFC;
constexpr std::uint16_t frameAtOpen = 0xFFFB;

std::int32_t int32At(const std::uint8_t* data) {
    std::int32_t value = 0;
    std::memcpy(&value, data, 4);
    return value;
}

std::uint16_t uint16At(const std::uint8_t* data) {
    std::uint16_t value = 0;
    std::memcpy(&value, data, 2);
    return value;
}

// What the device holds, kept the plain way: the frame must be these slots.
struct Model {
    std::vector<SlotValues> slots;
    std::int32_t current = 0;

    [[nodiscard]] SlotValues* selected() {
        if (current < 0 || static_cast<std::size_t>(current) >= slots.size()) {
            return nullptr;
        }
        return &slots[static_cast<std::size_t>(current)];
    }
    [[nodiscard]] std::size_t live() const {
        return static_cast<std::size_t>(std::count_if(
            slots.begin(), slots.end(), [](const SlotValues& s) { return s.trackingId >= 0; }));
    }
};

void checkFrame(const ContactFrame& frame, const Model& model, const ContactAxes& axes) {
    QB_FUZZ_CHECK(model.live() <= qb::detail::maxRecordsPerFrame,
                  "more than 32 live slots give no frame");
    const std::size_t expected = std::min(model.live(), qb::detail::maxContactsPerFrame);
    QB_FUZZ_CHECK(frame.count >= 0 && static_cast<std::size_t>(frame.count) == expected,
                  "one contact per live slot, at most 16");
    std::size_t next = 0;
    for (std::size_t k = 0; k < expected; ++k) {
        while (model.slots[next].trackingId < 0) {
            ++next;
        }
        const SlotValues& slot = model.slots[next++];
        QB_FUZZ_CHECK(frame.ids[k] == slot.trackingId, "ids are the live slots' tracking ids");
        const float x = frame.xs[k];
        const float y = frame.ys[k];
        QB_FUZZ_CHECK(!std::isnan(x) && !std::isnan(y) && x >= 0.0F && x <= 1.0F && y >= 0.0F &&
                          y <= 1.0F,
                      "positions within 0..1");
        QB_FUZZ_CHECK(x == qb::detail::normalizeAxis(slot.x, axes.x.minimum, axes.x.maximum) &&
                          y == qb::detail::normalizeAxis(slot.y, axes.y.minimum, axes.y.maximum),
                      "positions are the slot's last raw values");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < headerBytes) {
        return 0;
    }
    ContactAxes axes;
    axes.slotCount = data[0];
    axes.x = {int32At(data + 1), int32At(data + 5)};
    axes.y = {int32At(data + 9), int32At(data + 13)};

    ContactAssembler assembler(axes);
    QB_FUZZ_CHECK(assembler.slotCount() == axes.slotCount, "one slot per advertised slot");
    Model model{std::vector<SlotValues>(data[0]), 0};
    std::vector<SlotValues> snapshot;
    bool changed = false;
    bool forced = false;

    for (std::size_t at = headerBytes; at + eventBytes <= size; at += eventBytes) {
        const std::uint16_t type = uint16At(data + at);
        const std::uint16_t code = uint16At(data + at + 2);
        const std::int32_t value = int32At(data + at + 4);
        ContactFrame frame;
        switch (type) {
        case snapshotId:
        case snapshotX:
        case snapshotY: {
            // A snapshot may be longer than the device's slots: the rest is ignored.
            const std::size_t slot = code % 256U;
            if (snapshot.size() <= slot) {
                snapshot.resize(slot + 1);
            }
            SlotValues& entry = snapshot[slot];
            (type == snapshotId ? entry.trackingId : type == snapshotX ? entry.x : entry.y) = value;
            continue;
        }
        case seedSnapshot:
            assembler.seed(snapshot, value);
            for (std::size_t slot = 0; slot < model.slots.size(); ++slot) {
                model.slots[slot] = slot < snapshot.size() ? snapshot[slot] : SlotValues{};
            }
            model.current = value;
            continue;
        case frameAtOpen:
            if (assembler.frameIfTouching(frame)) {
                QB_FUZZ_CHECK(model.live() > 0, "a frame at open only with fingers down");
                checkFrame(frame, model, axes);
            } else {
                QB_FUZZ_CHECK(model.live() == 0 || model.live() > qb::detail::maxRecordsPerFrame,
                              "fingers down at open give a frame");
            }
            continue;
        default:
            break;
        }

        if (type == EV_ABS && code >= ABS_MT_SLOT && code <= ABS_MAX) {
            changed = true;
            if (code == ABS_MT_SLOT) {
                model.current = value;
            } else if (SlotValues* slot = model.selected(); slot != nullptr) {
                if (code == ABS_MT_TRACKING_ID) {
                    slot->trackingId = value;
                } else if (code == ABS_MT_POSITION_X) {
                    slot->x = value;
                } else if (code == ABS_MT_POSITION_Y) {
                    slot->y = value;
                }
            }
        }
        const bool report = type == EV_SYN && code == SYN_REPORT;
        if (type == EV_SYN && code == SYN_DROPPED) {
            forced = true;
        }

        frame.count = -1;
        const bool delivered = assembler.feed(type, code, value, frame);
        QB_FUZZ_CHECK(!delivered || report, "frames come only at SYN_REPORT");
        if (report) {
            const bool due = changed || forced;
            if (delivered) {
                QB_FUZZ_CHECK(due, "no frame for a packet without multitouch changes");
                checkFrame(frame, model, axes);
            } else {
                QB_FUZZ_CHECK(!due || model.live() > qb::detail::maxRecordsPerFrame,
                              "a multitouch change or a resync gives a frame");
            }
            changed = false;
            forced = false;
        }
    }
    return 0;
}
