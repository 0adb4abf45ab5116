// SPDX-License-Identifier: GPL-3.0-or-later
// The modal dialog that asks for a profile's name.
#pragma once

#include <QDialog>

class QLineEdit;

namespace qb {

class NamingDialog : public QDialog {
    Q_OBJECT

public:
    NamingDialog(const QString& title, const QString& initialText, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
};

} // namespace qb
