// SPDX-License-Identifier: GPL-3.0-or-later
// The program's tray item against a real tray host, over DBus, as the panel sees it:
//   tray_test SHELL [late] PROGRAM
// gnome: GNOME Shell with the AppIndicator extension, the program started after the shell, or
// ("late") before it, on an X server of its own, as at login when the program autostarts
// before the panel, or ("restart") with the shell restarting under the running program. kwin and
// openbox: sessions without a tray host (KWin alone has none; the Plasma panel does not run
// headless here), where closing the window must end the program.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "desktop_support.h"
#include "shell_session.h"

namespace {

using qb::test::eventually;
using qb::test::SessionProcess;
using qb::test::Shell;

Shell shell = Shell::gnome;
bool late = false;
bool restart = false;
QString program;
std::unique_ptr<qb::test::ShellSession> session;
QString programDisplay; // an X server of the program's own, outliving the shell; or the shell's

void say(const QString& line) {
    std::printf("[%s%s] %s\n", qb::test::shellName(shell),
                late      ? " late"
                : restart ? " restart"
                          : "",
                line.toUtf8().constData());
    std::fflush(stdout);
}

struct TrayItem {
    QString service;
    QString path;
};

std::optional<QVariant> itemProperty(const TrayItem& item, const QString& name) {
    return qb::test::busProperty(item.service, item.path,
                                 QStringLiteral("org.kde.StatusNotifierItem"), name);
}

// The item the process `pid` registered with the watcher, if any. Entries are "service/path"
// (KDE's watcher) or "service@path" (GNOME's AppIndicator extension).
std::optional<TrayItem> itemOf(qint64 pid) {
    const std::optional<QVariant> items = qb::test::busProperty(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("RegisteredStatusNotifierItems"));
    if (!items) {
        return std::nullopt;
    }
    for (const QString& entry : items->toStringList()) {
        const qsizetype at = entry.indexOf(u'@');
        const qsizetype split = at >= 0 ? at : entry.indexOf(u'/');
        TrayItem item{entry.left(split), split >= 0 ? entry.mid(at >= 0 ? at + 1 : split)
                                                    : QStringLiteral("/StatusNotifierItem")};
        const QDBusReply<uint> owner =
            QDBusConnection::sessionBus().interface()->servicePid(item.service);
        if (owner.isValid() && owner.value() == pid) {
            return item;
        }
    }
    return std::nullopt;
}

// The ToolTip's title: the property is (icon name, icon pixmaps, title, text).
QString toolTipTitle(const TrayItem& item) {
    const std::optional<QVariant> tip = itemProperty(item, QStringLiteral("ToolTip"));
    if (!tip) {
        return {};
    }
    const auto argument = tip->value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    return title;
}

struct MenuEntry {
    int id;
    QString label;
};

// com.canonical.dbusmenu's layout, (ia{sv}av), flattened.
void readLayout(const QDBusArgument& argument, std::vector<MenuEntry>& entries) {
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    if (properties.value(QStringLiteral("type")).toString() != QStringLiteral("separator") &&
        properties.contains(QStringLiteral("label"))) {
        entries.push_back({id, properties.value(QStringLiteral("label")).toString()});
    }
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readLayout(child.variant().value<QDBusArgument>(), entries);
    }
    argument.endArray();
    argument.endStructure();
}

std::vector<MenuEntry> menuOf(const TrayItem& item) {
    const std::optional<QVariant> path = itemProperty(item, QStringLiteral("Menu"));
    if (!path) {
        return {};
    }
    const QString menuPath = path->value<QDBusObjectPath>().path();
    QDBusMessage call = QDBusMessage::createMethodCall(item.service, menuPath,
                                                       QStringLiteral("com.canonical.dbusmenu"),
                                                       QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList{};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    std::vector<MenuEntry> entries;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= 2) {
        readLayout(reply.arguments().at(1).value<QDBusArgument>(), entries);
    }
    return entries;
}

bool clickMenu(const TrayItem& item, const QString& label) {
    const std::optional<QVariant> path = itemProperty(item, QStringLiteral("Menu"));
    for (const MenuEntry& entry : menuOf(item)) {
        if (QString(entry.label).remove(u'_') == label) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                item.service, path->value<QDBusObjectPath>().path(),
                QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
            call << entry.id << QStringLiteral("clicked")
                 << QVariant::fromValue(QDBusVariant(QString()))
                 << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
            return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
        }
    }
    return false;
}

bool hasTrayHost() {
    return shell == Shell::gnome;
}

SessionProcess& startProgram() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!programDisplay.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), programDisplay);
    }
    // Under the sanitizers: libxkbcommon-x11 (Qt's xcb keyboard) hands strndup a bounded,
    // unterminated buffer, which is valid but fails ASan's strict string checks; and Qt's
    // libraries have no frame pointers, so only the slow unwinder names the Qt function that
    // lsan.supp's entry for its DBus cache matches.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizer.isEmpty()) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer +
                               QStringLiteral(":strict_string_checks=0:fast_unwind_on_malloc=0"));
    }
    // Under another name: the desktop entry's Quit action (which the packaging test runs)
    // ends every process of the user named quillbrook, and would end this one midway. The
    // program finds its data through /proc/self/exe, so the link changes nothing else.
    const QString link = session->directory() + QStringLiteral("/qb-tray-subject");
    if (!QFile::exists(link) && !QFile::link(program, link)) {
        throw std::runtime_error("cannot link the program into the session directory");
    }
    return session->start(QStringLiteral("quillbrook"), link, {}, environment);
}

