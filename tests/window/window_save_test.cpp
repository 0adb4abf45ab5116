// SPDX-License-Identifier: GPL-3.0-or-later
// A settings write that fails is shown, over the real settings file: the status line says so,
// the change stays in effect, and the next change that can be written stores everything; a
// save is reported only once it really reached the file.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"
#include "modal.h"
#include "naming_dialog.h"
#include "qt_test_main.h"

using qb::test::ControllerFixture;
using qb::test::withDialog;

namespace {

// Creates a profile of that name through the naming dialog, as the user does.
void createProfile(ControllerFixture& f, const QString& name) {
    withDialog<qb::NamingDialog>([&] { f.c().newProfile(); },
                                 [&](qb::NamingDialog& dialog) {
                                     dialog.field()->setText(name);
                                     dialog.accept();
                                 });
}

// Chooses an action for a slot in its popup, as the user does.
void chooseAction(ControllerFixture& f, int slot, std::int64_t code) {
    QComboBox* popup = f.view().actionMenus().at(static_cast<std::size_t>(slot));
    popup->setCurrentIndex(static_cast<int>(code));
    f.c().changed(popup);
}

struct Stored {
    QStringList names;
    std::int64_t firstTap = -1; // the active profile's one-finger tap
};

// What a second start reads from the same file.
Stored stored(const ControllerFixture& f) {
    const qb::test::StoredProfiles reread = f.stored();
    Stored result;
    for (const qb::WorkProfile& profile : reread.profiles) {
        result.names << QString::fromStdString(profile.name);
    }
    if (reread.active) {
        result.firstTap = reread.active->actions.at(4);
    }
    return result;
}

} // namespace

class WindowSaveTest : public QObject {
    Q_OBJECT

private slots:
    void fileReplacedByADirectory();
    void readOnlyDirectory();
};

void WindowSaveTest::fileReplacedByADirectory() {
    ControllerFixture f;
    const QString path = f.settings->path();
    const QString before = f.view().status()->text();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));

    createProfile(f, QStringLiteral("Work"));
    // Said as what it is: something other than a file stands where the settings go.
    const QString failed = qb::L("error.settings.notfile", path);
    QCOMPARE(f.view().status()->text(), failed);
    // Kept in memory: the window shows it and works with it.
    QCOMPARE(f.view().profileMenu()->currentText(), QStringLiteral("Work"));
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{2});

    // A further change that cannot be written either: still no word of success.
    chooseAction(f, 4, qb::action::copy);
    QCOMPARE(f.view().status()->text(), failed);

    // The file can be written again: the next change stores everything kept so far.
    QVERIFY(QDir().rmdir(path));
    chooseAction(f, 5, qb::action::paste);
    QCOMPARE(f.view().status()->text(), qb::L("settings.saved"));
    const Stored after = stored(f);
    QCOMPARE(after.names.size(), 2);
    QVERIFY(after.names.contains(QStringLiteral("Work")));
    QCOMPARE(after.firstTap, qb::action::copy);

    // Saves that go well say nothing more.
    f.view().status()->setText(before);
    chooseAction(f, 6, qb::action::cut);
    QCOMPARE(f.view().status()->text(), before);
}

void WindowSaveTest::readOnlyDirectory() {
    if (::geteuid() == 0) {
        QSKIP("root writes into a read-only directory; the directory case covers the path");
    }
    ControllerFixture f;
    const QString directory = f.home.path();
    const QByteArray file = QFile::encodeName(f.settings->path());
    // Both read-only: a writable file in a read-only directory is still written in place.
    QVERIFY(::chmod(file.constData(), 0400) == 0);
    QVERIFY(::chmod(QFile::encodeName(directory).constData(), 0500) == 0);
    createProfile(f, QStringLiteral("Evening"));
    const QString failed = qb::L("error.save", f.settings->path());
    QCOMPARE(f.view().status()->text(), failed);
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{2});
    QVERIFY(!stored(f).names.contains(QStringLiteral("Evening")));

    QVERIFY(::chmod(QFile::encodeName(directory).constData(), 0700) == 0);
    QVERIFY(::chmod(file.constData(), 0600) == 0);
    chooseAction(f, 4, qb::action::undo);
    QCOMPARE(f.view().status()->text(), qb::L("settings.saved"));
    QVERIFY(stored(f).names.contains(QStringLiteral("Evening")));
}

QB_QT_TEST_MAIN(WindowSaveTest)
#include "window_save_test.moc"
