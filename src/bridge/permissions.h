// SPDX-License-Identifier: GPL-3.0-or-later
// The two permissions the program needs, answered without prompting and cheaply enough for
// five queries a second.
#pragma once

namespace qb {

// May post input: /dev/uinput can be opened for writing.
bool QBMayPostInput();
// May watch input: the Magic Mouse's event node can be opened for reading (with no mouse
// present: the input event nodes can be).
bool QBMayWatchInput();

} // namespace qb
