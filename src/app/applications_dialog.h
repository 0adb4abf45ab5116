// SPDX-License-Identifier: GPL-3.0-or-later
// The modal dialog that binds applications to the active profile: the running applications
// and the installed ones, with their icons, a filter line, and a tick for each bound one.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "platform.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb {

class ApplicationsDialog : public QDialog {
    Q_OBJECT

public:
    // The binding keys in `boundHere` start ticked; those in `boundElsewhere` (key to the other
    // profile's name) say where they are bound, and move here when ticked.
    ApplicationsDialog(const QString& profileName, const std::vector<ApplicationChoice>& choices,
                       const std::set<std::string>& boundHere,
                       const std::map<std::string, std::string>& boundElsewhere,
                       QWidget* parent = nullptr);

    // On GNOME Wayland the profiles follow the application in front only with GNOME Shell's
    // focus extension on: a line above the list says when it is off (with a button that
    // switches it on through `enable`) or not loaded.
    void showFocusExtension(FocusExtensionState::Kind state, std::function<bool()> enable);

    // The binding keys ticked when the dialog closed.
    [[nodiscard]] std::vector<std::string> ticked() const;

    [[nodiscard]] QLineEdit* filter() const { return filter_; }
    [[nodiscard]] QListWidget* list() const { return list_; }
    [[nodiscard]] QLabel* extensionNotice() const { return notice_; }
    [[nodiscard]] QPushButton* extensionButton() const { return enable_; }

private:
    void applyFilter(const QString& text);

    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* enable_ = nullptr;
};

} // namespace qb
