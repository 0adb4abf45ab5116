// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting a profile: which one becomes active, the last one kept, and the list written at
// once so that a second start reads the same profiles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions.h"
#include "memory_key_value_store.h"
#include "profile_store.h"

namespace {

using qb::ProfileStore;
using qb::Uuid;
using qb::unit::MemoryKeyValueStore;

std::vector<std::string> names(const ProfileStore& store) {
    std::vector<std::string> result;
    for (const auto& profile : store.profiles()) {
        result.push_back(profile.name);
    }
    return result;
}

// A store holding Default, A, B and C, in that order, each with its own code in slot 0.
struct FourProfiles {
    MemoryKeyValueStore defaults;
    ProfileStore store{defaults, "Default"};
    std::vector<Uuid> ids;

    FourProfiles() {
        ids.push_back(store.activeID());
        for (const char* name : {"A", "B", "C"}) {
            store.add(name, false);
            store.setAction(static_cast<std::int64_t>(ids.size()), 0);
            ids.push_back(store.activeID());
        }
    }
};

TEST(ProfileStoreRemove, TheNextProfileBecomesActive) {
    struct Case {
        const char* name;
        std::size_t active;   // index of the active profile before
        std::size_t removed;  // index of the profile deleted
        std::size_t expected; // index (before the deletion) of the active profile after
    };
    const Case cases[] = {
        {"the active one in the middle: the one after it", 1, 1, 2},
        {"the active first one: the one after it", 0, 0, 1},
        {"the active last one: the one before it", 3, 3, 2},
        {"another one: the active profile stays", 1, 3, 1},
        {"one before the active one: the active profile stays", 2, 0, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FourProfiles f;
        f.store.select(f.ids[row.active]);
        EXPECT_TRUE(f.store.remove(f.ids[row.removed]));
        EXPECT_EQ(f.store.profiles().size(), 3U);
        EXPECT_TRUE(f.store.activeID() == f.ids[row.expected]);
        EXPECT_EQ(f.store.current().actions.at(0), static_cast<std::int64_t>(row.expected));

        // Written at once: a second start reads the same list and the same active profile.
        const ProfileStore reread(f.defaults, "Default");
        EXPECT_EQ(names(reread), names(f.store));
        EXPECT_TRUE(reread.activeID() == f.store.activeID());
    }
}

TEST(ProfileStoreRemove, TheLastProfileAndUnknownIdsAreKept) {
    MemoryKeyValueStore defaults;
    ProfileStore store(defaults, "Default");
    const Uuid only = store.activeID();
    const int writes = defaults.domain().writes;
    EXPECT_FALSE(store.remove(only));
    EXPECT_FALSE(store.remove(Uuid::random()));
    EXPECT_EQ(store.profiles().size(), 1U);
    EXPECT_TRUE(store.activeID() == only);
    EXPECT_EQ(defaults.domain().writes, writes);

    store.add("Second", true);
    EXPECT_TRUE(store.remove(only));
    EXPECT_FALSE(store.remove(store.activeID()));
    EXPECT_EQ(names(store), std::vector<std::string>{"Second"});
}

} // namespace
