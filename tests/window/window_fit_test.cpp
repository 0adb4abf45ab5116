// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window on the screen the environment gives (an offscreen screen of a laptop's
// size, QT_SCALE_FACTOR for a scaled desktop): it lies inside the screen's available area, its
// menu and every control can be scrolled to and clicked, and the design's content is kept
// whole. A screenshot of the window as it opens goes to the build tree.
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
#include "localization.h"
#include "qt_test_main.h"
#include "window_fit.h"

using qb::test::ControllerFixture;

// Lets the table in fitRules_data() carry an optional position as a column; an empty optional
// there means the caller has no place to ask for.
Q_DECLARE_METATYPE(std::optional<QPoint>)

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with fitRules() by the _data suffix and runs that slot once for each row,
    // so the two names must change together.
    void fitRules_data();
    void fitRules();
    void insideTheAvailableArea();
    void everyControlCanBeReached();
};

// The expected values are worked out by hand for a scroll bar 15 px thick, the number fitRules()
// passes. Column names and types must match the QFETCH lines there.
void WindowFitTest::fitRules_data() {
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<std::optional<QPoint>>("place");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("framePos");
    QTest::addColumn<bool>("shrunk");

    // The frame adds 8 px across and 34 px down, so the whole window is 798x879 outside. On
    // 1920x1200 that centres at (1920-798)/2 = 561 and (1200-879)/2 = 160, rounded down.
    const QSize window(790, 845);
    const QMargins frame(4, 30, 4, 4);
    QTest::newRow("fits: whole and centred")
        << window << window << frame << QRect(0, 0, 1920, 1200) << std::optional<QPoint>() << window
        << QPoint(561, 160) << false;
    // Height is 736-34 = 702, too little for 845, so a vertical bar appears and the width grows to
    // 790+15 = 805. Centred, x is (1366-813)/2 = 276, and y starts at the panel's lower edge, 32.
    QTest::newRow("768 px with a panel: height cut, room for the scroll bar")
        << window << window << frame << QRect(0, 32, 1366, 736) << std::optional<QPoint>()
        << QSize(805, 702) << QPoint(276, 32) << true;
    QTest::newRow("a place below the area moves up into it")
        << window << window << frame << QRect(0, 0, 1366, 768) << std::optional(QPoint(100, 600))
        << QSize(805, 734) << QPoint(100, 0) << true;
    QTest::newRow("a place above the area: the title bar comes back on the screen")
        << window << window << frame << QRect(0, 0, 1920, 1200) << std::optional(QPoint(10, -16))
        << window << QPoint(10, 0) << false;
    QTest::newRow("1.5 scale on 1200 px: both directions cut")
        << QSize(1185, 1259) << QSize(1185, 1259) << frame << QRect(0, 0, 1280, 800)
        << std::optional<QPoint>() << QSize(1200, 766) << QPoint(36, 0) << true;
    // The mirror case: the width is cut to 700-8 = 692, so the horizontal bar adds 15 to the
    // height, 845+15 = 860, and y is (1000-894)/2 = 53.
    QTest::newRow("narrower than the content")
        << window << window << frame << QRect(0, 0, 700, 1000) << std::optional<QPoint>()
        << QSize(692, 860) << QPoint(0, 53) << true;
    // The size comes back as asked, yet shrunk is true because 600x500 is below the natural size.
    QTest::newRow("a user's smaller size is kept")
        << window << QSize(600, 500) << frame << QRect(0, 0, 1366, 768)
        << std::optional(QPoint(50, 50)) << QSize(600, 500) << QPoint(50, 50) << true;
}

void WindowFitTest::fitRules() {
    QFETCH(QSize, natural);
    QFETCH(QSize, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(std::optional<QPoint>, place);
    QFETCH(QSize, client);
    QFETCH(QPoint, framePos);
    QFETCH(bool, shrunk);
    const qb::WindowFit fit = qb::fitWindow(natural, wanted, frame, available, 15, place);
    QCOMPARE(fit.client, client);
    QCOMPARE(fit.framePos, framePos);
    QCOMPARE(fit.shrunk, shrunk);
    // framePos is the corner of the outer frame while client excludes it, so the margins are added
    // before the rectangle is compared with the screen.
    const QRect outer(fit.framePos, fit.client.grownBy(frame));
    QVERIFY(available.contains(outer.topLeft()));
}

void WindowFitTest::insideTheAvailableArea() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    const QRect available = window->screen()->availableGeometry();
    // Retried, since the window system may place and size the window some time after it is first
    // exposed.
    QTRY_VERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    // The design's content stays whole; only the window around it is smaller.
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(content != nullptr);
    QCOMPARE(content->size(), QSize(790, 920));
    const auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("scroller"));
    QVERIFY(scroller != nullptr);
    // The menu bar takes its height from inside the window, so the content's 920 px fit whole only
    // if the window is taller by that much.
    const bool fits = window->height() >= 920 + window->findChild<QMenuBar*>()->height();
    QCOMPARE(scroller->verticalScrollBar()->isVisible(), !fits);
    // Only the height is short on these screens: the width leaves room for the scroll bar.
    QVERIFY(!scroller->horizontalScrollBar()->isVisible() ||
            window->width() < 790 + scroller->verticalScrollBar()->width());
    // Equal minimum and maximum sizes mean a fixed window, expected when everything fits;
    // otherwise the user must be able to resize it.
    QCOMPARE(window->minimumSize() == window->maximumSize(), fits);

    const QString shot = QDir(QStringLiteral(QB_SCREENSHOT_DIR))
                             .filePath(QStringLiteral("window-%1x%2-%3.png")
                                           .arg(window->screen()->geometry().width())
                                           .arg(window->screen()->geometry().height())
                                           .arg(qb::localizationName()));
    // Screen size and language are in the name, so runs with different ones keep separate
    // pictures. A failed write, such as to a missing directory, fails the test.
    QVERIFY(window->grab().save(shot));
}

void WindowFitTest::everyControlCanBeReached() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("scroller"));
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(scroller != nullptr && content != nullptr);
    const QRect available = window->screen()->availableGeometry();

    QList<QWidget*> controls;
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
        controls << button;
    }
    for (QComboBox* popup : content->findChildren<QComboBox*>()) {
        controls << popup;
    }
    // A lower bound, so the loop below cannot pass by finding few controls or none.
    QVERIFY(controls.size() >= 8 + 8 + 9);
    auto* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar != nullptr && bar->isVisible());
    // The bar is checked before anything scrolls: it must be on the screen from the start.
    QVERIFY(available.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));

    for (QWidget* control : controls) {
        scroller->ensureWidgetVisible(control, 0, 0);
        // Lets the scroll and any pending layout take effect before positions are read.
        QApplication::processEvents();
        const QPoint middle = control->mapTo(window, control->rect().center());
        // childAt() gives the deepest visible child at the point, or null. A part inside the
        // control counts as a hit; a widget lying over it, or the control being scrolled out of
        // view, does not.
        QWidget* hit = window->childAt(middle);
        const bool reached = hit == control || (hit != nullptr && control->isAncestorOf(hit));
        QVERIFY2(reached,
                 qPrintable(QStringLiteral("cannot click %1 \"%2\"")
                                .arg(QString::fromLatin1(control->metaObject()->className()),
                                     control->property("text").toString())));
        // childAt() knows nothing of the screen's edges, so the same point must also lie in the
        // available area.
        QVERIFY(available.contains(window->mapToGlobal(middle)));
    }
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the declaration.
QB_QT_TEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
