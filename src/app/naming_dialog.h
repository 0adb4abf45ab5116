// SPDX-License-Identifier: GPL-3.0-or-later
// The modal dialogs of the profile commands: the one that asks for a profile's name, and the
// confirmation before a profile is deleted.
#pragma once

#include <QDialog>
#include <QMessageBox>

class QLineEdit;
class QPushButton;

namespace qb {

class NamingDialog : public QDialog {
    Q_OBJECT

public:
    NamingDialog(const QString& title, const QString& initialText, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
};

// Asks whether to delete the profile of that name, named in the question as plain text.
// Cancel is the default button: Return or Escape keep the profile.
class DeleteProfileDialog : public QMessageBox {
    Q_OBJECT

public:
    explicit DeleteProfileDialog(const QString& profileName, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* deleteButton() const { return delete_; }
    [[nodiscard]] QPushButton* keepButton() const { return keep_; }
    // After exec(): whether the user chose to delete.
    [[nodiscard]] bool confirmed() const;

private:
    QPushButton* delete_ = nullptr;
    QPushButton* keep_ = nullptr;
};

} // namespace qb
