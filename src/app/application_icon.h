// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own icon, for the window's header and the X11 window icon.
#pragma once

#include <QIcon>
#include <QString>

namespace qb {

// The data directory's icons/quillbrook.svg, read directly (a null icon without the file).
// Not QIcon::fromTheme: its lookup reads the index of every theme on the search path, and the
// themed PNGs it finds installed go through an image reader that loads every image format
// plugin (with libtiff, libjpeg, libwebp, libmng, lcms...) to ask each whether it reads PNG,
// eight sizes up to 512 px for the X11 window icon. The desktops take the themed icon by the
// desktop entry that setDesktopFileName names, on Wayland and X11 alike.
QIcon applicationIcon(const QString& dataDir);

} // namespace qb