// Whether the process is connected to the session bus: by then it has asked for a tray host.
bool onTheBus(qint64 pid) {
    const QDBusReply<QStringList> names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames();
    for (const QString& name : names.value()) {
        const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(name);
        if (name.startsWith(u':') && owner.isValid() && owner.value() == pid) {
            return true;
        }
    }
    return false;
}

void withTrayHost(SessionProcess& process) {

    std::optional<TrayItem> item;
    ASSERT_TRUE(eventually([&] { return (item = itemOf(process.pid())).has_value(); },
                           std::chrono::seconds(10)))
        << "no tray item registered; " << process.describe().toStdString();
    if (restart) {
        // The panel goes and comes back (a crash, a shell restart): the item comes back with it.
        session->stopShell();
        session->startShell();
        session->exportToThisProcess();
        ASSERT_TRUE(eventually([&] { return (item = itemOf(process.pid())).has_value(); },
                               std::chrono::seconds(10)))
            << "no tray item after the shell restarted; " << process.describe().toStdString();
        say(QStringLiteral("the item came back after the shell restarted"));
    }
    const std::optional<QVariant> iconName = itemProperty(*item, QStringLiteral("IconName"));
    ASSERT_TRUE(iconName);
    EXPECT_EQ(iconName->toString(), QStringLiteral("quillbrook-tray-paused-symbolic"));
    EXPECT_EQ(toolTipTitle(*item), QStringLiteral("Quillbrook · Gestures off · Default"));
    QStringList labels;
    for (const MenuEntry& entry : menuOf(*item)) {
        labels << QString(entry.label).remove(u'_');
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Open Quillbrook"),
                                   QStringLiteral("Gestures off"), QStringLiteral("Quit")}));
    say(QStringLiteral("item %1%2: IconName %3, tooltip \"%4\", menu %5")
            .arg(item->service, item->path, iconName->toString(), toolTipTitle(*item),
                 labels.join(QStringLiteral(" | "))));

    // Closing the window leaves the program in the tray; the menu brings the window back and
    // ends the program.
    if (programDisplay.isEmpty()) {
        ASSERT_TRUE(eventually([&] { return qb::test::managedWindowsOf(process.pid()) > 0; }));
        // Asked again until it is gone: a window manager may still be taking the window over
        // when the first request comes.
        ASSERT_TRUE(eventually([&] {
            qb::test::closeWindowsOf(process.pid());
            return qb::test::managedWindowsOf(process.pid()) == 0;
        }));
        ASSERT_TRUE(clickMenu(*item, QStringLiteral("Open Quillbrook")));
        EXPECT_TRUE(eventually([&] { return qb::test::managedWindowsOf(process.pid()) > 0; }))
            << "the window did not come back; " << process.describe().toStdString();
    }
    ASSERT_TRUE(clickMenu(*item, QStringLiteral("Quit")));
    EXPECT_EQ(process.waitForExit(qb::test::scaledDeadline(std::chrono::seconds(10))),
              std::optional<int>(0));
}

void withoutTrayHost(SessionProcess& process) {
    ASSERT_TRUE(eventually([&] { return qb::test::managedWindowsOf(process.pid()) > 0; },
                           std::chrono::seconds(10)))
        << process.describe().toStdString();
    EXPECT_FALSE(itemOf(process.pid()));
    eventually([&] {
        qb::test::closeWindowsOf(process.pid());
        return qb::test::managedWindowsOf(process.pid()) == 0;
    });
    EXPECT_EQ(process.waitForExit(qb::test::scaledDeadline(std::chrono::seconds(10))),
              std::optional<int>(0))
        << "closing the window left a process with no window and no tray item";
    say(QStringLiteral("no tray host: closing the window ended the program"));
}

TEST(Tray, InThisSession) {
    SessionProcess& process = startProgram();
    if (late) {
        // It has looked for a tray host and found none: then the panel comes up.
        ASSERT_TRUE(eventually([&] { return onTheBus(process.pid()) || !process.running(); },
                               std::chrono::seconds(10)));
        ASSERT_TRUE(process.running()) << process.describe().toStdString();
        session->startShell();
        session->exportToThisProcess();
    }
    if (hasTrayHost()) {
        withTrayHost(process);
    } else {
        withoutTrayHost(process);
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const QStringList arguments{argv + 1, argv + argc};
    const QString name = arguments.value(0);
    if (name == QStringLiteral("kwin")) {
        shell = Shell::kwin;
    } else if (name == QStringLiteral("openbox")) {
        shell = Shell::openbox;
    } else if (name != QStringLiteral("gnome") || arguments.size() < 2) {
        std::fprintf(stderr, "usage: tray_test kwin|gnome|openbox [late|restart] PROGRAM\n");
        return 2;
    }
    late = arguments.contains(QStringLiteral("late"));
    restart = arguments.contains(QStringLiteral("restart"));
    program = arguments.last();
    try {
        session = std::make_unique<qb::test::ShellSession>(shell);
        if (late || restart) {
            session->startBareXServer();
            programDisplay = session->display();
        }
        if (!late) {
            session->startShell();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the session did not come up: %s\n", error.what());
        return 1;
    }
    session->exportToThisProcess();
    QCoreApplication application(argc, argv);
    int status = 1;
    try {
        status = RUN_ALL_TESTS();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the session failed: %s\n", error.what());
    }
    session.reset();
    return status;
}
