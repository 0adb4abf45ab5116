// SPDX-License-Identifier: GPL-3.0-or-later
// The modal dialog that binds applications to the active profile: the running applications
// and the installed ones, with their icons, a filter line, and a tick for each bound one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "platform.h"

class QLineEdit;
class QListWidget;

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

    // The binding keys ticked when the dialog closed.
    [[nodiscard]] std::vector<std::string> ticked() const;

    [[nodiscard]] QLineEdit* filter() const { return filter_; }
    [[nodiscard]] QListWidget* list() const { return list_; }

private:
    void applyFilter(const QString& text);

    QLineEdit* filter_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace qb
