// SPDX-License-Identifier: GPL-3.0-or-later
#include "autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "app_id.h"

namespace qb {

namespace {

// The characters the desktop entry format reserves in an Exec argument: such an argument
// goes in double quotes.
bool needsQuotes(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Written bare, an empty argument would disappear between two blanks; as a pair of quotes it
    // survives.
    if (argument.isEmpty()) {
        return true;
    }
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            return true;
        }
    }
    return false;
}

QString quoted(const QString& argument) {
    // A plain path stays as it is, while /opt/my app becomes "/opt/my app" in quotes.
    if (!needsQuotes(argument)) {
        return argument;
    }
    QString text = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Inside double quotes these four are escaped with a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            text += u'\\';
        }
        text += c;
    }
    return text + u'"';
}

// The string value's own escapes, over the quoted command line.
QString asStringValue(const QString& text) {
    // This runs after quoted(), so backslashes added there are doubled here: a dollar sign is \$
    // after the quoting and \\$ in the file.
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The `value` of a key in the [Desktop Entry] group of `text`, if present.
std::optional<QString> keyValue(const QString& text, const QString& key) {
    bool inMain = false;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group, so a key of the same name in an action's
            // group is not taken.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(u'#')) {
            continue;
        }
        // A line without an equals sign, or with nothing before it, is passed over. The first line
        // with the key decides.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == key) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return std::nullopt;
}

} // namespace

AutostartEntry::AutostartEntry(QString directory) : directory_(std::move(directory)) {
    // A given directory is used unchanged; an empty one stands for the autostart directory in the
    // user's configuration location.
    if (directory_.isEmpty()) {
        directory_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/autostart");
    }
}

QString AutostartEntry::path() const {
    return directory_ + u'/' + QString::fromLatin1(desktopFileId);
}

bool AutostartEntry::enabled() const {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    // A missing key compares unequal to either word, so a file with neither key counts as enabled.
    // The comparison is exact: "True" would not count as hidden.
    return keyValue(text, QStringLiteral("Hidden")) != QLatin1String("true") &&
           keyValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

bool AutostartEntry::setEnabled(bool on, const QString& program) {
    if (!on) {
        // Switching off means removing the file, and a file that is already gone is a success.
        return !QFileInfo::exists(path()) || QFile::remove(path());
    }
    if (!QDir().mkpath(directory_)) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failure on
    // the way leaves the earlier entry as it was.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Version=1.4\n"
        << "Name=Quillbrook\n"
        << "GenericName=Magic Mouse gestures\n"
        << "Icon=io.github.quillbrook.Quillbrook\n"
        << "Exec=" << execValue({program, QString::fromLatin1(trayArgument)}) << '\n'
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream has a buffer of its own, which must reach the file before commit() or the end of
    // the entry would be missing.
    out.flush();
    return file.commit();
}

// The steps run from the inside out: quoting, percent signs, then the string escapes. The program
// /opt/100% is written as /opt/100%%, and commandOf() undoes the steps in reverse.
QString AutostartEntry::execValue(const QStringList& command) {
    QStringList arguments;
    for (const QString& argument : command) {
        // A literal percent sign is doubled: a single one starts a field code.
        arguments << quoted(argument).replace(u'%', QStringLiteral("%%"));
    }
    return asStringValue(arguments.join(u' '));
}

QStringList AutostartEntry::commandOf(const QString& execValue) {
    // The string value's escapes first, then the quoting of the arguments.
    QString line;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as a character.
        if (execValue[i] != u'\\' || i + 1 == execValue.size()) {
            line += execValue[i];
            continue;
        }
        const QChar next = execValue[++i];
        line += next == u'n'   ? QChar(u'\n')
                : next == u't' ? QChar(u'\t')
                : next == u'r' ? QChar(u'\r')
                : next == u's' ? QChar(u' ')
                               : next;
    }
    QStringList command;
    QString argument;
    // Kept apart from the text so that a pair of quotes with nothing between them still yields an
    // empty argument.
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Launchers expand "%%" to "%" inside quotes too.
        if (c == u'%' && i + 1 < line.size() && line[i + 1] == u'%') {
            argument += u'%';
            inArgument = true;
            ++i;
            continue;
        }
        if (inQuotes) {
            // Takes back the backslash that quoted() puts before its four characters.
            if (c == u'\\' && i + 1 < line.size()) {
                argument += line[++i];
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                argument += c;
            }
            continue;
        }
        if (c == u' ') {
            // Several blanks in a row end one argument and do not create empty ones.
            if (inArgument) {
                command << argument;
                argument.clear();
                inArgument = false;
            }
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            inQuotes = true;
        } else {
            argument += c;
        }
    }
    // With a quote left open the argument borders are uncertain, so the result is an empty list
    // instead of half a command.
    if (inQuotes) {
        return {};
    }
    if (inArgument) {
        command << argument;
    }
    return command;
}

QString AutostartEntry::programName(const QString& executable) {
    const QString canonical = QFileInfo(executable).canonicalFilePath();
    const QString name = QFileInfo(executable).fileName();
    const QString found = QStandardPaths::findExecutable(name);
    // The bare name is used only if the search path leads to the same file once links are
    // resolved; another program of that name found first gives the full path instead.
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == canonical) {
        return name;
    }
    // canonicalFilePath() is empty for a file that does not exist, so the absolute path is
    // returned then.
    return canonical.isEmpty() ? QFileInfo(executable).absoluteFilePath() : canonical;
}

} // namespace qb
