// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's structure: title, size, rows, tags, popups and the profile panel.
#include <algorithm>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "actions.h"
#include "controller_fixture.h"
#include "localization.h"
#include "profile.h"
#include "qt_test_main.h"
#include "scroll_settings.h"
#include "settings_store.h"

using qb::test::ControllerFixture;

namespace {

// Each case builds its own ControllerFixture, changes something through the controller, the
// profile store or a control, and compares the widgets with what the stores hold. Direct edits to
// the profile store need refreshProfileUI before the rows are compared. Choices in popups are made
// by setting the index and then calling the controller's handler, because setting an index in code
// does not emit the combo box's activated signal. Fixtures built with false are launched by the
// case itself through applicationDidFinishLaunching. Library paths and loaded image plugins belong
// to the process, so they carry over from one case to the next.
int windowY(QWidget* widget, QWidget* window) {
    return widget->mapTo(window, QPoint(0, 0)).y();
}

// Searches at every depth and compares the whole text, so a label that merely contains the words
// is not counted. Hidden labels count too, which lets a case use it without showing the window.
int countLabels(QWidget* window, const QString& text) {
    const auto labels = window->findChildren<QLabel*>();
    return static_cast<int>(std::count_if(labels.begin(), labels.end(),
                                          [&](QLabel* label) { return label->text() == text; }));
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared here, not in the order of
    // their definitions, so this one has to stay at the top of the list.
    void launchLeavesThePluginsReachable();
    void titleSizeAndMenu();
    void slotRowsInOrderWithTags();
    void fingerLabels();
    void recordButtonsFollowTheActiveProfile();
    void profilePopupListsProfilesByIdentifier();
    void switchingProfileRedrawsEveryRow();
    void selectingTheActiveProfileStillResets();
    void otherActionKeepsTheShortcut();
    void showBringsBackTheSameWindowInPlace();
    void closedWindowGivesBackItsNativeWindow();
    void scrollControlsShowAndKeepTheSettings();
};

// The menu bar is made with the plugin directories off the library path: afterwards they are
// back, image plugins load for the images that need one, and the bar's own icon is there.
// First in the file, so that no earlier test has asked for an image plugin in this process.
void WindowTest::launchLeavesThePluginsReachable() {
    // Read before the fixture exists, so the comparison after launch covers the fixture's setup as
    // well. The order of the paths counts too, since the lists are compared element by element.
    const QStringList paths = QCoreApplication::libraryPaths();
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QCOMPARE(QCoreApplication::libraryPaths(), paths);

    // This is the button QMenuBar makes for entries that do not fit. Qt has no accessor for it, so
    // it is found by its internal object name.
    auto* extension =
        f.view().window()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(extension != nullptr);
    QVERIFY(!extension->icon().availableSizes().isEmpty());

    const QString jpegPlugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqjpeg.so");
    // The plugin is an optional part of a Qt installation. Skipping here still leaves the path and
    // icon checks above in force, as they have already run.
    if (!QFileInfo::exists(jpegPlugin)) {
        QSKIP("Qt's JPEG plugin is not installed");
    }
    // Qt builds this list from its built-in formats and from the plugins it finds on the library
    // paths, so a plugin directory left off the path would show as a missing format.
    QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
}

void WindowTest::titleSizeAndMenu() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillbrook 0.2.1 · Magic Mouse"));
    auto* content = window->findChild<QWidget*>(QStringLiteral("content"));
    QVERIFY(content != nullptr);
    QCOMPARE(content->size(), QSize(790, 920));
    // Equal limits leave the user no other size to drag the window to. The content is compared
    // separately because the window around it may be smaller than 790 by 920 on a small screen.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    auto* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->actions().size(), 2);
    const auto items = bar->actions().first()->menu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), qb::L("menu.open"));
    QCOMPARE(items[1]->text(), qb::L("menu.quit"));
    QCOMPARE(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Help: the help page from its top (F1), and the About box.
    QCOMPARE(bar->actions().at(1)->text(), qb::L("menu.help"));
    const auto help = bar->actions().at(1)->menu()->actions();
    QCOMPARE(help.size(), 2);
    QCOMPARE(help[0]->text(), qb::L("help.title"));
    QCOMPARE(help[0]->shortcut(), QKeySequence(QKeySequence::HelpContents));
    help[0]->trigger();
    // Triggering the action needs no open menu. Exactly one entry also shows that the launch
    // opened nothing by itself.
    QCOMPARE(f.platform.opened.size(), std::size_t{1});
    QVERIFY(f.platform.opened.back().path().endsWith(QStringLiteral("/help/index.html")));
    QVERIFY(!f.platform.opened.back().hasFragment());
    QCOMPARE(help[1]->text(), qb::L("menu.about"));
}

