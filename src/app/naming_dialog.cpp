// SPDX-License-Identifier: GPL-3.0-or-later
#include "naming_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "localization.h"

namespace qb {

NamingDialog::NamingDialog(const QString& title, const QString& initialText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);

    // The layout is installed on the dialog, so the labels, field and buttons added without a
    // parent below become the dialog's children and are deleted with it.
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto* help = new QLabel(L("profile.name"));
    help->setWordWrap(true);
    column->addWidget(help);

    field_ = new QLineEdit(initialText);
    field_->setFixedSize(320, 24);
    column->addWidget(field_);

    // Return saves and Escape cancels, as in any alert.
    auto* save = new QPushButton(L("profile.save"));
    save->setDefault(true);
    auto* cancel = new QPushButton(L("cancel"));
    // Push buttons in a dialog are auto-default, so Cancel would become the default on gaining
    // focus; with this off, Return still saves.
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // The text is neither trimmed nor checked here, so an empty field is accepted too; the caller
    // reads it through field().
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    field_->setFocus();
}

DeleteProfileDialog::DeleteProfileDialog(const QString& profileName, QWidget* parent)
    : QMessageBox(parent) {
    setWindowTitle(L("profile.delete"));
    setIcon(QMessageBox::Warning);
    // A name is the user's text, never markup.
    setTextFormat(Qt::PlainText);
    // Arguments are substituted in one pass, so a profile called "A %1" appears in the question
    // unchanged.
    setText(L("profile.delete.confirm", profileName));
    delete_ = addButton(L("profile.delete.button"), QMessageBox::DestructiveRole);
    keep_ = addButton(L("cancel"), QMessageBox::RejectRole);
    setDefaultButton(keep_);
    setEscapeButton(keep_);
}

bool DeleteProfileDialog::confirmed() const {
    // Custom buttons have no standard result code, so the pointers are compared. Before a button
    // is clicked clickedButton() is null, which gives false.
    return clickedButton() == delete_;
}

} // namespace qb
