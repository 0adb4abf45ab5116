// SPDX-License-Identifier: GPL-3.0-or-later
// Starting with the session: the autostart entry the window's checkbox writes and removes, a
// start from that entry as GLib's launcher makes it (no window where a tray is), and "Switch
// gestures on at start" with the checks of a switch by the user, now or once the mouse and the
// permissions come.
#include <chrono>
#include <thread>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "autostart_entry.h"
#include "command_line.h"
#include "controller_fixture.h"
#include "localization.h"
#include "timeouts.h"

namespace qb::test {
namespace {

QString autostartPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/io.github.quillbrook.Quillbrook.desktop");
}

QCheckBox* box(ControllerFixture& f, const char* name) {
    return f.view().window()->findChild<QCheckBox*>(QString::fromLatin1(name));
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The entry's Exec value, as written.
QString execOf(const QString& path) {
    for (const QString& line : readAll(path).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            return line.mid(5);
        }
    }
    return {};
}

TEST(Autostart, TheCheckboxWritesAndRemovesTheEntry) {
    QFile::remove(autostartPath());
    ControllerFixture f;
    QCheckBox* start = box(f, "startAtLogin");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isChecked());

    start->click();
    EXPECT_TRUE(start->isChecked());
    ASSERT_TRUE(QFile::exists(autostartPath()));
    EXPECT_EQ(AutostartEntry::commandOf(execOf(autostartPath())),
              (QStringList{AutostartEntry::programName(QCoreApplication::applicationFilePath()),
                           QStringLiteral("--tray")}));
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {autostartPath()});
        ASSERT_TRUE(check.waitForFinished());
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }

    start->click();
    EXPECT_FALSE(start->isChecked());
    EXPECT_FALSE(QFile::exists(autostartPath()));
}

