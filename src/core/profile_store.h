// SPDX-License-Identifier: GPL-3.0-or-later
// The user's work profiles and the choice of the active one, kept in a key-value domain. Every
// change is written back whole before the operation returns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "key_value_store.h"
#include "profile.h"
#include "shortcut.h"
#include "uuid.h"

namespace qb {

namespace storeKey {
inline constexpr const char* profiles = "workProfiles.v1";
inline constexpr const char* active = "activeWorkProfile";
// Bytes of a stored list that could not be used, kept so that nothing the user had is lost.
// Each damaged list gets a key of its own: the first this one, later ones
// "workProfiles.v1.unreadable.2", ".3" and on (unreadableCopy below); a copy is never
// overwritten by a different one.
inline constexpr const char* unreadable = "workProfiles.v1.unreadable";
inline constexpr const char* legacyPrefix = "gesture."; // followed by the slot number
} // namespace storeKey

// Copies kept at most. Past them a damaged list stays where it is, unused, and is not
// overwritten: damage that repeats that often is better left for the user to look at.
inline constexpr int unreadableCopiesLimit = 100;

// The key of the n-th copy of an unusable list (n from 1).
std::string unreadableCopyKey(int n);

// What a name read from the domain becomes: the application cuts it as its naming dialog cuts
// a typed name, so that a stored name of a megabyte cannot make every redraw of the profile
// menu slow. The store itself has no notion of characters; without a limit names stay as read.
using StoredNameLimit = std::function<std::string(const std::string&)>;

class ProfileStore {
public:
    // Reads the stored list (or migrates the legacy "gesture.N" keys into one profile named
    // defaultName), picks the active profile and writes the result back. Never fails. The
    // domain must outlive the store. `limitName` applies to names read from the domain only;
    // add and rename store names exactly as passed.
    ProfileStore(KeyValueStore& defaults, const std::string& defaultName,
                 const StoredNameLimit& limitName = {});

    // Invariants: profiles is not empty, ids are unique, activeID names one of them, every
    // profile has eight codes in 0-14 and eight shortcut entries, and two of each for the swipes.
    [[nodiscard]] const std::vector<WorkProfile>& profiles() const { return profiles_; }
    [[nodiscard]] const Uuid& activeID() const { return activeID_; }
    // A copy of the active profile.
    [[nodiscard]] WorkProfile current() const;

    void save();
    void select(const Uuid& id); // unknown id: ignored
    // Any gesture slot 0-9; a slot or code out of range, or an invalid shortcut, is ignored.
    void setAction(std::int64_t code, std::int64_t slot);
    void setShortcut(const SavedShortcut& shortcut, std::int64_t slot);
    void add(const std::string& name, bool duplicate);
    void rename(const std::string& name);
    // Deletes the profile; the one after it in the list becomes active when it was the active
    // one (the one before it when it was last). The last remaining profile, or an unknown id,
    // is kept: false then, and nothing is written.
    bool remove(const Uuid& id);

    // Profiles for applications (profile_store_applications.cpp).
    // The profile the user chose, the one saved as active. It differs from activeID() while
    // another profile is active because of the application in front.
    [[nodiscard]] const Uuid& chosenID() const { return chosen_ ? *chosen_ : activeID_; }
    // Makes `id` the active profile for the application in front, writing nothing: the user's
    // choice stays what is saved. Nothing (or the chosen id) returns to the user's choice; an
    // unknown id is ignored. select() and add() are the user's choices and end it.
    void activateForApplication(const std::optional<Uuid>& id);
    // Binds an application (its binding key) to a profile, taking it from any other profile
    // it was bound to; an unknown profile or an empty key is ignored.
    void bind(const std::string& application, const Uuid& profile);
    // Binds the application to no profile.
    void unbind(const std::string& application);

private:
    // The active profile, to be changed: its cached JSON text is dropped.
    WorkProfile& active();
    // The whole list as JSON text, or nothing when a profile cannot be encoded.
    std::optional<std::string> encodeList();
    // Copies unusable stored bytes aside under a key no different copy holds; true once they
    // are safe (or there were none).
    bool keepUnreadable();

    KeyValueStore& defaults_;
    std::vector<WorkProfile> profiles_;
    Uuid activeID_;
    // Unusable bytes of the stored list that could not be copied aside yet. While set, the
    // list key is not overwritten, so the only copy of what the user had is never lost.
    std::optional<std::string> unreadable_;
    // Every copy key is taken by a different copy: no use looking again at each save.
    bool copiesFull_ = false;
    // Each profile's JSON text as last encoded, by position; empty where it changed since.
    // A change re-encodes one profile, not all of them (50,000 profiles take a quarter of a
    // second to encode, on the main thread, at every change).
    std::vector<std::optional<std::string>> encoded_;
    // The user's choice while activeID_ is a profile active for an application.
    std::optional<Uuid> chosen_;
};

// Runs the profile self-test in a fresh named domain "Quillbrook.tests.<UUID>", deleted after
// the PASS line; ends the process at a failed check.
void profileTests(KeyValueSuites& suites);

} // namespace qb
