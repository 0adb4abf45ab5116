// SPDX-License-Identifier: GPL-3.0-or-later
// The length limit of typed profile names, applied to names read from the settings file.
#pragma once

#include <string>

namespace qb {

// The name cut to its first 60 user-perceived characters (extended grapheme clusters), the
// limit of the naming dialog; not trimmed, since a stored name keeps its blanks. UTF-8 in,
// UTF-8 out. Cheap for a name of any size: only its beginning is segmented.
std::string limitStoredProfileName(const std::string& name);

} // namespace qb
