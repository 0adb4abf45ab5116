// SPDX-License-Identifier: GPL-3.0-or-later
// A classic X11 tray (trayer, an XEmbed system tray) that starts after the program, as at a
// slow login: the program sees the tray manager's selection appear, docks its icon there and
// the window's footer stops saying that closing it quits; when the tray goes, the footer says
// so again. Xvfb with openbox, the real Controller on Qt's X11 platform.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include "controller_fixture.h"
#include "desktop_fixtures.h"
#include "localization.h"
#include "timeouts.h"

using qb::test::ControllerFixture;

namespace {

// The WM_CLASS names (instance and class) of `window` and of its ancestors up to the root.
QStringList classesUpToRoot(xcb_connection_t* c, xcb_window_t window) {
    QStringList classes;
    while (window != XCB_WINDOW_NONE) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        if (property != nullptr) {
            const QByteArray names(static_cast<const char*>(xcb_get_property_value(property)),
                                   xcb_get_property_value_length(property));
            for (const QByteArray& name : names.split('\0')) {
                if (!name.isEmpty()) {
                    classes << QString::fromLatin1(name);
                }
            }
        }
        std::free(property);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (tree == nullptr) {
            break;
        }
        window = tree->parent == tree->root ? xcb_window_t{XCB_WINDOW_NONE} : tree->parent;
        std::free(tree);
    }
    return classes;
}

// The window Qt made for the tray icon, once it exists.
QWidget* trayIconWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (QLatin1String(widget->metaObject()->className()) ==
            QLatin1String("QSystemTrayIconSys")) {
            return widget;
        }
    }
    return nullptr;
}

QString footerText(ControllerFixture& f) {
    auto* footer = f.view().window()->findChild<QLabel*>(QStringLiteral("footer"));
    return footer != nullptr ? footer->text() : QStringLiteral("(no footer)");
}

int scaledMs(int ms) {
    return static_cast<int>(ms * qb::test::timeoutScale());
}

} // namespace

class XEmbedTrayTest : public QObject {
    Q_OBJECT

private slots:
    void trayStartedAfterTheProgramGetsTheIcon();
};

void XEmbedTrayTest::trayStartedAfterTheProgramGetsTheIcon() {
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) {
        QSKIP("trayer is missing (scripts/packages-test.txt)");
    }
    ControllerFixture f(false);
    f.platform.tray = false; // no tray at start: neither a StatusNotifier host nor XEmbed
    QVERIFY(f.c().applicationDidFinishLaunching());
    QVERIFY(f.view().statusItem() == nullptr);
    QCOMPARE(footerText(f), qb::L("footer.notray"));

    auto tray = std::make_unique<qb::test::Child>(
        trayer,
        QStringList{QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"),
                    QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    QTRY_VERIFY_WITH_TIMEOUT(f.view().statusItem() != nullptr, scaledMs(10000));
    QTRY_COMPARE_WITH_TIMEOUT(footerText(f), qb::L("footer"), scaledMs(5000));

    // Docked: Qt's icon window now lives inside trayer's window.
    qb::test::X11Observer x11;
    QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow() != nullptr, scaledMs(10000));
    const auto icon = static_cast<xcb_window_t>(trayIconWindow()->winId());
    QTRY_VERIFY2_WITH_TIMEOUT(
        classesUpToRoot(x11.connection(), icon).contains(QStringLiteral("trayer")),
        qPrintable(QStringLiteral("the icon's window and its ancestors: %1")
                       .arg(classesUpToRoot(x11.connection(), icon).join(QStringLiteral(", ")))),
        scaledMs(10000));

    // The tray goes: closing the window would leave nothing to reach the program by again.
    tray->stop();
    QTRY_COMPARE_WITH_TIMEOUT(footerText(f), qb::L("footer.notray"), scaledMs(5000));
}

int main(int argc, char** argv) {
    std::unique_ptr<qb::test::X11Desktop> desktop;
    try {
        desktop = qb::test::startX11Desktop("1024x768");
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
        XEmbedTrayTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "xembed_tray_x11_test.moc"
