// SPDX-License-Identifier: GPL-3.0-or-later
// A key-value domain that passes everything on to another one and remembers how its writes
// went, so that a failed save can be shown to the user instead of passing for a stored one.
#pragma once

#include "key_value_store.h"

namespace qb {

class WriteWatch final : public KeyValueStore {
public:
    enum class Outcome {
        none,    // nothing was written since the last look
        written, // every write since then reached the domain
        failed,  // at least one did not
    };

    // `inner` must outlive the watch.
    explicit WriteWatch(KeyValueStore& inner) : inner_(inner) {}

    std::optional<std::string> readBytes(const std::string& key) override {
        return inner_.readBytes(key);
    }
    std::optional<std::string> readText(const std::string& key) override {
        return inner_.readText(key);
    }
    std::int64_t readInteger(const std::string& key) override { return inner_.readInteger(key); }
    std::optional<std::string> readAsWritten(const std::string& key) override {
        return inner_.readAsWritten(key);
    }

    bool writeBytes(const std::string& key, const std::string& bytes) override {
        return note(inner_.writeBytes(key, bytes));
    }
    bool writeText(const std::string& key, const std::string& text) override {
        return note(inner_.writeText(key, text));
    }
    bool writeInteger(const std::string& key, std::int64_t value) override {
        return note(inner_.writeInteger(key, value));
    }
    bool writeTogether(const std::vector<StoredValueWrite>& values) override {
        return note(inner_.writeTogether(values));
    }

    // How the writes since the last call went; starts counting afresh.
    Outcome take() {
        const Outcome outcome = outcome_;
        outcome_ = Outcome::none;
        return outcome;
    }

private:
    bool note(bool written) {
        if (!written) {
            outcome_ = Outcome::failed;
        } else if (outcome_ == Outcome::none) {
            outcome_ = Outcome::written;
        }
        return written;
    }

    KeyValueStore& inner_;
    Outcome outcome_ = Outcome::none;
};

} // namespace qb
