// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_store.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qb {

namespace {

constexpr const char* organization = "Quillbrook";
constexpr const char* application = "Quillbrook";

QString qtKey(const std::string& key) {
    return QString::fromStdString(key);
}

QString lockPathOf(const QString& settingsPath) {
    return settingsPath + QStringLiteral(".lock");
}

// Something stands at `path` that is not a regular file (symbolic links followed). Nothing
// there, or a path that cannot be looked at, is no such thing: opening it fails at once.
bool otherThanAFile(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

QVariant readValue(const QString& path, const std::string& key) {
    if (otherThanAFile(path)) {
        return {}; // never opened: a FIFO would block the open until someone writes to it
    }
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(qtKey(key));
}

QVariant toVariant(const StoredValueWrite& write) {
    if (write.kind == StoredValueWrite::Kind::bytes) {
        return QByteArray(write.value.data(), static_cast<qsizetype>(write.value.size()));
    }
    return QString::fromStdString(write.value);
}

// A fresh QSettings per write: its status then reports this write alone (QSettings keeps the
// first error it ever met), and sync() pushes the change to disk through QSaveFile (write a
// temporary file, rename it over the old one) before we return. Several keys written together
// go out in that one rewrite of the file.
bool writeValues(const QString& path, const std::vector<std::pair<std::string, QVariant>>& values) {
    if (SettingsStore(path).problem()) {
        return false;
    }
    removeAbandonedSettingsLock(path);
    QSettings settings(path, QSettings::IniFormat);
    // A write that changes nothing is not made. The profile store writes its list and the
    // active profile at every start; rewriting the same file would cost a lock, a temporary
    // file and two fdatasyncs on the way to the window's first paint. Only a file that read
    // without error counts: a damaged one is rewritten as before.
    const bool unchanged =
        settings.status() == QSettings::NoError &&
        std::all_of(values.begin(), values.end(), [&](const auto& wanted) {
            const QVariant stored = settings.value(qtKey(wanted.first));
            return stored.metaType() == wanted.second.metaType() && stored == wanted.second;
        });
    if (unchanged) {
        return true;
    }
    for (const auto& [key, value] : values) {
        settings.setValue(qtKey(key), value);
    }
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        return true;
    }
    // A file that did not parse leaves FormatError behind even though sync() replaced it with
    // a readable one; what is on disk now is the answer.
    return settings.status() == QSettings::FormatError &&
           std::all_of(values.begin(), values.end(), [&](const auto& written) {
               return readValue(path, written.first) == written.second;
           });
}

bool writeValue(const QString& path, const std::string& key, const QVariant& value) {
    return writeValues(path, {{key, value}});
}

// The bytes after "key=" on the key's line in the file's general section, exactly as they are
// written: continuation lines (a backslash before the line break) included, the final line
// break not. QSettings keeps the last of repeated keys; so does this. Nothing when the file
// cannot be read or has no such line.
std::optional<std::string> writtenValue(const QString& path, const std::string& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    const auto size = static_cast<std::size_t>(data.size());
    const std::string_view text(data.constData(), size);
    std::optional<std::string> found;
    bool general = true; // keys before any section header belong to it too
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\r') {
            // A backslash escapes the next byte; before a line break (CR LF too) it continues
            // the line.
            if (text[end] == '\\' && text.substr(end + 1, 2) == "\r\n") {
                end += 3;
            } else {
                end += text[end] == '\\' && end + 1 < size ? 2U : 1U;
            }
        }
        const std::string_view line = text.substr(start, end - start);
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '[') {
            const auto close = line.find(']', first);
            const QByteArray section(line.data() + first + 1,
                                     static_cast<qsizetype>(close == std::string_view::npos
                                                                ? line.size() - first - 1
                                                                : close - first - 1));
            general = section.trimmed().compare("general", Qt::CaseInsensitive) == 0;
        } else if (general) {
            const auto equals = line.find('=');
            if (equals != std::string_view::npos) {
                std::string_view name = line.substr(0, equals);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
                    name.remove_suffix(1);
                }
                while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) {
                    name.remove_prefix(1);
                }
                if (name == key) {
                    found = std::string(line.substr(equals + 1));
                }
            }
        }
        start = end + 1;
    }
    return found;
}

} // namespace

bool removeAbandonedSettingsLock(const QString& settingsPath) {
    // QLockFile creates the lock, takes an flock on it and writes its owner's pid into it, in
    // that order, and holds the flock as long as it holds the lock. A lock that starts with a
    // pid it checks itself (it takes the lock over at once when that process is gone). One
    // without (empty: its process was killed in between; anything else: not its own) it cannot
    // tie to any process and would make every write wait until it turns stale (30 s), on the
    // main thread.
    const QString path = lockPathOf(settingsPath);
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char start[32] = {};
    const ssize_t got = ::read(fd, start, sizeof start - 1);
    const QByteArray pidLine =
        QByteArray(start, got > 0 ? static_cast<qsizetype>(got) : 0).split('\n').value(0);
    bool isNumber = false;
    const bool startsWithPid = pidLine.toLongLong(&isNumber) > 0 && isNumber;
    const bool abandoned = !startsWithPid && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = abandoned && QFile::remove(path);
    ::close(fd);
    return removed;
}

