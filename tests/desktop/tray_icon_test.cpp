// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon as a panel shows it: by name from the icon theme (the symbolic icon), or from
// the pixmaps sent along, which must read on a black panel (GNOME's top bar) and on a white
// one, at the sizes panels use, with the icon files and without them (drawn fallback).
#include <cmath>
#include <cstdio>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "tray_icons.h"

namespace {

double luminance(QColor colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Of the pixels the icon covers, the share that stands out from the panel with at least the
// contrast asked of text (4.5:1), the icon drawn on a panel of that colour.
double readableShare(const QIcon& icon, int size, QColor panel) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(panel);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, icon.pixmap(size, size));
    painter.end();
    const QImage alone = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    int readable = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (x >= alone.width() || y >= alone.height() || qAlpha(alone.pixel(x, y)) < 128) {
                continue;
            }
            ++covered;
            if (contrast(image.pixelColor(x, y), panel) >= 4.5) {
                ++readable;
            }
        }
    }
    return covered == 0 ? 0 : static_cast<double>(readable) / covered;
}

struct Source {
    const char* name;
    QIcon (*icon)(bool active);
};

const Source sources[] = {
    {"installed icons",
     [](bool active) { return qb::trayIcon(QStringLiteral(QB_DATA_DIR), active); }},
    {"drawn fallback", qb::drawnTrayIcon}};

TEST(TrayIcon, NamedSymbolicForThePanelToColour) {
    for (const bool active : {true, false}) {
        const QIcon icon = qb::trayIcon(QStringLiteral(QB_DATA_DIR), active);
        EXPECT_EQ(icon.name(), qb::trayIconName(active));
        EXPECT_TRUE(icon.name().endsWith(QStringLiteral("-symbolic")));
        // The name resolves in the theme, from the build tree as installed.
        EXPECT_FALSE(QIcon::fromTheme(icon.name()).availableSizes().isEmpty())
            << icon.name().toStdString();
    }
    EXPECT_NE(qb::trayIconName(true), qb::trayIconName(false));
    // The pixels are the installed full-colour icon's, not the drawn fallback's.
    EXPECT_NE(qb::trayIcon(QStringLiteral(QB_DATA_DIR), true).pixmap(22).toImage(),
              qb::drawnTrayIcon(true).pixmap(22).toImage());
}

TEST(TrayIcon, PixmapsReadOnBlackAndOnWhitePanels) {
    for (const Source& source : sources) {
        for (const bool active : {true, false}) {
            const QIcon icon = source.icon(active);
            ASSERT_FALSE(icon.isNull());
            for (const int size : {16, 22, 32}) {
                for (const QColor panel : {QColor(Qt::black), QColor(Qt::white)}) {
                    const double share = readableShare(icon, size, panel);
                    if (size == 22) {
                        std::printf("%s, %s, 22 px on %s: %.0f%% of its pixels readable\n",
                                    source.name, active ? "active" : "paused",
                                    panel == Qt::black ? "black" : "white", share * 100);
                    }
                    EXPECT_GE(share, 0.25)
                        << source.name << (active ? ", active" : ", paused") << ", " << size
                        << " px on " << panel.name().toStdString();
                }
            }
        }
        EXPECT_NE(source.icon(true).pixmap(22).toImage(), source.icon(false).pixmap(22).toImage())
            << source.name << ": on and off must look different";
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
