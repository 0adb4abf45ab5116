// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_parts.h"

#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace qb {

QFont windowFont(int designSize, QFont::Weight weight, bool monospaced) {
    const QFont base = QApplication::font();
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    const double factor = static_cast<double>(designSize) / designTextSize;
    // Points where the desktop gives points, so the screen's DPI (and with it a large-text
    // setting that raises it) still applies.
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF() * factor);
    } else {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * factor))));
    }
    font.setWeight(weight);
    return font;
}

double textScale() {
    const int pixels = QFontInfo(QApplication::font()).pixelSize();
    return std::max(1.0, static_cast<double>(pixels) / designTextSize);
}

int scaled(int designLength) {
    return static_cast<int>(std::lround(designLength * textScale()));
}

QLabel* singleLineLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* wrappingLabel(const QString& text, const QFont& font) {
    QLabel* label = singleLineLabel(text, font);
    label->setWordWrap(true);
    return label;
}

void makeSecondary(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

QPushButton* pushButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return layout;
}

} // namespace qb
