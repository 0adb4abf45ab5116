// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut recorder and the naming dialog, run modally by the real controller.
#include <linux/input-event-codes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
using qb::test::withDialog;

namespace {

// Drives the modal dialogs from inside their own event loops. A test builds a fresh
// ControllerFixture and calls a controller method that blocks while its dialog is open; withDialog
// hands that dialog to a callback, which presses keys or buttons and has to close it so that the
// call can return. What the callback sees is copied to locals and checked afterwards, because a
// QVERIFY inside a lambda would return from the lambda alone. The checks then compare the profile
// store with what the view shows.
constexpr quint32 xkbOffset = 8;

// A key press as X11 and Wayland deliver it: Qt's key, the modifiers held, the evdev key in
// the native scan code, and the text.
void press(QWidget* target, int evdevKey, int qtKey, Qt::KeyboardModifiers modifiers,
           const QString& text = {}, bool autoRepeat = false) {
    // XKB key codes are evdev codes plus 8, so KEY_B, 48, is sent as 56.
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, static_cast<quint32>(evdevKey) + xkbOffset,
                    0, 0, text, autoRepeat);
    // sendEvent delivers the event before it returns, so the callers can read the dialog's state
    // on the next line.
    QApplication::sendEvent(target, &event);
}

// Records with `interact` in the dialog of slot 6 and returns the slot's stored shortcut.
std::optional<qb::SavedShortcut> record(ControllerFixture& f,
                                        const std::function<void(qb::ShortcutRecorder&)>& interact,
                                        int slot = 6) {
    // beginRecording returns once the dialog has closed, so the shortcut read below is the final
    // one.
    const bool seen =
        withDialog<qb::ShortcutRecorder>([&] { f.c().beginRecording(slot); }, interact);
    if (!seen) {
        // When no recorder opens, interact does not run and the caller's locals keep their
        // starting values.
        qWarning("the recorder did not open");
    }
    return f.c().profiles().current().shortcut(slot);
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls the slot with the _data suffix first, then runs the slot of the same name once
    // for each row.
    void recorderCapturesLabelsAndFlags_data();
    void recorderCapturesLabelsAndFlags();
    void recorderSwallowsModifierKeysAlone();
    void recorderKeepsTheFirstPressOfAHeldKey();
    void recorderStoresTheLastKeyPressed();
    void recorderIgnoresKeysOfOtherWindows();
    void recorderCancelLeavesTheProfileAndRedraws();
    void recorderWorksFromTheKeyboardAlone_data();
    void recorderWorksFromTheKeyboardAlone();
    void recordingLastsExactlyAsLongAsTheDialog();
    void customActionWithoutShortcutOpensTheRecorder();
    void customActionWithShortcutNeedsNoRecorder();
    void aSwipeRowRecordsItsOwnShortcut();

    void namingTrimsAndCreates();
    void namingWithNothingButBlanksChangesNothing();
    void duplicateOffersADistinctName();
    void deleteAsksByNameAndTheNextProfileBecomesActive();
    void deleteKeptByCancelOrReturn();
    void lastProfileCannotBeDeleted();
    void renameWithTheSameName();
};

