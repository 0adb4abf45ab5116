// SPDX-License-Identifier: GPL-3.0-or-later
// The raw-report translation over arbitrary report streams.
// Input: a 2-byte header (flags: bit 0 the emulated middle button, bit 1 the emulated wheel,
// bit 2 scroll acceleration, bit 3 MSC_RAW, bit 4 the first model's report 0x29 instead of
// 0x12; then the scroll speed), then reports, each a length byte, a byte of milliseconds since
// the last one, and that many bytes.
// Invariants: a report gives events only when the translator takes it, and then one packet
// that ends with its only SYN_REPORT, every event stamped with the report's time; only the
// codes the device advertises; a slot event only when the slot changes, within 0..15; tracking
// ids -1 or the next of the kernel's counter when a slot becomes active; buttons change state
// with every event and match what the translator says it holds; no relative event of 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <linux/input.h>

#include "fuzz_check.h"
#include "touch_report_translation.h"

namespace {

using qb::detail::DriverParameters;
using qb::detail::MagicMouseTranslator;

bool listed(const std::vector<std::uint16_t>& codes, std::uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    DriverParameters p;
    p.emulate3Button = (data[0] & 1) != 0;
    p.emulateScrollWheel = (data[0] & 2) != 0;
    p.scrollAcceleration = (data[0] & 4) != 0;
    p.reportUndeciphered = (data[0] & 8) != 0;
    const std::uint8_t reportId = (data[0] & 16) != 0 ? 0x29 : 0x12;
    p.scrollSpeed = data[1] % 64;
    MagicMouseTranslator translator(reportId, p);
    const auto keys = qb::detail::magicMouseKeys(p);
    const auto rels = qb::detail::magicMouseRels(p);

    std::array<int, qb::detail::magicMouseSlots> trackingIds{};
    trackingIds.fill(-1);
    std::uint32_t nextTrackingId = 0;
    int slot = 0;
    unsigned held = 0;
    timeval time{1000, 0};
    std::vector<input_event> out;
    for (std::size_t at = 2; at + 2 <= size;) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 2);
        time.tv_usec += data[at + 1] * 1000;
        if (time.tv_usec >= 1'000'000) {
            time.tv_sec += 1;
            time.tv_usec -= 1'000'000;
        }
        const std::span<const std::uint8_t> report(data + at + 2, length);
        at += 2 + length;
        out.clear();
        const bool taken = translator.translate(report, time, out);
        QB_FUZZ_CHECK(taken || out.empty(), "a refused report gives nothing");
        QB_FUZZ_CHECK(!taken || report[0] == reportId, "only the touch report is taken");
        if (out.empty()) {
            continue;
        }
        QB_FUZZ_CHECK(out.back().type == EV_SYN && out.back().code == SYN_REPORT,
                      "a packet ends with SYN_REPORT");
        for (std::size_t i = 0; i < out.size(); ++i) {
            const input_event& e = out[i];
            QB_FUZZ_CHECK(e.input_event_sec == time.tv_sec && e.input_event_usec == time.tv_usec,
                          "stamped with the report's time");
            switch (e.type) {
            case EV_SYN:
                QB_FUZZ_CHECK(i + 1 == out.size(), "one SYN_REPORT, the last event");
                break;
            case EV_KEY: {
                QB_FUZZ_CHECK(listed(keys, e.code), "an advertised button");
                const unsigned bit = e.code == BTN_LEFT ? 1U : e.code == BTN_RIGHT ? 2U : 4U;
                QB_FUZZ_CHECK((e.value == 1) == ((held & bit) == 0) &&
                                  (e.value == 0 || e.value == 1),
                              "a button changes state with every event");
                held ^= bit;
                break;
            }
            case EV_REL:
                QB_FUZZ_CHECK(listed(rels, e.code) && e.value != 0, "an advertised axis, moved");
                break;
            case EV_MSC:
                QB_FUZZ_CHECK(p.reportUndeciphered && e.code == MSC_RAW, "MSC_RAW when asked");
                break;
            case EV_ABS:
                if (e.code == ABS_MT_SLOT) {
                    QB_FUZZ_CHECK(e.value >= 0 && e.value < qb::detail::magicMouseSlots &&
                                      e.value != slot,
                                  "a slot event when the slot changes");
                    slot = e.value;
                } else if (e.code == ABS_MT_TRACKING_ID) {
                    int& id = trackingIds[static_cast<std::size_t>(slot)];
                    if (e.value < 0) {
                        QB_FUZZ_CHECK(e.value == -1 && id >= 0, "a release of a live slot");
                    } else {
                        QB_FUZZ_CHECK(id < 0 && static_cast<std::uint32_t>(e.value) ==
                                                    (nextTrackingId++ & 0xffffU),
                                      "a new contact takes the kernel's next tracking id");
                    }
                    id = e.value;
                } else {
                    QB_FUZZ_CHECK(e.code == ABS_MT_TOUCH_MAJOR || e.code == ABS_MT_TOUCH_MINOR ||
                                      e.code == ABS_MT_ORIENTATION || e.code == ABS_MT_POSITION_X ||
                                      e.code == ABS_MT_POSITION_Y,
                                  "an axis of the device");
                }
                break;
            default:
                QB_FUZZ_CHECK(false, "no other event type");
            }
        }
        QB_FUZZ_CHECK(held == translator.heldButtons(), "the buttons it says it holds");
    }
    return 0;
}
