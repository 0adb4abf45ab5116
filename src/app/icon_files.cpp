// SPDX-License-Identifier: GPL-3.0-or-later
#include "icon_files.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace qb {

QIcon iconFromPngFiles(const QStringList& files) {
    QIcon icon;
    for (const QString& file : files) {
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QIcon applicationIcon(const QString& dataDir) {
    QStringList files;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        files << dataDir + QStringLiteral("/icons/hicolor/%1x%1/apps/quillbrook.png").arg(size);
    }
    return iconFromPngFiles(files);
}

} // namespace qb
