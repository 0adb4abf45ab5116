// SPDX-License-Identifier: GPL-3.0-or-later
// The program's XDG autostart entry: a desktop entry named after the program's desktop id in
// $XDG_CONFIG_HOME/autostart, which every desktop that follows the Desktop Application
// Autostart Specification runs at login, and which its own autostart settings list.
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

class AutostartEntry {
public:
    // The argument the entry starts the program with: no window where a tray shows it.
    static constexpr char trayArgument[] = "--tray";

    // `directory` is the autostart directory; empty for the user's
    // ($XDG_CONFIG_HOME/autostart).
    explicit AutostartEntry(QString directory = {});

    [[nodiscard]] QString path() const;
    // Whether the desktop starts the program at login: the entry is there and not switched
    // off (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false).
    [[nodiscard]] bool enabled() const;
    // Writes the entry, starting `program` with the tray argument, or removes it. False when
    // that failed; the entry is then as it was.
    bool setEnabled(bool on, const QString& program);

    // What the entry's Exec key says for `program` and its arguments: each argument quoted
    // where the desktop entry format needs it, then written as the format's string value.
    static QString execValue(const QStringList& command);
    // The command an Exec value runs (the inverse of execValue, for values without field
    // codes); empty for a malformed one.
    static QStringList commandOf(const QString& execValue);
    // The program as the entry should name it: its bare name when the search path finds this
    // very executable under it, else its absolute path.
    static QString programName(const QString& executable);

private:
    QString directory_;
};

} // namespace qb
