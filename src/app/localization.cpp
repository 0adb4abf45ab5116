// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "actions.h"

namespace qb {

namespace {

constexpr const char* context = "Quillbrook";
constexpr const char* filePrefix = "quillbrook_";

// The process's one table. Looked up directly rather than installed in a QCoreApplication, so
// L works in the command-line modes too, which run without an application object. Empty (no
// translation) until loadLocalization loads one.
std::unique_ptr<QTranslator>& translator() {
    static std::unique_ptr<QTranslator> table = std::make_unique<QTranslator>();
    return table;
}

// Qt's own texts (a line edit's context menu, "Ctrl" in a shortcut) in the same language, from
// Qt's translations (qt6-translations-l10n). Installed in the application object, which does
// not exist yet when the language is chosen: see installQtTranslation.
std::unique_ptr<QTranslator>& qtTranslator() {
    static std::unique_ptr<QTranslator> table;
    return table;
}

void installQtTranslation() {
    if (qtTranslator() && QCoreApplication::instance() != nullptr) {
        QCoreApplication::installTranslator(qtTranslator().get());
    }
}

// Every application object, once made, gets the Qt translation of the chosen language.
Q_COREAPP_STARTUP_FUNCTION(installQtTranslation)

void loadQtTranslation(const QString& name) {
    if (qtTranslator() && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(qtTranslator().get());
    }
    qtTranslator().reset();
    // English is the language of Qt's own texts.
    if (name.isEmpty() || name == QStringLiteral("en")) {
        return;
    }
    auto table = std::make_unique<QTranslator>();
    if (table->load(QStringLiteral("qtbase_") + name,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtTranslator() = std::move(table);
        installQtTranslation();
    }
}

QString& chosenName() {
    static QString name = QStringLiteral("none");
    return name;
}

QStringList& choiceList() {
    static QStringList list;
    return list;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

struct LanguageTag {
    QString language;  // lower case, e.g. "pt"
    QString territory; // upper case, e.g. "BR"; empty when the tag names none
};

// Reads "pt-BR", "pt_BR.UTF-8", "sr-Latn-RS", "de@euro" and the like; nothing for "C",
// "POSIX" and other tags that name no language.
std::optional<LanguageTag> parseTag(QString tag) {
    tag = tag.section(u'.', 0, 0).section(u'@', 0, 0).replace(u'_', u'-');
    const QStringList parts = tag.split(u'-');
    const QString language = parts.value(0).toLower();
    const auto isAsciiLower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), isAsciiLower)) {
        return std::nullopt;
    }
    LanguageTag parsed{language, {}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A four-letter part is a script (Latn); a two-letter or three-digit part a territory.
        if (part.size() == 2 || (part.size() == 3 && isAsciiDigit(part[0]))) {
            parsed.territory = part.toUpper();
            break;
        }
    }
    return parsed;
}

} // namespace

QString Arg::text() const {
    if (const auto* number = std::get_if<std::int64_t>(&value_)) {
        return QLocale().toString(static_cast<qint64>(*number));
    }
    return std::get<QString>(value_);
}

QString substitute(const QString& text, std::initializer_list<Arg> args) {
    const std::vector<Arg> list(args);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool placeholder =
            c == u'%' && i + 1 < text.size() && isAsciiDigit(text[i + 1]) && text[i + 1] != u'0';
        if (!placeholder) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        int number = 0;
        while (end < text.size() && isAsciiDigit(text[end]) && end < i + 3) {
            number = number * 10 + text[end].digitValue();
            ++end;
        }
        if (number >= 1 && static_cast<std::size_t>(number) <= list.size()) {
            out += list[static_cast<std::size_t>(number - 1)].text();
        } else {
            out += QStringView(text).mid(i, end - i);
        }
        i = end - 1;
    }
    return out;
}

QString localize(std::string_view key, std::initializer_list<Arg> args) {
    const std::string nulTerminated(key);
    QString text = translator()->translate(context, nulTerminated.c_str());
    if (text.isEmpty()) {
        text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    }
    return args.size() == 0 ? text : substitute(text, args);
}

QString chooseTranslation(const QStringList& preferences, const QStringList& shipped) {
    if (shipped.isEmpty()) {
        return {};
    }
    std::vector<std::pair<QString, LanguageTag>> available;
    for (const QString& name : shipped) {
        if (const auto tag = parseTag(name)) {
            available.emplace_back(name, *tag);
        }
    }
    for (const QString& preference : preferences) {
        const auto wanted = parseTag(preference);
        if (!wanted) {
            continue;
        }
        const auto find = [&](auto matches) -> std::optional<QString> {
            for (const auto& [name, tag] : available) {
                if (tag.language == wanted->language && matches(tag)) {
                    return name;
                }
            }
            return std::nullopt;
        };
        if (!wanted->territory.isEmpty()) {
            const auto sameTerritory = [&](const LanguageTag& t) {
                return t.territory == wanted->territory;
            };
            if (auto exact = find(sameTerritory)) {
                return *exact;
            }
        }
        if (auto bare = find([](const LanguageTag& t) { return t.territory.isEmpty(); })) {
            return *bare;
        }
        if (auto regional = find([](const LanguageTag&) { return true; })) {
            return *regional;
        }
    }
    return shipped.contains(QStringLiteral("en")) ? QStringLiteral("en") : shipped.first();
}

QString loadLocalization(const QString& translationsDir) {
    const QDir dir(translationsDir);
    const QString prefix = QString::fromLatin1(filePrefix);
    const QString suffix = QStringLiteral(".qm");
    // The names are matched here rather than by a name filter, which would compile a regular
    // expression (and map its engine's pages) for one pattern at every start.
    QStringList shipped;
    for (const QString& file : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (file.size() >= prefix.size() + suffix.size() &&
            file.startsWith(prefix, Qt::CaseInsensitive) &&
            file.endsWith(suffix, Qt::CaseInsensitive)) {
            shipped << file.mid(prefix.size(), file.size() - prefix.size() - suffix.size());
        }
    }

    // A file that does not load (damaged, truncated) is passed over for the next best match.
    const QStringList preferences = QLocale::system().uiLanguages();
    QString name;
    auto table = std::make_unique<QTranslator>();
    while (!shipped.isEmpty()) {
        name = chooseTranslation(preferences, shipped);
        if (table->load(dir.filePath(prefix + name + suffix))) {
            break;
        }
        shipped.removeAll(name);
        name.clear();
    }
    if (name.isEmpty()) {
        table = std::make_unique<QTranslator>();
    }
    translator() = std::move(table);
    chosenName() = name.isEmpty() ? QStringLiteral("none") : name;
    loadQtTranslation(name);

    QStringList& list = choiceList();
    list.clear();
    for (const char* key : actionKeys) {
        list << L(key);
    }
    return chosenName();
}

QString localizationName() {
    return chosenName();
}

const QStringList& choices() {
    return choiceList();
}

} // namespace qb
