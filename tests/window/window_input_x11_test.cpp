// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window under a real X server and window manager (Xvfb with openbox, 1366x768),
// driven by the X server's own pointer and keyboard (XTest), as a user's mouse and keyboard
// drive it: a wheel turned over every menu of the window changes nothing in the settings file
// (the page scrolls instead), a menu with the keyboard focus still takes the wheel, and a
// recording cancelled after choosing "Custom shortcut…" in the real popup puts the row back.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "actions.h"
#include "controller_fixture.h"
#include "desktop_fixtures.h"
#include "localization.h"
#include "shortcut_recorder.h"

using qb::test::ControllerFixture;

namespace {

// The X server's pointer and keyboard, as the devices of a user move them.
class XInput {
public:
    XInput() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~XInput() { xcb_disconnect(connection_); }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    [[nodiscard]] bool ok() const { return xcb_connection_has_error(connection_) == 0; }
    void moveTo(QPoint global) { fake(XCB_MOTION_NOTIFY, 0, global); }
    // Button 4 turns the wheel up one detent, 5 down.
    void click(std::uint8_t button) {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    // An X key code: the evdev code plus 8.
    void key(std::uint8_t evdevKey) {
        fake(XCB_KEY_PRESS, static_cast<std::uint8_t>(evdevKey + 8));
        fake(XCB_KEY_RELEASE, static_cast<std::uint8_t>(evdevKey + 8));
    }

private:
    void fake(std::uint8_t type, std::uint8_t detail, QPoint at = {}) {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                            static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
                            0);
        // A request the server answers: every fake event before it has been made.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

// Lets the program take in what the server sent it.
void settle() {
    QTest::qWait(30);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

constexpr int wheelUp = 4;
constexpr int wheelDown = 5;
constexpr int keyEnd = 107;
constexpr int keyReturn = 28;
constexpr int keyEscape = 1;

} // namespace

class WindowInputX11Test : public QObject {
    Q_OBJECT

private slots:
    void wheelOverEveryMenuChangesNothing();
    void aFocusedMenuTakesTheWheel();
    void cancelledRecordingPutsTheRowBack();
};

void WindowInputX11Test::wheelOverEveryMenuChangesNothing() {
    XInput input;
    QVERIFY(input.ok());
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    f.c().profiles().add("Second", false); // the profile menu holds more than one
    f.c().refreshProfileUI();
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window, 5000));
    auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("scroller"));
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(scroller != nullptr && content != nullptr);
    // On this screen the page is taller than the window: the wheel has something to scroll.
    QTRY_VERIFY_WITH_TIMEOUT(scroller->verticalScrollBar()->maximum() > 0, 5000);

    // Every menu: the profile menu, one per gesture slot (the swipes' too), the scrolling's.
    const QList<QComboBox*> menus = content->findChildren<QComboBox*>();
    QVERIFY(menus.size() >= 9);
    QList<int> before;
    for (QComboBox* menu : menus) {
        before << menu->currentIndex();
    }
    const QByteArray stored = fileBytes(f.settings->path());
    const std::size_t profiles = f.c().profiles().profiles().size();
    int scrolled = 0;
    for (QComboBox* menu : menus) {
        scroller->ensureWidgetVisible(menu, 0, 40);
        settle();
        QVERIFY(!menu->hasFocus());
        input.moveTo(menu->mapToGlobal(menu->rect().center()));
        settle();
        const int top = scroller->verticalScrollBar()->value();
        for (const int button : {wheelDown, wheelDown, wheelUp, wheelUp, wheelUp, wheelDown}) {
            input.click(static_cast<std::uint8_t>(button));
            settle();
        }
        if (scroller->verticalScrollBar()->value() != top) {
            ++scrolled;
        }
        // Turning the wheel over the page scrolls it away from under the pointer; the next
        // menu is brought back into view first.
        input.click(wheelDown);
        settle();
        if (scroller->verticalScrollBar()->value() != top) {
            ++scrolled;
        }
    }
    QList<int> after;
    for (QComboBox* menu : menus) {
        after << menu->currentIndex();
    }
    QCOMPARE(after, before);
    QCOMPARE(fileBytes(f.settings->path()), stored);
    QCOMPARE(f.c().profiles().profiles().size(), profiles);
    // The wheel reached the window: the page scrolled under it.
    QVERIFY2(scrolled > 0, "the wheel never scrolled the page");
}

void WindowInputX11Test::aFocusedMenuTakesTheWheel() {
    XInput input;
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window, 5000));
    window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
    auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("scroller"));
    QComboBox* menu = f.view().actionMenus().at(4);
    scroller->ensureWidgetVisible(menu, 0, 40);
    menu->setFocus(Qt::TabFocusReason); // as Tab brings it
    QTRY_VERIFY_WITH_TIMEOUT(menu->hasFocus(), 5000);
    input.moveTo(menu->mapToGlobal(menu->rect().center()));
    settle();
    input.click(wheelDown);
    QTRY_COMPARE_WITH_TIMEOUT(menu->currentIndex(), 1, 5000);
    QCOMPARE(f.c().profiles().current().actions.at(4), std::int64_t{1});
}

void WindowInputX11Test::cancelledRecordingPutsTheRowBack() {
    XInput input;
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    f.setSlot(5, qb::action::copy);
    f.c().refreshProfileUI();
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window, 5000));
    auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("scroller"));
    QComboBox* menu = f.view().actionMenus().at(5);
    QPushButton* record = f.view().recordButtons().at(5);
    scroller->ensureWidgetVisible(menu, 0, 40);
    settle();

    // Escape for the recorder once it is open: a real key press, inside its modal loop.
    bool recorderOpened = false;
    QTimer escape;
    escape.setInterval(50);
    connect(&escape, &QTimer::timeout, [&] {
        if (auto* recorder = qobject_cast<qb::ShortcutRecorder*>(QApplication::activeModalWidget());
            recorder != nullptr && recorder->isActiveWindow()) {
            recorderOpened = true;
            input.key(keyEscape);
        }
    });
    escape.start();
    // The popup opened with a click, its last entry ("Custom shortcut…") taken with End and
    // Return, as from the keyboard.
    input.moveTo(menu->mapToGlobal(menu->rect().center()));
    input.click(1);
    QTRY_VERIFY_WITH_TIMEOUT(menu->view()->isVisible(), 5000);
    input.key(keyEnd);
    input.key(keyReturn);
    QTRY_VERIFY_WITH_TIMEOUT(recorderOpened && QApplication::activeModalWidget() == nullptr, 10000);
    escape.stop();
    settle();
    QCOMPARE(menu->currentIndex(), int(qb::action::copy));
    QCOMPARE(f.c().profiles().current().actions.at(5), qb::action::copy);
    QVERIFY(!record->isEnabled());
    QCOMPARE(record->text(), qb::L("record.button"));
}

int main(int argc, char** argv) {
    std::unique_ptr<qb::test::X11Desktop> desktop;
    try {
        desktop = qb::test::startX11Desktop("1366x768");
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
        WindowInputX11Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "window_input_x11_test.moc"
