// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window in one shipped language (chosen by the environment, as for a user):
// every label, button and popup shows its whole text, the column fits the fixed window, and a
// screenshot goes to the build tree.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include "controller_fixture.h"
#include "localization.h"
#include "qt_test_main.h"

using qb::test::ControllerFixture;

namespace {

// Launches the controller, fills the settings window with long texts and collects everything that
// does not fit. The window is laid out and measured again for each status message, because a
// longer message can push other widgets out of place. cutOffTexts returns its findings as text
// instead of failing at the first, so one run reports them together, after the screenshot is
// saved. The language comes from the environment, so one run covers one language, and a slot of
// its own checks that it is the expected one.
constexpr int contentWidth = 790;
constexpr int contentHeight = 820;
constexpr int sideMargin = 28;

QString describe(const QWidget* widget, const QString& text) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text);
}

// Every text of the window that does not fit, as a readable list.
QStringList cutOffTexts(QWidget* content) {
    QStringList problems;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        // isVisibleTo asks about the state within content, so the answer does not depend on the
        // window being on screen. Labels that show a picture have no text to measure.
        if (!label->isVisibleTo(content) || label->text().isEmpty() || !label->pixmap().isNull()) {
            continue;
        }
        // A wrapping label runs out of height, a single-line label out of width, so each kind
        // needs its own measure.
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height()) {
                problems << describe(label, label->text()) +
                                QStringLiteral(": wraps taller than its row");
            }
        } else if (label->fontMetrics().horizontalAdvance(label->text()) >
                   label->contentsRect().width()) {
            problems << describe(label, label->text()) + QStringLiteral(": cut off");
        }
    }
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
        // The size hint counts the indicator, icon and padding as well as the text. Check boxes
        // are buttons too and are covered here.
        if (button->sizeHint().width() > button->width()) {
            problems << describe(button, button->text()) + QStringLiteral(": cut off");
        }
    }
    for (QComboBox* popup : content->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(popup);
        option.editable = false;
        // The style knows how much of the box is left for text once the arrow and frame are taken
        // off, so the full width would be too generous.
        const QRect field = popup->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, popup);
        // Each entry is measured, not just the current one, because a later choice can put a
        // longer text in the field.
        for (int i = 0; i < popup->count(); ++i) {
            if (popup->fontMetrics().horizontalAdvance(popup->itemText(i)) > field.width()) {
                problems << describe(popup, popup->itemText(i)) + QStringLiteral(": cut off");
            }
        }
    }
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        // findChildren also returns nested widgets; only direct children of content are placed
        // against the window's edges.
        if (!widget->isVisibleTo(content) || widget->parentWidget() != content) {
            continue;
        }
        const QRect place(widget->mapTo(content, QPoint(0, 0)), widget->size());
        // QRect::right() is the last column inside the widget, not the one after it. With 790 and
        // 28 the limit is 763: a last column of 762 passes, 763 is reported.
        if (place.right() >= contentWidth - sideMargin + 1) {
            problems << describe(widget, widget->objectName()) +
                            QStringLiteral(": past the right margin");
        }
        // The last row allowed is 819, for the same reason.
        if (place.bottom() >= contentHeight) {
            problems << describe(widget, widget->objectName()) +
                            QStringLiteral(": below the window");
        }
    }
    return problems;
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void languageIsTheOneAskedFor();
    void everyTextFits();
};

void WindowLayoutTest::languageIsTheOneAskedFor() {
    QCOMPARE(qb::localizationName(), qEnvironmentVariable("QB_EXPECT_LANGUAGE"));
}

void WindowLayoutTest::everyTextFits() {
    // With false the fixture leaves the window to the launch on the next line.
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(content != nullptr);

    // The longest texts the lines carry in use.
    f.view().permission()->setText(qb::L("permissions", qb::L("pending"), qb::L("pending")));
    f.view().live()->setText(
        qb::L("live", 4, qb::L("gesture.click", 4), QStringLiteral("· ⌃⌥⇧⌘K")));
    // Every message the status line can carry, each with the whole window laid out again.
    QStringList problems;
    QStringList messages;
    for (const char* key : {"sensor.not_started", "sensor.unavailable", "sensor.incompatible",
                            "sensor.missing", "sensor.blocked", "sensor.connected", "error.enable",
                            "error.paused", "shortcut.missing"}) {
        messages << qb::L(key, 13);
    }
    messages << qb::L("error.action", qb::choices().at(13), 3);
    for (const QString& message : messages) {
        f.view().status()->setText(message);
        // The new text has to go through the layout and its pending events before measuring, or
        // cutOffTexts would see the geometry of the previous message.
        window->adjustSize();
        QApplication::processEvents();
        for (const QString& problem : cutOffTexts(content)) {
            // A misfit that has nothing to do with the status line turns up again for each of the
            // ten messages, so it is listed once.
            if (!problems.contains(problem)) {
                problems << problem;
            }
        }
    }
    const QString language = qb::localizationName();
    const QString shot = QDir(QStringLiteral(QB_SCREENSHOT_DIR))
                             .filePath(QStringLiteral("settings-%1.png").arg(language));
    // Saved before the verdict, so a failing layout still leaves a picture to look at.
    QVERIFY(window->grab().save(shot));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

QB_QT_TEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