// The flags add up from the rows themselves: ⌘ is 0x100000, ⌥ 0x80000 and ⌃ 0x40000. All four
// modifiers give 0x1E0000, which leaves 0x20000 for ⇧. The arrow and the F keys bring 0x800000 of
// their own, so ⌘F12 is 0x900000.
void DialogsTest::recorderCapturesLabelsAndFlags_data() {
    QTest::addColumn<int>("evdevKey");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<qulonglong>("flags");

    const int meta = Qt::MetaModifier;
    const int all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    QTest::newRow("⌘B") << KEY_B << int(Qt::Key_B) << meta << "b"
                        << "⌘B" << 11 << 0x100000ULL;
    QTest::newRow("⌃⌥⇧⌘K") << KEY_K << int(Qt::Key_K) << all << "K"
                           << "⌃⌥⇧⌘K" << 40 << 0x1E0000ULL;
    // The keypad modifier must not show in the label or the flags. 0x820000 is ⇧ plus the 0x800000
    // that F5 has as well without that modifier.
    QTest::newRow("⇧←") << KEY_LEFT << int(Qt::Key_Left)
                        << int(Qt::ShiftModifier | Qt::KeypadModifier) << ""
                        << "⇧←" << 123 << 0x820000ULL;
    QTest::newRow("F5") << KEY_F5 << int(Qt::Key_F5) << 0 << ""
                        << "F5" << 96 << 0x800000ULL;
    QTest::newRow("⌘F12") << KEY_F12 << int(Qt::Key_F12) << meta << ""
                          << "⌘F12" << 111 << 0x900000ULL;
    QTest::newRow("Return") << KEY_ENTER << int(Qt::Key_Return) << 0 << "\r" << qb::L("key.return")
                            << 36 << 0ULL;
    // Shares its label with Return but not its key code, 76 against 36, so the label alone does
    // not tell the two keys apart.
    QTest::newRow("keypad Enter") << KEY_KPENTER << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << "\r" << qb::L("key.return") << 76 << 0ULL;
    QTest::newRow("Escape") << KEY_ESC << int(Qt::Key_Escape) << 0 << "\x1b" << qb::L("key.escape")
                            << 53 << 0ULL;
    QTest::newRow("space") << KEY_SPACE << int(Qt::Key_Space) << 0 << " " << qb::L("key.space")
                           << 49 << 0ULL;
    // The key code of A is 0, so 0 is a valid code and cannot stand for "no shortcut".
    QTest::newRow("⌥A") << KEY_A << int(Qt::Key_A) << int(Qt::AltModifier) << "a"
                        << "⌥A" << 0 << 0x80000ULL;
    QTest::newRow("A") << KEY_A << int(Qt::Key_A) << 0 << "a"
                       << "A" << 0 << 0ULL;
    // Caps lock changes the text from "a" to "A" but is no modifier: label, code and flags stay
    // those of the plain key.
    QTest::newRow("A with caps lock on") << KEY_A << int(Qt::Key_A) << 0 << "A"
                                         << "A" << 0 << 0ULL;
    // The text is the control character 0x03, so the label has to come from the key and not from
    // the text.
    QTest::newRow("⌃C, whose text is a control character")
        << KEY_C << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03"
        << "⌃C" << 8 << 0x40000ULL;
    // A dead key delivers no text of its own, so the accent in the label has to come from Qt's
    // key.
    QTest::newRow("dead circumflex shows its accent")
        << KEY_GRAVE << int(Qt::Key_Dead_Circumflex) << 0 << ""
        << "^" << 50 << 0ULL;
    QTest::newRow("⌃ with dead acute")
        << KEY_EQUAL << int(Qt::Key_Dead_Acute) << int(Qt::ControlModifier) << ""
        << "⌃´" << 24 << 0x40000ULL;
    QTest::newRow("Menu key") << KEY_COMPOSE << int(Qt::Key_Menu) << 0 << "" << qb::L("key.menu")
                              << 110 << 0ULL;
    QTest::newRow("JIS Yen") << KEY_YEN << int(Qt::Key_yen) << 0 << "¥"
                             << "¥" << 93 << 0ULL;
    // Qt reports a backslash here, but the key code must follow the physical key, KEY_RO, and give
    // 94.
    QTest::newRow("JIS underscore") << KEY_RO << int(Qt::Key_Backslash) << 0 << "\\"
                                    << "\\" << 94 << 0ULL;
    QTest::newRow("JIS keypad comma")
        << KEY_KPCOMMA << int(Qt::Key_Comma) << int(Qt::KeypadModifier) << ","
        << "," << 95 << 0ULL;
    QTest::newRow("JIS Eisu") << KEY_HANJA << int(Qt::Key_Eisu_toggle) << 0 << ""
                              << "英数" << 102 << 0ULL;
    QTest::newRow("JIS Kana") << KEY_HANGEUL << int(Qt::Key_Hiragana_Katakana) << 0 << ""
                              << "かな" << 104 << 0ULL;
    // Upper-casing can lengthen the text: one character goes in and the label has two.
    QTest::newRow("ß upper-cases to SS") << KEY_MINUS << int(Qt::Key_ssharp) << 0 << "ß"
                                         << "SS" << 27 << 0ULL;
}

