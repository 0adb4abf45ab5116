// SPDX-License-Identifier: GPL-3.0-or-later
#include "icon_files.h"

#include <algorithm>
#include <array>

#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace qb {

namespace {

// Picks PNGs by size from the hicolor tree under the data directory and decodes them one at a
// time, either gathered into one icon or as a single picture. A failed read is a null image, which
// the icon skips and the picture passes on as a null pixmap.
QImage readPng(const QString& file) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QString applicationPng(const QString& dataDir, int size) {
    return dataDir + QStringLiteral("/icons/hicolor/%1x%1/apps/quillbrook.png").arg(size);
}

} // namespace

QIcon iconFromPngFiles(const QStringList& files) {
    QIcon icon;
    for (const QString& file : files) {
        const QImage image = readPng(file);
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QIcon applicationIcon(const QString& dataDir) {
    QStringList files;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        files << applicationPng(dataDir, size);
    }
    return iconFromPngFiles(files);
}

QPixmap applicationPicture(const QString& dataDir, int side) {
    constexpr std::array sizes = {16, 24, 32, 48, 64, 128, 256, 512};
    // The search needs the sizes in ascending order: a side of 100 takes 128, 48 takes 48 itself,
    // and 600 finds none and falls back to 512.
    const auto* fitting =
        std::find_if(sizes.begin(), sizes.end(), [side](int size) { return size >= side; });
    return QPixmap::fromImage(
        readPng(applicationPng(dataDir, fitting != sizes.end() ? *fitting : sizes.back())));
}

} // namespace qb
