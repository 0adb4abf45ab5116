// SPDX-License-Identifier: GPL-3.0-or-later
// The permission buttons on the recording platform: with the rule installed they have the
// helper apply it and the permission line follows; without it they offer to install it first;
// where neither can be done from the program they say exactly what to do; and the helper's
// refusals and failures, and a rule that reached the devices without giving them to this
// session, are said as such.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "localization.h"
#include "modal.h"

namespace qb::test {
namespace {

struct Seen {
    bool dialog = false;
    QString text;
    QString commands;
};

// Presses a button of `forPosting`'s kind and answers a message box that comes up with the
// button whose text is `press` (the default one when empty).
Seen pressButton(ControllerFixture& f, bool forPosting, const QString& press = {}) {
    Seen seen;
    seen.dialog = withDialog<QMessageBox>([&] { forPosting ? f.c().access() : f.c().monitor(); },
                                          [&](QMessageBox& box) {
                                              seen.text = box.text();
                                              seen.commands = box.informativeText();
                                              for (QAbstractButton* button : box.buttons()) {
                                                  if (press.isEmpty() ? box.buttonRole(button) ==
                                                                            QMessageBox::RejectRole
                                                                      : button->text() == press) {
                                                      button->click();
                                                      return;
                                                  }
                                              }
                                              box.reject();
                                          });
    return seen;
}

TEST(AccessRepair, TheThreeWaysOfTheButtons) {
    struct Case {
        const char* name;
        bool ruleInstalled;
        bool canElevate;
        const char* press; // the dialog's button to press; nullptr: no dialog expected
        std::vector<std::string> runs;
        const char* text; // the dialog's text key
    };
    const std::vector<Case> cases = {
        {"rule installed: applied", true, true, nullptr, {"apply"}, nullptr},
        {"no rule: installed once confirmed",
         false,
         true,
         "access.install.button",
         {"install"},
         "access.install.text"},
        {"no rule, the offer declined", false, true, "", {}, "access.install.text"},
        {"rule installed, no pkexec: the commands", true, false, "", {}, "access.manual.apply"},
        {"no rule, no pkexec: the commands", false, false, "", {}, "access.manual.install"},
    };
    for (const bool forPosting : {true, false}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.name) +
                         (forPosting ? " (input control)" : " (monitoring)"));
            ControllerFixture f;
            f.platform.postAllowed = false;
            f.platform.watchAllowed = false;
            f.platform.repair.ruleInstalled = row.ruleInstalled;
            f.platform.repair.canElevate = row.canElevate;
            f.platform.repair.ruleFile = "/usr/share/quillbrook/udev/70-quillbrook.rules";
            const Seen seen =
                pressButton(f, forPosting, row.press != nullptr ? L(row.press) : QString());
            EXPECT_EQ(seen.dialog, row.text != nullptr);
            if (row.text != nullptr) {
                EXPECT_EQ(seen.text, L(row.text));
            }
            EXPECT_EQ(f.platform.helperRuns, row.runs);
            EXPECT_TRUE(f.platform.opened.empty()); // no help page instead of a fix
            if (!row.runs.empty()) {
                // The permission line follows at once, and the status line says it was done.
                EXPECT_EQ(f.view().permission()->text(), L("permissions", L("ok"), L("ok")));
                EXPECT_EQ(f.view().status()->text(), L("access.applied"));
            }
            if (!row.canElevate) {
                // The exact commands, with the rule's own path where it is to be copied.
                EXPECT_EQ(f.view().status()->text(), L("access.manual.short"));
                EXPECT_TRUE(seen.commands.contains(
                    QStringLiteral("sudo udevadm trigger --action=change --subsystem-match=misc "
                                   "--sysname-match=uinput")));
                EXPECT_EQ(seen.commands.contains(
                              QStringLiteral("/usr/share/quillbrook/udev/70-quillbrook.rules")),
                          !row.ruleInstalled);
                EXPECT_FALSE(seen.commands.contains(QStringLiteral("getfacl")));
            }
        }
    }
}

TEST(AccessRepair, WhatTheHelperAnswered) {
    struct Case {
        const char* name;
        HelperOutcome outcome;
        int status;
        bool grants;
        bool uinput;
        QString statusLine;
        const char* instructions; // key of the dialog that follows, or nullptr
    };
    const std::vector<Case> cases = {
        {"authentication dismissed", HelperOutcome::refused, 126, false, true,
         L("access.cancelled"), nullptr},
        {"the helper failed", HelperOutcome::failed, 1, false, true, L("access.failed", 1),
         nullptr},
        {"applied, yet not this session's", HelperOutcome::done, 0, false, true,
         L("access.manual.short"), "access.manual.session"},
        {"applied, but no uinput module", HelperOutcome::done, 0, false, false,
         L("access.manual.short"), "access.manual.uinput"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        f.platform.postAllowed = false;
        f.platform.repair.ruleInstalled = true;
        f.platform.repair.canElevate = true;
        f.platform.repair.uinputPresent = row.uinput;
        f.platform.helperOutcome = row.outcome;
        f.platform.helperStatus = row.status;
        f.platform.helperGrants = row.grants;
        const Seen seen = pressButton(f, true);
        EXPECT_EQ(f.platform.helperRuns, std::vector<std::string>{"apply"});
        EXPECT_EQ(seen.dialog, row.instructions != nullptr);
        if (row.instructions != nullptr) {
            EXPECT_EQ(seen.text, L(row.instructions));
        }
        EXPECT_EQ(f.view().status()->text(), row.statusLine);
    }
}

TEST(AccessRepair, AnAllowedPermissionsButtonOpensItsHelp) {
    ControllerFixture f;
    f.platform.watchAllowed = false;
    f.platform.repair.ruleInstalled = true;
    f.platform.repair.canElevate = true;
    f.c().access(); // input control is allowed: its help, nothing run
    ASSERT_EQ(f.platform.opened.size(), 1U);
    EXPECT_EQ(f.platform.opened[0].fragment(), QStringLiteral("accessibility"));
    EXPECT_TRUE(f.platform.helperRuns.empty());
}

TEST(AccessRepair, AMouseThatCouldNotBeOpenedIsConnectedOnceAllowed) {
    ControllerFixture f;
    f.platform.watchAllowed = false;
    f.platform.sensorConnects = false;
    f.platform.status = "sensor.blocked";
    f.platform.statusError = 13;
    f.c().reconnect();
    ASSERT_FALSE(f.view().ready());
    f.platform.repair.ruleInstalled = true;
    f.platform.repair.canElevate = true;
    f.platform.sensorConnects = true; // the node opens once the access is there
    f.platform.status = "sensor.connected";
    f.platform.statusError = 0;
    pressButton(f, false);
    EXPECT_TRUE(f.view().ready());
    EXPECT_EQ(f.view().status()->text(), L("access.applied"));
}

} // namespace
} // namespace qb::test
