// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions.h"
#include "memory_key_value_store.h"
#include "profile_store.h"
#include "self_test_output.h"

namespace {

using nlohmann::json;
using qb::ProfileStore;
using qb::SavedShortcut;
using qb::Uuid;
using qb::WorkProfile;
using qb::unit::Bytes;
using qb::unit::MemoryKeyValueStore;
using qb::unit::Text;
namespace storeKey = qb::storeKey;

// Builds profile stores on in-memory domains and checks both the profiles a store holds and the
// values it leaves in its domain. A store reads its domain in the constructor, so a test seeds the
// keys first, then builds the store, calls its setters and reads the keys back. A second store on
// the same domain plays the part of a restart. The last tests run the built-in profile self-test
// in a child process and judge it by exit code and error output.
const std::vector<std::int64_t> eightZeros(8, 0);
// A shortcut the store accepts: key code 11 with the command flag, which is 1048576 in the stored
// JSON.
const SavedShortcut commandB(11, qb::modifier::command, "⌘B");

// GoogleTest builds a new fixture for each test, so defaults starts empty every time. The helpers
// read the raw keys instead of asking the store, which catches a change that was made in memory
// but not saved.
class ProfileStoreTest : public ::testing::Test {
protected:
    MemoryKeyValueStore defaults;

    // Bytes are the kind the store itself writes under this key. Tests that need text or another
    // kind there set it themselves.
    void storeBytes(const std::string& bytes) { defaults.writeBytes(storeKey::profiles, bytes); }
    // The profiles are encoded as they are, without sanitize, so short lists and codes outside the
    // catalogue do reach the domain.
    void storeList(const std::vector<WorkProfile>& profiles) {
        auto list = json::array();
        for (const auto& profile : profiles) {
            list.push_back(qb::toJson(profile));
        }
        storeBytes(list.dump());
    }
    // An absent key, a value that is not bytes or malformed JSON throws here and so fails the
    // test; none of them can pass for an empty list.
    json storedList() { return json::parse(defaults.readBytes(storeKey::profiles).value()); }
    std::optional<std::string> storedActive() { return defaults.readText(storeKey::active); }
    // Holds the first copy only. Later, different ones are under qb::unreadableCopyKey(2) and up.
    std::optional<std::string> unreadableCopy() { return defaults.readBytes(storeKey::unreadable); }
    // Construction writes too, so compare two readings of this counter instead of expecting a
    // fixed number.
    int writes() { return defaults.domain().writes; }

    // What every construction must leave behind: a readable list that matches the store.
    void expectStoredMatches(const ProfileStore& store) {
        const json list = storedList();
        // Guards the indexing below. A failed ASSERT leaves this helper only, and the calling test
        // goes on.
        ASSERT_EQ(list.size(), store.profiles().size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Comparing the encoded form covers id, name, actions and shortcuts at once.
            EXPECT_EQ(list[i], qb::toJson(store.profiles()[i]));
        }
        // An absent key is an empty optional, which equals no text, so a missing active id fails
        // as well.
        EXPECT_EQ(storedActive(), store.activeID().text());
    }
};

// With no list, no legacy keys and no active id, the constructor makes one profile under the given
// name, makes it active and saves both keys at once.
TEST_F(ProfileStoreTest, EmptyDomainGetsOneDefaultProfile) {
    const ProfileStore store(defaults, "Default");
    ASSERT_EQ(store.profiles().size(), 1U);
    const WorkProfile& only = store.profiles().front();
    EXPECT_EQ(only.name, "Default");
    EXPECT_EQ(only.actions, eightZeros);
    EXPECT_EQ(only.shortcuts, std::vector<std::optional<SavedShortcut>>(8));
    EXPECT_EQ(store.activeID(), only.id);
    EXPECT_EQ(store.current().id, only.id);
    expectStoredMatches(store);
    EXPECT_EQ(storedList()[0]["id"], only.id.text()); // upper case
    EXPECT_EQ(unreadableCopy(), std::nullopt);        // nothing was there to keep
}

// Each key "gesture.N" holds the code of slot N, so 13 under "gesture.2" becomes actions[2] of the
// single migrated profile. Keys for slots 8 and -1 are not taken over.
TEST_F(ProfileStoreTest, MigratesLegacyCodesThroughSanitize) {
    struct Case {
        std::vector<std::pair<int, std::int64_t>> legacy;
        std::vector<std::int64_t> migrated;
    };
    // The catalogue ends at 14, so 99 and -4 become 0. Code 14 is custom, which needs a shortcut
    // in its slot; a migrated profile has none, so 14 becomes 0 too.
    for (const auto& c : {
             Case{{{2, 13}}, {0, 0, 13, 0, 0, 0, 0, 0}},
             Case{{{5, 14}}, eightZeros}, // custom without a shortcut
             Case{{{0, 99}, {7, -4}}, eightZeros},
             Case{{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 12}, {7, 13}},
                  {1, 2, 3, 4, 5, 6, 12, 13}},
             Case{{{8, 5}, {-1, 5}}, eightZeros}, // no such slots
         }) {
        // A domain of its own for each case: keys left by the case before would otherwise fill
        // slots this one expects to be 0.
        MemoryKeyValueStore domain;
        for (const auto& [slot, code] : c.legacy) {
            domain.writeInteger("gesture." + std::to_string(slot), code);
        }
        const ProfileStore store(domain, "Default");
        ASSERT_EQ(store.profiles().size(), 1U);
        EXPECT_EQ(store.current().actions, c.migrated);
        // The legacy keys stay as they were.
        for (const auto& [slot, code] : c.legacy) {
            EXPECT_EQ(domain.readInteger("gesture." + std::to_string(slot)), code);
        }
    }
}

