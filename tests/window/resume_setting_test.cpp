// SPDX-License-Identifier: GPL-3.0-or-later
// "Turn gestures back on when the mouse reconnects": the box reads the settings file as
// QSettings and people write it, and its save goes the way every save goes: on a full disk
// the status line says so, the choice stays in effect and the next save that gets through
// stores it. The full disk is a small tmpfs in a mount namespace of the test's own.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"
#include "skip_report.h"

namespace {

std::string smallDisk;        // a tmpfs of a few pages the tests' temporary files live on
std::string smallDiskProblem; // why there is none

bool writeWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Before any thread exists: a mount namespace (within a user namespace when not root) with a
// 64 KiB tmpfs, which TMPDIR then names.
void mountSmallDisk() {
    char directory[] = "/tmp/qb-small-disk-XXXXXX";
    if (::mkdtemp(directory) == nullptr) {
        smallDiskProblem = "mkdtemp failed";
        return;
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool root = uid == 0;
    if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        smallDiskProblem = std::string("no mount namespace: ") + std::strerror(errno);
        ::rmdir(directory);
        return;
    }
    if (!root && (!writeWhole("/proc/self/setgroups", "deny") ||
                  !writeWhole("/proc/self/uid_map",
                              std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                  !writeWhole("/proc/self/gid_map",
                              std::to_string(gid) + " " + std::to_string(gid) + " 1"))) {
        smallDiskProblem = "no id maps for the user namespace";
        return;
    }
    // Nothing mounted here shows outside, and it goes with the process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", directory, "tmpfs", 0, "size=64k,mode=0700") != 0) {
        smallDiskProblem = std::string("no tmpfs: ") + std::strerror(errno);
        return;
    }
    smallDisk = directory;
    ::setenv("TMPDIR", directory, 1);
}

// Fills the disk of `directory` to the last byte; the file goes when the filler is destroyed.
class Filler {
public:
    explicit Filler(const QString& directory)
        : path_(QFile::encodeName(QDir(directory).filePath(QStringLiteral("filler")))) {
        const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        if (fd >= 0) {
            for (std::size_t size = block.size(); size > 0; size /= 2) {
                while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
                }
            }
            ::close(fd);
        }
    }
    ~Filler() { ::unlink(path_.constData()); }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;

private:
    QByteArray path_;
};

// What the next start reads from the file for the box: through a copy, since QSettings keeps
// this process's own view of the path.
QString storedResume(const qb::test::ControllerFixture& f) {
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("copy.conf"));
    if (!QFile::copy(f.settings->path(), copy)) {
        return QStringLiteral("(no file)");
    }
    return QSettings(copy, QSettings::IniFormat)
        .value(QStringLiteral("resumeGesturesOnReconnect"), QStringLiteral("(absent)"))
        .toString();
}

void writeResume(const QString& path, const QByteArray& value) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nresumeGesturesOnReconnect=" + value + "\n");
}

TEST(ResumeSetting, ReadsAsWritten) {
    const struct {
        const char* written;
        bool on;
    } cases[] = {{"false", false}, {"true", true}, {"0", false},   {"1", true},
                 {"Off", false},   {"YES", true},  {"maybe", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        qb::test::ControllerFixture f(false);
        writeResume(f.settings->path(), c.written);
        ASSERT_TRUE(f.c().applicationDidFinishLaunching());
        EXPECT_EQ(f.view().resumeOnReconnect()->isChecked(), c.on);
    }
}

TEST(ResumeSetting, AFullDiskSaysSoAndTheNextSaveStoresIt) {
    if (smallDisk.empty()) {
        GTEST_SKIP() << smallDiskProblem;
    }
    qb::test::ControllerFixture f(false);
    ASSERT_TRUE(f.c().applicationDidFinishLaunching());
    QCheckBox* box = f.view().resumeOnReconnect();
    ASSERT_TRUE(box->isChecked());
    {
        Filler full(f.home.path());
        box->click();
        EXPECT_EQ(f.view().status()->text(), qb::L("error.save", f.settings->path()));
        EXPECT_FALSE(box->isChecked()); // in effect all the same
        EXPECT_EQ(storedResume(f), QStringLiteral("(no file)"));
    }
    // Room again: the next save, of anything, stores the box as well.
    QComboBox* popup = f.view().actionMenus().at(4);
    popup->setCurrentIndex(static_cast<int>(qb::action::copy));
    f.c().changed(popup);
    EXPECT_EQ(f.view().status()->text(), qb::L("settings.saved"));
    EXPECT_EQ(storedResume(f), QStringLiteral("0"));
}

} // namespace

int main(int argc, char** argv) {
    mountSmallDisk();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qb::loadLocalization(
        QDir(QStringLiteral(QB_TEST_DATA_DIR)).filePath(QStringLiteral("translations")));
    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        testing::InitGoogleTest(&argc, argv);
        status = qb::test::runAllTestsReportingSkips();
    }
    if (!smallDisk.empty()) {
        ::umount2(smallDisk.c_str(), MNT_DETACH);
        ::rmdir(smallDisk.c_str()); // the directory beneath, in the outer file system
    }
    return status;
}
