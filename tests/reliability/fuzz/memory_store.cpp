// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_store.h"

#include <utility>

namespace qb::fuzz {

// Keeps typed values in one map and hands each back only to the reader of its own kind; a missing
// key and a value of another kind look the same to the caller. The three typed writes wrap their
// value and pass through one private write, which notes the key and then refuses or stores.
std::optional<std::string> MemoryStore::readBytes(const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    if (const auto* bytes = std::get_if<Bytes>(&found->second)) {
        return bytes->value;
    }
    return std::nullopt;
}

std::optional<std::string> MemoryStore::readText(const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<Text>(&found->second)) {
        return text->value;
    }
    return std::nullopt;
}

// Zero also stands for a missing key or another kind, so a stored 0 can't be told from either.
std::int64_t MemoryStore::readInteger(const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return 0;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&found->second)) {
        return *integer;
    }
    return 0;
}

bool MemoryStore::writeBytes(const std::string& key, const std::string& bytes) {
    return write(key, Bytes{bytes});
}

bool MemoryStore::writeText(const std::string& key, const std::string& text) {
    return write(key, Text{text});
}

bool MemoryStore::writeInteger(const std::string& key, std::int64_t value) {
    return write(key, value);
}

bool MemoryStore::write(const std::string& key, std::variant<Bytes, Text, std::int64_t> value) {
    // Noted before the check below, so refused keys are in the set too.
    attempted.insert(key);
    if (failingKeys.count(key) != 0) {
        return false;
    }
    // Replaces whatever was there, even a value of another kind.
    values[key] = std::move(value);
    return true;
}

} // namespace qb::fuzz