// The text "7" is not converted to a number: slot 3 stays 0, while the integer 7 in the next key
// arrives in slot 4.
TEST_F(ProfileStoreTest, LegacyKeyWithoutAnIntegerReadsAsZero) {
    defaults.writeText("gesture.3", "7");
    defaults.writeInteger("gesture.4", 7);
    const ProfileStore store(defaults, "Default");
    EXPECT_EQ(store.current().actions, (std::vector<std::int64_t>{0, 0, 0, 0, 7, 0, 0, 0}));
}

// Stored bytes that cannot be used: the store migrates, keeps the bytes aside first.
struct UnusableCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    std::string name;
    // A std::string keeps its length apart from its content, so NUL bytes and invalid UTF-8 pass
    // through whole.
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the object.
void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one from ProfileStoreTest.
class UnusableListTest : public ProfileStoreTest,
                         public ::testing::WithParamInterface<UnusableCase> {};

// Gives one usable element: the two actions are padded to eight on loading. The name is inserted
// without escaping, so a case can put a raw invalid byte inside the JSON string.
std::string profileText(const char* id, const char* name) {
    return std::string(R"({"id":")") + id + R"(","name":")" + name +
           R"(","actions":[1,2],"shortcuts":[]})";
}
// Written in upper case and containing letters, so that its lower-case spelling is a different
// string for the same id.
constexpr const char* idA = "0F0F0F0F-1111-4222-8333-444455556666";
constexpr const char* idB = "11111111-2222-4333-8444-555566667777";

// The legacy code shows that the new profile comes from the migration. The active id names a
// profile inside several of the damaged lists, and shows that nothing of such a list is carried
// over.
TEST_P(UnusableListTest, KeepsTheBytesThenMigrates) {
    const std::string bytes = GetParam().bytes;
    storeBytes(bytes);
    defaults.writeInteger("gesture.2", 13);
    defaults.writeText(storeKey::active, idA);

    const ProfileStore store(defaults, "Default");

    // The copy must match byte for byte, embedded NULs included.
    EXPECT_EQ(unreadableCopy(), bytes);
    ASSERT_EQ(store.profiles().size(), 1U);
    EXPECT_EQ(store.current().name, "Default");
    EXPECT_EQ(store.current().actions, (std::vector<std::int64_t>{0, 0, 13, 0, 0, 0, 0, 0}));
    // The migrated profile has a fresh id, so the stored one names nothing any more and has to be
    // replaced.
    EXPECT_NE(store.activeID().text(), idA);
    expectStoredMatches(store);
}

