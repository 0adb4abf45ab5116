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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The stored form is read with the store's parser, which takes whole numbers written as
    // floats for integers; it accepts exactly the JSON that nlohmann's own parser does.
    const auto parsed = qb::json_fields::parse(bytes);
    QB_FUZZ_CHECK(
        parsed.is_discarded() ==
            nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false).is_discarded(),
        "the store's parser accepts the same JSON as nlohmann's");
    if (parsed.is_discarded()) {
        return 0;
    }
    std::optional<qb::SavedShortcut> decoded;
    try {
        decoded = qb::shortcutFromJson(parsed);
    } catch (const nlohmann::json::exception&) {
        return 0;
    } catch (const std::invalid_argument&) {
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
