// SPDX-License-Identifier: GPL-3.0-or-later
// A test declared QT gets what a Qt program needs in the VM: the offscreen platform plugin and
// a font that renders. Exits 0 when both work, 1 otherwise, 77 outside the VM.
#include <cstdio>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "vmtest/vm_env.h"

int main(int argc, char** argv) {
    if (!qb::vmtest::insideVm()) {
        std::printf("SKIPPED: this check runs inside the test VM only\n");
        return 77;
    }
    QGuiApplication app(argc, argv);
    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
        failures += ok ? 0 : 1;
    };

    check(QGuiApplication::platformName() == QLatin1String("offscreen"),
          "the offscreen platform plugin is loaded");
    check(!QFontDatabase::families().isEmpty(), "the font database lists fonts");

    QImage image(240, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Quillbrook"));
    painter.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    std::printf("text covers %d dark pixels\n", dark);
    check(dark > 200, "text renders with a real font");
    return failures == 0 ? 0 : 1;
}