// A list is used whole or not at all: one bad element or a repeated id also rejects the good
// profiles beside it, and ids repeat even when only their case differs. Truncated stops after 23
// of the id's 36 characters. NulBytes passes the length 5, because without it the string would end
// at the first NUL and hold just "[". DeepNesting checks that 200000 open brackets do not exhaust
// the stack, and LargeGarbage is 4194304 bytes long.
INSTANTIATE_TEST_SUITE_P(
    Lists, UnusableListTest,
    ::testing::Values(
        UnusableCase{"NotJson", "this is not json"},
        UnusableCase{"Truncated", "[" + profileText(idA, "Work").substr(0, 30)},
        UnusableCase{"TrailingGarbage", "[" + profileText(idA, "Work") + "]]"},
        UnusableCase{"EmptyArray", "[]"}, UnusableCase{"ObjectNotArray", profileText(idA, "Work")},
        UnusableCase{"NullElement", "[null]"},
        UnusableCase{"OneBadElement",
                     "[" + profileText(idA, "Work") +
                         R"(,{"id":"nope","name":"x","actions":[],"shortcuts":[]}])"},
        UnusableCase{"RepeatedId",
                     "[" + profileText(idA, "Work") + "," + profileText(idA, "Play") + "]"},
        UnusableCase{"RepeatedIdInOtherCase",
                     "[" + profileText(idA, "Work") + "," +
                         profileText("0f0f0f0f-1111-4222-8333-444455556666", "Play") + "]"},
        UnusableCase{"InvalidUtf8", "[" + profileText(idA, "W\xff") + "]"},
        UnusableCase{"NulBytes", std::string("[\0\0\0]", 5)},
        UnusableCase{"DeepNesting", std::string(200000, '[') + std::string(200000, ']')},
        UnusableCase{"LargeGarbage", std::string(4 << 20, '\x9c')}),
    [](const auto& param) { return param.param.name; });

// A copy may be the only trace of profiles the user had: a later damaged list gets a key of its
// own, and the same damage seen again is not copied twice.
TEST_F(ProfileStoreTest, EachDifferentUnreadableListGetsACopyOfItsOwn) {
    defaults.writeBytes(storeKey::unreadable, "older damage");
    // A value that is not bytes still occupies its key. With keys 1 and 2 taken, the new copy has
    // to go to key 3.
    defaults.domain().values[qb::unreadableCopyKey(2)] = qb::unit::Other{"a,list"};
    storeBytes("newer damage");
    { const ProfileStore store(defaults, "Default"); }
    EXPECT_EQ(unreadableCopy(), "older damage");
    EXPECT_EQ(defaults.readAsWritten(qb::unreadableCopyKey(2)), "a,list");
    EXPECT_EQ(defaults.readBytes(qb::unreadableCopyKey(3)), "newer damage");
    EXPECT_EQ(qb::unreadableCopyKey(3), "workProfiles.v1.unreadable.3");

    // This damage is already under the first key and the next one under the third, so key 4 must
    // stay absent. Each construction replaces the damaged list, which is why it is stored again
    // before every new store.
    storeBytes("older damage");
    { const ProfileStore store(defaults, "Default"); }
    storeBytes("newer damage");
    { const ProfileStore store(defaults, "Default"); }
    EXPECT_EQ(defaults.readAsWritten(qb::unreadableCopyKey(4)), std::nullopt);
}

// The stored list may be replaced only once a copy of it exists. With no free copy key, neither
// the constructor nor a later change may write the list, and none of the earlier copies is given
// up.
TEST_F(ProfileStoreTest, ListStaysWhenEveryCopyKeyHoldsAnotherCopy) {
    for (int n = 1; n <= qb::unreadableCopiesLimit; ++n) {
        defaults.writeBytes(qb::unreadableCopyKey(n), "damage " + std::to_string(n));
    }
    storeBytes("one damage too many");
    ProfileStore store(defaults, "Default");
    // The code comes first and the slot second: action 3 for slot 0.
    store.setAction(3, 0);
    EXPECT_EQ(defaults.readBytes(storeKey::profiles), "one damage too many");
    EXPECT_EQ(defaults.readBytes(qb::unreadableCopyKey(1)), "damage 1");
    // The numbering must not run past the limit to find a free key.
    EXPECT_EQ(defaults.readBytes(qb::unreadableCopyKey(qb::unreadableCopiesLimit + 1)),
              std::nullopt);
    EXPECT_EQ(store.current().actions[0], 3); // the program still works, in memory
}

