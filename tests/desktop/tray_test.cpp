// SPDX-License-Identifier: GPL-3.0-or-later
// The program's tray item against a real tray host, over DBus, as the panel sees it:
//   tray_test SHELL [late|restart] PROGRAM
// gnome: GNOME Shell with the AppIndicator extension, the program started after the shell, or
// ("late") before it, on an X server of its own, as at login when the program autostarts
// before the panel, or ("restart") with the shell restarting under the running program.
// plasma: KWin with kded5's tray watcher and plasmashell's panel, in the same three ways; there
// the panel is also looked at, in KWin's screenshots. kwin and openbox: sessions without a tray
// host (KWin alone has none), where closing the window must end the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QThread>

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
    QString toggleType; // "radio" for the profiles
    int toggleState = -1;
};

// com.canonical.dbusmenu's layout, (ia{sv}av), flattened.
void readLayout(const QDBusArgument& argument, std::vector<MenuEntry>& entries) {
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    if (properties.value(QStringLiteral("type")).toString() != QStringLiteral("separator") &&
        properties.contains(QStringLiteral("label"))) {
        entries.push_back({id, properties.value(QStringLiteral("label")).toString(),
                           properties.value(QStringLiteral("toggle-type")).toString(),
                           properties.value(QStringLiteral("toggle-state"), -1).toInt()});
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
    return shell == Shell::gnome || shell == Shell::plasma;
}

// ---- Plasma's panel, looked at ----

// The colour scheme of the Plasma session: text in a green that no picture of the program has,
// so a panel that colours the symbolic icon for itself paints the item in it, and the
// full-colour pixmaps (greys) stand out.
constexpr QRgb panelText = qRgb(0, 150, 0);
constexpr int panelStripHeight = 48; // the default bottom panel is 44 pixels high

// What a user has who installed the package and chose that colour scheme: the tray icons in the
// hicolor theme (here the user's own, under XDG_DATA_HOME) and the colours in kdeglobals.
void preparePlasmaHome() {
    const QString status = session->directory() + "/data/icons/hicolor/scalable/status";
    QDir().mkpath(status);
    const QDir shipped(QStringLiteral(QB_DATA_DIR "/icons/hicolor/scalable/status"));
    const QStringList icons = shipped.entryList({QStringLiteral("quillbrook-tray-*.svg")});
    if (icons.size() != 4) {
        throw std::runtime_error("the tray icons are not in the build tree's data directory");
    }
    for (const QString& icon : icons) {
        if (!QFile::copy(shipped.filePath(icon), status + "/" + icon)) {
            throw std::runtime_error("cannot copy the tray icons into the session's hicolor theme");
        }
    }
    QFile kdeglobals(session->directory() + "/config/kdeglobals");
    if (!kdeglobals.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write kdeglobals");
    }
    for (const char* group :
         {"Window", "View", "Button", "Header", "Tooltip", "Complementary", "Selection"}) {
        kdeglobals.write(
            QStringLiteral("[Colors:%1]\nBackgroundNormal=240,240,240\n"
                           "BackgroundAlternate=240,240,240\n"
                           "ForegroundNormal=%2,%3,%4\nForegroundInactive=%2,%3,%4\n\n")
                .arg(QString::fromLatin1(group))
                .arg(qRed(panelText))
                .arg(qGreen(panelText))
                .arg(qBlue(panelText))
                .toUtf8());
    }
}

// The whole screen from KWin (org.kde.KWin.ScreenShot2 writes the pixels into a pipe).
std::optional<QImage> screenshot() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::optional<QImage> image;
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
        call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        ::close(fds[1]);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto meta = qdbus_cast<QVariantMap>(reply.arguments().first());
            const int width = meta.value(QStringLiteral("width")).toInt();
            const int height = meta.value(QStringLiteral("height")).toInt();
            const int stride = meta.value(QStringLiteral("stride")).toInt();
            const auto format =
                static_cast<QImage::Format>(meta.value(QStringLiteral("format")).toInt());
            // The message keeps a copy of the pipe's write end: read the size, not to the end.
            QByteArray data(static_cast<qsizetype>(stride) * height, Qt::Uninitialized);
            qsizetype got = 0;
            QDeadlineTimer deadline(qb::test::scaledDeadline(std::chrono::seconds(10)));
            while (got < data.size() && !deadline.hasExpired()) {
                pollfd ready{fds[0], POLLIN, 0};
                if (::poll(&ready, 1, 100) > 0) {
                    const ssize_t n = ::read(fds[0], data.data() + got,
                                             static_cast<std::size_t>(data.size() - got));
                    if (n <= 0) {
                        break;
                    }
                    got += n;
                }
            }
            if (got == data.size() && width > 0 && height > 0) {
                image = QImage(reinterpret_cast<const uchar*>(data.constData()), width, height,
                               stride, format)
                            .convertToFormat(QImage::Format_RGB32);
            }
        }
    }
    ::close(fds[0]);
    return image;
}

