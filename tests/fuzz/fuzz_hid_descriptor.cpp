// SPDX-License-Identifier: GPL-3.0-or-later
// The report descriptor parser over arbitrary bytes.
// Invariants: a descriptor that parses declares each (type, id) once, no report beyond the
// size hid-core takes, every field inside its report; the touch-report questions answer
// without touching anything else.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <utility>

#include "fuzz_check.h"
#include "hid_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qb::detail;
    const auto reports = parseReportDescriptor(std::span<const std::uint8_t>(data, size));
    if (!reports) {
        return 0;
    }
    std::set<std::pair<int, int>> seen;
    for (const HidReport& report : *reports) {
        QB_FUZZ_CHECK(seen.insert({static_cast<int>(report.type), report.id}).second,
                      "each report once");
        QB_FUZZ_CHECK(report.bits <= (16384U - 1U) * 8U, "within hid-core's buffer");
        for (const HidField& field : report.fields) {
            QB_FUZZ_CHECK(field.bitSize <= 256 && field.bitOffset + field.bitSize <= report.bits,
                          "a field inside its report");
        }
        static_cast<void>(genericPointerFromTouchReport(report));
    }
    static_cast<void>(findReport(*reports, HidReportType::input, 0x12));
    return 0;
}
