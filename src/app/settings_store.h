// SPDX-License-Identifier: GPL-3.0-or-later
// The persistent key-value domains on Linux: INI files written by QSettings under the XDG
// config directory. The standard domain is $XDG_CONFIG_HOME/Quillbrook/Quillbrook.conf; a
// named suite is <suite name>.conf in the same directory.
//
// INI has no value types of its own, so what a key holds is told by its written form:
//   bytes    @ByteArray(...)  read back only by readBytes;
//   text     plain text (QSettings escapes a leading @), read back by readText;
//   integer  decimal text, read back by readInteger, which parses it.
// Integers are written as text on purpose: QSettings would keep a written qint64 typed in its
// in-process cache but hand the same key back as text after a restart, so writing text makes a
// store read back identically in this process and the next. The one consequence: readText of a
// key that holds an integer returns its decimal form (the INI file cannot tell them apart).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "key_value_store.h"

namespace qb {

// What keeps the settings file from being used. Only a regular file is ever opened at the
// file's path or at its lock's: a FIFO there would block the open for ever, a directory at the
// lock would make QLockFile wait for ever. A file the program cannot read is not written
// either: a save would replace what it could not read.
struct SettingsProblem {
    enum class Kind {
        notAFile,   // something other than a regular file (symbolic links followed) at `path`
        unreadable, // a regular file that does not open for reading: `error` says why
    };
    Kind kind;
    QString path; // the settings file, or its lock
    int error = 0;
};

class SettingsStore final : public KeyValueStore {
public:
    // The domain kept in the INI file at `path`; the file and its directory are made by the
    // first write.
    explicit SettingsStore(QString path) : path_(std::move(path)) {}

    // Nothing while the file can be used (it may not exist yet). While there is a problem,
    // reads find nothing where the file is not a regular one, and every write fails, leaving
    // whatever is there alone.
    [[nodiscard]] std::optional<SettingsProblem> problem() const;

    std::optional<std::string> readBytes(const std::string& key) override;
    std::optional<std::string> readText(const std::string& key) override;
    std::int64_t readInteger(const std::string& key) override;
    // Bytes and text as read; a value of any other kind (a line with commas and no opening
    // quote reads back as a list of strings) as its line in the file is written.
    std::optional<std::string> readAsWritten(const std::string& key) override;

    bool writeBytes(const std::string& key, const std::string& bytes) override;
    bool writeText(const std::string& key, const std::string& text) override;
    bool writeInteger(const std::string& key, std::int64_t value) override;
    bool writeTogether(const std::vector<StoredValueWrite>& values) override;

    [[nodiscard]] const QString& path() const { return path_; }

private:
    QString path_;
};

// The user's standard domain.
QString standardSettingsPath();

// Removes a "<settings file>.lock" that a process killed in the middle of a save left behind
// and that QLockFile cannot tie to a process (empty, or not starting with a pid), when nobody
// holds it; true when one was removed. QLockFile would make every write wait until such a lock
// is 30 s old, on the main thread. Every write calls it.
bool removeAbandonedSettingsLock(const QString& settingsPath);
// Removes the temporary files "<settings file>.XXXXXX" (six letters and digits, as QSaveFile
// names them) that saves killed before their rename left beside the file, and returns how
// many. A suffix of six lower-case letters or six digits is kept: it may be the user's own copy
// (".backup", ".202401"). Only a process that knows no other copy of the program saves may call
// it: at start, once the single-instance guard is its own.
int removeInterruptedSaves(const QString& settingsPath);
std::unique_ptr<SettingsStore> openStandardSettings();

// Named suites, each a file of its own beside the standard domain.
class SettingsSuites final : public KeyValueSuites {
public:
    // Suites in `directory`; by default the directory of the standard domain.
    SettingsSuites();
    explicit SettingsSuites(QString directory) : directory_(std::move(directory)) {}

    // Nothing for a name that is not a valid suite name.
    std::unique_ptr<KeyValueStore> open(const std::string& name) override;
    // Deletes the suite's file, and the suites' directory if that leaves it empty; invalid
    // names are ignored.
    void remove(const std::string& name) override;

    // The file of a suite, empty for an invalid name.
    [[nodiscard]] QString pathOf(const std::string& name) const;

    // A suite name is one plain file name: not empty, at most 200 bytes, no path separator, no
    // "..", no control characters, not starting with a dot, and not the standard domain's
    // name (a suite must never alias or delete the user's own settings).
    static bool isValidName(const std::string& name);

private:
    QString directory_;
};

} // namespace qb
