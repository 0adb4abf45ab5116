// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_icons.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

#include "icon_files.h"

namespace qb {

namespace {

// A picture that goes by another icon's name: the tray host is told the symbolic name, and
// paints the pixels of the full-colour icon when it cannot look the name up. The pixels are
// made when something first asks for them (a host's question for the item's pixmaps, an
// XEmbed tray's paint), not when the item is made on the way to the window's first frame;
// copies of the icon share them.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QString name, std::function<QIcon()> make)
        : name_(std::move(name)), picture_(std::make_shared<Picture>(std::move(make))) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        picture().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return picture().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return picture().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return picture().availableSizes(mode, state);
    }
    [[nodiscard]] QIconEngine* clone() const override { return new NamedIconEngine(*this); }
    QString iconName() override { return name_; }
    // Never null: without the files, the drawn picture stands in. (Asked when the item is
    // shown, so it must not make the pixels.)
    bool isNull() override { return false; }
    [[nodiscard]] QString key() const override { return QStringLiteral("NamedIconEngine"); }

private:
    struct Picture {
        explicit Picture(std::function<QIcon()> maker) : make(std::move(maker)) {}
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };

    NamedIconEngine(const NamedIconEngine&) = default;

    QIcon& picture() {
        if (!picture_->icon) {
            picture_->icon = picture_->make();
        }
        return *picture_->icon;
    }

    QString name_;
    std::shared_ptr<Picture> picture_;
};

void addDataDirToThemeSearchPath(const QString& dataDir) {
    const QString icons = dataDir + QStringLiteral("/icons");
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(icons)) {
        // Last: the system's own hicolor index.theme comes first where there is one.
        paths.append(icons);
        QIcon::setThemeSearchPaths(paths);
    }
    // A session that names no icon theme (no desktop's platform theme) looks in none, not
    // even in hicolor, the theme every other falls back to.
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
}

} // namespace

QString trayIconName(bool active) {
    return active ? QStringLiteral("quillbrook-tray-active-symbolic")
                  : QStringLiteral("quillbrook-tray-paused-symbolic");
}

// The same two pictures as the SVGs: a dark mouse inside a light rim.
QIcon drawnTrayIcon(bool active) {
    constexpr int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dark(0x23, 0x26, 0x29);
    const QColor light(0xfc, 0xfc, 0xfc);
    QPainterPath body;
    body.addRoundedRect(QRectF(16, 5, 32, 54), 16, 16);
    QPainterPath hole;
    if (active) {
        hole.addEllipse(QPointF(32, 20), 6, 6);
    } else {
        hole.addRoundedRect(QRectF(22, 11, 20, 42), 10, 10);
    }
    const QPainterPath shape = body.subtracted(hole);
    painter.setPen(QPen(light, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(light);
    painter.drawPath(active ? body : shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark);
    painter.drawPath(shape);
    painter.end();
    return QIcon(pixmap);
}

QIcon trayIcon(const QString& dataDir, bool active) {
    addDataDirToThemeSearchPath(dataDir);
    return QIcon(new NamedIconEngine(trayIconName(active), [dataDir, active] {
        const QString name = active ? QStringLiteral("quillbrook-tray-active")
                                    : QStringLiteral("quillbrook-tray-paused");
        QStringList files;
        for (const int size : {16, 22, 24, 32, 48, 64}) {
            files << dataDir +
                         QStringLiteral("/icons/hicolor/%1x%1/status/%2.png").arg(size).arg(name);
        }
        const QIcon picture = iconFromPngFiles(files);
        return picture.isNull() ? drawnTrayIcon(active) : picture;
    }));
}

} // namespace qb
