// SPDX-License-Identifier: GPL-3.0-or-later
// The focus extension as the Applications dialog finds it and switches it on, against a real
// GNOME Shell (headless, on a private bus): installed but off, it is reported off under the id
// this shell loads (GNOME 43 loads the legacy one and not the other); switched on through the
// shell's own org.gnome.Shell.Extensions, the shell runs it and it is reported on.
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include "desktop_support.h"
#include "gnome_extension.h"
#include "shell_session.h"

namespace {

std::unique_ptr<qb::test::ShellSession> session;

// What GNOME Shell itself says of the extension: its state (1 enabled, 2 disabled,
// 6 initialized, ...).
int shellState(const char* uuid) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    call << QString::fromLatin1(uuid);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return 0;
    }
    const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().first());
    return static_cast<int>(info.value(QStringLiteral("state")).toDouble());
}

TEST(GnomeExtension, ReportedOffThenSwitchedOnThroughTheShell) {
    using Kind = qb::FocusExtensionState::Kind;
    // GNOME Shell owns its name a moment before it exports its objects.
    qb::FocusExtensionState state;
    ASSERT_TRUE(qb::test::eventually(
        [&] {
            state = qb::QBFocusExtensionState();
            return state.kind != Kind::notFound;
        },
        std::chrono::seconds(15)));
    EXPECT_EQ(state.kind, Kind::off);
    EXPECT_EQ(state.uuid, qb::legacyFocusExtensionUuid);
    // Never switched on it is "initialized" (6); switched off later, "disabled" (2).
    const int before = shellState(qb::legacyFocusExtensionUuid);
    EXPECT_TRUE(before == 6 || before == 2) << before;

    ASSERT_TRUE(qb::QBEnableFocusExtension(state.uuid));
    EXPECT_TRUE(qb::test::eventually([] { return shellState(qb::legacyFocusExtensionUuid) == 1; }));
    EXPECT_EQ(qb::QBFocusExtensionState().kind, Kind::on);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    if (const std::optional<QString> missing = qb::test::shellMissing(qb::test::Shell::gnome)) {
        std::fprintf(stderr, "cannot run: %s\n", missing->toLocal8Bit().constData());
        return 1;
    }
    try {
        session = std::make_unique<qb::test::ShellSession>(qb::test::Shell::gnome);
        qb::test::installFocusExtension(*session, QStringLiteral(QB_GNOME_EXTENSIONS_DIR));
        session->startShell();
        session->exportToThisProcess();
        // What a GNOME Wayland session tells its programs.
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        qputenv("XDG_SESSION_TYPE", "wayland");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the GNOME session did not start: %s\n", error.what());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    session.reset();
    return result;
}
