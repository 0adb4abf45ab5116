// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_key_value_store.h"

#include <type_traits>

namespace qb::unit {

// Keeps typed values in a map that every store opened on the same domain shares through a shared
// pointer, so a write through one store is seen by the others. The single-value writes all go
// through one private function, which records the attempt, applies the failure list and counts
// successes; the joint write checks all its keys first and then uses the same function. Typed
// reads never convert: a value of another kind reads like a missing key.
std::optional<std::string> MemoryKeyValueStore::readBytes(const std::string& key) {
    const auto found = domain_->values.find(key);
    if (found == domain_->values.end()) {
        return std::nullopt;
    }
    if (const auto* bytes = std::get_if<Bytes>(&found->second)) {
        return bytes->value;
    }
    return std::nullopt;
}

std::optional<std::string> MemoryKeyValueStore::readText(const std::string& key) {
    const auto found = domain_->values.find(key);
    if (found == domain_->values.end()) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<Text>(&found->second)) {
        return text->value;
    }
    return std::nullopt;
}

// Zero stands for a missing key, for a value of another kind and for a stored 0 alike.
std::int64_t MemoryKeyValueStore::readInteger(const std::string& key) {
    const auto found = domain_->values.find(key);
    if (found == domain_->values.end()) {
        return 0;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&found->second)) {
        return *integer;
    }
    return 0;
}

std::optional<std::string> MemoryKeyValueStore::readAsWritten(const std::string& key) {
    const auto found = domain_->values.find(key);
    if (found == domain_->values.end()) {
        return std::nullopt;
    }
    return std::visit(
        [](const auto& value) -> std::string {
            using Kind = std::decay_t<decltype(value)>;
            // The visitor gets a const reference, so the type is decayed before it is compared.
            // The last branch is left with the integer: a stored 42 comes back as "42".
            if constexpr (std::is_same_v<Kind, Bytes> || std::is_same_v<Kind, Text>) {
                return value.value;
            } else if constexpr (std::is_same_v<Kind, Other>) {
                return value.written;
            } else {
                return std::to_string(value);
            }
        },
        found->second);
}

bool MemoryKeyValueStore::write(const std::string& key, StoredValue value) {
    // Recorded before the failure check, so a refused write still shows up as attempted.
    domain_->attempted.insert(key);
    if (domain_->failingKeys.contains(key)) {
        return false;
    }
    domain_->values[key] = std::move(value);
    ++domain_->writes;
    return true;
}

bool MemoryKeyValueStore::writeBytes(const std::string& key, const std::string& bytes) {
    return write(key, Bytes{bytes});
}

bool MemoryKeyValueStore::writeText(const std::string& key, const std::string& text) {
    return write(key, Text{text});
}

bool MemoryKeyValueStore::writeInteger(const std::string& key, std::int64_t value) {
    return write(key, value);
}

bool MemoryKeyValueStore::writeTogether(const std::vector<StoredValueWrite>& values) {
    // The first pass changes no value. With keys a and b where only b fails, both are recorded as
    // attempted, neither is stored and the write count stays put.
    bool failing = false;
    for (const auto& value : values) {
        domain_->attempted.insert(value.key);
        failing = failing || domain_->failingKeys.contains(value.key);
    }
    if (failing) {
        return false;
    }
    for (const auto& value : values) {
        // No key can fail at this point. Each value adds one to the write count, and of two
        // entries with the same key the later one stays.
        write(value.key, value.kind == StoredValueWrite::Kind::bytes
                             ? StoredValue(Bytes{value.value})
                             : StoredValue(Text{value.value}));
    }
    return true;
}

std::unique_ptr<KeyValueStore> MemoryKeyValueSuites::open(const std::string& name) {
    if (refuseOpen) {
        return nullptr;
    }
    // Indexing creates an empty pointer for a new name, which is filled below; a known name gives
    // its existing contents to the new store.
    auto& domain = domains[name];
    if (!domain) {
        domain = std::make_shared<Domain>();
    }
    return std::make_unique<MemoryKeyValueStore>(domain);
}

void MemoryKeyValueSuites::remove(const std::string& name) {
    // Stores already open keep the old domain alive through their own pointer; the next open under
    // this name starts empty.
    domains.erase(name);
}

} // namespace qb::unit
