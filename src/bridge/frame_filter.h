// SPDX-License-Identifier: GPL-3.0-or-later
// From the touch records of one frame to what the client receives: the limits on records and
// contacts, and the positions normalized to 0..1. Pure functions, tested without a device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qb::detail {

// A frame that reports more records than this is dropped whole.
inline constexpr std::size_t maxRecordsPerFrame = 32;
// At most this many touching contacts are passed on; later records are not looked at.
inline constexpr std::size_t maxContactsPerFrame = 16;

// The record state that means the finger touches the surface; records in any other state are
// not contacts.
namespace touchState {
inline constexpr std::int32_t touching = 4;
} // namespace touchState

struct TouchRecord {
    std::int32_t id = 0;
    std::int32_t state = 0;
    float x = 0.0F;
    float y = 0.0F;
};

struct ContactFrame {
    std::int32_t count = 0;
    std::array<std::int32_t, maxContactsPerFrame> ids{};
    std::array<float, maxContactsPerFrame> xs{};
    std::array<float, maxContactsPerFrame> ys{};
};

// Fills `out` from the records; false when the frame must not reach the client at all (more
// than 32 records, or no records array with a non-zero count). A frame with no touching
// record gives count 0: that is how the client learns the last finger has left.
bool filterFrame(const TouchRecord* records, std::size_t count, ContactFrame& out) noexcept;

// (value - minimum) / (maximum - minimum), clamped to 0..1: the driver passes values outside
// the advertised range through unclamped. A degenerate axis (maximum <= minimum) gives 0.
float normalizeAxis(std::int32_t value, std::int32_t minimum, std::int32_t maximum) noexcept;

} // namespace qb::detail
