// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles bound to applications: focus changes switch the active profile as a profile change
// does, nothing of it is saved, and the program's own window changes nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "actions.h"
#include "applications_dialog.h"
#include "controller_fixture.h"
#include "localization.h"
#include "modal.h"
#include "naming_dialog.h"

namespace qb::test {
namespace {

using Output = std::vector<std::string>;

// Drives the controller through the fixture's platform: focus reports which application is in
// front, the controller switches the active profile, and the tests read the effect from the view,
// the recorded output and the settings file. Bound gives each test the same two profiles and
// bindings to start from. The profile in use and the user's choice are separate here: focus moves
// the first, while the second is what is saved and returned to. The later tests work inside the
// applications dialog through withDialog, which runs its second callback while the dialog opened
// by the first is up.
const ApplicationIdentity firefox{1001, "org.mozilla.firefox.desktop", "firefox", "Firefox"};
// Without a desktop id or a display name, the program name has to serve both as the binding key
// and as the name in the status line.
const ApplicationIdentity chromium{1002, "", "chromium", ""};
const ApplicationIdentity editor{1003, "org.gnome.TextEditor.desktop", "gnome-text-editor",
                                 "Text Editor"};

// Two profiles: the user's choice "Default" taps a left click with one finger and clicks
// right with one resting finger; "Browser", bound to Firefox and Chromium, taps a right click
// and clicks right too.
struct Bound : ControllerFixture {
    explicit Bound(bool withWindow = true) : ControllerFixture(withWindow) {
        ProfileStore& store = c().profiles();
        defaultId = store.activeID();
        // setAction writes to the active profile. These two calls must therefore come before add,
        // which makes the new profile the active one.
        store.setAction(action::left, tapSlotBase);
        store.setAction(action::right, 0);
        store.add("Browser", false);
        // Read right after add, while the new profile is still the active one.
        browserId = store.activeID();
        store.setAction(action::right, tapSlotBase);
        store.setAction(action::right, 0);
        store.bind(firefox.bindingKey(), browserId);
        store.bind(chromium.bindingKey(), browserId);
        // add left "Browser" active. Without this step it would be the user's choice, and leaving
        // a bound application would lead back to it instead of "Default".
        store.select(defaultId);
        if (withWindow) {
            // The store was edited directly, so the menus have to be brought up to date before a
            // test reads them.
            c().refreshProfileUI();
            // As the launch connects it (checked on its own below).
            platform.watchFrontmost([this] { c().frontmostApplicationChanged(); });
        }
    }
    // Reads the settings rather than the store, so a profile switched in memory can be told apart
    // from one that was saved.
    std::optional<std::string> savedActive() { return settings->readText(storeKey::active); }
    QByteArray settingsFile() {
        QFile file(home.filePath(QStringLiteral("Quillbrook.conf")));
        // A file that cannot be opened reads as empty, so comparing two snapshots also covers the
        // case where none has been written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    Uuid defaultId;
    Uuid browserId;
};

TEST(ApplicationProfiles, FocusSwitchesTheProfileAndTheChoiceComesBack) {
    Bound f;
    f.switchOn();
    // Taken after switchOn, so that anything switching on saves is not mistaken for a write by a
    // focus change.
    const QByteArray saved = f.settingsFile();
    // This text must come back once the bound profile is no longer in use.
    f.view().status()->setText(QStringLiteral("earlier status"));

    f.platform.focus(firefox);
    EXPECT_EQ(f.c().profiles().activeID(), f.browserId);
    EXPECT_EQ(f.view().profileMenu()->currentText(), QStringLiteral("Browser"));
    EXPECT_EQ(f.view().actionMenus().at(tapSlotBase)->currentIndex(), action::right);
    EXPECT_EQ(f.view().status()->text(), L("profile.application", "Browser", "Firefox"));
    f.tap(1);
    // A tap is not sent at once; the clock has to move on before its button events appear.
    // "Browser" turns the tap into a right click, hence button 1.
    f.platform.advance(0.1);
    EXPECT_EQ(f.platform.output, (Output{"button 1 down", "button 1 up"}));

    // Another application bound to the same profile: no switch, only the name.
    const std::int64_t generation = f.view().actionGeneration();
    f.platform.focus(chromium);
    // A switch raises the generation, as the next test checks, so an equal number shows that none
    // took place.
    EXPECT_EQ(f.view().actionGeneration(), generation);
    EXPECT_EQ(f.view().status()->text(), L("profile.application", "Browser", "chromium"));

    // Drops the tap sent under "Browser", so the check below sees the editor's tap alone.
    f.platform.output.clear();
    f.platform.focus(editor);
    // The editor has no binding, so the user's own choice applies again and the same tap gives
    // button 0.
    EXPECT_EQ(f.c().profiles().activeID(), f.defaultId);
    EXPECT_EQ(f.view().profileMenu()->currentText(),
              QString::fromStdString(f.c().profiles().current().name));
    EXPECT_EQ(f.view().status()->text(), QStringLiteral("earlier status"));
    f.tap(1);
    f.platform.advance(0.1);
    EXPECT_EQ(f.platform.output, (Output{"button 0 down", "button 0 up"}));

    // Nothing of it reached the settings file: the user's choice stays the saved one.
    EXPECT_EQ(f.savedActive(), f.defaultId.text());
    // The whole file is compared, so a write to any other setting would show as well.
    EXPECT_EQ(f.settingsFile(), saved);
}

TEST(ApplicationProfiles, ASwitchIsAProfileChange) {
    struct Case {
        const char* name;
        std::optional<ApplicationIdentity> from, to;
    };
    const Case cases[] = {
        {"to the bound profile", editor, firefox},
        {"back to the user's choice", firefox, editor},
        {"back when no application is in front", firefox, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps pending taps, held buttons and the generation from
        // carrying over.
        Bound f;
        f.switchOn();
        f.platform.focus(row.from);
        // A tap pending and a remapped click held when the switch comes.
        f.tap(1);
        // Read after the first focus, which may itself have switched, so only the switch under
        // test counts.
        const std::int64_t generation = f.view().actionGeneration();
        // Both profiles map a click with one resting finger to a right click, so the held button
        // is remapped whichever profile the row starts from.
        f.rest(1);
        f.platform.advance(0.05);
        ASSERT_TRUE(f.event(grabEvent::leftDown));
        // The left press was rewritten to a right press on its way through, so button 1 is the one
        // now held down.
        ASSERT_EQ(f.last.type, grabEvent::rightDown);

        f.platform.focus(row.to);
        EXPECT_GT(f.view().actionGeneration(), generation);
        // The release has to match the press that was sent, not the finger's own button, or button
        // 1 would stay down. The missing button events show that the pending tap was dropped and
        // not sent early.
        EXPECT_EQ(f.platform.output, Output{"clone 1 up"}) << "held button released, tap void";
        EXPECT_TRUE(f.view().presses().empty());
        EXPECT_EQ(f.view().gesture().count(), 0);
        // Time enough for a surviving tap to fire: in the first test 0.1 s was sufficient.
        f.platform.advance(0.2);
        EXPECT_EQ(f.platform.output, Output{"clone 1 up"});
        EXPECT_EQ(f.savedActive(), f.defaultId.text());
    }
}

TEST(ApplicationProfiles, TheProgramsOwnWindowChangesNothing) {
    Bound f;
    f.switchOn();
    f.platform.focus(firefox);
    // Generation and status are both noted after Firefox has switched the profile, so they
    // describe the state that the program's window must leave alone.
    const std::int64_t generation = f.view().actionGeneration();
    const QString status = f.view().status()->text();
    // The controller runs inside the test, so this process's id is the program's own.
    f.platform.focus(
        ApplicationIdentity{static_cast<std::int32_t>(QCoreApplication::applicationPid()),
                            "quillbrook.desktop", "quillbrook", "Quillbrook"});
    EXPECT_EQ(f.c().profiles().activeID(), f.browserId);
    EXPECT_EQ(f.view().actionGeneration(), generation);
    EXPECT_EQ(f.view().status()->text(), status);
}

TEST(ApplicationProfiles, ChoosingInTheMenuEndsTheApplicationsProfile) {
    Bound f;
    f.platform.focus(firefox);
    ASSERT_EQ(f.c().profiles().activeID(), f.browserId);
    f.view().profileMenu()->setCurrentIndex(0);
    // Setting the index from code does not count as a user's pick in Qt, so the handler is called
    // directly; it takes the profile from the menu.
    f.c().selectProfile();
    EXPECT_EQ(f.c().profiles().activeID(), f.defaultId);
    // Both have to agree: the active profile is the one in use, the chosen one is what focus
    // changes return to.
    EXPECT_EQ(f.c().profiles().chosenID(), f.defaultId);
    EXPECT_NE(f.view().status()->text(), L("profile.application", "Browser", "Firefox"));
    // The next focus change applies the bindings again.
    f.platform.focus(editor);
    // Going by way of the editor makes this a real change of application. The manual choice holds
    // until such a change, then the binding counts again.
    f.platform.focus(firefox);
    EXPECT_EQ(f.c().profiles().activeID(), f.browserId);
}

TEST(ApplicationProfiles, RenamingTheProfileInUseRenamesItInTheStatusLine) {
    Bound f;
    f.platform.focus(firefox);
    // The active profile is renamed, which is "Browser" through its binding, not the user's
    // choice.
    ASSERT_TRUE(withDialog<NamingDialog>([&] { f.c().renameProfile(); },
                                         [](NamingDialog& dialog) {
                                             dialog.field()->setText(QStringLiteral("Web"));
                                             dialog.accept();
                                         }));
    EXPECT_EQ(f.c().profiles().profiles()[1].name, "Web");
    // The status line was composed with the old name, so it has to be written again after the
    // rename.
    EXPECT_EQ(f.view().status()->text(), L("profile.application", "Web", "Firefox"));
}

TEST(ApplicationProfiles, LaunchWatchesFocusAndTheTrayNamesTheActiveProfile) {
    // Without the window, Bound does not connect the focus watch itself. The switch below can only
    // work if the launch does it.
    Bound f(false);
    ASSERT_TRUE(f.c().applicationDidFinishLaunching());
    ASSERT_TRUE(f.finishLaunch());
    f.platform.focus(firefox);
    EXPECT_EQ(f.c().profiles().activeID(), f.browserId);
    ASSERT_NE(f.view().statusItem(), nullptr);
    // Only the end of the tooltip is compared, because the profile name follows other text.
    EXPECT_TRUE(f.view().statusItem()->toolTip().endsWith(QStringLiteral(" · Browser")));
    f.platform.focus(editor);
    EXPECT_TRUE(f.view().statusItem()->toolTip().endsWith(
        QStringLiteral(" · ") + QString::fromStdString(f.c().profiles().current().name)));
}

// The rows of the dialog by their binding key.
QListWidgetItem* row(ApplicationsDialog& dialog, const QString& key) {
    for (int i = 0; i < dialog.list()->count(); ++i) {
        // Rows are found by key because their text is translated and carries notes such as the
        // running mark.
        if (dialog.list()->item(i)->data(Qt::UserRole).toString() == key) {
            return dialog.list()->item(i);
        }
    }
    // No such row; callers check for null before they use the result.
    return nullptr;
}

TEST(ApplicationProfiles, TheDialogTicksBindingsFiltersAndMovesAnApplication) {
    Bound f;
    // Chromium is bound but neither running nor installed: it is still listed.
    f.platform.choices = {
        ApplicationChoice{firefox, "firefox", true},
        ApplicationChoice{ApplicationIdentity{std::nullopt, editor.desktopId, "", editor.name},
                          "accessories-text-editor", false}};
    // Bound to the active profile, so this row starts ticked. Firefox belongs to "Browser" and
    // starts unticked, with a note in its text.
    f.c().profiles().bind(editor.bindingKey(), f.defaultId);
    const std::int64_t generation = f.view().actionGeneration();
    bool recordingWhileOpen = false;
    const bool seen = withDialog<ApplicationsDialog>(
        [&] { f.c().chooseApplications(); },
        [&](ApplicationsDialog& dialog) {
            // Caught while the dialog is up, because the flag is cleared again by the time
            // withDialog returns.
            recordingWhileOpen = f.view().recording();
            // The two offered applications and Chromium, which is listed for its binding alone.
            ASSERT_EQ(dialog.list()->count(), 3);
            QListWidgetItem* fox = row(dialog, QStringLiteral("org.mozilla.firefox.desktop"));
            QListWidgetItem* text = row(dialog, QStringLiteral("org.gnome.TextEditor.desktop"));
            QListWidgetItem* chrome = row(dialog, QStringLiteral("chromium"));
            ASSERT_TRUE(fox && text && chrome);
            EXPECT_EQ(fox->text(), L("applications.running", "Firefox") +
                                       QStringLiteral(" \u2014 ") +
                                       L("applications.elsewhere", "Browser"));
            // The tick stands for a binding to the active profile only; one to another profile
            // shows in the text.
            EXPECT_EQ(fox->checkState(), Qt::Unchecked);
            EXPECT_EQ(text->checkState(), Qt::Checked);

            // Upper case finds "Firefox", so the filter ignores case. It hides rows and does not
            // remove them, which keeps the three pointers usable for the ticks below.
            dialog.filter()->setText(QStringLiteral("FIRE"));
            EXPECT_FALSE(fox->isHidden());
            EXPECT_TRUE(text->isHidden());
            EXPECT_TRUE(chrome->isHidden());
            dialog.filter()->clear();
            EXPECT_FALSE(text->isHidden());

            // Ticking moves Firefox here from "Browser", since an application belongs to one
            // profile at a time. Unticking the editor leaves it without a binding.
            fox->setCheckState(Qt::Checked);
            text->setCheckState(Qt::Unchecked);
            dialog.accept();
        });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(recordingWhileOpen);
    EXPECT_FALSE(f.view().recording());
    EXPECT_GT(f.view().actionGeneration(), generation);
    const auto& profiles = f.c().profiles().profiles();
    // The exact lists show the move from both sides: Firefox is gone from "Browser", the editor is
    // gone altogether, and Chromium, which was not touched, keeps its place.
    EXPECT_EQ(profiles[0].applications, std::vector<std::string>{"org.mozilla.firefox.desktop"});
    EXPECT_EQ(profiles[1].applications, std::vector<std::string>{"chromium"});

    // Now Firefox brings the user's own profile, i.e. no switch at all.
    f.platform.focus(firefox);
    EXPECT_EQ(f.c().profiles().activeID(), f.defaultId);
}

TEST(ApplicationProfiles, CancellingTheDialogChangesNoBinding) {
    Bound f;
    f.platform.choices = {ApplicationChoice{firefox, "firefox", true}};
    // Taken before the dialog opens; the tick below must be forgotten on reject and never reach
    // the file.
    const auto before = f.settingsFile();
    ASSERT_TRUE(withDialog<ApplicationsDialog>([&] { f.c().chooseApplications(); },
                                               [](ApplicationsDialog& dialog) {
                                                   dialog.list()->item(0)->setCheckState(
                                                       Qt::Checked);
                                                   dialog.reject();
                                               }));
    EXPECT_EQ(f.settingsFile(), before);
}

TEST(ApplicationProfiles, TheDialogOffersNeitherTheProgramNorItsOwnWindow) {
    // The program can turn up in two shapes: as its installed entry, with a desktop id and no
    // process id, and as a running window, with this process's id and no desktop id. Both have to
    // be left out.
    Bound f;
    f.platform.choices = {
        ApplicationChoice{firefox, "firefox", true},
        ApplicationChoice{ApplicationIdentity{std::nullopt,
                                              "io.github.quillbrook.Quillbrook.desktop", "",
                                              "Quillbrook"},
                          "io.github.quillbrook.Quillbrook", false},
        ApplicationChoice{
            ApplicationIdentity{static_cast<std::int32_t>(QCoreApplication::applicationPid()), "",
                                "quillbrook", "Quillbrook"},
            "", true}};
    QStringList keys;
    ASSERT_TRUE(withDialog<ApplicationsDialog>(
        [&] { f.c().chooseApplications(); },
        [&](ApplicationsDialog& dialog) {
            for (int i = 0; i < dialog.list()->count(); ++i) {
                // The keys are copied out because the dialog is closed before they are compared.
                keys << dialog.list()->item(i)->data(Qt::UserRole).toString();
            }
            dialog.reject();
        }));
    // Chromium is the fixture's binding of another profile, listed as such.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("org.mozilla.firefox.desktop"),
                                 QStringLiteral("chromium")}));
}

TEST(ApplicationProfiles, TheDialogSaysWhenGnomeShellsExtensionIsOffAndSwitchesItOn) {
    using Kind = FocusExtensionState::Kind;
    struct Case {
        const char* name;
        Kind state;
        bool enableSucceeds;
        const char* notice; // nullptr: no line
        bool button;
        const char* afterClick; // the line after the button, when there is one
    };
    // Only the off state offers the button. An extension that is not loaded gets a line but no
    // button, and the first two states show neither.
    for (const Case& row :
         {Case{"not GNOME on Wayland", Kind::notNeeded, true, nullptr, false, nullptr},
          Case{"on", Kind::on, true, nullptr, false, nullptr},
          Case{"not loaded", Kind::notFound, true, "extension.missing", false, nullptr},
          Case{"off, switched on", Kind::off, true, "extension.off", true, "extension.enabled"},
          Case{"off, the shell refuses", Kind::off, false, "extension.off", true,
               "extension.failed"}}) {
        SCOPED_TRACE(row.name);
        Bound f;
        // Set before the dialog opens, so that it meets the state of this row from the start.
        f.platform.extension = {row.state, "quillbrook-focus@quillbrook.github.io"};
        f.platform.extensionEnableSucceeds = row.enableSucceeds;
        ASSERT_TRUE(withDialog<ApplicationsDialog>(
            [&] { f.c().chooseApplications(); },
            [&](ApplicationsDialog& dialog) {
                // Asks whether the line would show within the dialog, whatever the state of the
                // dialog itself.
                EXPECT_EQ(dialog.extensionNotice()->isVisibleTo(&dialog), row.notice != nullptr);
                if (row.notice != nullptr) {
                    EXPECT_EQ(dialog.extensionNotice()->text(), L(row.notice));
                }
                EXPECT_EQ(dialog.extensionButton()->isVisibleTo(&dialog), row.button);
                if (row.button) {
                    dialog.extensionButton()->click();
                    EXPECT_EQ(dialog.extensionNotice()->text(), L(row.afterClick));
                    // Success takes the button away; a refusal leaves it there with the failure
                    // line beside it.
                    EXPECT_EQ(dialog.extensionButton()->isVisibleTo(&dialog), !row.enableSucceeds);
                }
                dialog.reject();
            }));
        // Opening the dialog alone must not switch anything on: the count is one after a click and
        // zero in the rows without a button.
        EXPECT_EQ(f.platform.extensionEnables, row.button ? 1 : 0);
    }
}

} // namespace
} // namespace qb::test
