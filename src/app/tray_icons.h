// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item's two pictures: a filled mouse while gestures are on, an outlined one while
// they are off.
#pragma once

#include <QIcon>

namespace qb {

// From the data directory's icons/tray-active.svg and tray-paused.svg; drawn here when a file
// is missing, so the tray item always tells on from off.
QIcon trayIcon(const QString& dataDir, bool active);

} // namespace qb
