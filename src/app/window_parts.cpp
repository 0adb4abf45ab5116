// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_parts.h"

#include <cmath>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace qb {

namespace {

// Passes a wheel event on to the control's parents (the scrolling page) unless the control
// has the focus. Ignored and not delivered, the event goes up the widget tree as one the
// control did not want.
class WheelOnlyWithFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            const auto* control = qobject_cast<QWidget*>(watched);
            if (control != nullptr && !control->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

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

void takeWheelOnlyWithFocus(QWidget* root) {
    auto* filter = new WheelOnlyWithFocus(root);
    QList<QWidget*> controls;
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        controls << box;
    }
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        controls << box;
    }
    for (QAbstractSlider* slider : root->findChildren<QAbstractSlider*>()) {
        controls << slider;
    }
    for (QWidget* control : controls) {
        // Not scroll bars: they are the page's own.
        if (qobject_cast<QAbstractSlider*>(control) != nullptr && control->inherits("QScrollBar")) {
            continue;
        }
        if (control->focusPolicy() == Qt::WheelFocus) {
            control->setFocusPolicy(Qt::StrongFocus);
        }
        control->installEventFilter(filter);
    }
}

} // namespace qb
