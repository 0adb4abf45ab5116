// SPDX-License-Identifier: GPL-3.0-or-later
// The permission buttons: they fix what can be fixed from the program. With the package's
// udev rule installed but not yet applied to a device that was already there (the common case
// right after installing: the mouse or uinput came before the rule), the access helper applies
// it through pkexec and the permission line follows. Without the rule (a program run without
// its package), they offer to install it the same way. Where neither can be done from here,
// they say exactly what to do. A button whose permission is allowed already opens the help
// page at its section, as before.
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "controller.h"
#include "localization.h"
#include "platform.h"

namespace qb {

namespace {

// The commands for a terminal, as the instructions show them.
QString commandsToInstall(const std::string& ruleFile) {
    return QStringLiteral("sudo install -m 644 %1 /etc/udev/rules.d/\n"
                          "sudo modprobe uinput\n"
                          "sudo udevadm control --reload\n"
                          "sudo udevadm trigger --action=change --subsystem-match=misc "
                          "--sysname-match=uinput\n"
                          "sudo udevadm trigger --action=change --subsystem-match=input "
                          "--sysname-match='event*'")
        .arg(QString::fromStdString(ruleFile));
}

QString commandsToApply() {
    return QStringLiteral("sudo udevadm trigger --action=change --subsystem-match=misc "
                          "--sysname-match=uinput\n"
                          "sudo udevadm trigger --action=change --subsystem-match=input "
                          "--sysname-match='event*'");
}

} // namespace

void Controller::repairAccess(bool forPosting) {
    const bool allowed = forPosting ? platform_.mayPostInput() : platform_.mayWatchInput();
    if (allowed) {
        helpForPermission(forPosting);
        return;
    }
    if (repairing_) {
        return; // the helper's run is still on
    }
    const AccessRepair repair = platform_.accessRepair();
    if (!repair.uinputPresent && forPosting && !repair.canElevate) {
        showAccessInstructions(L("access.manual.uinput"), QStringLiteral("sudo modprobe uinput"));
        return;
    }
    if (!repair.canElevate) {
        if (repair.ruleInstalled) {
            showAccessInstructions(L("access.manual.apply"), commandsToApply());
        } else {
            showAccessInstructions(L("access.manual.install"), commandsToInstall(repair.ruleFile));
        }
        return;
    }
    if (!repair.ruleInstalled && !confirmRuleInstall()) {
        return;
    }
    runAccessHelper(!repair.ruleInstalled);
}

bool Controller::confirmRuleInstall() {
    QMessageBox question(QMessageBox::Question, L("access.install.title"), L("access.install.text"),
                         QMessageBox::Cancel, window.get());
    question.setObjectName(QStringLiteral("installRule"));
    QPushButton* install = question.addButton(L("access.install.button"), QMessageBox::AcceptRole);
    question.setDefaultButton(install);
    question.exec();
    return question.clickedButton() == install;
}

void Controller::runAccessHelper(bool install) {
    repairing_ = true;
    status->setText(L("access.applying"));
    platform_.runAccessHelper(
        install, [self = QPointer<Controller>(this)](HelperOutcome outcome, int exitStatus) {
            if (Controller* controller = self.data()) {
                controller->accessHelperEnded(outcome, exitStatus);
            }
        });
}

void Controller::accessHelperEnded(HelperOutcome outcome, int exitStatus) {
    repairing_ = false;
    switch (outcome) {
    case HelperOutcome::refused:
        status->setText(L("access.cancelled"));
        break;
    case HelperOutcome::failed:
        status->setText(L("access.failed", std::int64_t{exitStatus}));
        break;
    case HelperOutcome::done: {
        const bool mayPost = platform_.mayPostInput();
        const bool mayWatch = platform_.mayWatchInput();
        updateStatusLines();
        if (mayPost && mayWatch) {
            status->setText(L("access.applied"));
            // A mouse the program could not open before can be opened now.
            if (!ready) {
                reconnect();
                if (ready) {
                    status->setText(L("access.applied"));
                }
            }
        } else if (!platform_.accessRepair().uinputPresent && !mayPost) {
            showAccessInstructions(L("access.manual.uinput"),
                                   QStringLiteral("sudo modprobe uinput"));
        } else {
            // The rule reached the devices, yet this session does not get them.
            showAccessInstructions(L("access.manual.session"), QString());
        }
        break;
    }
    }
    refresh();
}

void Controller::showAccessInstructions(const QString& text, const QString& commands) {
    status->setText(L("access.manual.short"));
    QMessageBox instructions(QMessageBox::Information, L("access.manual.title"), text,
                             QMessageBox::Close, window.get());
    instructions.setObjectName(QStringLiteral("accessInstructions"));
    if (!commands.isEmpty()) {
        instructions.setInformativeText(commands);
    }
    // The commands can be copied from the box.
    instructions.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    instructions.exec();
}

} // namespace qb