// In the INI file a line with commas and no opening quote reads back as a list of strings:
// neither bytes nor text, but still what the user had.
TEST_F(ProfileStoreTest, AValueOfAnotherKindIsCopiedAsWritten) {
    const std::string written = R"([{"id":"0F0F0F0F-1111-4222-8333-444455556666", "name":"W"}])";
    defaults.domain().values[storeKey::profiles] = qb::unit::Other{written};
    const ProfileStore store(defaults, "Default");
    // The copy reads back as bytes although the original was of another kind.
    EXPECT_EQ(unreadableCopy(), written);
    ASSERT_EQ(store.profiles().size(), 1U);
    expectStoredMatches(store);
}

TEST_F(ProfileStoreTest, NoCopyWithoutBytes) {
    // An absent key and an empty value are both nothing to keep, so no case may touch the earlier
    // copy.
    for (const auto& prepare : std::vector<std::function<void()>>{
             [] {},                                                // key absent
             [&] { defaults.writeBytes(storeKey::profiles, ""); }, // nothing to keep
         }) {
        // The store of the previous round saved a good list, which has to go before the next case
        // is prepared.
        defaults.domain().values.clear();
        defaults.writeBytes(storeKey::unreadable, "kept from before");
        prepare();
        const ProfileStore store(defaults, "Default");
        EXPECT_EQ(unreadableCopy(), "kept from before");
        expectStoredMatches(store);
    }
}

TEST_F(ProfileStoreTest, TextInTheListKeyIsCopiedAsideBeforeTheMigration) {
    // A Qt settings line that lost its closing parenthesis is no longer recognised as a byte array
    // and reads back as plain text.
    const std::string cutShort = R"(@ByteArray([{"id":"0F0F)";
    defaults.writeText(storeKey::profiles, cutShort);
    const ProfileStore store(defaults, "Default");
    EXPECT_EQ(unreadableCopy(), cutShort);
    ASSERT_EQ(store.profiles().size(), 1U);
    expectStoredMatches(store);
}

TEST_F(ProfileStoreTest, ListStaysUntilItsCopyIsWritten) {
    storeBytes("damaged");
    // Writes to a key in this set fail, so here the copy cannot be made while other keys still
    // work.
    defaults.domain().failingKeys.insert(storeKey::unreadable);

    ProfileStore store(defaults, "Default");
    EXPECT_EQ(defaults.readBytes(storeKey::profiles), "damaged");
    EXPECT_EQ(storedActive(), store.activeID().text()); // the active id is still written
    // Held in memory only: saving it would overwrite the sole trace of the damaged list.
    store.setAction(5, 0);
    EXPECT_EQ(defaults.readBytes(storeKey::profiles), "damaged");

    // Once the copy can be written, the next change moves the damaged list aside and saves.
    defaults.domain().failingKeys.clear();
    store.setAction(6, 1);
    EXPECT_EQ(unreadableCopy(), "damaged");
    expectStoredMatches(store);
    // The change made while saving was blocked is not lost; it is saved together with the one that
    // got through.
    EXPECT_EQ(store.current().actions[0], 5);
    EXPECT_EQ(store.current().actions[1], 6);
}