QImage panelStrip(const QImage& screen) {
    return screen.copy(0, screen.height() - panelStripHeight, screen.width(), panelStripHeight);
}

// The screen once the panel has settled (unchanged for a while: plasmashell paints an item
// some time after it read it), and unlike `before` when given.
std::optional<QImage> settledScreen(const std::optional<QImage>& before = std::nullopt) {
    std::optional<QImage> last;
    QDeadlineTimer quiet;
    const std::chrono::milliseconds quietFor =
        qb::test::scaledDeadline(std::chrono::milliseconds(1500));
    QDeadlineTimer deadline(qb::test::scaledDeadline(std::chrono::seconds(20)));
    while (!deadline.hasExpired()) {
        std::optional<QImage> shot = screenshot();
        if (!shot || !last || panelStrip(*shot) != panelStrip(*last)) {
            quiet.setRemainingTime(quietFor);
        } else if (quiet.hasExpired() && (!before || panelStrip(*shot) != panelStrip(*before))) {
            return shot;
        }
        last = shot;
        QThread::msleep(300);
    }
    return std::nullopt;
}

// How far the colour lies from the blends of the panel's background and text colours (what
// anti-aliased text and recoloured icons are made of), and how far along them.
struct Blend {
    double distance;
    double along;
};

Blend blendOf(QRgb pixel, QRgb background) {
    const double d[3] = {double(qRed(panelText) - qRed(background)),
                         double(qGreen(panelText) - qGreen(background)),
                         double(qBlue(panelText) - qBlue(background))};
    const double p[3] = {double(qRed(pixel) - qRed(background)),
                         double(qGreen(pixel) - qGreen(background)),
                         double(qBlue(pixel) - qBlue(background))};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = std::clamp((p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2, 0.0, 1.0);
    double distance2 = 0;
    for (int i = 0; i < 3; ++i) {
        distance2 += (p[i] - t * d[i]) * (p[i] - t * d[i]);
    }
    return {std::sqrt(distance2), t};
}

// The columns of the panel where the item was: the leftmost run of columns that differ between
// the panel with the item and without it (after Quit), where the icon to its right moved in.
// Further right everything moved over, the clock too, whose text may be drawn with coloured
// subpixel edges.
std::optional<std::pair<int, int>> itemColumns(const QImage& with, const QImage& without) {
    constexpr int gap = 4; // unchanged columns that end the run
    std::optional<std::pair<int, int>> run;
    int unchanged = 0;
    for (int x = 0; x < with.width(); ++x) {
        bool differs = false;
        for (int y = 0; y < with.height() && !differs; ++y) {
            differs = with.pixel(x, y) != without.pixel(x, y);
        }
        if (differs) {
            run = run ? std::pair{run->first, x} : std::pair{x, x};
            unchanged = 0;
        } else if (run && ++unchanged >= gap) {
            break;
        }
    }
    return run;
}

// The item as the panel painted it must be in the panel's own text colour on its background:
// the symbolic icon found by name in the theme and coloured for the panel.
void checkPanelPaintedItem(const QImage& with, const QImage& without, const QString& name) {
    const QString directory = QStringLiteral(QB_SCREENSHOT_DIR);
    QDir().mkpath(directory);
    with.save(directory + "/tray-" + name + ".png");
    without.save(directory + "/tray-" + name + "-gone.png");
    const QImage a = panelStrip(with);
    const QImage b = panelStrip(without);
    const std::optional<std::pair<int, int>> columns = itemColumns(a, b);
    ASSERT_TRUE(columns) << "the panel did not change when the item went";
    QMap<QRgb, int> counts;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            ++counts[a.pixel(x, y) | 0xff000000U];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    int inText = 0;
    int foreign = 0;
    QRgb firstForeign = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = columns->first; x <= columns->second; ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) {
                continue; // the panel's background, or what is the same with the item and without
            }
            const Blend blend = blendOf(a.pixel(x, y), background);
            if (blend.distance > 40) {
                if (foreign++ == 0) {
                    firstForeign = a.pixel(x, y);
                }
            } else if (blend.along > 0.6) {
                ++inText;
            }
        }
    }
    say(QStringLiteral("the item in the panel (background %1) at x %2-%3: %4 pixels in the text "
                       "colour, %5 of other colours; %6/tray-%7.png")
            .arg(QColor(background).name())
            .arg(columns->first)
            .arg(columns->second)
            .arg(inText)
            .arg(foreign)
            .arg(directory, name));
    EXPECT_GT(inText, 20) << "the panel painted no item in its text colour";
    EXPECT_EQ(foreign, 0) << "the item is not in the panel's text colour (the panel did not "
                             "find the symbolic icon by name and painted the pixmaps); first "
                             "other colour "
                          << QColor(firstForeign).name().toStdString();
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
    // Under a name of its own, so that nothing else that looks for a process named
    // quillbrook finds this one. The program finds its data through /proc/self/exe, so the
    // link changes nothing else.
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
    // Long enough for a slow start: under the sanitizers, beside a dozen other shells
    // starting, the program took 4-5 s to make its item, and the shell takes the item's
    // properties before it lists it.
    constexpr std::chrono::seconds itemDeadline(20);
    std::optional<TrayItem> item;
    ASSERT_TRUE(
        eventually([&] { return (item = itemOf(process.pid())).has_value(); }, itemDeadline))
        << "no tray item registered; " << process.describe().toStdString();
    if (restart) {
        // The panel goes and comes back (a crash, a shell restart): the item comes back with it.
        session->stopShell();
        session->startShell();
        session->exportToThisProcess();
        ASSERT_TRUE(
            eventually([&] { return (item = itemOf(process.pid())).has_value(); }, itemDeadline))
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
    // Gestures are off after a start: the item switches them on; the one profile follows.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Open Quillbrook"), QStringLiteral("Gestures on"),
                                   QStringLiteral("Default"), QStringLiteral("Quit")}));
    say(QStringLiteral("item %1%2: IconName %3, tooltip \"%4\", menu %5")
            .arg(item->service, item->path, iconName->toString(), toolTipTitle(*item),
                 labels.join(QStringLiteral(" | "))));

    if (shell == Shell::plasma) {
        // KDE's watcher answers yes whenever it runs; the host is plasmashell's tray applet.
        const std::optional<QVariant> host =
            qb::test::busProperty(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                  QStringLiteral("/StatusNotifierWatcher"),
                                  QStringLiteral("org.kde.StatusNotifierWatcher"),
                                  QStringLiteral("IsStatusNotifierHostRegistered"));
        EXPECT_TRUE(host && host->toBool());
        const QString hostName =
            QStringLiteral("org.kde.StatusNotifierHost-") + QString::number(session->panelPid());
        EXPECT_TRUE(session->nameOwned(hostName)) << hostName.toStdString();
    }

    // Closing the window leaves the program in the tray; the menu brings the window back and
    // ends the program.
    std::optional<QImage> panelWithItem;
    if (programDisplay.isEmpty()) {
        ASSERT_TRUE(eventually([&] { return qb::test::managedWindowsOf(process.pid()) > 0; }));
        // Asked again until it is gone: a window manager may still be taking the window over
        // when the first request comes (GNOME Shell, busy with the window's opening on a
        // loaded machine, took up to 5 s to pass the request on).
        ASSERT_TRUE(eventually(
            [&] {
                qb::test::closeWindowsOf(process.pid());
                return qb::test::managedWindowsOf(process.pid()) == 0;
            },
            std::chrono::seconds(20)));
        if (shell == Shell::plasma) {
            // Without the window's task in the panel, which would change along with the item.
            panelWithItem = settledScreen();
        }
        ASSERT_TRUE(clickMenu(*item, QStringLiteral("Open Quillbrook")));
        EXPECT_TRUE(eventually([&] { return qb::test::managedWindowsOf(process.pid()) > 0; }))
            << "the window did not come back; " << process.describe().toStdString();
    } else if (shell == Shell::plasma) {
        panelWithItem = settledScreen();
    }
    ASSERT_TRUE(clickMenu(*item, QStringLiteral("Quit")));
    EXPECT_EQ(process.waitForExit(qb::test::scaledDeadline(std::chrono::seconds(10))),
              std::optional<int>(0));
    if (shell == Shell::plasma) {
        ASSERT_TRUE(panelWithItem) << "no screenshot from KWin, or the panel never settled";
        const std::optional<QImage> panelWithout = settledScreen(panelWithItem);
        ASSERT_TRUE(panelWithout) << "the panel did not change when the item went: it never "
                                     "showed the item";
        checkPanelPaintedItem(*panelWithItem, *panelWithout,
                              late      ? QStringLiteral("plasma-late")
                              : restart ? QStringLiteral("plasma-restart")
                                        : QStringLiteral("plasma"));
    }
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
        << "closing the window left a process with no window and no tray item; "
        << process.describe().toStdString();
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

