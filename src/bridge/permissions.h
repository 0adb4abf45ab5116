// SPDX-License-Identifier: GPL-3.0-or-later
// The two permissions the program needs, answered without prompting and cheaply enough for
// five queries a second.
#pragma once

#include <string>

namespace qb {

// May post input: /dev/uinput can be opened for writing.
bool QBMayPostInput();
// May watch input: the Magic Mouse's event node (`sensorNode`, the one the sensor last
// found) can be opened for reading (with no mouse known: the input event nodes can be).
bool QBMayWatchInput(const std::string& sensorNode);

} // namespace qb