TEST(Autostart, TheBoxShowsWhatTheDesktopsSettingsMade) {
    struct Case {
        const char* name;
        const char* extra; // appended to the written entry; nullptr: the entry is removed
        bool enabled;
    };
    for (const Case& row :
         {Case{"as written", "", true}, Case{"switched off (Hidden)", "Hidden=true\n", false},
          Case{"switched off (GNOME)", "X-GNOME-Autostart-enabled=false\n", false},
          Case{"removed", nullptr, false}}) {
        SCOPED_TRACE(row.name);
        ControllerFixture f;
        QCheckBox* start = box(f, "startAtLogin");
        AutostartEntry entry;
        ASSERT_TRUE(entry.setEnabled(true, QStringLiteral("quillbrook")));
        f.c().show();
        EXPECT_TRUE(start->isChecked());
        if (row.extra == nullptr) {
            QFile::remove(autostartPath());
        } else {
            QString text =
                readAll(autostartPath())
                    .replace(QStringLiteral("X-GNOME-Autostart-enabled=true\n"), QString());
            QFile file(autostartPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write((text + QString::fromLatin1(row.extra)).toUtf8());
        }
        f.c().show(); // the box is read again whenever the window is shown
        EXPECT_EQ(start->isChecked(), row.enabled);
        // Ticked again, the entry is written anew and starts the program at login.
        if (!row.enabled) {
            start->click();
            EXPECT_TRUE(AutostartEntry().enabled());
        }
        QFile::remove(autostartPath());
    }
}

TEST(Autostart, AnEntryThatCannotBeWrittenIsSaid) {
    ControllerFixture f;
    // The autostart directory is a file: nothing can be written below it.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir(config + QStringLiteral("/autostart")).removeRecursively();
    {
        QFile blocker(config + QStringLiteral("/autostart"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QCheckBox* start = box(f, "startAtLogin");
    start->click();
    EXPECT_FALSE(start->isChecked());
    EXPECT_EQ(f.view().status()->text(), L("error.autostart", autostartPath()));
    QFile::remove(config + QStringLiteral("/autostart"));
}

TEST(Autostart, ExecQuotesWhatTheFormatReserves) {
    struct Case {
        QString program;
        QString exec; // as it stands in the file
    };
    const std::vector<Case> cases = {
        {QStringLiteral("quillbrook"), QStringLiteral("quillbrook --tray")},
        {QStringLiteral("/opt/My Apps/quillbrook"),
         QStringLiteral("\"/opt/My Apps/quillbrook\" --tray")},
        // Inside quotes " ` $ and \ take a backslash; the string value doubles every backslash
        // again; a percent sign is doubled as no field code.
        {QStringLiteral("/tmp/a\"b`c$d\\e%f"),
         QStringLiteral("\"/tmp/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\" --tray")},
        {QStringLiteral("/home/zoë/bin/quillbrook"),
         QStringLiteral("/home/zoë/bin/quillbrook --tray")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.program.toStdString());
        const QStringList command{row.program, QStringLiteral("--tray")};
        EXPECT_EQ(AutostartEntry::execValue(command), row.exec);
        EXPECT_EQ(AutostartEntry::commandOf(row.exec), command);
    }
}

// A stand-in for the program in a directory whose name needs every kind of quoting: it writes
// the arguments it was started with, one a line, then ends. (No percent sign: GLib looks for
// the program before it turns "%%" into "%", so it would not find it; the quoting of one is
// in the table above.)
struct StandIn {
    QTemporaryDir home;
    QString program;
    QString output;
    StandIn() {
        QDir(home.path()).mkpath(QStringLiteral("a \"quoted\" $dir `x`"));
        program = home.filePath(QStringLiteral("a \"quoted\" $dir `x`/quillbrook"));
        output = home.filePath(QStringLiteral("arguments"));
        QFile script(program);
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1.new' && "
                                    "mv '%1.new' '%1'\n")
                         .arg(output)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

TEST(Autostart, AStartFromTheEntryShowsNoWindowWhereATrayIs) {
    StandIn standIn;
    QTemporaryDir autostart;
    AutostartEntry entry(autostart.path());
    ASSERT_TRUE(entry.setEnabled(true, standIn.program));

    QProcess launcher;
    launcher.start(QStringLiteral(QB_LAUNCH_ENTRY), {entry.path()});
    ASSERT_TRUE(launcher.waitForFinished(30000));
    if (launcher.exitCode() == 77) {
        GTEST_SKIP() << launcher.readAllStandardOutput().toStdString();
    }
    ASSERT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardOutput().toStdString();
    const auto deadline = std::chrono::steady_clock::now() + scaled(std::chrono::seconds(10));
    while (!QFile::exists(standIn.output) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QStringList arguments = readAll(standIn.output).split(u'\n');
    arguments.removeAll(QString());
    ASSERT_EQ(arguments, (QStringList{standIn.program, QStringLiteral("--tray")}));

    // The program started with those arguments.
    std::vector<std::string> argv;
    for (const QString& argument : arguments) {
        argv.push_back(argument.toStdString());
    }
    const CommandLine line = parseCommandLine(argv);
    ASSERT_EQ(line.mode, RunMode::application);
    ASSERT_TRUE(line.trayOnly);
    LaunchOptions options;
    options.trayOnly = line.trayOnly;

    ControllerFixture withTray(false);
    ASSERT_TRUE(withTray.c().applicationDidFinishLaunching(options));
    EXPECT_NE(withTray.view().statusItem(), nullptr);
    EXPECT_FALSE(withTray.view().window()->isVisible());
    withTray.platform.advance(60);
    EXPECT_FALSE(withTray.view().window()->isVisible());
    withTray.view().statusItem()->contextMenu()->actions().first()->trigger(); // Open
    EXPECT_TRUE(withTray.view().window()->isVisible());

    // Without a tray the window comes after a while, so the program is never out of reach.
    ControllerFixture noTray(false);
    noTray.platform.tray = false;
    ASSERT_TRUE(noTray.c().applicationDidFinishLaunching(options));
    EXPECT_FALSE(noTray.view().window()->isVisible());
    noTray.platform.advance(10);
    EXPECT_TRUE(noTray.view().window()->isVisible());
}

// "Switch gestures on at start", stored as the window's checkbox writes it.
void switchOnAtStart(ControllerFixture& f, bool on) {
    f.settings->writeInteger("startGesturesOn", on ? 1 : 0);
}

TEST(GesturesAtStart, OffByDefaultAndTheBoxKeepsTheChoice) {
    {
        ControllerFixture f(false);
        ASSERT_TRUE(f.c().applicationDidFinishLaunching());
        EXPECT_FALSE(f.c().gesturesOn());
        QCheckBox* atStart = box(f, "gesturesAtStart");
        ASSERT_NE(atStart, nullptr);
        EXPECT_FALSE(atStart->isChecked());
        atStart->click();
        EXPECT_EQ(f.settings->readText("startGesturesOn"), std::optional<std::string>("1"));
    }
}

TEST(GesturesAtStart, OnAsSoonAsTheMouseAndThePermissionsAllow) {
    struct Case {
        const char* name;
        bool mouseAtStart;
        bool permissionsAtStart;
        bool grab;
        bool onAtStart;   // right after the launch
        bool onWhenReady; // once the mouse came and the permissions were granted
    };
    for (const Case& row : {
             Case{"all there", true, true, true, true, true},
             Case{"the mouse comes later", false, true, true, false, true},
             Case{"the permissions come later", true, false, true, false, true},
             Case{"the grab fails: one try, then off as after a failed click", true, true, false,
                  false, false},
         }) {
        SCOPED_TRACE(row.name);
        ControllerFixture f(false);
        switchOnAtStart(f, true);
        f.platform.sensorConnects = row.mouseAtStart;
        f.platform.postAllowed = row.permissionsAtStart;
        f.platform.watchAllowed = row.permissionsAtStart;
        f.platform.grabSucceeds = row.grab;
        ASSERT_TRUE(f.c().applicationDidFinishLaunching());
        EXPECT_EQ(f.c().gesturesOn(), row.onAtStart);
        if (!row.mouseAtStart) {
            // Without a mouse no permission is asked: the checks keep toggle()'s order.
            EXPECT_EQ(f.platform.grabEnables, 0);
        }
        f.platform.sensorConnects = true;
        f.platform.postAllowed = true;
        f.platform.watchAllowed = true;
        if (!row.mouseAtStart) {
            f.c().deviceChanged({DeviceChange::Kind::mouseAdded, "/dev/input/event7"});
        }
        f.c().refresh();
        f.c().refresh();
        EXPECT_EQ(f.c().gesturesOn(), row.onWhenReady);
        EXPECT_EQ(f.platform.grabEnables, 1); // one try, whatever it gave
    }
}

TEST(GesturesAtStart, TheUsersOwnChoiceComesFirst) {
    // Switched off by the user (the checkbox, the tray, the command line) before the mouse
    // came: the switch-on at start is given up.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        ControllerFixture f(false);
        switchOnAtStart(f, true);
        f.platform.sensorConnects = false;
        ASSERT_TRUE(f.c().applicationDidFinishLaunching());
        switch (way) {
        case 0:
            f.view().gesturesSwitch()->click(); // ticks it: refused without a mouse
            break;
        case 1:
            f.c().setGestures(false);
            break;
        case 2:
            f.c().control({ControlCommand::Kind::gesturesOff, {}});
            break;
        }
        f.platform.sensorConnects = true;
        f.c().deviceChanged({DeviceChange::Kind::mouseAdded, "/dev/input/event7"});
        f.c().refresh();
        EXPECT_FALSE(f.c().gesturesOn());
    }
}

} // namespace
} // namespace qb::test
