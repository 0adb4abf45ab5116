// SPDX-License-Identifier: GPL-3.0-or-later
// The modal dialog that records one keyboard shortcut: it captures the key presses addressed
// to itself, shows the label of the last one, and offers it for saving. It works from the
// keyboard alone: keys are recorded while the shortcut field has the focus (where it starts);
// a capture moves the focus to Save, where Return saves and Escape cancels.
#pragma once

#include <optional>

#include <QDialog>

#include "shortcut.h"

class QLabel;
class QPushButton;

namespace qb {

class ShortcutRecorder : public QDialog {
    Q_OBJECT

public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // The last key press accepted so far.
    [[nodiscard]] const std::optional<SavedShortcut>& captured() const { return captured_; }
    [[nodiscard]] QLabel* shortcutField() const { return field_; }
    [[nodiscard]] QPushButton* saveButton() const { return save_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key works the Save or Cancel button that has the focus (Tab, Shift+Tab,
    // Return, Enter, Space, Escape without other modifiers) instead of being recorded.
    [[nodiscard]] bool operatesFocusedButton(const QKeyEvent& event) const;
    // True when the key press was consumed (captured or swallowed).
    bool capture(const QKeyEvent& event);

    std::optional<SavedShortcut> captured_;
    QLabel* field_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace qb
