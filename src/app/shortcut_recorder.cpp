// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut_recorder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "key_capture.h"
#include "localization.h"
#include "shortcut_display.h"
#include "shortcut_label.h"
#include "window_parts.h"

namespace qb {

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QDialog(parent) {
    setWindowTitle(L("record.title"));
    setModal(true);

    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(L("record.title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* help = new QLabel(L("record.help"));
    help->setWordWrap(true);
    column->addWidget(help);

    // The field records: while it has the focus every key is a shortcut to capture, Return,
    // Escape, Space and Tab included. It is where the focus starts, and a click on it (or Tab)
    // brings the focus back to record again.
    field_ = new QLabel(L("record.wait"));
    field_->setObjectName(QStringLiteral("shortcutField"));
    field_->setFont(windowFont(22, QFont::Medium, true));
    field_->setMinimumSize(scaled(380), scaled(36));
    field_->setTextInteractionFlags(Qt::NoTextInteraction);
    field_->setFocusPolicy(Qt::StrongFocus);
    field_->setAccessibleName(L("record.title"));
    field_->setFrameShape(QFrame::StyledPanel);
    // The focus shows as the palette's highlight around the field.
    field_->setStyleSheet(QStringLiteral("QLabel#shortcutField { border: 2px solid transparent; "
                                         "padding: 2px; } QLabel#shortcutField:focus { "
                                         "border-color: palette(highlight); }"));
    column->addWidget(field_);
    auto* keys = new QLabel(L("record.keyboard"));
    keys->setWordWrap(true);
    column->addWidget(keys);

    // Once a shortcut is captured the focus moves to Save: then Return or Space saves, Escape
    // cancels and Tab moves between the buttons and the field, as in any dialog.
    save_ = new QPushButton(L("profile.save"));
    save_->setEnabled(false);
    cancel_ = new QPushButton(L("cancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(field_, cancel_);
    setTabOrder(cancel_, save_);
    field_->setFocus();

    // Key presses reach whichever widget has the focus; the application-wide filter sees them
    // first and keeps those addressed to this dialog's window.
    qApp->installEventFilter(this);
}

ShortcutRecorder::~ShortcutRecorder() {
    qApp->removeEventFilter(this);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (operatesFocusedButton(*key)) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Claim every key that would be captured, so that no menu shortcut fires instead.
        if (!key->isAutoRepeat() && captureKey(*key)) {
            key->accept();
        }
        return false;
    }
    return capture(*key);
}

bool ShortcutRecorder::operatesFocusedButton(const QKeyEvent& event) const {
    const QWidget* focus = focusWidget();
    if (focus != save_ && focus != cancel_) {
        return false;
    }
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Escape:
        return held == Qt::NoModifier;
    case Qt::Key_Backtab:
        return held == Qt::NoModifier || held == Qt::ShiftModifier;
    default:
        return false;
    }
}

bool ShortcutRecorder::capture(const QKeyEvent& event) {
    if (event.isAutoRepeat()) {
        return false;
    }
    const std::optional<CapturedKey> key = captureKey(event);
    if (!key || key->keyCode >= 128) {
        return false;
    }
    if (isModifierKeyCode(key->keyCode)) {
        return true;
    }
    const std::string label = shortcutLabel(
        key->keyCode, key->flags, key->characters,
        [](const char* name) { return L(name).toStdString(); },
        [](const std::string& text) {
            return QString::fromStdString(text).toUpper().toStdString();
        });
    captured_ = SavedShortcut(key->keyCode, key->flags, label);
    field_->setText(shortcutDisplayText(*captured_));
    save_->setEnabled(true);
    save_->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace qb
