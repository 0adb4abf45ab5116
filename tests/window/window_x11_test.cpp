// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window under a real X server and window manager (Xvfb with openbox) on a
// 1366x768 screen with a 32-pixel panel at the top: the window manager's frame, title bar
// included, lies inside the available area, and every control can be scrolled to and clicked.
// QT_SCALE_FACTOR gives the scaled case. A screenshot of the whole screen goes to the build
// tree. Every wait has a deadline; a server that does not come up fails the test at once.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "controller_fixture.h"
#include "desktop_fixtures.h"
#include "localization.h"

using qb::test::ControllerFixture;

namespace {

constexpr int panelHeight = 32;

// The X server and the window manager (tests/support/desktop_fixtures), and the connection
// that holds a panel reserving the top of the screen.
struct Desktop {
    std::unique_ptr<qb::test::X11Desktop> x11;
    xcb_connection_t* connection = nullptr;
    ~Desktop() {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t value = XCB_ATOM_NONE;
    if (reply != nullptr) {
        value = reply->atom;
    }
    std::free(reply);
    return value;
}

// An undecorated window at the top of the screen with a strut over it, as a desktop's panel
// is; the window manager takes it out of the work area once it manages it. (openbox would put
// a window of the dock type into a dock of its own instead.)
bool addPanel(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, int width) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t panel = xcb_generate_id(c);
    // Grey, so that it shows in the screenshot.
    const std::uint32_t background = 0x606060;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root, 0, 0,
                      static_cast<std::uint16_t>(width), panelHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &background);
    // Placed where it asks to be (USPosition, USSize), without a frame (Motif decorations 0).
    const std::uint32_t sizeHints[18] = {1 | 2, 0, 0, static_cast<std::uint32_t>(width),
                                         panelHeight};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    const std::uint32_t motifHints[5] = {2, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, motif, motif, 32, 5, motifHints);
    xcb_ewmh_set_wm_strut_partial(&ewmh, panel,
                                  xcb_ewmh_wm_strut_partial_t{0, 0, panelHeight, 0, 0, 0, 0, 0, 0,
                                                              static_cast<std::uint32_t>(width - 1),
                                                              0, 0});
    xcb_ewmh_set_wm_strut(&ewmh, panel, 0, 0, panelHeight, 0);
    xcb_map_window(c, panel);
    xcb_flush(c);
    // A window mapped just before the window manager manages new windows stays unmanaged;
    // mapping it again lets the window manager see it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto remap = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() > remap) {
            xcb_unmap_window(c, panel);
            xcb_map_window(c, panel);
            xcb_flush(c);
            remap = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
        xcb_ewmh_get_workarea_reply_t area{};
        if (xcb_ewmh_get_workarea_reply(&ewmh, xcb_ewmh_get_workarea(&ewmh, 0), &area, nullptr) !=
            0) {
            const bool reserved = area.workarea_len > 0 && area.workarea[0].y >= panelHeight;
            xcb_ewmh_get_workarea_reply_wipe(&area);
            if (reserved) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::unique_ptr<Desktop> startDesktop(const std::string& size) {
    auto desktop = std::make_unique<Desktop>();
    desktop->x11 = qb::test::startX11Desktop(size);
    const std::string display = desktop->x11->display.toStdString();
    desktop->connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(desktop->connection) != 0) {
        throw std::runtime_error("cannot connect to " + display);
    }
    xcb_ewmh_connection_t ewmh{};
    if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(desktop->connection, &ewmh),
                                    nullptr) == 0) {
        throw std::runtime_error("no EWMH atoms");
    }
    const int width = std::stoi(size.substr(0, size.find('x')));
    const bool panel = addPanel(desktop->connection, ewmh, width);
    xcb_ewmh_connection_wipe(&ewmh);
    if (!panel) {
        throw std::runtime_error("openbox did not reserve the panel's strut within 10 s");
    }
    return desktop;
}

} // namespace

class WindowX11Test : public QObject {
    Q_OBJECT

private slots:
    void framedWindowInsideTheAvailableArea();
};

void WindowX11Test::framedWindowInsideTheAvailableArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QTRY_VERIFY_WITH_TIMEOUT(screen->availableGeometry().height() < screen->geometry().height(),
                             5000);
    const QRect available = screen->availableGeometry();

    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window, 5000));
    // Framed by openbox: the frame is larger than the window.
    QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry().top() < window->geometry().top(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        available.contains(window->frameGeometry()),
        qPrintable(QStringLiteral("frame at %1,%2 %3x%4 on an area at %5,%6 %7x%8")
                       .arg(window->frameGeometry().x())
                       .arg(window->frameGeometry().y())
                       .arg(window->frameGeometry().width())
                       .arg(window->frameGeometry().height())
                       .arg(available.x())
                       .arg(available.y())
                       .arg(available.width())
                       .arg(available.height())),
        5000);

    auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("scroller"));
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(scroller != nullptr && content != nullptr);
    QCOMPARE(content->size(), QSize(790, 920));
    auto* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar != nullptr);
    QVERIFY(available.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));

    // The window's width leaves room for the scroll bar beside the content.
    QVERIFY(!scroller->horizontalScrollBar()->isVisible() || screen->geometry().width() < 900);
    QTest::qWait(500); // the screenshot shows the window as it opened, fully painted
    const QString shot = QDir(QStringLiteral(QB_SCREENSHOT_DIR))
                             .filePath(QStringLiteral("screen-x11-%1x%2-%3.png")
                                           .arg(screen->geometry().width())
                                           .arg(screen->geometry().height())
                                           .arg(qb::localizationName()));
    QVERIFY(screen->grabWindow(0).save(shot));

    QList<QWidget*> controls;
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
        controls << button;
    }
    for (QComboBox* popup : content->findChildren<QComboBox*>()) {
        controls << popup;
    }
    for (QWidget* control : controls) {
        scroller->ensureWidgetVisible(control, 0, 0);
        QApplication::processEvents();
        const QPoint middle = control->mapTo(window, control->rect().center());
        QWidget* hit = window->childAt(middle);
        QVERIFY(hit == control || (hit != nullptr && control->isAncestorOf(hit)));
        QVERIFY(available.contains(window->mapToGlobal(middle)));
    }
}

int main(int argc, char** argv) {
    std::unique_ptr<Desktop> desktop;
    try {
        desktop = startDesktop(
            qEnvironmentVariable("QB_TEST_SCREEN", QStringLiteral("1366x768")).toStdString());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FAIL: %s\n", error.what());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qb::loadLocalization(
        QDir(QStringLiteral(QB_TEST_DATA_DIR)).filePath(QStringLiteral("translations")));
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        WindowX11Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "window_x11_test.moc"
