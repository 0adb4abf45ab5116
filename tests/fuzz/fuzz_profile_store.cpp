// SPDX-License-Identifier: GPL-3.0-or-later
// ProfileStore construction over arbitrary stored values. Input: the text stored under
// "activeWorkProfile", a zero byte, then the bytes stored under "workProfiles.v1"; an input
// without a zero byte is the list alone, with no active key. Each input is tried twice: with
// every write working, and with the copy of unreadable bytes failing.
//
// After construction: the store's invariants hold (profiles not empty, unique ids, activeID
// names one profile, eight codes in 0-14 and eight shortcut entries each, a valid shortcut
// behind every code 14); the active key names the chosen profile; a second store reads back
// the same state; and nothing readable is lost: an unusable list is either copied byte for
// byte to "workProfiles.v1.unreadable" or, while that copy fails, left where it was. Bindings
// to applications read back as stored; binding one moves it to exactly one profile, and a
// profile active for an application is never saved as the user's choice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "fuzz_check.h"
#include "memory_key_value_store.h"
#include "profile_applications.h"
#include "profile_store.h"
#include "store_checks.h"

namespace {

constexpr const char* defaultName = "Default";

bool sameProfiles(const std::vector<qb::WorkProfile>& a, const std::vector<qb::WorkProfile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.name == y.name && x.actions == y.actions &&
               x.shortcuts == y.shortcuts && x.applications == y.applications;
    });
}

bool isMigrated(const qb::ProfileStore& store) {
    const auto& profiles = store.profiles();
    return profiles.size() == 1 && profiles.front().name == defaultName &&
           std::all_of(profiles.front().actions.begin(), profiles.front().actions.end(),
                       [](auto code) { return code == qb::action::none; });
}

// The stored list was used, its names as they were.
bool readFromList(const qb::ProfileStore& store, const std::string& list) {
    return qb::fuzz::usesStoredList(store, list, [](const std::string& name) { return name; });
}

// Binds an application to the last profile, lets it be active for that application, and
// checks that the choice the user made is what stays saved.
void exerciseBindings(qb::unit::MemoryKeyValueStore& domain, qb::ProfileStore& store) {
    const qb::Uuid chosen = store.activeID();
    const qb::ApplicationIdentity application{1, "fuzz.desktop", "fuzz", ""};
    const qb::Uuid target = store.profiles().back().id;
    store.bind(application.bindingKey(), target);
    const auto& profiles = store.profiles();
    const auto holding = std::count_if(profiles.begin(), profiles.end(), [&](const auto& p) {
        return std::count(p.applications.begin(), p.applications.end(), "fuzz.desktop") != 0;
    });
    QB_FUZZ_CHECK(holding == 1, "a bound application is bound to one profile");
    QB_FUZZ_CHECK(qb::resolveActiveProfile(chosen, profiles, application) == target,
                  "the resolver finds the profile the application was bound to");
    store.activateForApplication(target);
    store.setAction(1, 0);
    QB_FUZZ_CHECK(store.activeID() == target && store.chosenID() == chosen,
                  "the application's profile is active, the choice kept");
    const auto storedActive = domain.readText(qb::storeKey::active);
    QB_FUZZ_CHECK(storedActive && *storedActive == chosen.text(),
                  "the saved active profile stays the user's choice");
    qb::ProfileStore reread(domain, "Other");
    qb::fuzz::checkStoreInvariants(reread);
    QB_FUZZ_CHECK(sameProfiles(reread.profiles(), store.profiles()) && reread.activeID() == chosen,
                  "bindings read back, with the user's choice active");
}

void tryStore(const std::optional<std::string>& active, const std::string& list,
              bool unreadableCopyFails) {
    qb::unit::MemoryKeyValueStore domain;
    domain.domain().values[qb::storeKey::profiles] = qb::unit::Bytes{list};
    if (active) {
        domain.domain().values[qb::storeKey::active] = qb::unit::Text{*active};
    }
    if (unreadableCopyFails) {
        domain.domain().failingKeys.insert(qb::storeKey::unreadable);
    }

    qb::ProfileStore store(domain, defaultName);
    qb::fuzz::checkStoreInvariants(store);

    const auto wanted = active ? qb::Uuid::parse(*active) : std::nullopt;
    const auto& profiles = store.profiles();
    const bool wantedKnown = wanted && std::any_of(profiles.begin(), profiles.end(),
                                                   [&](const auto& p) { return p.id == *wanted; });
    QB_FUZZ_CHECK(store.activeID() == (wantedKnown ? *wanted : profiles.front().id),
                  "the stored active profile, else the first one");
    const auto storedActive = domain.readText(qb::storeKey::active);
    QB_FUZZ_CHECK(storedActive && *storedActive == store.activeID().text(),
                  "the active key names the active profile");

    const bool discarded = domain.domain().attempted.count(qb::storeKey::unreadable) != 0;
    if (!discarded) {
        QB_FUZZ_CHECK((list.empty() && isMigrated(store)) || readFromList(store, list),
                      "a list that was not set aside is the one in use");
    } else {
        QB_FUZZ_CHECK(!list.empty() && isMigrated(store),
                      "an unusable list gives the migrated profile");
        if (unreadableCopyFails) {
            QB_FUZZ_CHECK(domain.readBytes(qb::storeKey::profiles) == list,
                          "an unusable list that could not be copied stays in place");
        } else {
            QB_FUZZ_CHECK(domain.readBytes(qb::storeKey::unreadable) == list,
                          "an unusable list is copied aside byte for byte");
        }
    }

    if (!unreadableCopyFails || !discarded) {
        qb::ProfileStore reread(domain, "Other");
        qb::fuzz::checkStoreInvariants(reread);
        QB_FUZZ_CHECK(sameProfiles(reread.profiles(), store.profiles()),
                      "a second store reads back the same profiles");
        QB_FUZZ_CHECK(reread.activeID() == store.activeID(),
                      "a second store reads back the same active profile");
        exerciseBindings(domain, store);
        return;
    }

    // The copy aside failed: later saves still must not overwrite the only copy; once the
    // copy succeeds the list is written again.
    store.rename("Renamed");
    QB_FUZZ_CHECK(domain.readBytes(qb::storeKey::profiles) == list,
                  "saves keep an uncopied unusable list in place");
    domain.domain().failingKeys.clear();
    store.rename("Again");
    QB_FUZZ_CHECK(domain.readBytes(qb::storeKey::unreadable) == list,
                  "the next save copies the unusable list aside");
    qb::ProfileStore reread(domain, "Other");
    QB_FUZZ_CHECK(sameProfiles(reread.profiles(), store.profiles()),
                  "after the copy the list is written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto zero = input.find('\0');
    std::optional<std::string> active;
    std::string list = input;
    if (zero != std::string::npos) {
        active = input.substr(0, zero);
        list = input.substr(zero + 1);
    }
    tryStore(active, list, /*unreadableCopyFails=*/false);
    tryStore(active, list, /*unreadableCopyFails=*/true);
    return 0;
}
