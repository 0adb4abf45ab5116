// SPDX-License-Identifier: GPL-3.0-or-later
// What the naming dialog's text becomes as a profile name, and the name a copy is offered.
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

inline constexpr int profileNameLimit = 60; // user-perceived characters

// White space and line breaks (Unicode Z separators, tab, LF, VT, FF, CR, NEL) removed from
// both ends, then cut to its first 60 user-perceived characters (extended grapheme clusters).
// The cut may leave a blank at the end; it is kept.
QString profileNameFromInput(const QString& text);

// A name for a copy of the profile `name` that none of `taken` has: `pattern` (a localized
// text with %1 for the name and %2 for a number, such as "%1 %2") with the smallest number
// from 2 up that is free. A name that already follows the pattern counts on from its base
// ("Default 2" gives "Default 3", not "Default 2 2"). The base is shortened so that the result
// stays within the name limit.
QString distinctProfileName(const QString& name, const QStringList& taken, const QString& pattern);

} // namespace qb
