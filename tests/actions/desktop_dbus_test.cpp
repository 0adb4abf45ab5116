// SPDX-License-Identifier: GPL-3.0-or-later
// Overview and show desktop against fake KDE and GNOME services on a private session bus.
// No X server here (DISPLAY unset), so the X11 fallback is absent.
#include <cstdlib>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include "bridge.h"
#include "desktop_action.h"
#include "desktop_fixtures.h"

namespace {

using qb::test::startFakeDesktop;

// Reads the OverviewActive property over the bus, independently of the code under test, to see
// what the fake shell's state really is.
bool gnomeOverviewActive() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    // An error reply, as when nobody owns the name, counts as false. A false result therefore does
    // not prove that the service is running.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Properties.Get returns its value wrapped in a D-Bus variant, which has to be opened before
    // the bool can be read.
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// No fake service is started here, so neither action finds anyone to ask.
TEST(DesktopAction, NothingOfferedGivesMinusOne) {
    EXPECT_EQ(QBDesktopAction(0), -1);
    EXPECT_EQ(QBDesktopAction(1), -1);
}

TEST(DesktopAction, KdeInvokesKWinShortcuts) {
    auto kde = startFakeDesktop({QStringLiteral("kde")});
    EXPECT_EQ(QBDesktopAction(0), 0);
    EXPECT_EQ(kde->nextLine(), QStringLiteral("invokeShortcut Overview"));
    EXPECT_EQ(QBDesktopAction(1), 0);
    EXPECT_EQ(kde->nextLine(), QStringLiteral("invokeShortcut Show Desktop"));
    EXPECT_EQ(QBDesktopAction(7), 0); // any non-zero value means show desktop
    EXPECT_EQ(kde->nextLine(), QStringLiteral("invokeShortcut Show Desktop"));
}

TEST(DesktopAction, KdeFailureIsReported) {
    auto kde = startFakeDesktop({QStringLiteral("kde"), QStringLiteral("--fail")});
    // With no other desktop to fall back on, KDE's own error comes back instead of -1. The line
    // read next shows that the shortcut was really tried.
    EXPECT_EQ(QBDesktopAction(1), qb::desktopError::kdeShortcutFailed);
    EXPECT_EQ(kde->nextLine(), QStringLiteral("invokeShortcut Show Desktop"));
}

TEST(DesktopAction, KdeIsPreferredOverGnome) {
    auto gnome = startFakeDesktop({QStringLiteral("gnome")});
    // Both services run at once, so the answer depends on the order of preference and not on which
    // one is present.
    auto kde = startFakeDesktop({QStringLiteral("kde")});
    EXPECT_EQ(QBDesktopAction(0), 0);
    EXPECT_EQ(kde->nextLine(), QStringLiteral("invokeShortcut Overview"));
    EXPECT_FALSE(gnomeOverviewActive());
}

TEST(DesktopAction, AFailingKdeFallsThroughToGnome) {
    auto gnome = startFakeDesktop({QStringLiteral("gnome")});
    auto kde = startFakeDesktop({QStringLiteral("kde"), QStringLiteral("--fail")});
    // The result is that of the desktop that succeeded; KDE's earlier failure leaves no trace in
    // it.
    EXPECT_EQ(QBDesktopAction(0), 0);
    EXPECT_EQ(kde->nextLine(), QStringLiteral("invokeShortcut Overview"));
    EXPECT_TRUE(gnomeOverviewActive());
}

TEST(DesktopAction, GnomeOpensTheOverviewOnly) {
    auto gnome = startFakeDesktop({QStringLiteral("gnome")});
    // Checks the starting state, so that the true below must come from the action.
    EXPECT_FALSE(gnomeOverviewActive());
    EXPECT_EQ(QBDesktopAction(0), 0);
    EXPECT_EQ(gnome->nextLine(), QStringLiteral("OverviewActive true"));
    EXPECT_TRUE(gnomeOverviewActive());
    // GNOME has no show-desktop call, and there is no X11 window manager here.
    EXPECT_EQ(QBDesktopAction(1), -1);
}

TEST(DesktopAction, GnomeFailureIsReported) {
    auto gnome = startFakeDesktop({QStringLiteral("gnome"), QStringLiteral("--fail")});
    EXPECT_EQ(QBDesktopAction(0), qb::desktopError::gnomeOverviewFailed);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Done before any test runs, so that show desktop cannot reach the X server of the session the
    // tests are started from.
    unsetenv("DISPLAY");
    // Comes before the first use of QDBusConnection::sessionBus(), which keeps its connection once
    // made. The variable holds the bus until main returns, after the application object is gone.
    const auto bus = qb::test::startPrivateSessionBus();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
