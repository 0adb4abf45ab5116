// SPDX-License-Identifier: GPL-3.0-or-later
// Key-value domains held in memory, for the store tests and the store fuzz target. Values keep
// their kind (bytes, text, integer) the way the real settings file does, so reading bytes where
// text was written gives nothing. Writes can be made to fail per key, and every write is counted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "key_value_store.h"

namespace qb::unit {

struct Bytes {
    std::string value;
    bool operator==(const Bytes&) const = default;
};
struct Text {
    std::string value;
    bool operator==(const Text&) const = default;
};
// A value of another kind (in the INI file: a list, or a value typed by another program), held
// as it is written; only readAsWritten gives it back.
struct Other {
    std::string written;
    bool operator==(const Other&) const = default;
};
using StoredValue = std::variant<Bytes, Text, std::int64_t, Other>;

// The contents of one domain, shared by every store opened on it.
struct Domain {
    std::map<std::string, StoredValue> values;
    std::set<std::string> failingKeys; // writes to these keys fail and change nothing
    std::set<std::string> attempted;   // every key a write was tried for
    int writes = 0;                    // successful writes
};

class MemoryKeyValueStore final : public KeyValueStore {
public:
    MemoryKeyValueStore() : domain_(std::make_shared<Domain>()) {}
    explicit MemoryKeyValueStore(std::shared_ptr<Domain> domain) : domain_(std::move(domain)) {}

    std::optional<std::string> readBytes(const std::string& key) override;
    std::optional<std::string> readText(const std::string& key) override;
    std::int64_t readInteger(const std::string& key) override;
    std::optional<std::string> readAsWritten(const std::string& key) override;
    bool writeBytes(const std::string& key, const std::string& bytes) override;
    bool writeText(const std::string& key, const std::string& text) override;
    bool writeInteger(const std::string& key, std::int64_t value) override;
    // All or none: one failing key fails them all.
    bool writeTogether(const std::vector<StoredValueWrite>& values) override;

    Domain& domain() { return *domain_; }

private:
    bool write(const std::string& key, StoredValue value);
    std::shared_ptr<Domain> domain_;
};

class MemoryKeyValueSuites : public KeyValueSuites {
public:
    std::unique_ptr<KeyValueStore> open(const std::string& name) override;
    void remove(const std::string& name) override;

    std::map<std::string, std::shared_ptr<Domain>> domains;
    bool refuseOpen = false; // open() gives nothing, as when a domain cannot be made
};

} // namespace qb::unit
