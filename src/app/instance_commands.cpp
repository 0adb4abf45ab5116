// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_commands.h"

#include <QStringDecoder>

namespace qb {

namespace {

// Turns controls and answers into single lines of bytes and back. Each parser first has the line
// feed stripped, then compares the fixed words whole, and decodes only what follows a known
// prefix. Formatters and parsers share the two prefixes, so both directions stay in step.
constexpr char profilePrefix[] = "profile ";
constexpr char refusedPrefix[] = "refused ";

// Percent-encoded text back to UTF-8, or nothing when the bytes are no valid UTF-8 or the
// encoding left something raw that it encodes (a blank, a control character).
std::optional<QString> decoded(const QByteArray& encoded) {
    // Tested before decoding, because afterwards a blank sent bare and one sent as %20 look the
    // same.
    for (const char c : encoded) {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) {
            return std::nullopt;
        }
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    // Stateless makes a sequence cut off at the end an error at once, not something held over for
    // a next call: %C3 alone is refused, while %C3%A9 is one letter.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so this must come before hasError()
    // is asked.
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return text;
}

// The line without its one line feed, or nothing.
std::optional<QByteArray> singleLine(const QByteArray& bytes) {
    // Empty input, a line still lacking its line feed and two lines run together all give nothing.
    if (!bytes.endsWith('\n') || bytes.count('\n') != 1) {
        return std::nullopt;
    }
    return bytes.chopped(1);
}

} // namespace

QByteArray formatCommand(const ControlCommand& command) {
    switch (command.kind) {
    case ControlCommand::Kind::gesturesOn:
        return "gestures on\n";
    case ControlCommand::Kind::gesturesOff:
        return "gestures off\n";
    case ControlCommand::Kind::quit:
        return "quit\n";
    case ControlCommand::Kind::profile:
        // A profile named "My Work" goes out as "profile My%20Work" and the line feed.
        return profilePrefix + QByteArray::fromStdString(command.profile).toPercentEncoding() +
               '\n';
    }
    return {};
}

std::optional<ControlCommand> parseCommand(const QByteArray& bytes) {
    const std::optional<QByteArray> line = singleLine(bytes);
    if (!line) {
        return std::nullopt;
    }
    if (*line == "gestures on") {
        return ControlCommand{ControlCommand::Kind::gesturesOn, {}};
    }
    if (*line == "gestures off") {
        return ControlCommand{ControlCommand::Kind::gesturesOff, {}};
    }
    if (*line == "quit") {
        return ControlCommand{ControlCommand::Kind::quit, {}};
    }
    if (line->startsWith(profilePrefix)) {
        // sizeof counts the terminating null too: 9 - 1 = 8, the length of the prefix with its
        // blank.
        const std::optional<QString> name = decoded(line->mid(sizeof profilePrefix - 1));
        if (name && !name->isEmpty()) {
            return ControlCommand{ControlCommand::Kind::profile, name->toStdString()};
        }
    }
    return std::nullopt;
}

QByteArray formatAnswer(const ControlAnswer& answer) {
    if (answer.done) {
        return "ok\n";
    }
    return refusedPrefix + answer.reason.toUtf8().toPercentEncoding() + '\n';
}

std::optional<ControlAnswer> parseAnswer(const QByteArray& bytes) {
    const std::optional<QByteArray> line = singleLine(bytes);
    if (!line) {
        return std::nullopt;
    }
    if (*line == "ok") {
        return ControlAnswer{true, {}};
    }
    if (line->startsWith(refusedPrefix)) {
        // Unlike a profile name, an empty reason is accepted: the bare prefix still parses as a
        // refusal.
        if (const std::optional<QString> reason = decoded(line->mid(sizeof refusedPrefix - 1))) {
            return ControlAnswer{false, *reason};
        }
    }
    return std::nullopt;
}

} // namespace qb
