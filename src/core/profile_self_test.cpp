// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in self-test of the profile layer (--self-test), run in a throw-away domain so the
// user's own settings are never touched.
#include <cstdio>
#include <memory>
#include <string>

#include "actions.h"
#include "check.h"
#include "profile_store.h"

namespace qb {

void profileTests(KeyValueSuites& suites) {
    const std::string domainName = "Quillbrook.tests." + Uuid::random().text();
    std::unique_ptr<KeyValueStore> domain = suites.open(domainName);
    QB_CHECK(domain != nullptr);

    {
        const SavedShortcut commandB(11, modifier::command, "⌘B");

        // Legacy migration: no list yet, so the store builds one from the old per-slot keys.
        domain->writeInteger("gesture.2", 13);
        ProfileStore a(*domain, "Default");
        QB_CHECK(a.current().actions[2] == 13);

        const Uuid first = a.activeID();
        a.setShortcut(commandB, 2);

        // Duplication carries codes and shortcuts over.
        a.add("Video", true);
        QB_CHECK(a.current().actions[2] == action::custom);
        QB_CHECK(a.current().shortcuts[2] == commandB);

        // Changing the copy leaves the source alone.
        a.setAction(action::none, 2);
        a.select(first);
        QB_CHECK(a.current().actions[2] == action::custom);

        // A new profile starts empty.
        a.add("Audio", false);
        for (const auto code : a.current().actions) {
            QB_CHECK(code == action::none);
        }

        // Rename and reload: a second store reads the stored list, not the legacy key.
        a.rename("Mix");
        ProfileStore b(*domain, "Default");
        QB_CHECK(b.current().name == "Mix");
        QB_CHECK(b.profiles().size() == 3);
        b.select(first);
        QB_CHECK(b.current().shortcuts[2] == commandB);

        // Validity of recorded shortcuts.
        QB_CHECK(SavedShortcut(49, 0, "Space").isValid());
        QB_CHECK(!SavedShortcut(65535, 0, "Bad").isValid());
    }

    std::fputs("PASS: legacy migration, profile isolation, duplication, rename, saved shortcuts "
               "and reload.\n",
               stdout);
    std::fflush(stdout);
    domain.reset();
    suites.remove(domainName);
}

} // namespace qb