void WindowTest::slotRowsInOrderWithTags() {
    ControllerFixture f;
    f.c().show();
    QWidget* window = f.view().window();
    constexpr auto slotTotal = static_cast<std::size_t>(qb::gestureSlotCount);
    QCOMPARE(f.view().actionMenus().size(), slotTotal);
    QCOMPARE(f.view().recordButtons().size(), slotTotal);
    // Ten slots (clicks, taps, swipes), the profiles and the scrolling.
    QCOMPARE(window->findChildren<QComboBox*>().size(), 12);
    // Starts below zero so that a first row at the very top, y = 0, would still pass the strict
    // comparison.
    int previousY = -1;
    for (int slot = 0; slot < qb::gestureSlotCount; ++slot) {
        QComboBox* popup = f.view().actionMenus()[static_cast<std::size_t>(slot)];
        QPushButton* record = f.view().recordButtons()[static_cast<std::size_t>(slot)];
        // A missing property reads as 0, so a row without its tag could pass unnoticed only in
        // slot 0; every later slot would fail.
        QCOMPARE(popup->property("tag").toInt(), slot);
        QCOMPARE(record->property("tag").toInt(), slot);
        QCOMPARE(popup->width(), 320);
        QCOMPARE(record->width(), 215);
        QVERIFY2(windowY(popup, window) > previousY, "rows run top to bottom in slot order");
        previousY = windowY(popup, window);
        QCOMPARE(windowY(record, window), windowY(popup, window));
        QCOMPARE(popup->count(), 15);
        // The position in the popup is the action's code, 0 to 14. Other cases rely on this when
        // they pass a code to setCurrentIndex, so reordering the items would change what they
        // choose.
        for (int code = 0; code < 15; ++code) {
            QCOMPARE(popup->itemText(code), qb::L(qb::actionKeys[static_cast<std::size_t>(code)]));
        }
        QCOMPARE(record->toolTip(), qb::L("record.button"));
    }
    QCOMPARE(f.view().profileMenu()->width(), 220);
}

void WindowTest::fingerLabels() {
    ControllerFixture f;
    QWidget* window = f.view().window();
    // Once among the clicks and once among the taps. With four finger counts that makes eight
    // rows, and the two swipes bring the total to ten.
    QCOMPARE(countLabels(window, qb::L("finger.one")), 2);
    for (const int fingers : {2, 3, 4}) {
        QCOMPARE(countLabels(window, qb::L("finger.many", fingers)), 2);
    }
    QCOMPARE(countLabels(window, qb::L("section.click")), 1);
    QCOMPARE(countLabels(window, qb::L("section.tap")), 1);
    QCOMPARE(countLabels(window, qb::L("section.swipe")), 1);
    QCOMPARE(countLabels(window, qb::L("swipe.left")), 1);
    QCOMPARE(countLabels(window, qb::L("swipe.right")), 1);
}

