// SPDX-License-Identifier: GPL-3.0-or-later
// Overview and show desktop against a real shell, started headless on a private bus:
//   desktop_actions_test kwin|gnome|weston|openbox [kglobalaccel]
// "kglobalaccel" starts KDE's kglobalaccel in the session first, the way any KDE application's
// libraries do, with KWin's shortcuts kept in its settings from an earlier Plasma session.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "bridge.h"
#include "desktop_support.h"
#include "shell_session.h"

namespace {

using qb::test::eventually;
using qb::test::Shell;

// Set by main() before the session starts; openbox is the value left when that name is given.
Shell shell = Shell::openbox;
bool withKglobalaccel = false;

// What the shell is expected to support. Where a member is false, the tests expect the answer -1
// instead of a toggle.
struct Offers {
    bool overview;
    bool showDesktop;
};

Offers offers() {
    switch (shell) {
    case Shell::kwin:
    case Shell::plasma:
    case Shell::gnome:
        return {true, true};
    case Shell::weston: // no DBus facility, and its X11 window manager has no show-desktop mode
        return {false, false};
    case Shell::openbox:
        return {false, true};
    }
    // Reached only by a value that has no case above.
    return {false, false};
}

void say(const QString& line) {
    std::printf("[%s%s] %s\n", qb::test::shellName(shell), withKglobalaccel ? "+kglobalaccel" : "",
                line.toUtf8().constData());
    // Keeps these lines in order with other output when stdout is a pipe or a file.
    std::fflush(stdout);
}

// The action's answer, or nothing when none came within the deadline.
std::optional<std::int32_t> run(std::int32_t which) {
    // Filled in by the callback, which runs from the event loop that eventually() turns.
    std::optional<std::int32_t> answer;
    QBDesktopAction(which, [&](std::int32_t result) { answer = result; });
    if (!eventually([&] { return answer.has_value(); })) {
        return std::nullopt;
    }
    return answer;
}

bool overviewShown() {
    // KWin gives a list of active effects to search, while GNOME Shell has a single boolean. In
    // both cases a property that cannot be read counts as not shown.
    if (shell == Shell::kwin) {
        const std::optional<QVariant> effects = qb::test::busProperty(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Effects"),
            QStringLiteral("org.kde.kwin.Effects"), QStringLiteral("activeEffects"));
        return effects && effects->toStringList().contains(QStringLiteral("overview"));
    }
    const std::optional<QVariant> active =
        qb::test::busProperty(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                              QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"));
    return active && active->toBool();
}

bool desktopShown() {
    // A shell that has not set the property counts as not showing the desktop.
    return qb::test::showingDesktop().value_or(false);
}

// Runs `which` twice: the shell's state flips and flips back.
void expectToggles(std::int32_t which, const std::function<bool()>& shown, const char* what) {
    // The starting state is remembered rather than assumed to be off, because an earlier test may
    // have left it on.
    const bool before = shown();
    ASSERT_EQ(run(which), std::optional<std::int32_t>(0));
    // The answer 0 can come before the shell has finished changing, so the state is polled. The
    // second run waits for this, or it could act on a change still under way.
    ASSERT_TRUE(eventually([&] { return shown() != before; })) << what << " did not change";
    ASSERT_EQ(run(which), std::optional<std::int32_t>(0));
    ASSERT_TRUE(eventually([&] { return shown() == before; })) << what << " did not change back";
    // Starting from off, this prints "overview: off -> on -> off"; %2 is used twice.
    say(QStringLiteral("%1: %2 -> %3 -> %2")
            .arg(QString::fromLatin1(what), before ? QStringLiteral("on") : QStringLiteral("off"),
                 before ? QStringLiteral("off") : QStringLiteral("on")));
}

TEST(DesktopActions, TheAnswerComesThroughTheEventLoop) {
    bool answered = false;
    QBDesktopAction(1, [&](std::int32_t) { answered = true; });
    // The callback must not run inside the call itself. The result is not looked at, so the test
    // also holds for a shell that answers -1. Where show desktop is offered, this single run
    // leaves it toggled.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(eventually([&] { return answered; }));
}

TEST(DesktopActions, OverviewToggles) {
    if (!offers().overview) {
        // -1 is the answer where the shell has no such facility; the test then checks that answer
        // and ends.
        EXPECT_EQ(run(0), std::optional<std::int32_t>(-1));
        say(QStringLiteral("overview: none offered (-1)"));
        return;
    }
    expectToggles(0, overviewShown, "overview");
}

TEST(DesktopActions, ShowDesktopToggles) {
    if (!offers().showDesktop) {
        EXPECT_EQ(run(1), std::optional<std::int32_t>(-1));
        say(QStringLiteral("show desktop: none offered (-1)"));
        return;
    }
    expectToggles(1, desktopShown, "show desktop");
}

// kglobalaccel started by a KDE library in a GNOME session keeps KWin's shortcuts from its
// settings and accepts calls for them, with nothing to act on them.
void startKglobalaccel(qb::test::ShellSession& session) {
    // Written before the service is started, because kglobalaccel loads its shortcuts from this
    // file when it comes up. Each entry holds the current keys, the default keys and a label.
    QFile settings(session.directory() + "/config/kglobalshortcutsrc");
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("[kwin]\nOverview=Meta+W,Meta+W,Toggle Overview\n"
                       "Show Desktop=Meta+D,Meta+D,Peek at Desktop\n") < 0) {
        throw std::runtime_error("cannot write kglobalshortcutsrc");
    }
    // Flushes the text to disk before kglobalaccel can read it.
    settings.close();
    // Asks the bus daemon to start the service by its name, as D-Bus activation does; the 0 is the
    // flags argument, which D-Bus does not use.
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << QStringLiteral("org.kde.kglobalaccel") << 0U;
    // Goes through the session's own connection, because main() exports the session to this
    // process only later.
    const QDBusMessage reply = session.connection().call(
        start, QDBus::Block,
        static_cast<int>(qb::test::scaledDeadline(std::chrono::seconds(10)).count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error("kglobalaccel did not start: " +
                                 reply.errorMessage().toStdString());
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Read after InitGoogleTest has removed its flags. With no argument left, value(0) is an empty
    // text, which ends in the usage message.
    const QStringList arguments{argv + 1, argv + argc};
    const QString name = arguments.value(0);
    if (name == QStringLiteral("kwin")) {
        shell = Shell::kwin;
    } else if (name == QStringLiteral("gnome")) {
        shell = Shell::gnome;
    } else if (name == QStringLiteral("weston")) {
        shell = Shell::weston;
    } else if (name != QStringLiteral("openbox")) {
        std::fprintf(stderr,
                     "usage: desktop_actions_test kwin|gnome|weston|openbox [kglobalaccel]\n");
        return 2;
    }
    withKglobalaccel = arguments.contains(QStringLiteral("kglobalaccel"));
    // Declared before the application object, so the session is still there while that object is
    // destroyed.
    std::unique_ptr<qb::test::ShellSession> session;
    try {
        session = std::make_unique<qb::test::ShellSession>(shell);
        // The shell comes before kglobalaccel, so the service joins a session that already has its
        // shell. A failure in either throws and ends the run with status 1.
        session->startShell();
        if (withKglobalaccel) {
            startKglobalaccel(*session);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the session did not come up: %s\n", error.what());
        return 1;
    }
    // Has to precede the application object and the first use of the session bus, so that the
    // tests talk to this session and not to the user's.
    session->exportToThisProcess();
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