void DialogsTest::recorderCapturesLabelsAndFlags() {
    QFETCH(int, evdevKey);
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(int, keyCode);
    QFETCH(qulonglong, flags);

    ControllerFixture f;
    bool stayedOpen = false;
    bool saveEnabled = false;
    QString shown;
    const auto stored = record(f, [&](qb::ShortcutRecorder& dialog) {
        press(&dialog, evdevKey, qtKey, Qt::KeyboardModifiers(modifiers), text);
        // Read before Save is clicked, since that closes the dialog. A result of 0 is also what a
        // rejected dialog has, so visibility is checked with it.
        stayedOpen = dialog.isVisible() && dialog.result() == 0;
        saveEnabled = dialog.saveButton()->isEnabled();
        shown = dialog.shortcutField()->text();
        dialog.saveButton()->click();
    });
    QVERIFY2(stayedOpen, "no key closes the recorder");
    QVERIFY(saveEnabled);
    QVERIFY(stored.has_value());
    // The stored label keeps the symbols, such as ⌘B, while the field and the row's button show
    // the desktop's wording.
    QCOMPARE(QString::fromStdString(stored->label()), label);
    // The field shows what was stored, in the desktop's words.
    QCOMPARE(shown, qb::shortcutDisplayText(*stored));
    QCOMPARE(int(stored->keyCode()), keyCode);
    QCOMPARE(qulonglong(stored->flags()), flags);
    // Recording also switches the slot to the custom action; the test never chose it.
    QCOMPARE(f.c().profiles().current().actions.at(6), qb::action::custom);
    // A button reads a single & as the mark of a mnemonic, so the view has to double it for the
    // character to show.
    QCOMPARE(f.view().recordButtons().at(6)->text(),
             qb::shortcutDisplayText(*stored).replace(u'&', QStringLiteral("&&")));
    QVERIFY(f.view().recordButtons().at(6)->isEnabled());
}

void DialogsTest::recorderSwallowsModifierKeysAlone() {
    ControllerFixture f;
    // Starts at the wrong answer, so the check fails if the callback never runs.
    bool saveEnabled = true;
    QString shown;
    const auto stored = record(f, [&](qb::ShortcutRecorder& dialog) {
        press(&dialog, KEY_LEFTSHIFT, Qt::Key_Shift, Qt::ShiftModifier);
        press(&dialog, KEY_LEFTMETA, Qt::Key_Meta, Qt::MetaModifier);
        // Caps lock comes with no modifier set, so it has to be recognised by its key.
        press(&dialog, KEY_CAPSLOCK, Qt::Key_CapsLock, Qt::NoModifier);
        saveEnabled = dialog.saveButton()->isEnabled();
        shown = dialog.shortcutField()->text();
        dialog.saveButton()->click(); // disabled: does nothing
        dialog.cancelButton()->click();
    });
    QVERIFY(!saveEnabled);
    // The field still shows the waiting text, so none of the three presses counted as a capture.
    QCOMPARE(shown, qb::L("record.wait"));
    QVERIFY(!stored.has_value());
}

void DialogsTest::recorderKeepsTheFirstPressOfAHeldKey() {
    ControllerFixture f;
    const auto stored = record(f, [&](qb::ShortcutRecorder& dialog) {
        press(&dialog, KEY_A, Qt::Key_A, Qt::NoModifier, "a");
        // The repeat uses another key than the first press. A real repeat would be A again, and
        // then a recorder that wrongly took it would store the same label.
        press(&dialog, KEY_B, Qt::Key_B, Qt::NoModifier, "b", true);
        dialog.saveButton()->click();
    });
    QVERIFY(stored.has_value());
    QCOMPARE(QString::fromStdString(stored->label()), QStringLiteral("A"));
}

void DialogsTest::recorderStoresTheLastKeyPressed() {
    ControllerFixture f;
    const auto stored = record(f, [&](qb::ShortcutRecorder& dialog) {
        press(&dialog, KEY_A, Qt::Key_A, Qt::NoModifier, "a");
        press(&dialog, KEY_B, Qt::Key_B, Qt::NoModifier, "b");
        dialog.saveButton()->click();
    });
    QVERIFY(stored.has_value());
    // 11 is the code of B, as in the ⌘B row above, so the second press has replaced the first.
    QCOMPARE(int(stored->keyCode()), 11);
}

