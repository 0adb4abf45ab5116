// SPDX-License-Identifier: GPL-3.0-or-later
#include "icon_check.h"

#include <algorithm>
#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "check.h"

namespace qb {

std::optional<std::set<int>> iconWidths(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    // Qt's ICNS reader (qt6-image-formats-plugins) decodes the PNG chunks; an image's width is
    // known only once it is read, since the reader reports no size up front.
    QImageReader reader(path, "icns");
    const int count = reader.imageCount();
    if (!reader.canRead() || count <= 0) {
        return std::nullopt;
    }
    std::set<int> widths;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToNextImage()) {
            break;
        }
        const QImage image = reader.read();
        if (!image.isNull()) {
            widths.insert(image.width());
        }
    }
    if (widths.empty()) {
        return std::nullopt;
    }
    return widths;
}

bool hasRequiredIconWidths(const std::set<int>& widths) {
    return std::all_of(requiredIconWidths.begin(), requiredIconWidths.end(),
                       [&](int width) { return widths.contains(width); });
}

void iconTests(const QString& dataDir) {
    const std::optional<std::set<int>> widths =
        iconWidths(QDir(dataDir).filePath(QStringLiteral("Quillbrook.icns")));
    if (!widths) {
        fatalError("Missing app icon");
    }
    QB_CHECK(hasRequiredIconWidths(*widths));
    std::fputs("PASS: bundled app icon decodes at all required sizes.\n", stdout);
    std::fflush(stdout);
}

} // namespace qb
