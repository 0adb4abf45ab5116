// SPDX-License-Identifier: GPL-3.0-or-later
// Help without a browser: the offscreen platform, like a desktop with nothing registered for
// web pages, opens no page, so the real platform shows the help page in the program's own
// window, at the section asked for, and reuses that window.
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include "help_viewer.h"
#include "linux_platform.h"
#include "localization.h"
#include "qt_test_main.h"

namespace {

QUrl helpPage(const QString& section) {
    QUrl url =
        QUrl::fromLocalFile(QStringLiteral(QB_TEST_DATA_DIR) + QStringLiteral("/help/index.html"));
    url.setFragment(section);
    return url;
}

} // namespace

class WindowHelpTest : public QObject {
    Q_OBJECT

private slots:
    void pageShownAtItsSectionWithoutABrowser();
};

void WindowHelpTest::pageShownAtItsSectionWithoutABrowser() {
    qb::LinuxPlatform platform;
    QVERIFY(qb::helpWindow() == nullptr);
    platform.openUrl(helpPage(QStringLiteral("accessibility")));
    qb::HelpViewer* viewer = qb::helpWindow();
    QVERIFY2(viewer != nullptr, "no window shows the page");
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QCOMPARE(viewer->windowTitle(), qb::L("help.title"));
    QTextBrowser* browser = viewer->browser();
    QVERIFY(browser->document()->toPlainText().contains(QStringLiteral("udev")));
    const int first = browser->verticalScrollBar()->value();
    QVERIFY(viewer->grab().save(QStringLiteral(QB_SCREENSHOT_DIR "/help-accessibility.png")));

    // A later section scrolls further down, in the same window.
    platform.openUrl(helpPage(QStringLiteral("without-package")));
    QCOMPARE(qb::helpWindow(), viewer);
    QApplication::processEvents();
    const int later = browser->verticalScrollBar()->value();
    QVERIFY2(later > first,
             qPrintable(QStringLiteral("scrolled to %1, then %2").arg(first).arg(later)));
    QCOMPARE(browser->source().fragment(), QStringLiteral("without-package"));

    viewer->close();
    QTRY_VERIFY(qb::helpWindow() == nullptr);
}

QB_QT_TEST_MAIN(WindowHelpTest)
#include "window_help_test.moc"