void DialogsTest::recorderIgnoresKeysOfOtherWindows() {
    ControllerFixture f;
    bool saveEnabled = true;
    record(f, [&](qb::ShortcutRecorder& dialog) {
        // Sent to the main window while the recorder is open. Save staying disabled shows that the
        // press was not captured.
        press(f.view().window(), KEY_A, Qt::Key_A, Qt::NoModifier, "a");
        saveEnabled = dialog.saveButton()->isEnabled();
        dialog.cancelButton()->click();
    });
    QVERIFY(!saveEnabled);
}

void DialogsTest::recorderCancelLeavesTheProfileAndRedraws() {
    ControllerFixture f;
    f.setSlot(6, qb::action::copy);
    f.view().actionMenus().at(6)->setCurrentIndex(3); // out of line with the store
    const auto stored = record(f, [&](qb::ShortcutRecorder& dialog) {
        press(&dialog, KEY_B, Qt::Key_B, Qt::MetaModifier, "b");
        dialog.cancelButton()->click();
    });
    QVERIFY(!stored.has_value());
    QCOMPARE(f.c().profiles().current().actions.at(6), qb::action::copy);
    // The menu was moved to index 3 without the store knowing, so this holds only if cancelling
    // redraws the row from the stored action.
    QCOMPARE(f.view().actionMenus().at(6)->currentIndex(), int(qb::action::copy));
}

namespace {

// A key as a keyboard gives it to whichever widget of the dialog has the focus.
void type(qb::ShortcutRecorder& dialog, int evdevKey, int qtKey,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    // The target is looked up for each key because a capture or a Tab moves the focus.
    QWidget* focus = dialog.focusWidget();
    QKeyEvent down(QEvent::KeyPress, qtKey, modifiers, static_cast<quint32>(evdevKey) + xkbOffset,
                   0, 0, text);
    QApplication::sendEvent(focus != nullptr ? focus : &dialog, &down);
    // Looked up again because the press may have moved the focus, and a real keyboard sends the
    // release to the widget that has it by then.
    focus = dialog.focusWidget();
    QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers, static_cast<quint32>(evdevKey) + xkbOffset,
                 0, 0, text);
    // The release matters: a Qt button pressed with Space clicks only when the key comes up.
    QApplication::sendEvent(focus != nullptr ? focus : &dialog, &up);
}

} // namespace

// In these rows a key pressed in the field is recorded and the focus then moves to Save, where
// Return or Space saves and Escape cancels. The same key can therefore mean two things: in "ee"
// the first Escape is captured and the second closes the dialog.
void DialogsTest::recorderWorksFromTheKeyboardAlone_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("stored"); // empty: cancelled, nothing stored
    // r: Return, s: Space, e: Escape, t: Tab, T: Shift+Tab, b: ⌘B, a: A
    QTest::newRow("⌘B, then Return saves") << "br"
                                           << "⌘B";
    QTest::newRow("⌘B, then Space saves") << "bs"
                                          << "⌘B";
    QTest::newRow("⌘B, then Escape cancels") << "be"
                                             << "";
    QTest::newRow("Escape is recorded, the second one cancels") << "ee"
                                                                << "";
    QTest::newRow("Escape is recorded and saved") << "er" << qb::L("key.escape");
    QTest::newRow("Return is recorded and saved") << "rr" << qb::L("key.return");
    // Traced: ⌘B is captured and the focus goes to Save, Tab leads back to the field, A replaces
    // the capture, and Return on Save stores A.
    QTest::newRow("Tab back to the field records again") << "btar"
                                                         << "A";
    // The first Tab moves from Save to the field. The second is pressed in the field and so is
    // captured as a shortcut, and Space then saves it.
    QTest::newRow("Tab in the field is recorded") << "btts" << qb::L("key.tab");
    QTest::newRow("Shift+Tab to Cancel, Return cancels") << "bTr"
                                                         << "";
    // No Tab comes in between: a letter that reaches Save is taken as a new capture, and the
    // Return after it still saves.
    QTest::newRow("another letter on Save replaces the capture") << "bar"
                                                                 << "A";
}

