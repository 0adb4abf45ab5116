// SPDX-License-Identifier: GPL-3.0-or-later
// A key-value domain in memory for the store fuzz target. Values keep their kind (bytes, text,
// integer) as the settings file does; writes to chosen keys can be made to fail, and every
// attempted write is remembered by key.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "key_value_store.h"

namespace qb::fuzz {

struct Bytes {
    std::string value;
};
struct Text {
    std::string value;
};

class MemoryStore final : public KeyValueStore {
public:
    std::optional<std::string> readBytes(const std::string& key) override;
    std::optional<std::string> readText(const std::string& key) override;
    std::int64_t readInteger(const std::string& key) override;
    bool writeBytes(const std::string& key, const std::string& bytes) override;
    bool writeText(const std::string& key, const std::string& text) override;
    bool writeInteger(const std::string& key, std::int64_t value) override;

    std::map<std::string, std::variant<Bytes, Text, std::int64_t>> values;
    std::set<std::string> failingKeys; // writes to these fail and change nothing
    std::set<std::string> attempted;   // every key a write was tried for

private:
    bool write(const std::string& key, std::variant<Bytes, Text, std::int64_t> value);
};

} // namespace qb::fuzz
