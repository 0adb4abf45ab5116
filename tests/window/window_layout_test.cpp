// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window in one shipped language (chosen by the environment, as for a user), at
// the scale and font size the environment gives (QT_SCALE_FACTOR; QB_TEST_FONT_SCALE makes the
// application font that much larger, as a desktop's large-text setting does): every label,
// button and popup shows its whole text, the column fits the window's content, no row moves
// when the status line changes, and a screenshot goes to the build tree.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"
#include "modal.h"
#include "naming_dialog.h"
#include "qt_test_main.h"
#include "shortcut_display.h"
#include "shortcut_recorder.h"

using qb::test::ControllerFixture;

namespace {

constexpr int contentWidth = 790;
constexpr int contentHeight = 920;
constexpr int sideMargin = 28;

QString describe(const QWidget* widget, const QString& text) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text);
}

// Every text of the window that does not fit, as a readable list.
QStringList cutOffTexts(QWidget* content) {
    const int rightEdge = content->width() - sideMargin;
    QStringList problems;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(content) || label->text().isEmpty() || !label->pixmap().isNull()) {
            continue;
        }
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
        if (button->sizeHint().width() > button->width()) {
            problems << describe(button, button->text()) + QStringLiteral(": cut off");
        }
    }
    for (QComboBox* popup : content->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(popup);
        option.editable = false;
        const QRect field = popup->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, popup);
        for (int i = 0; i < popup->count(); ++i) {
            if (popup->fontMetrics().horizontalAdvance(popup->itemText(i)) > field.width()) {
                problems << describe(popup, popup->itemText(i)) + QStringLiteral(": cut off");
            }
        }
    }
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(content) || widget->parentWidget() != content) {
            continue;
        }
        const QRect place(widget->mapTo(content, QPoint(0, 0)), widget->size());
        if (place.right() >= rightEdge + 1) {
            problems << describe(widget, widget->objectName()) +
                            QStringLiteral(": past the right margin");
        }
        if (place.bottom() >= content->height()) {
            problems << describe(widget, widget->objectName()) +
                            QStringLiteral(": below the window");
        }
    }
    return problems;
}

// Every two controls of the window that cover each other, as a readable list: siblings in the
// widget tree (the children of one row) whose rectangles meet. A row squeezed below what its
// controls need lays them over each other rather than cutting them.
QStringList overlaps(QWidget* content) {
    QStringList problems;
    QList<QWidget*> parents{content};
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        parents << widget;
    }
    for (QWidget* parent : parents) {
        QList<QWidget*> shown;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(content) &&
                !widget->size().isEmpty()) {
                shown << widget;
            }
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                if (shown[i]->geometry().intersects(shown[j]->geometry())) {
                    problems << describe(shown[i], shown[i]->property("text").toString()) +
                                    QStringLiteral(" and ") +
                                    describe(shown[j], shown[j]->property("text").toString()) +
                                    QStringLiteral(": overlap");
                }
            }
        }
    }
    return problems;
}

// Where every widget of the content is, by its place in the widget tree.
QList<QRect> placesOf(QWidget* content) {
    QList<QRect> places;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        places << QRect(widget->mapTo(content, QPoint(0, 0)), widget->size());
    }
    return places;
}

// Every message the status line can carry.
QStringList statusMessages() {
    QStringList messages;
    for (const char* key : {"sensor.not_started", "sensor.unavailable", "sensor.incompatible",
                            "sensor.missing", "sensor.blocked", "sensor.connected", "error.enable",
                            "error.paused", "shortcut.missing", "settings.saved"}) {
        messages << qb::L(key, 13);
    }
    const QString file = QStringLiteral("/home/someone/.config/Quillbrook/Quillbrook.conf");
    messages << qb::L("error.save", file) << qb::L("error.settings.notfile", file)
             << qb::L("error.settings.lock", file + QStringLiteral(".lock"))
             << qb::L("error.settings.unreadable", file, 13);
    messages << qb::L("error.action", qb::choices().at(13), 3);
    return messages;
}

// The variant this run tests, for the screenshot's name.
QString variant() {
    QString name = qb::localizationName();
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        name += QStringLiteral("-scale") + qEnvironmentVariable("QT_SCALE_FACTOR");
    }
    if (!qEnvironmentVariableIsEmpty("QB_TEST_FONT_SCALE")) {
        name += QStringLiteral("-font") + qEnvironmentVariable("QB_TEST_FONT_SCALE");
    }
    if (!qEnvironmentVariableIsEmpty("QB_TEST_SCREEN")) {
        name += QStringLiteral("-") + qEnvironmentVariable("QB_TEST_SCREEN");
    }
    return name;
}

bool defaultTextSize() {
    return qEnvironmentVariableIsEmpty("QB_TEST_FONT_SCALE");
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void languageIsTheOneAskedFor();
    void everyTextFits();
    void noRowMovesWhenTheStatusChanges();
    void enabledButtonsLookEnabled();
    void deleteConfirmationShowsItsWholeText();
    void recorderShowsItsWholeText();
};

void WindowLayoutTest::initTestCase() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QB_TEST_FONT_SCALE").toDouble(&ok);
    if (ok && factor > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * factor);
        QApplication::setFont(font);
    }
}

void WindowLayoutTest::languageIsTheOneAskedFor() {
    QCOMPARE(qb::localizationName(), qEnvironmentVariable("QB_EXPECT_LANGUAGE"));
}

