// SPDX-License-Identifier: GPL-3.0-or-later
#include "timeouts.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <sched.h>

namespace qb::test {

namespace {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return CPU_COUNT(&set);
}

bool sanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

double computeScale() {
    if (const char* text = std::getenv("QB_TIMEOUT_SCALE"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == '\0' && value > 0 && std::isfinite(value)) {
            return value;
        }
    }
    const int cores = usableCores();
    const double byCores = cores >= 4 ? 1.0 : cores >= 2 ? 2.0 : 4.0;
    return sanitizedBuild() ? 2 * byCores : byCores;
}

} // namespace

double timeoutScale() {
    static const double scale = computeScale();
    return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds wait) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
        std::ceil(static_cast<double>(wait.count()) * timeoutScale())));
}

} // namespace qb::test
