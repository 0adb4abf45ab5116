// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qb {

namespace {

QIcon drawnIcon(bool active) {
    constexpr int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(16, 6, 32, 52), 16, 16);
    painter.setPen(QPen(Qt::black, 4));
    painter.setBrush(active ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    painter.drawPath(body);
    painter.end();
    QIcon icon(pixmap);
    // Lets the tray host tint it for light and dark panels where it can.
    icon.setIsMask(true);
    return icon;
}

} // namespace

QIcon trayIcon(const QString& dataDir, bool active) {
    const QString path = dataDir + (active ? QStringLiteral("/icons/tray-active.svg")
                                           : QStringLiteral("/icons/tray-paused.svg"));
    if (QFileInfo::exists(path)) {
        QIcon icon(path);
        if (!icon.isNull()) {
            icon.setIsMask(true);
            return icon;
        }
    }
    return drawnIcon(active);
}

} // namespace qb
