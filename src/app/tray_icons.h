// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item's two pictures: a filled mouse while gestures are on, an outlined one while
// they are off.
#pragma once

#include <QIcon>
#include <QString>

namespace qb {

// The icon theme name of the tray picture: quillbrook-tray-active-symbolic or
// quillbrook-tray-paused-symbolic. Sent as the StatusNotifierItem's IconName, so the desktops
// that colour symbolic icons for their panel (Plasma, GNOME) draw it in the panel's colour.
QString trayIconName(bool active);

// The tray picture for the state. Its name is trayIconName's; its pixels (the pixmaps sent
// along for tray hosts that do not find the name) are the full-colour icon, dark inside a
// light rim, readable on black and on white panels: the data directory's PNGs of it
// (icon_files.h), drawn here when the files are missing. The data directory's icons/ goes on
// the theme search path too, so that the program's own theme lookups find the names as the
// tray host finds them installed.
QIcon trayIcon(const QString& dataDir, bool active);

// The picture trayIcon falls back to, drawn: the same shapes and colours as the files.
QIcon drawnTrayIcon(bool active);

} // namespace qb
