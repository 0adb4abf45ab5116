// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the settings window's controls, so the window reads as a list of rows.
// The window was drawn for body text of 13 pixels: sizes are given in that design and follow
// the application font (the desktop's font size and large-text setting) from there.
#pragma once

#include <QFont>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace qb {

// The body text size of the window's design, in pixels.
inline constexpr int designTextSize = 13;

// The application font scaled from the design's body size to `designSize` (26 is twice the
// body text), with that weight; `monospaced` for the fixed-pitch system font at the same size.
QFont windowFont(int designSize, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// How much larger than the design's body text the application font is; never below 1, so the
// design's widths are the least the controls get.
double textScale();
// A design length in pixels at the current text scale.
int scaled(int designLength);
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
// Menus, spin boxes and sliders under `root` take the mouse wheel only while they have the
// keyboard focus, and the wheel never gives them the focus: a wheel turned (or a finger slid
// on the Magic Mouse) while the pointer passes over one scrolls the page instead of changing
// a setting.
void takeWheelOnlyWithFocus(QWidget* root);

} // namespace qb
