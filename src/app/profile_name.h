// SPDX-License-Identifier: GPL-3.0-or-later
// What the naming dialog's text becomes as a profile name.
#pragma once

#include <QString>

namespace qb {

inline constexpr int profileNameLimit = 60; // user-perceived characters

// White space and line breaks (Unicode Z separators, tab, LF, VT, FF, CR, NEL) removed from
// both ends, then cut to its first 60 user-perceived characters (extended grapheme clusters).
// The cut may leave a blank at the end; it is kept.
QString profileNameFromInput(const QString& text);

} // namespace qb