void DialogsTest::recorderWorksFromTheKeyboardAlone() {
    QFETCH(QString, keys);
    QFETCH(QString, stored);
    ControllerFixture f;
    bool startsInTheField = false;
    bool buttonsTakeFocus = false;
    const auto shortcut = record(f, [&](qb::ShortcutRecorder& dialog) {
        // Read before any key is sent, since the first capture already moves the focus.
        startsInTheField = dialog.focusWidget() == dialog.shortcutField();
        buttonsTakeFocus = dialog.saveButton()->focusPolicy() != Qt::NoFocus &&
                           dialog.cancelButton()->focusPolicy() != Qt::NoFocus;
        for (const QChar key : keys) {
            // A key may close the dialog before the list ends; the rest must not go to a closed
            // dialog.
            if (!dialog.isVisible()) {
                break;
            }
            switch (key.unicode()) {
            case 'r':
                type(dialog, KEY_ENTER, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                break;
            case 's':
                type(dialog, KEY_SPACE, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                break;
            case 'e':
                type(dialog, KEY_ESC, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
                break;
            case 't':
                type(dialog, KEY_TAB, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                break;
            case 'T':
                // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still set.
                type(dialog, KEY_TAB, Qt::Key_Backtab, Qt::ShiftModifier);
                break;
            case 'b':
                type(dialog, KEY_B, Qt::Key_B, Qt::MetaModifier, QStringLiteral("b"));
                break;
            case 'a':
                type(dialog, KEY_A, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                break;
            default:
                break;
            }
        }
        // A dialog the keys did not close fails the case rather than hanging it.
        if (dialog.isVisible()) {
            qWarning("the keys did not close the recorder");
            dialog.reject();
        }
    });
    QVERIFY(startsInTheField);
    QVERIFY(buttonsTakeFocus);
    // An empty expectation means that the keys cancelled, so the slot must have no shortcut at
    // all.
    if (stored.isEmpty()) {
        QVERIFY(!shortcut.has_value());
    } else {
        QVERIFY(shortcut.has_value());
        QCOMPARE(QString::fromStdString(shortcut->label()), stored);
    }
}

void DialogsTest::recordingLastsExactlyAsLongAsTheDialog() {
    // Saving and cancelling must both end the recording state, so each runs on a fixture of its
    // own.
    for (const bool save : {true, false}) {
        ControllerFixture f;
        f.switchOn();
        // Puts fingers down before the recorder opens. The check on began() below shows that this
        // gesture does not outlive the dialog.
        f.rest(2);
        const std::int64_t generation = f.view().actionGeneration();
        // Both locals start at the opposite of what is expected, so a callback that never ran
        // would fail the checks.
        bool recordingInside = false;
        bool gesturesInside = true;
        record(f, [&](qb::ShortcutRecorder& dialog) {
            recordingInside = f.view().recording();
            gesturesInside = f.c().canRunGestures();
            // Save is disabled until something is captured, so the click on it needs this press
            // first.
            press(&dialog, KEY_B, Qt::Key_B, Qt::MetaModifier, "b");
            (save ? dialog.saveButton() : dialog.cancelButton())->click();
        });
        QVERIFY(recordingInside);
        QVERIFY(!gesturesInside);
        QVERIFY(!f.view().recording());
        QVERIFY(!f.view().gesture().began().has_value());
        // The counter has to move on while the dialog is open, whichever button closed it.
        QVERIFY(f.view().actionGeneration() > generation);
    }
}

void DialogsTest::customActionWithoutShortcutOpensTheRecorder() {
    ControllerFixture f;
    f.setSlot(2, qb::action::cut);
    QComboBox* popup = f.view().actionMenus().at(2);
    // The index is set first and changed() is then called directly with the popup, which makes the
    // test play the user's choice.
    popup->setCurrentIndex(int(qb::action::custom));
    const bool opened = withDialog<qb::ShortcutRecorder>(
        [&] { f.c().changed(popup); },
        [](qb::ShortcutRecorder& dialog) { dialog.cancelButton()->click(); });
    QVERIFY(opened);
    // Cancelling leaves no shortcut for the custom action to run, so the store and the menu both
    // have to be back at cut.
    QCOMPARE(f.c().profiles().current().actions.at(2), qb::action::cut);
    QCOMPARE(popup->currentIndex(), int(qb::action::cut));
}

void DialogsTest::customActionWithShortcutNeedsNoRecorder() {
    ControllerFixture f;
    // The shortcut is stored before the slot is set to paste. It has to survive that, since
    // choosing the custom action later brings it back.
    f.c().profiles().setShortcut(qb::SavedShortcut(11, 0x100000, "⌘B"), 3);
    f.setSlot(3, qb::action::paste);
    // The record button is usable only while the slot's action is the custom one.
    QCOMPARE(f.view().recordButtons().at(3)->isEnabled(), false);
    QComboBox* popup = f.view().actionMenus().at(3);
    popup->setCurrentIndex(int(qb::action::custom));
    // Waits for a dialog of any kind, not just the recorder, and rejects it so that an unexpected
    // one fails the test instead of blocking it.
    const bool opened = withDialog<QDialog>([&] { f.c().changed(popup); },
                                            [](QDialog& dialog) { dialog.reject(); });
    QVERIFY(!opened);
    QCOMPARE(f.c().profiles().current().actions.at(3), qb::action::custom);
    // The same shortcut in the desktop's wording: the stored ⌘B shows as Super+B.
    QCOMPARE(f.view().recordButtons().at(3)->text(), QStringLiteral("Super+B"));
    QVERIFY(f.view().recordButtons().at(3)->isEnabled());
}

namespace {

// Opens the naming dialog of `mode`, types nothing but replaces the text with `text` (unless
// null) and saves (or cancels); returns the initial text the dialog showed.
QString name(ControllerFixture& f, int mode, const QString& text, bool save,
             bool* recording = nullptr) {
    QString initial;
    // The tests below use mode 0 to create a profile, 1 to rename the active one and 2 to
    // duplicate it.
    withDialog<qb::NamingDialog>([&] { f.c().nameProfile(mode); },
                                 [&](qb::NamingDialog& dialog) {
                                     initial = dialog.field()->text();
                                     if (recording != nullptr) {
                                         *recording = f.view().recording();
                                     }
                                     // A null string keeps the name the dialog proposes. An empty
                                     // but non-null one would clear the field.
                                     if (!text.isNull()) {
                                         dialog.field()->setText(text);
                                     }
                                     if (save) {
                                         dialog.accept();
                                     } else {
                                         dialog.reject();
                                     }
                                 });
    return initial;
}

} // namespace

void DialogsTest::namingTrimsAndCreates() {
    ControllerFixture f;
    bool recording = false;
    // The blanks include a no-break space, so trimming has to cover more than the ASCII ones.
    const QString initial = name(f, 0, QStringLiteral(" \t Work\u00A0\n"), true, &recording);
    QVERIFY(initial.isEmpty());
    // The naming dialog sets the same recording state as the shortcut recorder, and it must be
    // cleared again on closing.
    QVERIFY(recording);
    QVERIFY(!f.view().recording());
    // The store starts with one profile, so two means that exactly one was added. The new one is
    // also the active one.
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(f.c().profiles().current().name), QStringLiteral("Work"));
    QCOMPARE(f.view().profileMenu()->currentText(), QStringLiteral("Work"));
}

void DialogsTest::namingWithNothingButBlanksChangesNothing() {
    ControllerFixture f;
    // Accepted, but trimming leaves nothing, so it has to end like the cancelled dialog on the
    // next line.
    name(f, 0, QStringLiteral(" \n\r\t\u2028 "), true);
    name(f, 0, QStringLiteral("Cancelled"), false);
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{1});
    QVERIFY(!f.view().recording());
}

void DialogsTest::duplicateOffersADistinctName() {
    ControllerFixture f;
    // Marks the original with an action, so that the check on slot 5 shows the copy took over its
    // settings and not just its name.
    f.setSlot(5, qb::action::redo);
    const qb::Uuid original = f.c().profiles().activeID();
    const QString originalName = QString::fromStdString(f.c().profiles().current().name);
    // The number counts the original as the first, so its first copy gets 2.
    const QString copyName = qb::L("profile.copy", originalName, 2);
    QVERIFY(copyName != originalName);
    QCOMPARE(name(f, 2, QString(), true), copyName);
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{2});
    QVERIFY(f.c().profiles().activeID() != original);
    QCOMPARE(QString::fromStdString(f.c().profiles().current().name), copyName);
    QCOMPARE(f.c().profiles().current().actions.at(5), qb::action::redo);
    // A copy of the copy counts on from the original's name.
    QCOMPARE(name(f, 2, QString(), true), qb::L("profile.copy", originalName, 3));
    QStringList names;
    for (int i = 0; i < f.view().profileMenu()->count(); ++i) {
        names << f.view().profileMenu()->itemText(i);
    }
    QCOMPARE(names, QStringList({originalName, copyName, qb::L("profile.copy", originalName, 3)}));
}

namespace {

// Answers the delete confirmation with `answer` ("delete", "keep", or "return" for the Return
// key); returns the question's text, empty when none was asked.
QString deleteActive(ControllerFixture& f, const QString& answer, bool* recording = nullptr) {
    QString question;
    // Without a dialog the callback does not run and the question stays empty, which is how the
    // last-profile test sees that nothing was asked.
    withDialog<qb::DeleteProfileDialog>([&] { f.c().deleteProfile(); },
                                        [&](qb::DeleteProfileDialog& dialog) {
                                            question = dialog.text();
                                            if (recording != nullptr) {
                                                *recording = f.view().recording();
                                            }
                                            if (answer == QStringLiteral("delete")) {
                                                dialog.deleteButton()->click();
                                            } else if (answer == QStringLiteral("keep")) {
                                                dialog.keepButton()->click();
                                            } else {
                                                // The key goes to the dialog itself and not to a
                                                // chosen button, so the outcome depends on how the
                                                // dialog treats Return.
                                                QTest::keyClick(&dialog, Qt::Key_Return);
                                            }
                                        });
    return question;
}

// The names in a second start's store.
QStringList storedNames(const ControllerFixture& f) {
    QStringList names;
    // Reads what was saved rather than the controller's live store, so a change held only in
    // memory would not show up here.
    for (const qb::WorkProfile& profile : f.stored().profiles) {
        names << QString::fromStdString(profile.name);
    }
    return names;
}

} // namespace

void DialogsTest::deleteAsksByNameAndTheNextProfileBecomesActive() {
    ControllerFixture f;
    qb::ProfileStore& store = f.c().profiles();
    const std::string first = store.current().name;
    // The name holds markup and an entity, so the comparison of the question fails if either is
    // altered on the way.
    store.add("Work <b>&amp;</b>", false);
    const qb::Uuid doomed = store.activeID();
    store.setAction(qb::action::copy, 4); // its one-finger tap copies
    store.add("Games", false);
    const qb::Uuid next = store.activeID();
    // Makes the middle one of three profiles active, so that there is one on either side and the
    // test can tell which becomes active.
    store.select(doomed);
    // The store was changed directly, so the view has to be told before it matches.
    f.c().refreshProfileUI();

    // A tap of the doomed profile is on its way when the profile goes.
    f.switchOn();
    f.tap(1);
    // Taken after the tap, so the increase checked below can only come from what follows it.
    const std::int64_t generation = f.view().actionGeneration();
    bool recording = false;
    const QString question = deleteActive(f, QStringLiteral("delete"), &recording);
    QCOMPARE(question, qb::L("profile.delete.confirm", QStringLiteral("Work <b>&amp;</b>")));
    QVERIFY(recording);
    QVERIFY(!f.view().recording());
    // Lets time pass, so that a tap still waiting would run now. The profile maps it to copy,
    // which would show in the output.
    f.platform.advance(1);
    QVERIFY2(f.platform.output.empty(), "the deleted profile's pending tap ran");
    // Deleting moves the generation on, as recording a shortcut does.
    QVERIFY(f.view().actionGeneration() > generation);

    QVERIFY(store.activeID() == next);
    QCOMPARE(f.view().profileMenu()->count(), 2);
    QCOMPARE(f.view().profileMenu()->currentText(), QStringLiteral("Games"));
    // The last gesture is back to a dash, so the tap made under the deleted profile is no longer
    // shown.
    QCOMPARE(f.view().lastGesture(), QStringLiteral("\u2014"));
    // Stored at once.
    QCOMPARE(storedNames(f), QStringList({QString::fromStdString(first), "Games"}));
}

void DialogsTest::deleteKeptByCancelOrReturn() {
    // Return must act like the keep button, so a hasty key press deletes nothing.
    for (const char* answer : {"keep", "return"}) {
        ControllerFixture f;
        f.c().profiles().add("Work", false);
        f.c().refreshProfileUI();
        // A question that is not empty proves that the dialog did open; otherwise the unchanged
        // count would prove nothing.
        QVERIFY(!deleteActive(f, QString::fromLatin1(answer)).isEmpty());
        QCOMPARE(f.c().profiles().profiles().size(), std::size_t{2});
        QCOMPARE(f.view().profileMenu()->currentText(), QStringLiteral("Work"));
        QCOMPARE(storedNames(f).size(), 2);
    }
}

void DialogsTest::lastProfileCannotBeDeleted() {
    ControllerFixture f;
    auto* button = f.view().window()->findChild<QPushButton*>(QStringLiteral("deleteProfile"));
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), qb::L("profile.delete"));
    QVERIFY(!button->isEnabled());
    // Calls the controller directly, past the disabled button: it must refuse by itself, without
    // asking.
    QVERIFY(deleteActive(f, QStringLiteral("delete")).isEmpty());
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{1});

    f.c().profiles().add("Second", false);
    // The profile was added to the store directly, so the button's state is out of date until this
    // refresh.
    f.c().refreshProfileUI();
    QVERIFY(button->isEnabled());
    deleteActive(f, QStringLiteral("delete"));
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{1});
    // Back to one profile, the button must be disabled again, this time without a refresh from the
    // test.
    QVERIFY(!button->isEnabled());
}

