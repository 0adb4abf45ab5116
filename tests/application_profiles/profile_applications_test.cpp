// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles bound to applications: the optional "applications" key, the resolver that picks
// the active profile for the application in front, and the store's bindings.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "memory_key_value_store.h"
#include "profile_applications.h"
#include "profile_store.h"

namespace {

using nlohmann::json;
using qb::ApplicationIdentity;
using qb::ProfileStore;
using qb::Uuid;
using qb::WorkProfile;
using qb::unit::MemoryKeyValueStore;
namespace storeKey = qb::storeKey;

// A list as an older version wrote it: the four keys only, in an order of its own, spaced.
constexpr const char* olderList =
    R"([ {"name": "Default", "id": "0f0f0f0f-1111-4222-8333-444455556666",
          "shortcuts": [null, null, {"keyCode": 11, "flags": 1048576, "label": "⌘B"},
                        null, null, null, null, null],
          "actions": [0, 0, 14, 0, 0, 0, 0, 0]} ])";

// Known by both a desktop id and an executable, so the desktop id is the binding key and the
// executable serves as a second way to match.
const ApplicationIdentity firefox{1234, "org.mozilla.firefox.desktop", "firefox", "Firefox"};
// With no desktop id and no name, both the binding key and the display name fall back to the
// executable.
const ApplicationIdentity xterm{77, "", "xterm", ""};

// An empty list leaves the key out instead of writing an empty array, and a missing key reads back
// as an empty list. The size check also catches a fifth key under some other name.
TEST(ProfileApplicationsJson, AnUnboundProfileWritesTheFourKeysOnly) {
    WorkProfile profile("Default");
    const json object = qb::toJson(profile);
    EXPECT_FALSE(object.contains("applications"));
    EXPECT_EQ(object.size(), 4U);
    EXPECT_TRUE(qb::profileFromJson(object).applications.empty());
}

TEST(ProfileApplicationsJson, BindingsRoundTripBesideTheFourKeys) {
    WorkProfile profile("Browser", {1, 2, 3});
    profile.applications = {"org.mozilla.firefox.desktop", "chromium"};
    // Goes through text and back, so the check covers what would be stored and not just the object
    // in memory.
    const json object = json::parse(qb::toJson(profile).dump());
    EXPECT_EQ(object["applications"], json({"org.mozilla.firefox.desktop", "chromium"}));
    EXPECT_EQ(object["actions"], json({1, 2, 3}));
    EXPECT_EQ(object["name"], "Browser");
    const WorkProfile decoded = qb::profileFromJson(object);
    EXPECT_EQ(decoded.applications, profile.applications);
    EXPECT_EQ(decoded.id, profile.id);
    EXPECT_EQ(decoded.actions, profile.actions);
}

TEST(ProfileApplicationsJson, AMalformedListFailsTheProfileLikeAnyOtherBadField) {
    // In turn: a bare string, a number and a null as elements, and an object. Looping over the
    // object would still yield the string "b", so the container's own type has to be checked too.
    for (const char* bad : {R"("firefox")", R"([1])", R"([null])", R"({"a":"b"})"}) {
        json object = qb::toJson(WorkProfile("P"));
        object["applications"] = json::parse(bad);
        // The JSON library's own exceptions do not derive from std::invalid_argument, so letting a
        // type error of the library escape would fail here.
        EXPECT_THROW(qb::profileFromJson(object), std::invalid_argument) << bad;
    }
}

TEST(ProfileApplicationsStore, AnOlderListIsReadAndWrittenBackUnchanged) {
    MemoryKeyValueStore defaults;
    // The list has to be in place before the store is built, because the constructor reads it.
    defaults.writeBytes(storeKey::profiles, olderList);
    const ProfileStore store(defaults, "Default");
    ASSERT_EQ(store.profiles().size(), 1U);
    EXPECT_TRUE(store.profiles().front().applications.empty());
    // No editing method has run, so the capital letters in the id show that construction itself
    // wrote the list back. The comparison is by value: key order and spacing do not count.
    const json written = json::parse(defaults.readBytes(storeKey::profiles).value());
    json expected = json::parse(olderList);
    expected[0]["id"] = "0F0F0F0F-1111-4222-8333-444455556666";
    EXPECT_EQ(written, expected);
}

TEST(ProfileApplicationsStore, BindingMovesAnApplicationAndSurvivesAReload) {
    MemoryKeyValueStore defaults;
    ProfileStore store(defaults, "Default");
    const Uuid first = store.activeID();
    store.add("Browser", false);
    // Adding a profile also makes it the active one, which is how the test learns the new id.
    const Uuid browser = store.activeID();

    store.bind(firefox.bindingKey(), first);
    store.bind(firefox.bindingKey(), browser); // moves, is never bound twice
    store.bind("xterm", browser);
    store.bind("", browser);             // ignored
    store.bind("other", Uuid::random()); // ignored
    EXPECT_TRUE(store.profiles()[0].applications.empty());
    // Keys stay in the order they were bound. The empty key and the one for an unknown profile
    // have left no trace in either list.
    EXPECT_EQ(store.profiles()[1].applications,
              (std::vector<std::string>{"org.mozilla.firefox.desktop", "xterm"}));

    // Takes no profile, since a key is bound to one profile at most.
    store.unbind("xterm");
    // A second store over the same defaults sees only what was saved, so bind and unbind must save
    // by themselves.
    const ProfileStore reloaded(defaults, "Default");
    EXPECT_EQ(reloaded.profiles()[1].applications,
              (std::vector<std::string>{"org.mozilla.firefox.desktop"}));
    // This profile had a binding and lost it: the key disappears again instead of staying behind
    // as an empty array.
    EXPECT_FALSE(
        json::parse(defaults.readBytes(storeKey::profiles).value())[0].contains("applications"));
}

