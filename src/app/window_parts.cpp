// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_parts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace qb {

QFont windowFont(int pixelSize, QFont::Weight weight, bool monospaced) {
    QFont font = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont
                                                      : QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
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
