// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the settings window's controls, so the window reads as a list of rows.
// Sizes are pixels: the window's fixed 790-pixel layout was drawn for these text sizes.
#pragma once

#include <QFont>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace qb {

// The system font at a pixel size and weight; `monospaced` for the fixed-pitch system font.
QFont windowFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// A one-line label.
QLabel* singleLineLabel(const QString& text, const QFont& font);
// A label that wraps to the column's width.
QLabel* wrappingLabel(const QString& text, const QFont& font);
// Gives a label the secondary (dimmer) text colour of the palette.
void makeSecondary(QLabel* label);
// A push button sized to its text.
QPushButton* pushButton(const QString& text);
// A horizontal row with the given spacing and no margins, its children at the leading edge.
QHBoxLayout* row(int spacing);

} // namespace qb