TEST(ProfileApplicationsStore, AProfileActiveForAnApplicationIsNeverSavedAsTheChoice) {
    MemoryKeyValueStore defaults;
    ProfileStore store(defaults, "Default");
    store.add("Browser", false);
    const Uuid browser = store.activeID();
    // Adding left Browser as the choice. Without going back to the first profile, the choice and
    // the application's profile would be the same and the checks below would prove nothing.
    store.select(store.profiles()[0].id);
    const Uuid chosen = store.activeID();
    const std::string chosenText = chosen.text();

    // Changes the profile in use but not the choice: from here activeID() and chosenID() differ
    // until nullopt or a selection brings them together.
    store.activateForApplication(browser);
    EXPECT_EQ(store.activeID(), browser);
    EXPECT_EQ(store.current().name, "Browser");
    EXPECT_EQ(store.chosenID(), chosen);
    // Edits go to the profile in use, and still save the user's choice.
    store.setAction(3, 4);
    // The action comes first and the slot second: action 3 lands at index 4 of the profile in use.
    EXPECT_EQ(store.profiles()[1].actions[4], 3);
    EXPECT_EQ(defaults.readText(storeKey::active), chosenText);

    store.activateForApplication(Uuid::random()); // unknown: ignored
    EXPECT_EQ(store.activeID(), browser);
    store.activateForApplication(std::nullopt);
    EXPECT_EQ(store.activeID(), chosen);

    // Choosing a profile in the menu is the user's choice and ends the application's profile.
    store.activateForApplication(browser);
    // Browser is already the active profile here, so select must not return early on an equal
    // activeID(); the choice still has to change and be saved.
    store.select(browser);
    EXPECT_EQ(store.chosenID(), browser);
    EXPECT_EQ(defaults.readText(storeKey::active), browser.text());
}

TEST(ProfileApplicationsStore, RemovingAProfileKeepsTheChoiceAndTheProfileInUseApart) {
    MemoryKeyValueStore defaults;
    ProfileStore store(defaults, "Default");
    const Uuid first = store.activeID();
    store.add("Browser", false);
    const Uuid browser = store.activeID();
    store.add("Third", false);
    const Uuid third = store.activeID();
    // Each add moved the choice to the new profile, so it is set back to the first one before the
    // two are pulled apart.
    store.select(first);

    // The profile in use for an application goes: back to the choice.
    store.activateForApplication(browser);
    ASSERT_TRUE(store.remove(browser));
    EXPECT_EQ(store.activeID(), first);
    EXPECT_EQ(store.chosenID(), first);

    // The chosen one goes while another is in use: the choice moves on, the one in use stays.
    store.activateForApplication(third);
    // Only Third is left after this, so the choice can go nowhere else and meets the profile in
    // use.
    ASSERT_TRUE(store.remove(first));
    EXPECT_EQ(store.activeID(), third);
    EXPECT_EQ(store.chosenID(), third);
    // The saved id has to move as well, or it would name a profile that no longer exists.
    EXPECT_EQ(defaults.readText(storeKey::active), third.text());
}

TEST(ProfileApplicationsResolver, PicksTheBoundProfileElseTheChoice) {
    WorkProfile chosen("Default");
    WorkProfile browser("Browser");
    browser.applications = {"org.mozilla.firefox.desktop"};
    WorkProfile terminal("Terminal");
    terminal.applications = {"xterm", "firefox"}; // firefox also here: the earlier one wins
    const std::vector<WorkProfile> profiles{chosen, browser, terminal};

    struct Case {
        const char* what;
        std::optional<ApplicationIdentity> frontmost;
        Uuid expected;
    };
    // The fourth case has a desktop id nobody bound, yet its executable "xterm" finds Terminal, so
    // comparing bindingKey() alone would not be enough. In the last case empty fields match no
    // binding and the choice stands.
    const Case cases[] = {
        {"no application in front", std::nullopt, chosen.id},
        {"by desktop id", firefox, browser.id},
        {"by executable when no desktop id is known", xterm, terminal.id},
        {"by executable of an app that has a desktop id",
         ApplicationIdentity{5, "other.desktop", "xterm", ""}, terminal.id},
        {"unbound", ApplicationIdentity{5, "gedit.desktop", "gedit", "Text"}, chosen.id},
        {"nothing known", ApplicationIdentity{5, "", "", ""}, chosen.id},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qb::resolveActiveProfile(chosen.id, profiles, c.frontmost), c.expected) << c.what;
    }
}

TEST(ProfileApplicationsIdentity, NamesAndDesktopIds) {
    EXPECT_EQ(firefox.bindingKey(), "org.mozilla.firefox.desktop");
    EXPECT_EQ(xterm.bindingKey(), "xterm");
    EXPECT_EQ(firefox.displayName(), "Firefox");
    EXPECT_EQ(xterm.displayName(), "xterm");
    EXPECT_EQ(qb::desktopIdFrom("org.kde.konsole"), "org.kde.konsole.desktop");
    EXPECT_EQ(qb::desktopIdFrom("org.kde.konsole.desktop"), "org.kde.konsole.desktop");
    // Empty stays empty: adding the suffix here would turn an unknown application into the id
    // ".desktop".
    EXPECT_EQ(qb::desktopIdFrom(""), "");
}

} // namespace