void WindowTest::recordButtonsFollowTheActiveProfile() {
    ControllerFixture f;
    qb::ProfileStore& store = f.c().profiles();
    // Storing a shortcut also makes the slot's action custom, so slot 1 needs no setAction call.
    // In slot 2 the later setAction replaces that action but leaves the shortcut.
    store.setShortcut(qb::SavedShortcut(11, 0x100000, "⌘B"), 1); // slot 1: custom with ⌘B
    store.setShortcut(qb::SavedShortcut(8, 0x40000, "⌃C"), 2);
    store.setAction(qb::action::copy, 2);   // slot 2: shortcut kept, another action
    store.setAction(qb::action::custom, 3); // slot 3: custom without shortcut: becomes 0
    store.setShortcut(qb::SavedShortcut(14, 0, "Fish & Chips"), 4);
    store.setShortcut(qb::SavedShortcut(33, 0x40000, "⌃["), 9); // the right swipe
    store.setAction(qb::action::overview, 8);
    f.c().refreshProfileUI();
    // Taken after the refresh, so the loop compares the rows with the settled state, in which slot
    // 3 has already fallen back to 0.
    const qb::WorkProfile profile = f.c().profiles().current();
    for (int slot = 0; slot < qb::gestureSlotCount; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        const std::int64_t code = profile.action(slot);
        QCOMPARE(f.view().actionMenus()[index]->currentIndex(), int(code));
        // The button follows the action, not the presence of a shortcut: slot 2 still holds one,
        // yet its button is disabled because its action is copy.
        QCOMPARE(f.view().recordButtons()[index]->isEnabled(), code == qb::action::custom);
        QCOMPARE(f.view().recordButtons()[index]->toolTip(), qb::L("record.button"));
    }
    QCOMPARE(f.view().actionMenus()[8]->currentIndex(), int(qb::action::overview));
    // What the default does for a swipe: a page turned by hand.
    QCOMPARE(f.view().actionMenus()[9]->toolTip(),
             qb::L("swipe.default", qb::L("action.default"), qb::L("action.back")));
    // Slot 8 is set to overview, and its tooltip still explains the default: the text depends on
    // the slot, not on the action chosen.
    QCOMPARE(f.view().actionMenus()[8]->toolTip(),
             qb::L("swipe.default", qb::L("action.default"), qb::L("action.forward")));
    // In the desktop's words; the stored label keeps its own form.
    QCOMPARE(f.view().recordButtons()[9]->text(), QStringLiteral("Ctrl+["));
    QCOMPARE(f.view().recordButtons()[1]->text(), QStringLiteral("Super+B"));
    QCOMPARE(f.c().profiles().current().shortcut(1)->label(), std::string("⌘B"));
    QVERIFY(f.view().recordButtons()[1]->isEnabled());
    QCOMPARE(f.view().recordButtons()[2]->text(), QStringLiteral("Ctrl+C"));
    QVERIFY(!f.view().recordButtons()[2]->isEnabled());
    // Slot 0 has no shortcut, so the button falls back to its general caption.
    QCOMPARE(f.view().recordButtons()[0]->text(), qb::L("record.button"));
    // An ampersand in a label is shown, not taken for a mnemonic.
    QCOMPARE(f.view().recordButtons()[4]->text(), QStringLiteral("Fish && Chips"));
}

void WindowTest::profilePopupListsProfilesByIdentifier() {
    ControllerFixture f;
    qb::ProfileStore& store = f.c().profiles();
    // Two profiles share a name on purpose, so only the identifier in the item data can tell them
    // apart. Adding a profile makes it active, which is why activeID right after each call gives
    // the new one.
    store.add("Same", false);
    const qb::Uuid first = store.activeID();
    store.add("Same", false);
    const qb::Uuid second = store.activeID();
    store.select(first);
    f.c().refreshProfileUI();

    QComboBox* menu = f.view().profileMenu();
    QCOMPARE(menu->count(), 3);
    for (int i = 0; i < 3; ++i) {
        const qb::WorkProfile& profile = store.profiles()[static_cast<std::size_t>(i)];
        QCOMPARE(menu->itemText(i), QString::fromStdString(profile.name));
        QCOMPARE(menu->itemData(i).toString(), QString::fromStdString(profile.id.text()));
    }
    // The profile that was there from the start takes index 0, so the first "Same" is at 1 and the
    // second at 2.
    QCOMPARE(menu->currentIndex(), 1);

    menu->setCurrentIndex(2);
    // Reads the choice from the popup, so the index has to be set before the call.
    f.c().selectProfile();
    QVERIFY(store.activeID() == second);
    QCOMPARE(menu->currentIndex(), 2);
    menu->setCurrentIndex(1);
    f.c().selectProfile();
    QVERIFY(store.activeID() == first);
}

