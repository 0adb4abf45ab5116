// SPDX-License-Identifier: GPL-3.0-or-later
// One packet of the grabbed mouse (its events up to SYN_REPORT) on its way to the clone: which
// of its events the main thread is asked about (buttons and the wheel), which go straight to
// the clone (motion, scan codes), and the packet the clone gets once the main thread answered.
// Pure: no device, no clock, no thread.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include <linux/input.h>

#include "grab_events.h"

namespace qb::detail {

struct CloneLayout;

// Button events plus one wheel event: more than a mouse packet ever holds.
inline constexpr std::size_t maxGrabEventsPerPacket = 8;

// Key, motion and wheel events of one packet (the multitouch axes go to the contact
// assembler instead). A Magic Mouse packet holds at most a dozen of them.
inline constexpr std::size_t maxPacketEvents = 64;

// The event codes the clone has: a packet's other codes are not written.
class CloneCodes {
public:
    CloneCodes() = default;
    explicit CloneCodes(const CloneLayout& layout);
    [[nodiscard]] bool has(unsigned type, unsigned code) const noexcept;

private:
    std::bitset<KEY_CNT> keys_;
    std::bitset<REL_CNT> rels_;
    std::bitset<MSC_CNT> mscs_;
};

// The packet's button and wheel events as the main thread sees them, and its answer.
struct GrabQuestion {
    std::array<GrabEvent, maxGrabEventsPerPacket> events{};
    std::array<bool, maxGrabEventsPerPacket> pass{};
    std::size_t count = 0;
};

// Room for a whole packet and the SYN_REPORT the clone writes after it.
using ClonePacket = std::array<input_event, maxPacketEvents + 1>;

class PacketRouter {
public:
    // Keeps a key, motion or scan-code event of the current packet; others are not kept.
    void add(const input_event& event) noexcept;
    void clear() noexcept;
    // Whether a button press or release or a wheel event is in the packet.
    [[nodiscard]] bool hasButtonOrWheel() const noexcept { return hasButtonOrWheel_; }
    [[nodiscard]] std::size_t size() const noexcept { return count_; }

    // The packet's button and wheel events (all wheel axes of one packet are one scroll),
    // tagged with the sender; every `pass` true.
    [[nodiscard]] GrabQuestion question(std::uint64_t sender) const noexcept;
    // The packet as the clone gets it, unchanged: into `out`, the number of events.
    std::size_t unchanged(const CloneCodes& codes, ClonePacket& out) const noexcept;
    // The packet after the answer to question(): dropped events left out, rewritten buttons
    // changed (code and direction from the new type); motion kept in its place.
    std::size_t answered(const GrabQuestion& answer, const CloneCodes& codes,
                         ClonePacket& out) const noexcept;

private:
    std::array<input_event, maxPacketEvents> events_{};
    std::size_t count_ = 0;
    bool hasButtonOrWheel_ = false;
};

[[nodiscard]] bool isWheel(unsigned code) noexcept;

} // namespace qb::detail