void DialogsTest::renameWithTheSameName() {
    ControllerFixture f;
    const std::string before = f.c().profiles().current().name;
    // The null text leaves the proposed name as it is, so the profile is renamed to the name it
    // already has. That must not count as a clash with itself and add a number.
    const QString initial = name(f, 1, QString(), true);
    QCOMPARE(initial, QString::fromStdString(before));
    QCOMPARE(f.c().profiles().current().name, before);
    QCOMPARE(f.c().profiles().profiles().size(), std::size_t{1});
}

// The right swipe's row: choosing the custom action opens the recorder, and what it saves
// belongs to slot 9 alone.
void DialogsTest::aSwipeRowRecordsItsOwnShortcut() {
    ControllerFixture f;
    QComboBox* popup = f.view().actionMenus().at(9);
    // changed() is given only the popup, and the slot number travels with it in this property.
    QCOMPARE(popup->property("tag").toInt(), 9);
    popup->setCurrentIndex(int(qb::action::custom));
    const bool opened = withDialog<qb::ShortcutRecorder>(
        [&] { f.c().changed(popup); },
        [](qb::ShortcutRecorder& dialog) {
            press(&dialog, KEY_B, Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"));
            dialog.saveButton()->click();
        });
    QVERIFY(opened);
    // Read after the dialog has closed, so this holds what the recorder saved.
    const qb::WorkProfile profile = f.c().profiles().current();
    QCOMPARE(profile.action(9), qb::action::custom);
    QVERIFY(profile.shortcut(9).has_value());
    QCOMPARE(f.view().recordButtons().at(9)->text(), qb::shortcutDisplayText(*profile.shortcut(9)));
    QVERIFY(f.view().recordButtons().at(9)->isEnabled());
    // The neighbouring slot 8 is checked as well, so a shortcut stored under the wrong number
    // would be noticed.
    QCOMPARE(profile.action(8), qb::action::none);
    QVERIFY(!profile.shortcut(8).has_value());
    // This list has eight entries, slots 0 to 7, and all must still be 0. Slots 8 and 9 are not in
    // it, which is why they are read through action().
    QCOMPARE(profile.actions, std::vector<std::int64_t>(8, 0));
}

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file needs
// its generated code compiled into the same file.
QB_QT_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
