// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own pictures, read from the data directory's files.
//
// Not through QIcon::fromTheme, and not through an SVG: a theme lookup reads the index of
// every theme on the search path; an image reader left to detect the format loads every image
// format plugin (libtiff, libjpeg, libwebp, libmng, lcms...) to ask each whether it reads the
// file before it takes its built-in PNG reader; and an SVG brings QtSvg and its icon engine
// into the process and renders anew at every size. The build renders the PNGs from the SVGs.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace qb {

// The PNG files that exist among `files`, each read by Qt's built-in PNG reader, as one icon
// of their sizes; a null icon when none reads.
QIcon iconFromPngFiles(const QStringList& files);

// The application's icon: the data directory's hicolor PNGs from 16 to 128 px (a null icon
// without them). The desktops take the themed icon by the desktop entry that
// setDesktopFileName names, on Wayland and X11 alike; this one is the X11 window icon.
QIcon applicationIcon(const QString& dataDir);

// The application's picture for `side` device pixels: the smallest of its PNGs (16 to 512 px)
// that is at least that large, or the largest; one file read, not all of them. A null pixmap
// without the files.
QPixmap applicationPicture(const QString& dataDir, int side);

} // namespace qb
