// SPDX-License-Identifier: GPL-3.0-or-later
// The session watcher against a logind stand-in on a private system bus: a dbus-daemon of the
// system kind of its own, DBUS_SYSTEM_BUS_ADDRESS pointing at it, and qb_fake_logind
// speaking logind's interface under its real name.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "loop_gap.h"
#include "session_watcher.h"
#include "timeouts.h"

namespace qb {
namespace {

constexpr int kStartMs = 10000;
constexpr int kSignalMs = 3000;

QString skipReason;
std::unique_ptr<QTemporaryDir> busDir;
std::unique_ptr<QProcess> busDaemon;
std::unique_ptr<QProcess> logind;

// Waits for a line that starts with `prefix` on the process's stdout.
bool waitForLine(QProcess& process, const QByteArray& prefix, int ms = kStartMs) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            if (process.readLine().startsWith(prefix)) {
                return true;
            }
        }
        if (process.state() == QProcess::NotRunning) {
            return false;
        }
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

// Started before the first use of the system bus in this process.
QString startBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        return QStringLiteral("dbus-daemon is not installed");
    }
    busDir = std::make_unique<QTemporaryDir>();
    const QString config = busDir->filePath(QStringLiteral("system.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("cannot write the bus configuration");
    }
    file.write(
        QStringLiteral(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)")
            .arg(busDir->path())
            .toUtf8());
    file.close();
    busDaemon = std::make_unique<QProcess>();
    busDaemon->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!waitForLine(*busDaemon, "unix:")) {
        return QStringLiteral("the private bus did not start: ") +
               QString::fromUtf8(busDaemon->readAllStandardError());
    }
    const QString address = QStringLiteral("unix:path=%1/system_bus_socket").arg(busDir->path());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    logind = std::make_unique<QProcess>();
    logind->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logind->start(QStringLiteral(QB_FAKE_LOGIND), {});
    if (!waitForLine(*logind, "ready")) {
        return QStringLiteral("the logind stand-in did not start");
    }
    return {};
}

void command(const char* line) {
    logind->write(QByteArray(line) + '\n');
    ASSERT_TRUE(waitForLine(*logind, "ok")) << line;
}

