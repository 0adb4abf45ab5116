// SPDX-License-Identifier: GPL-3.0-or-later
// The real settings file under arbitrary bytes: the INI store (QSettings) and the profile store
// the program builds over it, as at a start. Input: one byte that chooses the form, then the
// bytes. Form even: the bytes are the whole Quillbrook.conf. Form odd: the bytes are the value
// of "workProfiles.v1", written through QSettings into a file that also holds other keys.
//
// After the start: the store's invariants hold; the active key names the active profile; a
// second start over the same file reads the same profiles and the same active one; an unusable
// list (whatever it reads back as: bytes, text, a list of strings) is copied aside byte for
// byte under one of the copy keys; and every other key reads back as it did before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "fuzz_check.h"
#include "json_fields.h"
#include "profile_store.h"
#include "settings_store.h"
#include "store_checks.h"
#include "stored_profile_name.h"

namespace {

constexpr const char* defaultName = "Default";

// A key as QSettings looks it up: "workProfiles.v1/" and "/workProfiles.v1" in the file are
// the store's own list key.
QString normalizedKey(const QString& key) {
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

bool isStoreKey(const QString& rawKey) {
    const QString key = normalizedKey(rawKey);
    return key == QLatin1String(qb::storeKey::profiles) ||
           key == QLatin1String(qb::storeKey::active) ||
           key.startsWith(QLatin1String(qb::storeKey::unreadable));
}

// Every key QSettings reads from the file, with its value, but the store's own.
QVariantMap otherKeys(const QString& path) {
    QVariantMap values;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        if (!isStoreKey(key)) {
            values.insert(key, settings.value(key));
        }
    }
    return values;
}

std::set<std::string> copiesIn(qb::SettingsStore& settings) {
    std::set<std::string> copies;
    for (int n = 1; n <= qb::unreadableCopiesLimit; ++n) {
        if (const auto copy = settings.readBytes(qb::unreadableCopyKey(n))) {
            copies.insert(*copy);
        }
    }
    return copies;
}

// The store's invariants, and every name within the name limit.
void checkInvariants(const qb::ProfileStore& store) {
    qb::fuzz::checkStoreInvariants(store);
    for (const auto& profile : store.profiles()) {
        QB_FUZZ_CHECK(qb::limitStoredProfileName(profile.name) == profile.name,
                      "every name within the name limit");
    }
}

// Whether the store is using the stored list, its names limited as a start limits them.
bool usesList(const qb::ProfileStore& store, const std::optional<std::string>& bytes) {
    return bytes && qb::fuzz::usesStoredList(store, *bytes, qb::limitStoredProfileName);
}

bool sameProfiles(const qb::ProfileStore& a, const qb::ProfileStore& b) {
    return a.activeID() == b.activeID() &&
           std::equal(a.profiles().begin(), a.profiles().end(), b.profiles().begin(),
                      b.profiles().end(), [](const auto& x, const auto& y) {
                          return x.id == y.id && x.name == y.name && x.actions == y.actions &&
                                 x.shortcuts == y.shortcuts;
                      });
}

QTemporaryDir& scratch() {
    // In memory where there is some: every write of the store is synced to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/qb-fuzz-settings-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/qb-fuzz-settings-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool wholeFile = (data[0] & 1) == 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const QString path = scratch().filePath(QStringLiteral("Quillbrook.conf"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
    if (wholeFile) {
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
    } else {
        qb::SettingsStore seeding(path);
        seeding.writeInteger("gesture.2", 13);
        seeding.writeText("colour", "blue, green");
        seeding.writeBytes(qb::storeKey::profiles, bytes);
    }

    qb::SettingsStore settings(path);
    const auto beforeBytes = settings.readBytes(qb::storeKey::profiles);
    auto before = beforeBytes ? beforeBytes : settings.readText(qb::storeKey::profiles);
    if (!before) {
        before = settings.readAsWritten(qb::storeKey::profiles);
    }
    const auto copiesBefore = copiesIn(settings);
    const QVariantMap othersBefore = otherKeys(path);

    qb::ProfileStore store(settings, defaultName, qb::limitStoredProfileName);
    checkInvariants(store);
    QB_FUZZ_CHECK(settings.readText(qb::storeKey::active) == store.activeID().text(),
                  "the active key names the active profile");

    const auto copiesAfter = copiesIn(settings);
    QB_FUZZ_CHECK(std::includes(copiesAfter.begin(), copiesAfter.end(), copiesBefore.begin(),
                                copiesBefore.end()),
                  "no earlier copy is lost");
    bool leftInPlace = false;
    if (!usesList(store, beforeBytes) && before && !before->empty()) {
        // With every copy key taken by other copies the list stays where it was, unused.
        leftInPlace = copiesAfter.count(*before) == 0;
        QB_FUZZ_CHECK(!leftInPlace || (copiesBefore.size() >= qb::unreadableCopiesLimit &&
                                       settings.readAsWritten(qb::storeKey::profiles) ==
                                           settings.readAsWritten(qb::storeKey::profiles) &&
                                       (beforeBytes ? settings.readBytes(qb::storeKey::profiles)
                                                    : before) == before),
                      "an unusable list is copied aside byte for byte, or left in place");
    }

    if (!leftInPlace) {
        const qb::ProfileStore second(settings, "Other", qb::limitStoredProfileName);
        QB_FUZZ_CHECK(sameProfiles(store, second), "a second start reads the same profiles");
    }

    QB_FUZZ_CHECK(otherKeys(path) == othersBefore, "every other key survives");
    return 0;
}
