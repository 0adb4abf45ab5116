// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor module's state as the grab and the permission queries see it (main thread).
#pragma once

#include <string>

namespace qb::detail {

class SensorReader;

// The open connection, or nothing.
SensorReader* currentReader();
// The Magic Mouse's node that the last QBStart found, whether it could open it or not.
const std::string& knownSensorNode();

} // namespace qb::detail
