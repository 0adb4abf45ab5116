// SPDX-License-Identifier: GPL-3.0-or-later
// The persistent key-value domain that profiles live in. The application backs it with an INI
// file under the XDG config directory; tests back it with memory or a temporary file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// One value of a change that writes several keys at once.
struct StoredValueWrite {
    enum class Kind { bytes, text };
    std::string key;
    std::string value;
    Kind kind = Kind::bytes;
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The stored bytes, or nothing when the key is absent or holds no bytes.
    virtual std::optional<std::string> readBytes(const std::string& key) = 0;
    // The stored text, or nothing when the key is absent or holds no text.
    virtual std::optional<std::string> readText(const std::string& key) = 0;
    // The stored integer, 0 when the key is absent or holds no integer.
    virtual std::int64_t readInteger(const std::string& key) = 0;
    // The value exactly as the domain holds it, whatever it reads back as (bytes, text, a list
    // or a value another program typed): what keeps a value aside when it is neither bytes nor
    // text. Nothing when the key is absent.
    virtual std::optional<std::string> readAsWritten(const std::string& key) = 0;

    // Each write is on disk (atomically) before it returns; false when it could not be written.
    virtual bool writeBytes(const std::string& key, const std::string& bytes) = 0;
    virtual bool writeText(const std::string& key, const std::string& text) = 0;
    virtual bool writeInteger(const std::string& key, std::int64_t value) = 0;
    // Several keys in one change: all on disk (atomically) before it returns, or none; false
    // when they could not be written. For the INI file one rewrite instead of one per key.
    virtual bool writeTogether(const std::vector<StoredValueWrite>& values) = 0;
};

// Named domains, separate from the user's standard one: what the profile self-test works in.
class KeyValueSuites {
public:
    virtual ~KeyValueSuites() = default;
    // The domain of that name, empty when first made; nothing when it cannot be made.
    virtual std::unique_ptr<KeyValueStore> open(const std::string& name) = 0;
    // Deletes the named domain with all its keys.
    virtual void remove(const std::string& name) = 0;
};

} // namespace qb
