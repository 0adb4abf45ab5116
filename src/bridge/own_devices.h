// SPDX-License-Identifier: GPL-3.0-or-later
// The mark on the program's own uinput devices. The grab's clone carries the mouse's own
// name and ids (so the desktop's quirks still apply to it), so a name can never tell it from
// the real mouse: the phys string can, because only uinput lets a program choose it.
#pragma once

#include <string_view>

namespace qb::detail {

inline constexpr const char* ownPhys = "quillbrook/virtual";
inline constexpr const char* outputDeviceName = "Quillbrook virtual input";

[[nodiscard]] constexpr bool isOwnPhys(std::string_view phys) noexcept {
    return phys.starts_with("quillbrook/");
}

} // namespace qb::detail
