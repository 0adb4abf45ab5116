// SPDX-License-Identifier: GPL-3.0-or-later
#include "applications_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "localization.h"

namespace qb {

namespace {

// Shows the application choices as a checkable list and hands back the binding keys of the ticked
// rows. The constructor builds the widgets and rows once, and each row carries its key and its
// searchable text as item data under these two roles. Typing in the filter line only hides rows,
// and ticked() reads the result from the check states. showFocusExtension() works on a notice and
// a button that the constructor creates hidden. The dialog itself changes no binding.
constexpr int keyRole = Qt::UserRole;
constexpr int searchRole = Qt::UserRole + 1;

QIcon iconFor(const std::string& icon) {
    const QString name = QString::fromStdString(icon);
    if (name.isEmpty()) {
        return QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    // Desktop entries may name a file instead of a theme icon.
    if (QFileInfo(name).isAbsolute()) {
        return QIcon(name);
    }
    // The second argument is the fallback for a name that the icon theme does not have.
    return QIcon::fromTheme(name, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

} // namespace

ApplicationsDialog::ApplicationsDialog(const QString& profileName,
                                       const std::vector<ApplicationChoice>& choices,
                                       const std::set<std::string>& boundHere,
                                       const std::map<std::string, std::string>& boundElsewhere,
                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(L("applications.title", profileName));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(L("applications.hint", profileName));
    hint->setWordWrap(true);
    // The text contains the profile's name; as plain text, a name such as "<b>x</b>" is shown
    // literally and not as markup.
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);
    // The focus extension's line, filled by showFocusExtension() where it matters.
    auto* extensionRow = new QHBoxLayout();
    notice_ = new QLabel();
    notice_->setObjectName(QStringLiteral("extensionNotice"));
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setVisible(false);
    enable_ = new QPushButton(L("extension.enable"));
    enable_->setObjectName(QStringLiteral("enableExtension"));
    // Push buttons in a dialog are auto-default ones, so without this the Return key in the filter
    // line could press this button instead of OK.
    enable_->setAutoDefault(false);
    enable_->setVisible(false);
    extensionRow->addWidget(notice_, 1);
    extensionRow->addWidget(enable_, 0, Qt::AlignVCenter);
    layout->addLayout(extensionRow);
    filter_ = new QLineEdit();
    filter_->setPlaceholderText(L("applications.filter"));
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);
    list_ = new QListWidget();
    list_->setMinimumSize(420, 360);
    layout->addWidget(list_);

    for (const ApplicationChoice& choice : choices) {
        const std::string key = choice.identity.bindingKey();
        // Without a key there is nothing that ticked() could return, so such an application gets
        // no row.
        if (key.empty()) {
            continue;
        }
        QString text = QString::fromStdString(choice.identity.displayName());
        if (choice.running) {
            text = L("applications.running", text);
        }
        const bool here = boundHere.count(key) != 0;
        // A key found in both collections is shown as bound here: ticked, and without the other
        // profile's name.
        if (const auto other = boundElsewhere.find(key); !here && other != boundElsewhere.end()) {
            text += QStringLiteral(" \u2014 ") + L("applications.elsewhere", other->second);
        }
        // Passing the list appends the row and makes the list its owner.
        auto* item = new QListWidgetItem(iconFor(choice.icon), text, list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(here ? Qt::Checked : Qt::Unchecked);
        item->setData(keyRole, QString::fromStdString(key));
        // The text already includes the running mark and the other profile's name, so the filter
        // finds those too, and also the key, which is otherwise visible only in the tooltip.
        item->setData(searchRole, text + QLatin1Char(' ') + QString::fromStdString(key));
        item->setToolTip(QString::fromStdString(key));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(filter_, &QLineEdit::textChanged, this, &ApplicationsDialog::applyFilter);
}

void ApplicationsDialog::showFocusExtension(FocusExtensionState::Kind state,
                                            std::function<bool()> enable) {
    switch (state) {
    case FocusExtensionState::Kind::notNeeded:
    case FocusExtensionState::Kind::on:
        notice_->setVisible(false);
        enable_->setVisible(false);
        return;
    case FocusExtensionState::Kind::notFound:
        notice_->setText(L("extension.missing"));
        notice_->setVisible(true);
        enable_->setVisible(false);
        return;
    case FocusExtensionState::Kind::off:
        notice_->setText(L("extension.off"));
        notice_->setVisible(true);
        enable_->setVisible(true);
        // Drops the connection of an earlier call; otherwise one click would run the old `enable`
        // as well as the new one.
        disconnect(enable_, nullptr, this, nullptr);
        connect(enable_, &QPushButton::clicked, this, [this, enable] {
            if (enable()) {
                notice_->setText(L("extension.enabled"));
                enable_->setVisible(false);
            } else {
                // The button stays visible, so another click tries again.
                notice_->setText(L("extension.failed"));
            }
        });
        return;
    }
}

void ApplicationsDialog::applyFilter(const QString& text) {
    // A filter of nothing but blanks counts as empty and shows every row.
    const QString wanted = text.trimmed();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        item->setHidden(!wanted.isEmpty() &&
                        !item->data(searchRole).toString().contains(wanted, Qt::CaseInsensitive));
    }
}

std::vector<std::string> ApplicationsDialog::ticked() const {
    std::vector<std::string> keys;
    // Hidden rows are included, so a tick does not get lost when the filter line still holds text
    // as the dialog closes.
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (item->checkState() == Qt::Checked) {
            keys.push_back(item->data(keyRole).toString().toStdString());
        }
    }
    return keys;
}

} // namespace qb