int removeInterruptedSaves(const QString& settingsPath) {
    const QFileInfo file(settingsPath);
    const QByteArray directory = QFile::encodeName(file.absolutePath());
    const QByteArray prefix = QFile::encodeName(file.fileName()) + '.';
    DIR* entries = ::opendir(directory.constData());
    if (entries == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6) {
            continue;
        }
        const QByteArray suffix = name.mid(prefix.size());
        const auto isAlnum = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        };
        const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        if (!std::all_of(suffix.begin(), suffix.end(), isAlnum) ||
            std::all_of(suffix.begin(), suffix.end(), isLower) ||
            std::all_of(suffix.begin(), suffix.end(), isDigit)) {
            continue;
        }
        // A regular file itself, not what a link points to.
        struct stat status {};
        if (::fstatat(::dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && ::unlinkat(::dirfd(entries), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(entries);
    return removed;
}

std::optional<SettingsProblem> SettingsStore::problem() const {
    for (const QString& path : {path_, lockPathOf(path_)}) {
        if (otherThanAFile(path)) {
            return SettingsProblem{SettingsProblem::Kind::notAFile, path};
        }
    }
    // A regular file by now; O_NONBLOCK in case something else took its place meanwhile.
    const int fd =
        ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        return std::nullopt; // made by the first write
    }
    return SettingsProblem{SettingsProblem::Kind::unreadable, path_, error};
}

std::optional<std::string> SettingsStore::readBytes(const std::string& key) {
    const QVariant value = readValue(path_, key);
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> SettingsStore::readText(const std::string& key) {
    const QVariant value = readValue(path_, key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

std::optional<std::string> SettingsStore::readAsWritten(const std::string& key) {
    const QVariant value = readValue(path_, key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (value.typeId() == QMetaType::QString) {
        return value.toString().toStdString();
    }
    // A list, or a value typed by "@Variant(...)", "@Rect(...)" and the like: its line.
    if (auto written = writtenValue(path_, key)) {
        return written;
    }
    // The line was not found as written (a key spelled with escapes, say): the value itself,
    // serialized without loss, is the next best thing to keep.
    QByteArray serialized;
    QDataStream stream(&serialized, QIODevice::WriteOnly);
    stream << value;
    return std::string(serialized.constData(), static_cast<std::size_t>(serialized.size()));
}

std::int64_t SettingsStore::readInteger(const std::string& key) {
    const QVariant value = readValue(path_, key);
    switch (value.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? number : 0;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    default:
        return 0;
    }
}

bool SettingsStore::writeBytes(const std::string& key, const std::string& bytes) {
    return writeValue(path_, key, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool SettingsStore::writeText(const std::string& key, const std::string& text) {
    return writeValue(path_, key, QString::fromStdString(text));
}

bool SettingsStore::writeInteger(const std::string& key, std::int64_t value) {
    return writeValue(path_, key, QString::number(static_cast<qint64>(value)));
}

bool SettingsStore::writeTogether(const std::vector<StoredValueWrite>& values) {
    std::vector<std::pair<std::string, QVariant>> converted;
    converted.reserve(values.size());
    for (const auto& value : values) {
        converted.emplace_back(value.key, toVariant(value));
    }
    return writeValues(path_, converted);
}

// Where QSettings keeps an organization's application settings on Linux (its native format
// there is this INI format, in a .conf file); spelled out because QSettings' IniFormat would
// name the same file .ini.
QString standardSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1/%2.conf")
               .arg(QString::fromLatin1(organization), QString::fromLatin1(application));
}

std::unique_ptr<SettingsStore> openStandardSettings() {
    return std::make_unique<SettingsStore>(standardSettingsPath());
}

SettingsSuites::SettingsSuites() : directory_(QFileInfo(standardSettingsPath()).absolutePath()) {}

bool SettingsSuites::isValidName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '.' ||
        name.find("..") != std::string::npos || name == application) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
    });
}

QString SettingsSuites::pathOf(const std::string& name) const {
    if (!isValidName(name)) {
        return {};
    }
    return QDir(directory_).filePath(QString::fromStdString(name) + QStringLiteral(".conf"));
}

std::unique_ptr<KeyValueStore> SettingsSuites::open(const std::string& name) {
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<SettingsStore>(path);
}

void SettingsSuites::remove(const std::string& name) {
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        return;
    }
    QFile::remove(path);
    // The first write of a suite may have made the config directory; leave none behind when
    // nothing else lives there (rmdir refuses a directory that is not empty).
    QDir().rmdir(directory_);
}

} // namespace qb
