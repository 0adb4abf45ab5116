// SPDX-License-Identifier: GPL-3.0-or-later
// The saved-shortcut object over arbitrary bytes. Decoding either throws one of the two
// documented exception types or gives a shortcut that encodes and decodes back to itself;
// validity survives that round trip, and the constructor never keeps a foreign flag.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "json_fields.h"
#include "shortcut.h"
#include "store_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = qb::fuzz::decodeStored(
        bytes, [](const nlohmann::json& parsed) { return qb::shortcutFromJson(parsed); });
    if (!decoded) {
        return 0;
    }
    // From here on any exception is a fault: libFuzzer reports it as a crash.
    const auto& shortcut = *decoded;
    const auto again = qb::shortcutFromJson(nlohmann::json::parse(qb::toJson(shortcut).dump()));
    QB_FUZZ_CHECK(again == shortcut, "a decoded shortcut survives encoding");
    QB_FUZZ_CHECK(again.isValid() == shortcut.isValid(), "validity survives encoding");
    const qb::SavedShortcut rebuilt(shortcut.keyCode(), shortcut.flags(), shortcut.label());
    QB_FUZZ_CHECK((rebuilt.flags() & ~qb::SavedShortcut::allowedFlags) == 0,
                  "the constructor drops foreign flags");
    QB_FUZZ_CHECK(rebuilt.isValid() == (shortcut.keyCode() < 128 && !shortcut.label().empty()),
                  "a rebuilt shortcut is valid exactly when its key code and label are");
    return 0;
}
