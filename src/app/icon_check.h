// SPDX-License-Identifier: GPL-3.0-or-later
// The self-test's check of the bundled application icon, Quillbrook.icns in the data dir.
#pragma once

#include <array>
#include <optional>
#include <set>

#include <QString>

namespace qb {

inline constexpr std::array<int, 7> requiredIconWidths = {16, 32, 64, 128, 256, 512, 1024};

// The pixel widths of the images in the .icns file at `path` that decode; nothing when the
// file is missing or holds no image that decodes.
std::optional<std::set<int>> iconWidths(const QString& path);

// True when every required width is among `widths`; further widths do not matter.
bool hasRequiredIconWidths(const std::set<int>& widths);

// Checks <dataDir>/Quillbrook.icns and prints the icon's PASS line. A missing or undecodable
// icon is a fatal error ("Missing app icon"); a missing width a failed check.
void iconTests(const QString& dataDir);

} // namespace qb