// The menu as "label" and, for radio items, "label (radio, on|off)".
QStringList menuSummary(const TrayItem& item) {
    QStringList summary;
    for (const MenuEntry& entry : menuOf(item)) {
        QString line = QString(entry.label).remove(u'_');
        if (!entry.toggleType.isEmpty()) {
            line += QStringLiteral(" (%1, %2)")
                        .arg(entry.toggleType,
                             entry.toggleState == 1 ? QStringLiteral("on") : QStringLiteral("off"));
        }
        summary << line;
    }
    return summary;
}

// The tray menu in both states, as the panel reads and clicks it: the Controller over the
// recording platform, where a mouse is connected (tray_menu_helper.cpp).
TEST(Tray, MenuSwitchesGesturesBothWaysAndChoosesProfiles) {
    if (!hasTrayHost() || late || restart) {
        GTEST_SKIP() << "once per session with a tray host";
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Under the sanitizers, as for the program (startProgram).
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizer.isEmpty()) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer +
                               QStringLiteral(":strict_string_checks=0:fast_unwind_on_malloc=0"));
    }
    SessionProcess& helper = session->start(QStringLiteral("tray menu helper"),
                                            QStringLiteral(QB_TRAY_MENU_HELPER), {}, environment);
    helper.waitForLine(QStringLiteral("ready"), qb::test::scaledDeadline(std::chrono::seconds(20)));
    std::optional<TrayItem> item;
    ASSERT_TRUE(eventually([&] { return (item = itemOf(helper.pid())).has_value(); },
                           std::chrono::seconds(20)))
        << helper.describe().toStdString();
    const auto menuBecomes = [&](const QStringList& wanted) {
        return eventually([&] { return menuSummary(*item) == wanted; }, std::chrono::seconds(10));
    };
    const auto stateShows = [&](const QString& icon, const QString& tip) {
        return eventually(
            [&] {
                const std::optional<QVariant> name =
                    itemProperty(*item, QStringLiteral("IconName"));
                return name && name->toString() == icon && toolTipTitle(*item) == tip;
            },
            std::chrono::seconds(10));
    };
    EXPECT_TRUE(menuBecomes(
        {"Open Quillbrook", "Gestures on", "Default (radio, on)", "Evening (radio, off)", "Quit"}))
        << menuSummary(*item).join(" | ").toStdString();

    ASSERT_TRUE(clickMenu(*item, QStringLiteral("Gestures on")));
    EXPECT_TRUE(menuBecomes(
        {"Open Quillbrook", "Gestures off", "Default (radio, on)", "Evening (radio, off)", "Quit"}))
        << menuSummary(*item).join(" | ").toStdString();
    EXPECT_TRUE(stateShows(QStringLiteral("quillbrook-tray-active-symbolic"),
                           QStringLiteral("Quillbrook · Gestures on · Default")));

    ASSERT_TRUE(clickMenu(*item, QStringLiteral("Evening")));
    EXPECT_TRUE(menuBecomes(
        {"Open Quillbrook", "Gestures off", "Default (radio, off)", "Evening (radio, on)", "Quit"}))
        << menuSummary(*item).join(" | ").toStdString();
    EXPECT_TRUE(stateShows(QStringLiteral("quillbrook-tray-active-symbolic"),
                           QStringLiteral("Quillbrook · Gestures on · Evening")));

    ASSERT_TRUE(clickMenu(*item, QStringLiteral("Gestures off")));
    EXPECT_TRUE(menuBecomes(
        {"Open Quillbrook", "Gestures on", "Default (radio, off)", "Evening (radio, on)", "Quit"}))
        << menuSummary(*item).join(" | ").toStdString();
    EXPECT_TRUE(stateShows(QStringLiteral("quillbrook-tray-paused-symbolic"),
                           QStringLiteral("Quillbrook · Gestures off · Evening")));
    say(QStringLiteral("the menu switched gestures on and off and chose a profile: %1")
            .arg(menuSummary(*item).join(QStringLiteral(" | "))));

    ASSERT_TRUE(clickMenu(*item, QStringLiteral("Quit")));
    EXPECT_EQ(helper.waitForExit(qb::test::scaledDeadline(std::chrono::seconds(10))),
              std::optional<int>(0))
        << helper.describe().toStdString();
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const QStringList arguments{argv + 1, argv + argc};
    const QString name = arguments.value(0);
    if (name == QStringLiteral("kwin")) {
        shell = Shell::kwin;
    } else if (name == QStringLiteral("plasma")) {
        shell = Shell::plasma;
    } else if (name == QStringLiteral("openbox")) {
        shell = Shell::openbox;
    } else if (name != QStringLiteral("gnome") || arguments.size() < 2) {
        std::fprintf(stderr, "usage: tray_test kwin|plasma|gnome|openbox [late|restart] PROGRAM\n");
        return 2;
    }
    late = arguments.contains(QStringLiteral("late"));
    restart = arguments.contains(QStringLiteral("restart"));
    program = arguments.last();
    try {
        session = std::make_unique<qb::test::ShellSession>(shell);
        if (shell == Shell::plasma) {
            preparePlasmaHome();
        }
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