void WindowTest::switchingProfileRedrawsEveryRow() {
    ControllerFixture f;
    qb::ProfileStore& store = f.c().profiles();
    const qb::Uuid plain = store.activeID();
    store.add("Busy", false);
    for (int slot = 0; slot < qb::gestureSlotCount; ++slot) {
        // Gives each row a code of its own, from 1 in slot 0 to 10 in slot 9, so a row showing its
        // neighbour's action would be noticed. The edits go to "Busy", which is active since it
        // was added.
        store.setAction(slot + 1, slot);
    }
    // Goes back to the first profile and draws it, so that the switch below starts from rows
    // showing other content.
    store.select(plain);
    f.c().refreshProfileUI();
    f.view().profileMenu()->setCurrentIndex(1);
    f.c().selectProfile();
    for (std::size_t slot = 0; slot < std::size_t{qb::gestureSlotCount}; ++slot) {
        QCOMPARE(f.view().actionMenus()[slot]->currentIndex(), int(slot) + 1);
    }
}

void WindowTest::selectingTheActiveProfileStillResets() {
    ControllerFixture f;
    f.switchOn();
    f.rest(2);
    // A click with the fingers resting shows a gesture; the desktop test shows an outcome.
    f.event(qb::grabEvent::leftDown);
    f.event(qb::grabEvent::leftUp);
    f.c().testDesktop();
    // The dash stands for no gesture. Both displays must be filled first, or the checks after the
    // reset would prove nothing.
    QVERIFY(f.view().lastGesture() != QStringLiteral("\u2014"));
    QVERIFY(!f.view().lastAction().isEmpty());
    const std::int64_t generation = f.view().actionGeneration();
    // The fixture has a single profile, so index 0 is the one already active.
    f.view().profileMenu()->setCurrentIndex(0);
    f.c().selectProfile();
    // Exactly one more: the selection resets the display once, not several times.
    QCOMPARE(f.view().actionGeneration(), generation + 1);
    QCOMPARE(f.view().lastGesture(), QStringLiteral("\u2014"));
    QVERIFY(f.view().lastAction().isEmpty());
    QVERIFY(!f.view().gesture().began().has_value());
}

void WindowTest::otherActionKeepsTheShortcut() {
    ControllerFixture f;
    f.c().profiles().setShortcut(qb::SavedShortcut(11, 0x100000, "⌘B"), 5);
    QComboBox* popup = f.view().actionMenus()[5];
    popup->setCurrentIndex(int(qb::action::undo));
    f.c().changed(popup);
    // The action and the shortcut are separate fields of a slot, so replacing custom with undo
    // must leave the stored keys in place.
    QCOMPARE(f.c().profiles().current().actions[5], qb::action::undo);
    QVERIFY(f.c().profiles().current().shortcuts[5].has_value());
}

void WindowTest::showBringsBackTheSameWindowInPlace() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    // Set on the control without calling the controller's handler, so finding 5 again after
    // reopening shows that the control itself kept its state.
    f.view().actionMenus()[3]->setCurrentIndex(5);
    window->move(120, 80);
    // Read back instead of assuming 120, 80, because the platform may place the window elsewhere.
    const QPoint place = window->pos();
    window->close();
    QVERIFY(!window->isVisible());
    f.c().show();
    QVERIFY(window->isVisible());
    QCOMPARE(f.view().window(), window);
    QCOMPARE(window->pos(), place);
    QCOMPARE(f.view().actionMenus()[3]->currentIndex(), 5);
}

