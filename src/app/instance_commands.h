// SPDX-License-Identifier: GPL-3.0-or-later
// The controls a later start sends the running copy over the single-instance socket, and the
// copy's answer. Each is one line:
//   request  "gestures on", "gestures off", "quit", or "profile " and the name
//   answer   "ok", or "refused " and the reason, a text for the user in their language
// The name and the reason are UTF-8, percent-encoded (every byte but the unreserved characters
// of RFC 3986), so that neither can hold a blank or a line feed of its own.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "command_line.h"

namespace qb {

// What the running copy answers to a control.
struct ControlAnswer {
    bool done = false;
    QString reason; // why not, when not done
    bool operator==(const ControlAnswer&) const = default;
};

QByteArray formatCommand(const ControlCommand& command);
// The control of one well-formed request line (with its line feed); nothing for anything else,
// also for a name that is not UTF-8 or is empty.
std::optional<ControlCommand> parseCommand(const QByteArray& line);

QByteArray formatAnswer(const ControlAnswer& answer);
std::optional<ControlAnswer> parseAnswer(const QByteArray& line);

} // namespace qb