void WindowLayoutTest::everyTextFits() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    // Placed on its screen as a user gets it (a small screen makes it smaller, with scroll
    // bars; the page inside keeps its size).
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(content != nullptr);

    // The longest texts the lines and buttons carry in use: every modifier and the key with
    // the longest name, on every record button and in the live line.
    const qb::SavedShortcut longest(121, 0x1E0000, "⌃⌥⇧⌘⇟");
    for (int slot = 0; slot < 8; ++slot) {
        f.c().profiles().setShortcut(longest, slot);
        f.c().profiles().setAction(qb::action::custom, slot);
    }
    f.c().refreshProfileUI();
    QApplication::processEvents();
    f.view().permission()->setText(qb::L("permissions", qb::L("pending"), qb::L("pending")));
    f.view().live()->setText(qb::L("live", 4, qb::L("gesture.click", 4),
                                   QStringLiteral("· ") + qb::shortcutDisplayText(longest)));
    // The design's content size at the default text size; larger text may only grow it.
    if (defaultTextSize()) {
        QCOMPARE(content->size(), QSize(contentWidth, contentHeight));
    } else {
        QVERIFY(content->width() > contentWidth);
        QVERIFY(content->height() >= contentHeight);
    }
    // Every message the status line can carry, each with the whole window laid out again.
    QStringList problems;
    const bool smallScreen = !qEnvironmentVariableIsEmpty("QB_TEST_SCREEN");
    for (const QString& message : statusMessages()) {
        f.view().status()->setText(message);
        if (!smallScreen) {
            window->adjustSize(); // on a small screen the window keeps the size it was fitted to
        }
        QApplication::processEvents();
        for (const QString& problem : cutOffTexts(content) + overlaps(content)) {
            if (!problems.contains(problem)) {
                problems << problem;
            }
        }
    }
    const QString shot = QDir(QStringLiteral(QB_SCREENSHOT_DIR))
                             .filePath(QStringLiteral("settings-%1.png").arg(variant()));
    QVERIFY(window->grab().save(shot));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

void WindowLayoutTest::noRowMovesWhenTheStatusChanges() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(content != nullptr);
    f.view().status()->clear();
    QApplication::processEvents();
    const QList<QRect> before = placesOf(content);
    const QSize windowSize = window->size();
    for (const QString& message : statusMessages()) {
        f.view().status()->setText(message);
        QApplication::processEvents();
        QVERIFY2(placesOf(content) == before, qPrintable(QStringLiteral("moved by: ") + message));
        QCOMPARE(window->size(), windowSize);
    }
}

void WindowLayoutTest::enabledButtonsLookEnabled() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    f.c().profiles().add("Second", false); // Delete profile enabled
    f.c().profiles().setShortcut(qb::SavedShortcut(11, 0x100000, "⌘B"), 4);
    f.c().profiles().setAction(qb::action::custom, 4); // one record button enabled
    f.c().refreshProfileUI();
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QStringList problems;
    int enabled = 0;
    for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
        if (!button->isEnabled() || !button->isVisibleTo(content)) {
            continue;
        }
        ++enabled;
        // Drawn as it is, and drawn disabled: the two must differ, in the active window and
        // in the colours of an inactive one.
        const QImage shown = button->grab().toImage();
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage();
        button->setEnabled(true);
        const QPalette palette = button->palette();
        const QPalette::ColorRole text = qobject_cast<QPushButton*>(button) != nullptr
                                             ? QPalette::ButtonText
                                             : QPalette::WindowText;
        if (shown == disabled ||
            palette.color(QPalette::Inactive, text) == palette.color(QPalette::Disabled, text)) {
            problems << describe(button, button->text()) + QStringLiteral(": looks disabled");
        }
    }
    // The buttons that are off in other states were among them.
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("deleteProfile"))->isEnabled());
    QVERIFY(f.view().recordButtons().at(4)->isEnabled());
    QVERIFY(enabled > 10);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

void WindowLayoutTest::deleteConfirmationShowsItsWholeText() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    f.c().profiles().add("Travail du soir", false);
    f.c().refreshProfileUI();
    QStringList problems;
    const bool asked = qb::test::withDialog<qb::DeleteProfileDialog>(
        [&] { f.c().deleteProfile(); },
        [&](qb::DeleteProfileDialog& dialog) {
            QApplication::processEvents();
            for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                if (button->isVisible() && button->sizeHint().width() > button->width()) {
                    problems << describe(button, button->text()) + QStringLiteral(": cut off");
                }
            }
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->isVisible() && label->wordWrap() &&
                    label->heightForWidth(label->width()) > label->height()) {
                    problems << describe(label, label->text()) + QStringLiteral(": cut off");
                }
            }
            const QString shot = QDir(QStringLiteral(QB_SCREENSHOT_DIR))
                                     .filePath(QStringLiteral("delete-%1.png").arg(variant()));
            if (!dialog.grab().save(shot)) {
                problems << QStringLiteral("no screenshot");
            }
            dialog.keepButton()->click();
        });
    QVERIFY(asked);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{2});
}

void WindowLayoutTest::recorderShowsItsWholeText() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QStringList problems;
    const bool opened = qb::test::withDialog<qb::ShortcutRecorder>(
        [&] { f.c().beginRecording(4); },
        [&](qb::ShortcutRecorder& dialog) {
            QApplication::processEvents();
            for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                if (button->sizeHint().width() > button->width()) {
                    problems << describe(button, button->text()) + QStringLiteral(": cut off");
                }
            }
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                const bool cut = label->wordWrap()
                                     ? label->heightForWidth(label->width()) > label->height()
                                     : label->sizeHint().width() > label->width();
                if (cut) {
                    problems << describe(label, label->text()) + QStringLiteral(": cut off");
                }
            }
            const QString shot = QDir(QStringLiteral(QB_SCREENSHOT_DIR))
                                     .filePath(QStringLiteral("recorder-%1.png").arg(variant()));
            if (!dialog.grab().save(shot)) {
                problems << QStringLiteral("no screenshot");
            }
            dialog.cancelButton()->click();
        });
    QVERIFY(opened);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

QB_QT_TEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
