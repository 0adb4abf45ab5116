// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut_recorder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "key_capture.h"
#include "localization.h"
#include "shortcut_label.h"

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

    field_ = new QLabel(L("record.wait"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(22);
    mono.setWeight(QFont::Medium);
    field_->setFont(mono);
    field_->setFixedSize(380, 36);
    field_->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(field_);

    // Neither button answers a key: Return, Escape and Space are shortcuts to record here.
    save_ = new QPushButton(L("profile.save"));
    save_->setEnabled(false);
    save_->setAutoDefault(false);
    save_->setDefault(false);
    save_->setFocusPolicy(Qt::NoFocus);
    cancel_ = new QPushButton(L("cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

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
    if (type == QEvent::ShortcutOverride) {
        // Claim every key that would be captured, so that no menu shortcut fires instead.
        if (!key->isAutoRepeat() && captureKey(*key)) {
            key->accept();
        }
        return false;
    }
    return capture(*key);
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
    field_->setText(QString::fromStdString(label));
    save_->setEnabled(true);
    return true;
}

} // namespace qb
