// SPDX-License-Identifier: GPL-3.0-or-later
// Localized text by key. Translations are Qt Linguist files whose source texts are the keys
// (context "Quillbrook"), one per language, in <data dir>/translations/quillbrook_<name>.qm.
// A key without a translation comes back as the key itself, also when arguments are given.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include <QString>
#include <QStringList>

namespace qb {

// One format argument: a 64-bit integer (written with the user's locale) or a text.
class Arg {
public:
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Arg(T value)
        : value_(static_cast<std::int64_t>(value)) {}          // NOLINT: implicit by design
    Arg(QString text) : value_(std::move(text)) {}             // NOLINT
    Arg(const char* text) : value_(QString::fromUtf8(text)) {} // NOLINT
    Arg(const std::string& text) : value_(QString::fromStdString(text)) {} // NOLINT

    // The text that replaces the argument's placeholder.
    [[nodiscard]] QString text() const;

private:
    std::variant<std::int64_t, QString> value_;
};

// The localized text of `key` with %1, %2, ... replaced by the arguments in order. Without
// arguments the text is returned literally (a percent sign stays).
QString localize(std::string_view key, std::initializer_list<Arg> args);

template <class... Args> QString L(std::string_view key, Args&&... args) {
    return localize(key, {Arg(std::forward<Args>(args))...});
}

// Replaces %1 to %99 in `text` by the arguments, in one pass: a placeholder without an
// argument, and every other percent sign, stays as it is.
QString substitute(const QString& text, std::initializer_list<Arg> args);

// Loads the translation that best matches the user's preferred UI languages from
// `translationsDir` and builds `choices`. Called once at process start, before anything uses
// L. Returns the loaded translation's name ("en", "pt_BR", ...) or "none".
QString loadLocalization(const QString& translationsDir);
// The name loadLocalization returned ("none" before it ran).
QString localizationName();

// The 15 action names, `actionKeys` translated in action-code order; built by
// loadLocalization and never rebuilt.
const QStringList& choices();

// Picks a translation for the preferred languages (BCP 47 or POSIX forms: "pt-BR",
// "de_AT.UTF-8", "fr"), first preference first, among the shipped names: for each preference
// in turn an exact match, then the bare language ("de" for "de_AT"), then any regional form of
// the language ("pt_BR" for "pt_PT"). Without a match "en", or the first shipped name when
// "en" is not shipped; empty when nothing is shipped.
QString chooseTranslation(const QStringList& preferences, const QStringList& shipped);

} // namespace qb
