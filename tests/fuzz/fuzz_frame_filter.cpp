// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge's contact-frame filter over arbitrary touch records. Input: groups of 16 bytes,
// one record each (id, state, x, y as little-endian 32-bit values); a trailing byte beyond
// whole records asks for a missing record array with that count. Invariants: a frame of more
// than 32 records, or a missing array with a non-zero count, never reaches the client; one
// that does has 0 to 16 contacts, each a touching record (state 4), in record order,
// with its id and position unchanged; and normalized axis values stay within 0..1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame_filter.h"
#include "fuzz_check.h"

using qb::detail::ContactFrame;
using qb::detail::TouchRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t recordBytes = 16;
    std::vector<TouchRecord> records(size / recordBytes);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::memcpy(&records[i].id, data + i * recordBytes, 4);
        std::memcpy(&records[i].state, data + i * recordBytes + 4, 4);
        std::memcpy(&records[i].x, data + i * recordBytes + 8, 4);
        std::memcpy(&records[i].y, data + i * recordBytes + 12, 4);
    }
    const bool missing = size % recordBytes != 0;
    const std::size_t count = missing ? data[size - 1] : records.size();

    ContactFrame frame;
    const bool delivered =
        qb::detail::filterFrame(missing ? nullptr : records.data(), count, frame);
    if (missing && count != 0) {
        QB_FUZZ_CHECK(!delivered, "a missing record array with a count is dropped");
    }
    if (count > qb::detail::maxRecordsPerFrame) {
        QB_FUZZ_CHECK(!delivered, "more than 32 records are dropped whole");
    }
    if (delivered) {
        QB_FUZZ_CHECK(frame.count >= 0 &&
                          static_cast<std::size_t>(frame.count) <= qb::detail::maxContactsPerFrame,
                      "no more than 16 contacts a frame");
        std::size_t next = 0;
        for (std::int32_t k = 0; k < frame.count; ++k) {
            const auto index = static_cast<std::size_t>(k);
            // The k-th contact is the k-th touching record, in order.
            while (next < records.size() &&
                   records[next].state != qb::detail::touchState::touching) {
                ++next;
            }
            QB_FUZZ_CHECK(next < records.size(), "every contact comes from a touching record");
            const TouchRecord& record = records[next++];
            QB_FUZZ_CHECK(frame.ids[index] == record.id, "ids kept");
            QB_FUZZ_CHECK(std::memcmp(&frame.xs[index], &record.x, 4) == 0 &&
                              std::memcmp(&frame.ys[index], &record.y, 4) == 0,
                          "positions kept");
        }
    }

    if (size >= 12) {
        std::int32_t value = 0;
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        std::memcpy(&value, data, 4);
        std::memcpy(&minimum, data + 4, 4);
        std::memcpy(&maximum, data + 8, 4);
        const float normalized = qb::detail::normalizeAxis(value, minimum, maximum);
        QB_FUZZ_CHECK(normalized >= 0.0F && normalized <= 1.0F, "normalized within 0..1");
    }
    return 0;
}
