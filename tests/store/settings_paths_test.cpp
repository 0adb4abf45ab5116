// SPDX-License-Identifier: GPL-3.0-or-later
// What stands at the settings file's path and at its lock's: a FIFO there would block the
// first open for ever, a directory at the lock would make every save wait for ever, and a lock
// nobody can tie to a process would hold the first save for 30 s. The real Controller starts
// over each, in its normal time, says why in the status line, runs on with the defaults and
// leaves what it found alone.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"
#include "profile_store.h"
#include "timeouts.h"

namespace qb::test {
namespace {

// Ends the process when a case takes longer than any start or save can: a hang is a failure
// that says where, not a test that never ends.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, scaled(std::chrono::seconds(20)),
                                  [this] { return over_; })) {
                  std::fprintf(stderr, "FAIL: %s: still not done after 20 s (x%.1f): hung\n", what,
                               timeoutScale());
                  std::fflush(stderr);
                  ::_exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread thread_;
};

enum class Planted { fifo, directory };
enum class At { settings, lock };

struct Case {
    const char* name;
    Planted planted;
    At at;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

bool plant(Planted planted, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return planted == Planted::fifo ? ::mkfifo(name.constData(), 0600) == 0
                                    : ::mkdir(name.constData(), 0700) == 0;
}

bool stillThere(Planted planted, const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return false;
    }
    return planted == Planted::fifo ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode);
}

QString statusText(ControllerFixture& f) {
    return f.view().status()->text();
}

// Chooses an action for a slot in its popup, as the user does.
void chooseAction(ControllerFixture& f, int slot, std::int64_t code) {
    QComboBox* popup = f.view().actionMenus().at(static_cast<std::size_t>(slot));
    popup->setCurrentIndex(static_cast<int>(code));
    f.c().changed(popup);
}

class InTheWay : public ::testing::TestWithParam<Case> {};

TEST_P(InTheWay, StartsWithDefaultsSaysWhyAndLeavesItAlone) {
    const Case& c = GetParam();
    ControllerFixture f(false);
    const QString file = f.settings->path();
    const QString path = c.at == At::settings ? file : file + QStringLiteral(".lock");
    if (c.at == At::lock) {
        // A file with a profile of its own: read as usual, only saving is in the way.
        SettingsStore existing(file);
        ProfileStore before(existing, "Mine");
    }
    ASSERT_TRUE(plant(c.planted, path));
    const QString expected =
        c.at == At::settings ? L("error.settings.notfile", path) : L("error.settings.lock", path);
    {
        Watchdog watchdog(c.name);
        ASSERT_TRUE(f.c().applicationDidFinishLaunching());
        EXPECT_TRUE(f.view().window()->isVisible());
        EXPECT_EQ(statusText(f), expected);
        EXPECT_EQ(f.c().profiles().current().name, c.at == At::settings ? "Default" : "Mine");
        // A change stays in effect; its save fails, saying why, and does not wait.
        chooseAction(f, 4, action::copy);
        EXPECT_EQ(statusText(f), expected);
        EXPECT_EQ(f.c().profiles().current().actions.at(4), action::copy);
    }
    EXPECT_TRUE(stillThere(c.planted, path));
}

const Case cases[] = {
    {"a FIFO at the settings file", Planted::fifo, At::settings},
    {"a directory at the settings file", Planted::directory, At::settings},
    {"a FIFO at its lock", Planted::fifo, At::lock},
    {"a directory at its lock", Planted::directory, At::lock},
};

INSTANTIATE_TEST_SUITE_P(Paths, InTheWay, ::testing::ValuesIn(cases),
                         [](const auto& param) { return std::to_string(param.index); });

// A lock QLockFile cannot tie to a process (written by something else, or cut short), fresh
// and held by nobody: the first save takes it away instead of waiting until it is 30 s old.
TEST(SettingsLock, GarbageNobodyHoldsDoesNotHoldUpTheFirstSave) {
    ControllerFixture f(false);
    QFile lock(f.settings->path() + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("\xff\xfe garbage\n");
    lock.close();
    const auto started = std::chrono::steady_clock::now();
    {
        Watchdog watchdog("a garbage lock");
        ASSERT_TRUE(f.c().applicationDidFinishLaunching());
        chooseAction(f, 4, action::copy);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    const StoredProfiles stored = f.stored();
    ASSERT_TRUE(stored.active);
    EXPECT_EQ(stored.active->actions.at(4), action::copy);
    EXPECT_FALSE(QFileInfo::exists(lock.fileName()));
}

// What saves killed before their rename left beside the file goes at the next start; a copy
// the user made stays.
TEST(InterruptedSaves, LeftoversGoAtStartTheUsersCopiesStay) {
    ControllerFixture f(false);
    const QString file = f.settings->path();
    const QStringList leftovers = {file + QStringLiteral(".aB3xYz"),
                                   file + QStringLiteral(".Q9k2LM")};
    const QStringList kept = {file + QStringLiteral(".backup"), file + QStringLiteral(".202401"),
                              file + QStringLiteral(".aB3xYz7"), file + QStringLiteral(".old"),
                              QFileInfo(file).absolutePath() +
                                  QStringLiteral("/other.conf.aB3xYz")};
    for (const QString& path : leftovers + kept) {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("[General]\n");
    }
    const QString directory = file + QStringLiteral(".Dir123");
    ASSERT_TRUE(QDir().mkdir(directory));
    const QString link = file + QStringLiteral(".Lnk123");
    ASSERT_TRUE(QFile::link(kept.first(), link));

    ASSERT_TRUE(f.c().applicationDidFinishLaunching());
    for (const QString& path : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    for (const QString& path : kept + QStringList{directory}) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

} // namespace
} // namespace qb::test
