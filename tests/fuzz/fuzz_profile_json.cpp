// SPDX-License-Identifier: GPL-3.0-or-later
// The work-profile object over arbitrary bytes. Decoding either throws one of the documented
// exception types or gives a profile that encodes and decodes back to itself; sanitizing it
// gives eight codes in 0-14 and eight shortcut entries (two of each for the swipes), only
// valid shortcuts and a shortcut behind every custom code, keeps id and name, and is
// idempotent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "fuzz_check.h"
#include "json_fields.h"
#include "profile.h"
#include "store_checks.h"

namespace {

bool same(const qb::WorkProfile& a, const qb::WorkProfile& b) {
    return a.id == b.id && a.name == b.name && a.actions == b.actions &&
           a.shortcuts == b.shortcuts && a.swipeActions == b.swipeActions &&
           a.swipeShortcuts == b.swipeShortcuts;
}

qb::WorkProfile roundTrip(const qb::WorkProfile& profile) {
    return qb::profileFromJson(nlohmann::json::parse(qb::toJson(profile).dump()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = qb::fuzz::decodeStored(
        bytes, [](const nlohmann::json& parsed) { return qb::profileFromJson(parsed); });
    if (!decoded) {
        return 0;
    }
    // From here on any exception is a fault: libFuzzer reports it as a crash.
    auto& profile = *decoded;
    QB_FUZZ_CHECK(same(roundTrip(profile), profile), "a decoded profile survives encoding");

    const auto id = profile.id;
    const auto name = profile.name;
    profile.sanitize();
    QB_FUZZ_CHECK(profile.id == id && profile.name == name, "sanitize keeps id and name");
    QB_FUZZ_CHECK(profile.actions.size() == qb::slotCount, "eight action codes");
    QB_FUZZ_CHECK(profile.shortcuts.size() == qb::slotCount, "eight shortcut entries");
    QB_FUZZ_CHECK(profile.swipeActions.size() == qb::swipeSlotCount &&
                      profile.swipeShortcuts.size() == qb::swipeSlotCount,
                  "two codes and two shortcut entries for the swipes");
    for (int slot = 0; slot < qb::gestureSlotCount; ++slot) {
        const auto code = profile.action(slot);
        const auto shortcut = profile.shortcut(slot);
        QB_FUZZ_CHECK(code >= qb::action::none && code < qb::action::count, "code in 0-14");
        QB_FUZZ_CHECK(!shortcut || shortcut->isValid(), "only valid shortcuts are kept");
        QB_FUZZ_CHECK(code != qb::action::custom || shortcut, "a custom code has a shortcut");
    }
    auto twice = profile;
    twice.sanitize();
    QB_FUZZ_CHECK(same(twice, profile), "sanitize is idempotent");
    QB_FUZZ_CHECK(same(roundTrip(profile), profile), "a sanitized profile survives encoding");
    return 0;
}
