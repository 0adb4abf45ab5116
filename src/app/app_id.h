// SPDX-License-Identifier: GPL-3.0-or-later
// The one id that names the program to the desktop: its desktop entry, icon, metainfo, bus
// name and autostart entry.
#pragma once

namespace qb {

inline constexpr char appId[] = "io.github.quillbrook.Quillbrook";
inline constexpr char desktopFileId[] = "io.github.quillbrook.Quillbrook.desktop";

} // namespace qb