// Closed, the window's native window and its backing store go once the loop has run; shown
// again, a new one takes the same place, with the controls as they were, and the popups made
// for the old one (a combo box's list) belong to the new one.
void WindowTest::closedWindowGivesBackItsNativeWindow() {
    ControllerFixture f(false);
    QVERIFY(f.c().applicationDidFinishLaunching());
    QWidget* window = f.view().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QComboBox* menu = f.view().actionMenus()[3];
    menu->setCurrentIndex(5);
    // The list gets its own top-level window, with a native handle, only when it is first opened.
    // Opening it here creates the popup that has to be carried over to the new native window.
    menu->showPopup();
    menu->hidePopup();
    QWidget* list = menu->view()->window();
    QVERIFY(list != window && list->windowHandle() != nullptr);
    window->move(120, 80);
    const QPoint place = window->pos();

    window->close();
    // The native window goes only after close has returned, so this check keeps running the event
    // loop until the handle is gone or the wait times out.
    QTRY_VERIFY(window->windowHandle() == nullptr);

    f.c().show();
    QVERIFY(window->isVisible());
    QVERIFY(window->windowHandle() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->pos(), place);
    QCOMPARE(menu->currentIndex(), 5);
    // The transient parent ties a popup to its main window for the window system. The list
    // outlives the old native window, so it has to point to the new one.
    QCOMPARE(list->windowHandle()->transientParent(), window->windowHandle());
    // And once more: the new native window goes the same way.
    window->close();
    QTRY_VERIFY(window->windowHandle() == nullptr);
}

// The scrolling menu and the speed show the stored settings, store what is chosen at once, and
// a later start reads it back; the speed means nothing for the driver's own wheel.
void WindowTest::scrollControlsShowAndKeepTheSettings() {
    ControllerFixture f;
    auto* mode = f.view().window()->findChild<QComboBox*>(QStringLiteral("scrollMode"));
    auto* speed = f.view().window()->findChild<QSlider*>(QStringLiteral("scrollSpeed"));
    QVERIFY(mode != nullptr && speed != nullptr);
    QCOMPARE(mode->count(), 3);
    QCOMPARE(mode->itemText(0), qb::L("scroll.system"));
    QCOMPARE(mode->itemText(1), qb::L("scroll.smooth"));
    QCOMPARE(mode->itemText(2), qb::L("scroll.momentum"));
    // The default: smooth with momentum at the base speed.
    QCOMPARE(mode->currentIndex(), 2);
    // One slider step is 25 percent, so the base speed of 100 sits at position 4.
    QCOMPARE(speed->value() * 25, 100);
    QCOMPARE(countLabels(f.view().window(), qb::L("scroll.speed.value", 100)), 1);

    // Position 8 gives 8 × 25 = 200 percent, a factor of 2.0. Unlike the popups, the slider needs
    // no handler call here, since setValue emits its change signal in code too.
    speed->setValue(8);
    QCOMPARE(f.c().scrollSettings().speed, 2.0);
    QCOMPARE(countLabels(f.view().window(), qb::L("scroll.speed.value", 200)), 1);
    mode->setCurrentIndex(0);
    f.c().chooseScrollMode(0);
    QCOMPARE(f.c().scrollSettings().mode, qb::ScrollMode::system);
    QVERIFY(!speed->isEnabled());
    QCOMPARE(f.settings->readText(qb::scrollKey::mode), std::optional<std::string>("system"));
    // The speed stays stored while the system mode is on, so going back to smooth finds 200
    // percent again.
    QCOMPARE(f.settings->readInteger(qb::scrollKey::speedPercent), 200);
    // The popup still stands at 0 here: the slider follows the mode passed to the call, not the
    // popup's index.
    f.c().chooseScrollMode(1);
    QVERIFY(speed->isEnabled());

    // A second store on the same path while the first is still open, so the values can only come
    // from what has already been written to the file.
    qb::SettingsStore again(f.settings->path());
    QCOMPARE(qb::readScrollSettings(again), (qb::ScrollSettings{qb::ScrollMode::smooth, 2.0}));
}

// The test class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that include its meta-object would be undefined at link time.
QB_QT_TEST_MAIN(WindowTest)
#include "window_test.moc"
