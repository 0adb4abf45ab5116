// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window inside the area Plasma's panel leaves, on a 1280x800 screen where the
// window is taller than that area, as KWin itself has both: on Wayland, where the toolkit
// knows only the whole screen and the program learns the area from its KWin script, and
// through Xwayland, where the window manager's work area says it.
//   desktop_window_area_test PROGRAM
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

#include "desktop_support.h"
#include "shell_session.h"

namespace {

using namespace std::chrono_literals;
using qb::test::eventually;
using qb::test::SessionProcess;
using qb::test::Shell;

QString program;
std::unique_ptr<qb::test::ShellSession> session;

const QString probeService = QStringLiteral("io.github.quillbrook.AreaProbe");
const QString probePath = QStringLiteral("/probe");

// Takes what the test's KWin scripts report: a window's frame and the area it may take.
class PlacementProbe final : public QDBusVirtualObject {
public:
    struct Placement {
        QRect frame;
        QRect area;
    };

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList values = message.arguments();
        if (message.member() != QStringLiteral("Placement") || values.size() != 8) {
            return false;
        }
        const auto at = [&](int i) { return static_cast<int>(values.at(i).toDouble()); };
        last = Placement{QRect(at(0), at(1), at(2), at(3)), QRect(at(4), at(5), at(6), at(7))};
        if (message.isReplyRequired()) {
            connection.send(message.createReply());
        }
        return true;
    }

    std::optional<Placement> last;
};

PlacementProbe probe;

// Where KWin has the window of `pid` now, and the area windows may take on its screen.
std::optional<PlacementProbe::Placement> placementOf(qint64 pid) {
    static int runs = 0;
    probe.last.reset();
    const QString error = qb::test::runKWinScript(
        session->directory(), QStringLiteral("qb-area-probe-%1").arg(++runs),
        QStringLiteral(
            "const windows = workspace.windowList !== undefined ? workspace.windowList()\n"
            "                                                   : workspace.clientList();\n"
            "for (const window of windows) {\n"
            "    if (window.pid === %1 && window.normalWindow) {\n"
            "        const frame = window.frameGeometry;\n"
            "        const area = workspace.clientArea(KWin.MaximizeArea, window);\n"
            "        callDBus('%2', '%3', '%2', 'Placement', frame.x, frame.y, frame.width,\n"
            "                 frame.height, area.x, area.y, area.width, area.height);\n"
            "    }\n"
            "}\n")
            .arg(pid)
            .arg(probeService, probePath));
    if (!error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
    eventually([] { return probe.last.has_value(); }, 2s);
    return probe.last;
}

QString describe(const std::optional<PlacementProbe::Placement>& placement) {
    if (!placement) {
        return QStringLiteral("no window");
    }
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("frame %1 in an area of %2")
        .arg(text(placement->frame), text(placement->area));
}

class WindowArea : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowArea, TheWindowStaysInsideWhatThePanelLeaves) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(GetParam()));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Under another name: the desktop entry's Quit action, which the packaging test runs, ends
    // every process named quillbrook.
    const QString link = session->directory() + QStringLiteral("/qb-area-subject");
    ASSERT_TRUE(QFile::exists(link) || QFile::link(program, link));
    SessionProcess& window = session->start(QStringLiteral("quillbrook"), link, {}, environment);
    std::optional<PlacementProbe::Placement> placement;
    // The panel takes its room (the area is then shorter than the screen), and the window
    // comes up, placed once the area is known.
    const bool inside = eventually(
        [&] {
            placement = placementOf(window.pid());
            return placement && placement->area.height() < 800 &&
                   placement->area.contains(placement->frame);
        },
        20s);
    EXPECT_TRUE(inside) << describe(placement).toStdString() << "\n"
                        << window.describe().toStdString();
    std::printf("[plasma %s] %s\n", GetParam(), describe(placement).toUtf8().constData());
    window.stop();
}

INSTANTIATE_TEST_SUITE_P(Platforms, WindowArea, ::testing::Values("wayland", "xcb"),
                         [](const auto& param) { return std::string(param.param); });

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_window_area_test PROGRAM\n");
        return 2;
    }
    program = QString::fromLocal8Bit(argv[1]);
    QCoreApplication application(argc, argv);
    if (const std::optional<QString> missing = qb::test::shellMissing(Shell::plasma)) {
        std::fprintf(stderr, "cannot run: %s\n", missing->toLocal8Bit().constData());
        return 1;
    }
    int status = 1;
    try {
        session = std::make_unique<qb::test::ShellSession>(Shell::plasma);
        session->startShell();
        session->exportToThisProcess();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerVirtualObject(probePath, &probe) || !bus.registerService(probeService)) {
            throw std::runtime_error("cannot put the probe on the session bus");
        }
        status = RUN_ALL_TESTS();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the plasma session failed: %s\n", error.what());
    }
    session.reset();
    return status;
}
