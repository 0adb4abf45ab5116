// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store over the user's real settings file ($XDG_CONFIG_HOME/Quillbrook/
// Quillbrook.conf), driven from the command line by the settings fault tests, which run it as a
// process of its own: every start parses the file from disk as the program's next start would,
// and it can be killed in the middle of a save.
//
//   seed <n>   n profiles "fixed 1".."fixed n", then an active one named "gen 0"
//   loop       renames the active profile to "gen 1", "gen 2", ... forever, printing each
//              number once its save has returned
//   inspect    reports what keeps the file from being used, if anything; constructs the
//              store and reports what it read under the list key (as bytes,
//              as text and as written), the invariants, the profiles, the copies of unusable
//              lists ("unreadable", then "unreadable N" for the later ones), and
//              how its writes went; then changes the active profile and reports again
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

#include "actions.h"
#include "profile_store.h"
#include "settings_store.h"

namespace {

// Counts the writes that reached the file and the ones that failed.
class CountingStore final : public qb::KeyValueStore {
public:
    explicit CountingStore(qb::KeyValueStore& inner) : inner_(inner) {}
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
        return count(inner_.writeBytes(key, bytes));
    }
    bool writeText(const std::string& key, const std::string& text) override {
        return count(inner_.writeText(key, text));
    }
    bool writeInteger(const std::string& key, std::int64_t value) override {
        return count(inner_.writeInteger(key, value));
    }
    // Counted per key, as if each had been written alone.
    bool writeTogether(const std::vector<qb::StoredValueWrite>& values) override {
        const bool ok = inner_.writeTogether(values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            count(ok);
        }
        return ok;
    }
    int written = 0;
    int failed = 0;

private:
    bool count(bool ok) {
        ++(ok ? written : failed);
        return ok;
    }
    qb::KeyValueStore& inner_;
};

// FNV-1a, to compare byte strings of any size across processes.
std::string digest(const std::optional<std::string>& bytes) {
    if (!bytes) {
        return "absent";
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : *bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes->size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

std::string brokenInvariant(const qb::ProfileStore& store) {
    const auto& profiles = store.profiles();
    if (profiles.empty()) {
        return "no profiles";
    }
    std::set<qb::Uuid> ids;
    int active = 0;
    for (const auto& profile : profiles) {
        if (!ids.insert(profile.id).second) {
            return "repeated id";
        }
        active += profile.id == store.activeID() ? 1 : 0;
        if (profile.actions.size() != qb::slotCount || profile.shortcuts.size() != qb::slotCount) {
            return "not eight slots";
        }
        for (std::size_t slot = 0; slot < profile.actions.size(); ++slot) {
            const auto code = profile.actions[slot];
            if (code < qb::action::none || code >= qb::action::count) {
                return "code out of range";
            }
            if (code == qb::action::custom &&
                !(profile.shortcuts[slot] && profile.shortcuts[slot]->isValid())) {
                return "custom code without a valid shortcut";
            }
        }
    }
    return active == 1 ? "" : "activeID names no profile";
}

void say(const std::string& line) {
    // Unbuffered: a line the driver reads was printed before the kill.
    const std::string out = line + "\n";
    if (::write(STDOUT_FILENO, out.data(), out.size()) != static_cast<ssize_t>(out.size())) {
        std::_Exit(4);
    }
}

int seed(int count) {
    auto settings = qb::openStandardSettings();
    qb::ProfileStore store(*settings, "fixed 1");
    for (int i = 2; i <= count; ++i) {
        store.add("fixed " + std::to_string(i), false);
        store.setAction(i % qb::action::custom, i % qb::slotCount);
    }
    store.add("gen 0", true);
    say("seeded");
    return 0;
}

int loop() {
    auto settings = qb::openStandardSettings();
    CountingStore counted(*settings);
    qb::ProfileStore store(counted, "Default");
    for (std::int64_t i = 1;; ++i) {
        store.rename("gen " + std::to_string(i));
        if (counted.failed != 0) {
            say("write failed");
            return 3;
        }
        say(std::to_string(i));
    }
}

int inspect() {
    auto settings = qb::openStandardSettings();
    const auto problem = settings->problem();
    say(!problem ? std::string("problem none")
        : problem->kind == qb::SettingsProblem::Kind::unreadable
            ? "problem unreadable " + std::to_string(problem->error)
            : "problem not a file " + problem->path.toStdString());
    say("before " + digest(settings->readBytes(qb::storeKey::profiles)));
    say("before as text " + digest(settings->readText(qb::storeKey::profiles)));
    say("before as written " + digest(settings->readAsWritten(qb::storeKey::profiles)));
    CountingStore counted(*settings);
    qb::ProfileStore store(counted, "Default");
    const auto broken = brokenInvariant(store);
    say(broken.empty() ? "invariants ok" : "invariant broken: " + broken);
    std::string names;
    for (const auto& profile : store.profiles()) {
        names += (names.empty() ? "" : "|") + profile.name;
    }
    say("names " + names);
    say("active " + store.current().name);
    say("unreadable " + digest(settings->readBytes(qb::storeKey::unreadable)));
    for (int n = 2; n <= qb::unreadableCopiesLimit; ++n) {
        const auto copy = settings->readBytes(qb::unreadableCopyKey(n));
        if (!copy) {
            break;
        }
        say("unreadable " + std::to_string(n) + " " + digest(copy));
    }
    say("construction writes " + std::to_string(counted.written) + " ok " +
        std::to_string(counted.failed) + " failed");

    // The program keeps working: a change holds in memory whether or not it reached the file.
    counted.written = counted.failed = 0;
    store.rename("after fault");
    store.setAction(qb::action::right, 4);
    say("change writes " + std::to_string(counted.written) + " ok " +
        std::to_string(counted.failed) + " failed");
    say("in memory " + store.current().name + " " + std::to_string(store.current().actions[4]));
    const auto reread = brokenInvariant(store);
    say(reread.empty() ? "invariants after change ok" : "invariant broken: " + reread);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "seed" && argc == 3) {
        return seed(std::atoi(argv[2]));
    }
    if (mode == "loop") {
        return loop();
    }
    if (mode == "inspect") {
        return inspect();
    }
    std::cerr << "usage: quillbrook_settings_helper seed <n> | loop | inspect\n";
    return 2;
}