// Processes events until `done` holds or the time is up.
template <typename Condition> bool waitUntil(Condition done, int ms = kSignalMs) {
    const QDeadlineTimer deadline(static_cast<qint64>(ms * test::timeoutScale()));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Processes events until `spy` has `count` emissions or the time is up.
bool waitForSignals(QSignalSpy& spy, int count) {
    return waitUntil([&] { return spy.count() >= count; });
}

// Processes events until the watcher has its start-up answers.
bool started(const SessionWatcher& watcher) {
    return waitUntil([&] { return !watcher.starting(); });
}

class SessionWatcherTest : public testing::Test {
protected:
    void SetUp() override {
        if (!skipReason.isEmpty()) {
            GTEST_SKIP() << skipReason.toStdString();
        }
        command("delay 0");
        command("active 1");
        command("locked-hint 0");
        command("unlock");
        QCoreApplication::processEvents();
    }
};

TEST_F(SessionWatcherTest, FindsTheSessionByItsIdOrByTheProcess) {
    qputenv("XDG_SESSION_ID", "c7");
    const SessionWatcher byId;
    ASSERT_TRUE(started(byId));
    EXPECT_EQ(byId.sessionPath().toStdString(), "/org/freedesktop/login1/session/c7");
    // An id logind does not know falls back to the process's own session.
    qputenv("XDG_SESSION_ID", "nope");
    const SessionWatcher fallback;
    ASSERT_TRUE(started(fallback));
    EXPECT_TRUE(fallback.watching());
    qunsetenv("XDG_SESSION_ID");
    const SessionWatcher byPid;
    ASSERT_TRUE(started(byPid));
    EXPECT_TRUE(byPid.watching());
    EXPECT_TRUE(byPid.usable());
}

TEST_F(SessionWatcherTest, ReadsTheActivePropertyAtStart) {
    command("active 0");
    const SessionWatcher watcher;
    // Active until logind has answered; the answer comes as a change.
    EXPECT_TRUE(watcher.usable());
    QSignalSpy spy(&watcher, &SessionWatcher::usableChanged);
    ASSERT_TRUE(started(watcher));
    ASSERT_TRUE(watcher.watching());
    EXPECT_FALSE(watcher.usable());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
}

// A logind that takes its time: the watcher's start returns at once, the loop goes on turning
// while the question is out, and the late answer still applies.
TEST_F(SessionWatcherTest, TheLoopTurnsWhileLogindIsSlowToAnswer) {
    constexpr int delayMs = 2000;
    command("active 0");
    command(QByteArray("delay ").append(QByteArray::number(delayMs)).constData());
    // The longest time the loop did not turn, from before the watcher's start to the answer.
    test::LoopGapMeter gaps;
    gaps.start();
    const SessionWatcher watcher;
    EXPECT_TRUE(watcher.starting());
    EXPECT_TRUE(watcher.usable());
    ASSERT_TRUE(waitUntil([&] { return !watcher.starting(); }, kSignalMs + delayMs));
    EXPECT_TRUE(watcher.watching());
    EXPECT_FALSE(watcher.usable());
    // A start that waited for the answer would leave a gap of the whole delay. The grab gives
    // up on the main thread after 1 s; a loop that only waits for its turn stays far below.
    EXPECT_LT(gaps.longest(), 1000) << "the main loop stood still while logind was asked";
}

TEST_F(SessionWatcherTest, FollowsActiveThroughPropertiesChanged) {
    SessionWatcher watcher;
    ASSERT_TRUE(started(watcher));
    ASSERT_TRUE(watcher.watching());
    QSignalSpy spy(&watcher, &SessionWatcher::usableChanged);
    command("active 0");
    ASSERT_TRUE(waitForSignals(spy, 1));
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(watcher.usable());
    command("active 1");
    ASSERT_TRUE(waitForSignals(spy, 2));
    EXPECT_TRUE(spy.at(1).at(0).toBool());
    EXPECT_TRUE(watcher.usable());
}

TEST_F(SessionWatcherTest, LockAndUnlockAndTheLockedHint) {
    SessionWatcher watcher;
    ASSERT_TRUE(started(watcher));
    ASSERT_TRUE(watcher.watching());
    QSignalSpy spy(&watcher, &SessionWatcher::usableChanged);
    command("lock");
    ASSERT_TRUE(waitForSignals(spy, 1));
    EXPECT_FALSE(watcher.usable());
    command("unlock");
    ASSERT_TRUE(waitForSignals(spy, 2));
    EXPECT_TRUE(watcher.usable());
    command("locked-hint 1");
    ASSERT_TRUE(waitForSignals(spy, 3));
    EXPECT_FALSE(watcher.usable());
    command("locked-hint 0");
    ASSERT_TRUE(waitForSignals(spy, 4));
    EXPECT_TRUE(watcher.usable());
}

TEST_F(SessionWatcherTest, ComingBackToTheSessionEndsALockWithoutUnlock) {
    SessionWatcher watcher;
    ASSERT_TRUE(started(watcher));
    QSignalSpy spy(&watcher, &SessionWatcher::usableChanged);
    command("lock");
    ASSERT_TRUE(waitForSignals(spy, 1));
    command("active 0");
    command("active 1");
    ASSERT_TRUE(waitForSignals(spy, 2));
    EXPECT_TRUE(watcher.usable());
}

} // namespace
} // namespace qb

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qunsetenv("XDG_SESSION_ID");
    qb::skipReason = qb::startBus();
    QCoreApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (qb::logind) {
        qb::logind->closeWriteChannel();
        qb::logind->kill();
        qb::logind->waitForFinished(2000);
    }
    if (qb::busDaemon) {
        qb::busDaemon->kill();
        qb::busDaemon->waitForFinished(2000);
    }
    return result;
}
