// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_filter.h"

namespace qb::detail {

// Touching records are packed to the front in record order, so one index of ids, xs and ys is one
// contact; slots from count on keep what they held before. Clearing count first leaves a refused
// frame with no contacts.
bool filterFrame(const TouchRecord* records, std::size_t count, ContactFrame& out) noexcept {
    out.count = 0;
    if (count > maxRecordsPerFrame || (records == nullptr && count != 0)) {
        return false;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count && kept < maxContactsPerFrame; ++i) {
        const TouchRecord& record = records[i];
        if (record.state != touchState::touching) {
            continue;
        }
        out.ids[kept] = record.id;
        out.xs[kept] = record.x;
        out.ys[kept] = record.y;
        ++kept;
    }
    out.count = static_cast<std::int32_t>(kept);
    return true;
}

float normalizeAxis(std::int32_t value, std::int32_t minimum, std::int32_t maximum) noexcept {
    if (maximum <= minimum) {
        return 0.0F;
    }
    // Both ends become double before the subtraction, so a full 32-bit range cannot overflow. From
    // -100 to 300, value 0 gives 100 / 400 = 0.25.
    const double span = static_cast<double>(maximum) - static_cast<double>(minimum);
    const double position = (static_cast<double>(value) - static_cast<double>(minimum)) / span;
    if (position <= 0.0) {
        return 0.0F;
    }
    if (position >= 1.0) {
        return 1.0F;
    }
    return static_cast<float>(position);
}

} // namespace qb::detail