// Another writer's whole numbers written as floats are still the user's profile, not damage.
TEST_F(ProfileStoreTest, WholeNumbersWrittenAsFloatsKeepTheList) {
    storeBytes(std::string("[{\"id\":\"") + idA +
               R"(","name":"Work","actions":[1.0,14.0,3e0],"shortcuts":[null,)"
               R"({"keyCode":11.0,"flags":1.048576e6,"label":"⌘B"}]}])");
    const ProfileStore store(defaults, "Default");
    ASSERT_EQ(store.profiles().size(), 1U);
    EXPECT_EQ(store.current().name, "Work");
    // Code 14 stays in slot 1 because the shortcut there is usable: 1.048576e6 is exactly the
    // command flag. Slots 3 to 7 are padding.
    EXPECT_EQ(store.current().actions, (std::vector<std::int64_t>{1, 14, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(store.current().shortcuts[1], commandB);
    EXPECT_EQ(unreadableCopy(), std::nullopt);
    expectStoredMatches(store);
    EXPECT_EQ(storedList()[0]["actions"][0], 1); // written back as integers
}

TEST_F(ProfileStoreTest, NameLimitAppliesToNamesReadFromTheDomainOnly) {
    storeList({WorkProfile("Workshop"), WorkProfile("Hi")});
    // Applied to each name read from the stored list: "Workshop" becomes "Wor", while "Hi" is
    // shorter than three characters and stays.
    const auto firstThree = [](const std::string& name) { return name.substr(0, 3); };
    ProfileStore store(defaults, "Default", firstThree);
    EXPECT_EQ(store.profiles()[0].name, "Wor");
    EXPECT_EQ(store.profiles()[1].name, "Hi");
    EXPECT_EQ(storedList()[0]["name"], "Wor"); // written back as read
    // Names given to add and rename do not go through the limit, so "Renamed" keeps all its
    // letters.
    store.add("Another", false);
    store.rename("Renamed");
    EXPECT_EQ(store.current().name, "Renamed");
    // A migrated profile's name is the caller's own too.
    defaults.domain().values.clear();
    const ProfileStore migrated(defaults, "Default", firstThree);
    EXPECT_EQ(migrated.current().name, "Default");
}

TEST_F(ProfileStoreTest, UsableListLoadsInOrderSanitizedAndWrittenBack) {
    WorkProfile first("First", {1, 2, 3});
    // Slot 0 is custom without a shortcut and becomes 0, slot 1 has one and stays 14, 99 is
    // outside the catalogue and becomes 0, and the ninth entry, 7, is cut off.
    WorkProfile second("Second", {14, 14, 99, 0, 0, 0, 0, 0, 7},
                       {std::nullopt, commandB, std::nullopt});
    storeList({first, second});

    const ProfileStore store(defaults, "Default");
    ASSERT_EQ(store.profiles().size(), 2U);
    EXPECT_EQ(store.profiles()[0].id, first.id);
    EXPECT_EQ(store.profiles()[0].actions, (std::vector<std::int64_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(store.profiles()[1].id, second.id);
    EXPECT_EQ(store.profiles()[1].actions, (std::vector<std::int64_t>{0, 14, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(store.profiles()[1].shortcuts[1], commandB);
    // No active id was stored, so the first profile of the list is chosen.
    EXPECT_EQ(store.activeID(), first.id);
    expectStoredMatches(store);
    // The padded list is saved during construction, before any change is made: three stored
    // actions have become eight.
    EXPECT_EQ(storedList()[0]["actions"].size(), 8U);
    EXPECT_EQ(unreadableCopy(), std::nullopt);
}

// An id that is absent, malformed or unknown falls back to the first profile. The usable ids name
// the second one, so a store that took the first in any case would fail.
TEST_F(ProfileStoreTest, ChoosesTheActiveProfile) {
    const WorkProfile first("First");
    const WorkProfile second("Second");
    std::string lower = second.id.text();
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Case {
        std::optional<std::string> stored;
        Uuid expected;
    };
    for (const auto& c : {
             Case{second.id.text(), second.id}, Case{lower, second.id}, // either case is read
             Case{std::nullopt, first.id}, Case{"not a uuid", first.id},
             Case{Uuid::random().text(), first.id}, // names no stored profile
         }) {
        // The store of the previous round wrote an active id, which would hide the case where the
        // key is absent.
        defaults.domain().values.clear();
        storeList({first, second});
        if (c.stored) {
            defaults.writeText(storeKey::active, *c.stored);
        }
        const ProfileStore store(defaults, "Default");
        EXPECT_EQ(store.activeID(), c.expected) << c.stored.value_or("(absent)");
        EXPECT_EQ(storedActive(), c.expected.text()); // rewritten in upper case
    }
}

TEST_F(ProfileStoreTest, IgnoredCallsChangeAndWriteNothing) {
    ProfileStore store(defaults, "Default");
    // Gives the profile an action and a shortcut that a wrongly accepted call could disturb.
    store.setShortcut(commandB, 3);
    const auto before = store.profiles().front();
    const int writesBefore = writes();

    store.select(Uuid::random());
    // Code 15 is one past custom and slot 10 one past the last swipe. 1LL << 40 has its low 32
    // bits all zero, so a slot cut down to 32 bits would wrongly pass as slot 0.
    for (const auto& [code, slot] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {15, 0}, {-1, 0}, {3, 10}, {3, -1}, {3, 1LL << 40}}) {
        store.setAction(code, slot);
    }
    // Key codes end at 127, so 200 is refused; the next call fails on its empty label.
    store.setShortcut(SavedShortcut(200, 0, "far"), 0);
    store.setShortcut(SavedShortcut(11, 0, ""), 0);
    store.setShortcut(commandB, 10); // slots 8 and 9 are the swipes, 10 is none
    store.setShortcut(commandB, -1);

    // The counter also catches a save that writes the same values again, which comparing the
    // profiles cannot show.
    EXPECT_EQ(writes(), writesBefore);
    EXPECT_EQ(store.profiles().front().actions, before.actions);
    EXPECT_EQ(store.profiles().front().shortcuts, before.shortcuts);
}

// setShortcut replaces the slot's action, here 5, with custom. setAction leaves the shortcut
// alone, so the two calls do not undo each other.
TEST_F(ProfileStoreTest, SetShortcutAlsoSelectsTheCustomAction) {
    ProfileStore store(defaults, "Default");
    store.setAction(5, 2);
    store.setShortcut(commandB, 2);
    EXPECT_EQ(store.current().actions[2], qb::action::custom);
    EXPECT_EQ(store.current().shortcuts[2], commandB);
    // Another action keeps the shortcut stored, and going back to custom finds it again.
    store.setAction(5, 2);
    EXPECT_EQ(store.current().shortcuts[2], commandB);
    expectStoredMatches(store);
}

TEST_F(ProfileStoreTest, CustomWithoutShortcutIsSetAsGivenAndRepairedOnReload) {
    ProfileStore store(defaults, "Default");
    // The setter does not sanitize, so slot 4 holds 14 without a shortcut until the next load
    // turns it into 0.
    store.setAction(qb::action::custom, 4);
    EXPECT_EQ(store.current().actions[4], qb::action::custom);
    const ProfileStore reloaded(defaults, "Default");
    EXPECT_EQ(reloaded.current().actions[4], 0);
}

TEST_F(ProfileStoreTest, DuplicateCopiesTheActiveProfileIndependently) {
    ProfileStore store(defaults, "Default");
    store.setShortcut(commandB, 2);
    // A copy by value, so later changes to the store cannot alter what they are compared with.
    const WorkProfile source = store.current();

    // With true, add copies the active profile's actions and shortcuts under a new id, appends the
    // copy and makes it active.
    store.add("Video", true);
    ASSERT_EQ(store.profiles().size(), 2U);
    const WorkProfile copy = store.current();
    EXPECT_EQ(store.profiles().back().id, copy.id);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.name, "Video");
    EXPECT_EQ(copy.actions, source.actions);
    EXPECT_EQ(copy.shortcuts[2], commandB);

    // These edits go to the copy, which is active now. The first profile must keep the custom
    // action in slot 2 and its empty slot 3.
    store.setAction(0, 2);
    store.setShortcut(SavedShortcut(12, 0, "Q"), 3);
    EXPECT_EQ(store.profiles().front().actions, source.actions);
    EXPECT_EQ(store.profiles().front().shortcuts, source.shortcuts);
    expectStoredMatches(store);
}

TEST_F(ProfileStoreTest, NewProfileStartsEmptyAndNamesAreKeptVerbatim) {
    ProfileStore store(defaults, "Default");
    store.setShortcut(commandB, 2);
    // With false nothing is taken from the active profile, although that one has a shortcut in
    // slot 2.
    store.add("Audio", false);
    EXPECT_EQ(store.current().actions, eightZeros);
    EXPECT_EQ(store.current().shortcuts, std::vector<std::optional<SavedShortcut>>(8));
    // Names are neither trimmed nor refused when empty, both in memory and after a reload by the
    // temporary store below.
    for (const std::string name : {"", "  blanks  ", "Ünïcödé ⌘"}) {
        store.rename(name);
        EXPECT_EQ(store.current().name, name);
        EXPECT_EQ(ProfileStore(defaults, "Default").current().name, name);
    }
}

TEST_F(ProfileStoreTest, ReloadSeesTheSameProfilesInOrder) {
    ProfileStore store(defaults, "Default");
    const Uuid first = store.activeID();
    store.add("Two", false);
    store.add("Three", true);
    // Makes the first profile active before the last add, to show that a new profile goes to the
    // end of the list and not next to the active one.
    store.select(first);
    store.add("Four", false);
    store.setShortcut(commandB, 7);

    // The name passed here is for a profile the constructor has to make. A usable list is present,
    // so it appears nowhere.
    const ProfileStore reloaded(defaults, "Ignored");
    ASSERT_EQ(reloaded.profiles().size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reloaded.profiles()[i].id, store.profiles()[i].id);
        EXPECT_EQ(reloaded.profiles()[i].name, store.profiles()[i].name);
        EXPECT_EQ(reloaded.profiles()[i].actions, store.profiles()[i].actions);
        EXPECT_EQ(reloaded.profiles()[i].shortcuts, store.profiles()[i].shortcuts);
    }
    EXPECT_EQ(reloaded.activeID(), store.activeID());
    EXPECT_EQ(reloaded.current().name, "Four");
}

// A store reads the domain while it is built and not again: b keeps the single profile it found
// then.
TEST_F(ProfileStoreTest, StoresDoNotSeeEachOthersLaterChanges) {
    ProfileStore a(defaults, "Default");
    ProfileStore b(defaults, "Default");
    a.add("Only in A", false);
    EXPECT_EQ(b.profiles().size(), 1U);
}

TEST_F(ProfileStoreTest, NameThatCannotBeEncodedKeepsTheStoredList) {
    ProfileStore store(defaults, "Default");
    store.add("Second", false);
    const auto listBefore = defaults.readBytes(storeKey::profiles);
    // Moves the active id before the failing save, so the check on it below shows that this write
    // went through on its own.
    store.select(store.profiles().front().id);
    // The encoding error must not escape from rename, since an exception here would fail the test.
    store.rename("bad \xff byte"); // not UTF-8: the JSON writer refuses it
    EXPECT_EQ(defaults.readBytes(storeKey::profiles), listBefore);
    EXPECT_EQ(storedActive(), store.profiles().front().id.text());
}

// The built-in profile self-test, against in-memory domains.
TEST(ProfileSelfTestDeathTest, PassesTwiceAndRemovesItsDomains) {
    // The matcher looks at standard error only, so the child joins standard output to it first. Eq
    // demands the whole output, which makes two runs print exactly two lines. Exit code 3 means
    // that a domain was left behind and cannot be taken for the code 1 of a failed check.
    EXPECT_EXIT(
        {
            qb::unit::joinStandardOutputToError();
            qb::unit::MemoryKeyValueSuites suites;
            qb::profileTests(suites);
            qb::profileTests(suites);
            std::exit(suites.domains.empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0),
        ::testing::Eq("PASS: legacy migration, profile isolation, duplication, rename, saved "
                      "shortcuts and reload.\n"
                      "PASS: legacy migration, profile isolation, duplication, rename, saved "
                      "shortcuts and reload.\n"));
}

TEST(ProfileSelfTestDeathTest, WorksInAFreshlyNamedDomain) {
    // The self-test removes its domain at the end, so remove() is overridden to note the name and
    // leave the domain for inspection. The fixed prefix is 17 characters long; what follows must
    // be a UUID in the same upper-case form that text() gives.
    EXPECT_EXIT(
        {
            // Keep the domain: a suites object whose remove() forgets nothing.
            struct KeepingSuites final : qb::unit::MemoryKeyValueSuites {
                void remove(const std::string& name) override { removed = name; }
                std::string removed;
            } suites;
            qb::profileTests(suites);
            const bool ok =
                suites.domains.size() == 1 && suites.removed == suites.domains.begin()->first &&
                suites.removed.rfind("Quillbrook.tests.", 0) == 0 &&
                Uuid::parse(suites.removed.substr(17)).has_value() &&
                suites.removed.substr(17) == Uuid::parse(suites.removed.substr(17))->text();
            std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProfileSelfTestDeathTest, FailsLikeACheckWhenTheDomainCannotBeMade) {
    // refuseOpen makes opening the domain fail, and the self-test must then end the process with
    // code 1 and a message. If it returned instead, the exit with 0 would fail this expectation.
    EXPECT_EXIT(
        {
            qb::unit::joinStandardOutputToError();
            qb::unit::MemoryKeyValueSuites suites;
            suites.refuseOpen = true;
            qb::profileTests(suites);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Assertion failed: .*\n$");
}

} // namespace
