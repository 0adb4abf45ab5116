// SPDX-License-Identifier: GPL-3.0-or-later
// Localized text: argument substitution, the choice of translation, and the shipped
// translations against the key catalogue. Runs with LANGUAGE=de (see CMakeLists.txt).
#include <cstdint>
#include <limits>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "actions.h"
#include "localization.h"

namespace {

// Every key the program passes to L, with the number of its format arguments.
struct CatalogueEntry {
    // Also serves as the failure message in the coverage test, so a failing row names its key.
    const char* key;
    // The highest placeholder number as well as the count: 2 asks for both %1 and %2 in the text,
    // 0 for no numbered placeholder at all.
    int arguments;
};
// A new key needs an entry here, a text in each shipped translation, and the new total in
// shippedTranslationsCoverTheCatalogue.
const std::vector<CatalogueEntry> catalogue = {{"action.default", 0},
                                               {"action.left", 0},
                                               {"action.right", 0},
                                               {"action.middle", 0},
                                               {"action.double", 0},
                                               {"action.copy", 0},
                                               {"action.paste", 0},
                                               {"action.cut", 0},
                                               {"action.undo", 0},
                                               {"action.redo", 0},
                                               {"action.back", 0},
                                               {"action.forward", 0},
                                               {"action.mission", 0},
                                               {"action.desktop", 0},
                                               {"action.custom", 0},
                                               {"menu.open", 0},
                                               {"menu.quit", 0},
                                               {"menu.exit", 0},
                                               {"menu.pause", 0},
                                               {"menu.active", 0},
                                               {"hero", 0},
                                               {"intro", 0},
                                               {"permission.access", 0},
                                               {"permission.monitor", 0},
                                               {"reconnect", 0},
                                               {"profile.label", 0},
                                               {"profile.new", 0},
                                               {"profile.rename", 0},
                                               {"profile.duplicate", 0},
                                               {"enable", 0},
                                               {"section.click", 0},
                                               {"section.tap", 0},
                                               {"finger.one", 0},
                                               {"finger.many", 1},
                                               {"record.button", 0},
                                               {"record.hint", 0},
                                               {"test.desktop", 0},
                                               {"footer", 0},
                                               {"permissions", 2},
                                               {"ok", 0},
                                               {"pending", 0},
                                               {"live", 3},
                                               {"sensor.not_started", 1},
                                               {"sensor.unavailable", 1},
                                               {"sensor.incompatible", 1},
                                               {"sensor.missing", 1},
                                               {"sensor.blocked", 1},
                                               {"sensor.connected", 1},
                                               {"drive.kernel", 0},
                                               {"drive.raw", 0},
                                               {"drive.plain", 0},
                                               {"touch.restored", 0},
                                               {"touch.restore_failed", 1},
                                               {"error.enable", 0},
                                               {"error.paused", 0},
                                               {"error.action", 2},
                                               {"shortcut.missing", 0},
                                               {"action.sent", 0},
                                               {"action.failed", 1},
                                               {"gesture.tap", 1},
                                               {"gesture.click", 1},
                                               {"record.title", 0},
                                               {"record.help", 0},
                                               {"record.wait", 0},
                                               {"profile.name", 0},
                                               {"profile.save", 0},
                                               {"cancel", 0},
                                               {"profile.default", 0},
                                               {"key.space", 0},
                                               {"key.return", 0},
                                               {"key.tab", 0},
                                               {"key.delete", 0},
                                               {"key.escape", 0},
                                               {"key.forwarddelete", 0},
                                               {"key.menu", 0},
                                               {"error.save", 1},
                                               {"settings.saved", 0},
                                               {"error.settings.notfile", 1},
                                               {"error.settings.lock", 1},
                                               {"error.settings.unreadable", 2},
                                               {"error.nodisplay", 0},
                                               {"instance.elsewhere", 2},
                                               {"instance.nowhere", 0},
                                               {"profile.delete", 0},
                                               {"profile.delete.confirm", 1},
                                               {"profile.delete.button", 0},
                                               {"profile.copy", 2},
                                               {"help.title", 0},
                                               {"record.keyboard", 0},
                                               {"section.swipe", 0},
                                               {"swipe.left", 0},
                                               {"swipe.right", 0},
                                               {"section.scroll", 0},
                                               {"scroll.system", 0},
                                               {"scroll.smooth", 0},
                                               {"scroll.momentum", 0},
                                               {"scroll.speed", 0},
                                               {"scroll.speed.value", 1},
                                               {"scroll.hint", 0},
                                               {"swipe.default", 2},
                                               {"usage.title", 0},
                                               {"usage.tray", 0},
                                               {"usage.gestures", 0},
                                               {"usage.profile", 0},
                                               {"usage.quit", 0},
                                               {"usage.selftest", 0},
                                               {"usage.localization", 0},
                                               {"usage.probe", 0},
                                               {"usage.help", 0},
                                               {"usage.version", 0},
                                               {"usage.exit", 0},
                                               {"usage.more", 0},
                                               {"usage.error.gestures", 0},
                                               {"usage.error.profile", 0},
                                               {"control.notrunning", 0},
                                               {"control.noanswer", 0},
                                               {"control.noprofile", 1},
                                               {"control.ambiguous", 1},
                                               {"control.busy", 0},
                                               {"menu.resume", 0},
                                               {"menu.help", 0},
                                               {"menu.about", 0},
                                               {"about.text", 0},
                                               {"about.license", 0},
                                               {"login.start", 0},
                                               {"login.gestures", 0},
                                               {"error.autostart", 1},
                                               {"modifier.control", 0},
                                               {"modifier.alt", 0},
                                               {"modifier.shift", 0},
                                               {"modifier.super", 0},
                                               {"modifier.altgr", 0},
                                               {"access.applying", 0},
                                               {"access.applied", 0},
                                               {"access.cancelled", 0},
                                               {"access.failed", 1},
                                               {"access.install.title", 0},
                                               {"access.install.text", 0},
                                               {"access.install.button", 0},
                                               {"access.manual.title", 0},
                                               {"access.manual.short", 0},
                                               {"access.manual.install", 0},
                                               {"access.manual.apply", 0},
                                               {"access.manual.uinput", 0},
                                               {"access.manual.session", 0},
                                               {"extension.off", 0},
                                               {"extension.missing", 0},
                                               {"extension.enable", 0},
                                               {"extension.enabled", 0},
                                               {"extension.failed", 0}};

// Spelled as in the file names, with an underscore: pt_BR belongs to quillbrook_pt_BR.qm. The list
// is both the choice offered to chooseTranslation and the set of files the coverage test loads.
const QStringList shippedLanguages = {"en", "pt_BR", "de", "es", "fr"};

// The directory macro must be a string literal, since it is joined with "/translations" at compile
// time.
QString translationsDir() {
    return QStringLiteral(QB_TEST_DATA_DIR "/translations");
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The order matters here: the default locale and
// the loaded translations are shared by the whole process. The slots up to the coverage test leave
// the translations alone; those after it load them and build on what the one before left behind.
class LocalizationTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the region that numbers are formatted for, so that results don't vary with the machine.
    // The language of the texts is a separate matter and comes from LANGUAGE.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Rows for the placeholder rules. The text column is the template; the arguments are the same
    // for all rows and are passed in substitute().
    void substitute_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Arguments throughout: 3, "ok", "%2" (a text that looks like a placeholder).
        QTest::newRow("integer") << "%1 fingers"
                                 << "3 fingers";
        QTest::newRow("in order") << "%1 · %2"
                                  << "3 · ok";
        // Translations may need another word order, so the number decides which argument goes in,
        // not the position in the text.
        QTest::newRow("reordered") << "%2 then %1"
                                   << "ok then 3";
        QTest::newRow("repeated") << "%1%1"
                                  << "33";
        // With three arguments there is no fourth, so %4 stays in the text as written while %1 is
        // still replaced.
        QTest::newRow("no argument for it") << "%4 and %1"
                                            << "%4 and 3";
        // A percent sign counts only before a number from 1 up. A space, a letter or a 0 after it
        // leaves the text alone.
        QTest::newRow("not a placeholder") << "100% sure, %x, %0"
                                           << "100% sure, %x, %0";
        QTest::newRow("trailing percent") << "50%"
                                          << "50%";
        // Doubling is no escape: the first percent sign stays as text and the %1 after it becomes
        // 3.
        QTest::newRow("double percent") << "%%1"
                                        << "%3";
        // The third argument is itself the text "%2". It must come out as it is, which needs a
        // single pass over the template; replacing one placeholder after another could turn it
        // into "ok".
        QTest::newRow("argument text not rescanned") << "%3|%2"
                                                     << "%2|ok";
        // Both digits belong to the number, so this asks for argument 12 and stays whole. Reading
        // just the first digit would give "32".
        QTest::newRow("two digits, too few arguments") << "%12"
                                                       << "%12";
        // A missing translation yields the key itself as the template, so a plain key has to pass
        // through unchanged.
        QTest::newRow("key text") << "sensor.blocked"
                                  << "sensor.blocked";
    }
    void substitute() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The list mixes an integer, a string literal and a QString, so one call also covers three
        // argument types.
        QCOMPARE(qb::substitute(text, {3, "ok", QStringLiteral("%2")}), expected);
    }

    void twoDigitPlaceholders() {
        QCOMPARE(qb::substitute(QStringLiteral("%10-%1"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                 QStringLiteral("10-1"));
    }

    // Numbers follow the user's region, including grouping and the minus sign.
    void integersUseTheLocale_data() {
        QTest::addColumn<QString>("locale");
        // The column type and the values must match exactly in Qt Test, hence the qint64(...)
        // around each literal below.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << "en_US" << qint64(1234567) << "1,234,567";
        QTest::newRow("de_DE") << "de_DE" << qint64(1234567) << "1.234.567";
        // The text is formatted for the region given, whatever language is in use: Brazil groups
        // with a dot, so -4200 becomes -4.200.
        QTest::newRow("pt_BR negative") << "pt_BR" << qint64(-4200) << "-4.200";
        // French groups digits with U+202F, a narrow no-break space, written as an escape because
        // it can't be told from a plain space by eye.
        QTest::newRow("fr_FR") << "fr_FR" << qint64(42000) << QString::fromUtf8("42\u202f000");
        // Catches a detour through double, which can't hold this value and would round it up to a
        // number ending in 808.
        QTest::newRow("largest") << "en_US" << std::numeric_limits<qint64>::max()
                                 << "9,223,372,036,854,775,807";
    }
    void integersUseTheLocale() {
        QFETCH(QString, locale);
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        // The default locale is read when the text is built, so it has to be set before the call
        // and not just before the comparison.
        QLocale::setDefault(QLocale(locale));
        const QString text = qb::substitute(QStringLiteral("%1"), {value});
        // Restored before QCOMPARE, because a failing QCOMPARE returns from the slot at once and
        // would leave a foreign region to the rows and tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(text, expected);
    }

    // Narrow and unsigned integers, std::string and string literals can be mixed in one call.
    // 65535 must stay positive and gets its group separator like any other number, and the bytes
    // of both string kinds must be read as UTF-8, or the accented letter and the key symbol would
    // fall apart.
    void argumentKinds() {
        const std::int32_t small = -7;
        const std::uint16_t code = 65535;
        const std::string utf8 = "Vídeo";
        QCOMPARE(qb::substitute(QStringLiteral("%1 %2 %3 %4"), {small, code, utf8, "⌘B"}),
                 QString::fromUtf8("-7 65,535 Vídeo ⌘B"));
    }

    // Preferences are listed with the most wanted first. The expected value is a name from
    // shippedLanguages in its own spelling, however the preference was written.
    void chooseTranslation_data() {
        QTest::addColumn<QStringList>("preferences");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << QStringList{"de"} << "de";
        // The preference has a hyphen and the shipped name an underscore; the two must still count
        // as the same.
        QTest::newRow("exact with territory") << QStringList{"pt-BR", "pt"} << "pt_BR";
        // The encoding after the dot plays no part in the choice.
        QTest::newRow("POSIX form") << QStringList{"pt_BR.UTF-8"} << "pt_BR";
        QTest::newRow("bare language for a region") << QStringList{"de-AT", "de"} << "de";
        // With no pt_PT and no plain pt shipped, another region of the same language is better
        // than falling back to English.
        QTest::newRow("other region of the language") << QStringList{"pt-PT"} << "pt_BR";
        QTest::newRow("bare language prefers any region") << QStringList{"pt"} << "pt_BR";
        // The script stands between language and region here, so the second part can't simply be
        // taken as the region. Neither has a translation of its own, which leaves plain fr.
        QTest::newRow("with script") << QStringList{"fr-Latn-CA"} << "fr";
        // A preference is tried with all its fallbacks before the next one gets its turn: es-MX
        // settles for es although de would be an exact match.
        QTest::newRow("first preference wins") << QStringList{"es-MX", "de"} << "es";
        QTest::newRow("unshipped first, shipped second") << QStringList{"ja", "fr"} << "fr";
        // The same rule further down the list: ja finds nothing, then pt-PT reaches pt_BR before
        // the exact match en is looked at.
        QTest::newRow("region of a later preference")
            << QStringList{"ja", "pt-PT", "en"} << "pt_BR";
        // English is the last resort when no preference leads anywhere, as also for the C locale
        // and an empty list in the next two rows.
        QTest::newRow("nothing shipped matches") << QStringList{"ja", "zh-Hans-CN"} << "en";
        QTest::newRow("C locale") << QStringList{"C"} << "en";
        QTest::newRow("no preferences") << QStringList{} << "en";
        QTest::newRow("case does not matter") << QStringList{"PT-br"} << "pt_BR";
        // The part after @ is dropped as well, and de_DE then falls back to de.
        QTest::newRow("modifier") << QStringList{"de_DE@euro"} << "de";
        // Entries that can't be a language are passed over and do not end the search, so de is
        // still found behind them.
        QTest::newRow("not a language") << QStringList{"1234", "x", "de"} << "de";
    }
    void chooseTranslation() {
        QFETCH(QStringList, preferences);
        QFETCH(QString, expected);
        QCOMPARE(qb::chooseTranslation(preferences, shippedLanguages), expected);
    }

    void chooseTranslationWithoutEnglish() {
        // With no match and no English on offer, the first shipped translation is taken.
        QCOMPARE(qb::chooseTranslation({"ja"}, {"de", "fr"}), QStringLiteral("de"));
        // Nothing to choose from gives an empty name, not an invented one.
        QCOMPARE(qb::chooseTranslation({"ja"}, {}), QString());
        // The exact region wins over the bare language even though pt comes first in the list.
        QCOMPARE(qb::chooseTranslation({"pt-BR"}, {"pt", "pt_BR"}), QStringLiteral("pt_BR"));
        // For a region that isn't shipped the order is reversed: the bare language is preferred to
        // a different region.
        QCOMPARE(qb::chooseTranslation({"pt-PT"}, {"pt", "pt_BR"}), QStringLiteral("pt"));
    }

    // Every shipped translation holds every key, as one line, with the placeholders its
    // arguments need and no others.
    void shippedTranslationsCoverTheCatalogue_data() {
        QTest::addColumn<QString>("language");
        for (const QString& language : shippedLanguages) {
            // One row per language, so that a failure names the translation at fault and the other
            // languages are still checked.
            QTest::newRow(qPrintable(language)) << language;
        }
    }
    void shippedTranslationsCoverTheCatalogue() {
        QFETCH(QString, language);
        // Guards the catalogue against losing or gaining an entry unnoticed. The cast is needed
        // because QCOMPARE wants the same type on both sides.
        QCOMPARE(catalogue.size(), std::size_t{150});
        // A translator of its own, never installed, reads the file directly. That way each
        // language can be checked whatever LANGUAGE says, and the process-wide table stays as it
        // is for the last tests.
        QTranslator translator;
        QVERIFY(translator.load(translationsDir() + QStringLiteral("/quillbrook_") + language +
                                QStringLiteral(".qm")));
        // Takes all digits after the percent sign, so %12 counts as placeholder 12 and not as 1.
        const QRegularExpression placeholder(QStringLiteral("%(\\d+)"));
        for (const auto& [key, arguments] : catalogue) {
            // The first argument is the context the texts are filed under; with another one
            // nothing would be found. A key that isn't in the file gives an empty string.
            const QString text = translator.translate("Quillbrook", key);
            QVERIFY2(!text.isEmpty(), key);
            // A text equal to its key is an entry nobody translated; users would see the raw key.
            QVERIFY2(text != QString::fromLatin1(key), key);
            QVERIFY2(!text.contains(u'\n'), key);
            // Sets, so a translation may use a placeholder twice or in another order; what counts
            // is which numbers occur.
            QSet<int> used;
            for (const auto& match : placeholder.globalMatch(text)) {
                used.insert(match.captured(1).toInt());
            }
            // Sensor texts may leave out the error number, which means nothing for most.
            const bool mayOmit =
                QByteArray(key).startsWith("sensor.") && QByteArray(key) != "sensor.blocked";
            // The numbers 1 to the argument count: {1, 2, 3} for "live", and empty for a key
            // without arguments, where any numbered placeholder is then an error.
            QSet<int> wanted;
            for (int i = 1; i <= arguments; ++i) {
                wanted.insert(i);
            }
            if (mayOmit) {
                // All or nothing: with one argument a sensor text may hold no placeholder or
                // exactly %1, and a stray %2 still fails.
                QVERIFY2(used.isEmpty() || used == wanted, key);
            } else {
                QVERIFY2(used == wanted, key);
            }
        }
    }

    // The last tests load translations into the process-wide table.
    void withoutTranslationsTheKeysComeBack() {
        // A fresh directory holds no translation files, so loading finds nothing even though
        // LANGUAGE names a shipped language.
        QTemporaryDir empty;
        QCOMPARE(qb::loadLocalization(empty.path()), QStringLiteral("none"));
        QCOMPARE(qb::localizationName(), QStringLiteral("none"));
        QCOMPARE(qb::L("section.tap"), QStringLiteral("section.tap"));
        // The key has no placeholder, so the argument has nowhere to go and must not be appended.
        QCOMPARE(qb::L("finger.many", 3), QStringLiteral("finger.many"));
        // A percent sign that starts no placeholder has to survive the substitution that follows
        // the failed lookup.
        QCOMPARE(qb::L("100% literal"), QStringLiteral("100% literal"));
        QStringList keys;
        for (const char* key : qb::actionKeys) {
            keys << QString::fromLatin1(key);
        }
        // The choices must come in the order of actionKeys, one for each key, since the other
        // tests pick them by position.
        QCOMPARE(qb::choices(), keys);
    }

    void theUsersLanguageIsLoaded() {
        // The result depends on LANGUAGE=de in the test's environment; without it another
        // translation could be chosen.
        QCOMPARE(qb::loadLocalization(translationsDir()), QStringLiteral("de"));
        QCOMPARE(qb::localizationName(), QStringLiteral("de"));
        // The catalogue has 15 texts for actions, from action.default to action.custom.
        QCOMPARE(qb::choices().size(), 15);
        QCOMPARE(qb::choices().first(), QStringLiteral("Standardverhalten"));
        // Counting from 0, position 13 is action.desktop. Inserting an action before it would
        // shift this index and the ones used below.
        QCOMPARE(qb::choices().at(13), QStringLiteral("Arbeitsfläche anzeigen"));
        QCOMPARE(qb::L("finger.many", 3), QStringLiteral("3 Finger"));
        // German texts; the numbers follow the region, en_US by initTestCase.
        QCOMPARE(qb::L("error.action", qb::choices().at(13), 1234),
                 QString::fromUtf8("„Arbeitsfläche anzeigen“ ist fehlgeschlagen (Fehler 1,234)."));
        // Even with a translation loaded, an unknown key comes back as it is and its argument is
        // dropped.
        QCOMPARE(qb::L("no.such.key", 5), QStringLiteral("no.such.key"));
    }

    // Loading again without translations must not keep the earlier table.
    void reloadingWithoutTranslationsForgetsTheOldOnes() {
        // The previous test has left the German table in place. A load that finds nothing and
        // returns without clearing it would still give the German text for finger.one.
        QTemporaryDir empty;
        QCOMPARE(qb::loadLocalization(empty.path()), QStringLiteral("none"));
        QCOMPARE(qb::L("finger.one"), QStringLiteral("finger.one"));
    }

    void aDamagedTranslationIsPassedOver() {
        QTemporaryDir dir;
        // The file has the name the user's language asks for, so it is found, and it is its
        // content that must make the loader go on.
        QFile damaged(dir.filePath(QStringLiteral("quillbrook_de.qm")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a translation");
        // Closing writes the buffered bytes to disk; before that the loader could find an empty
        // file.
        damaged.close();
        // The one valid translation in this directory. QFile::copy fails if the target exists,
        // which the fresh temporary directory rules out.
        QVERIFY(QFile::copy(translationsDir() + QStringLiteral("/quillbrook_en.qm"),
                            dir.filePath(QStringLiteral("quillbrook_en.qm"))));
        // The name must be that of the translation really loaded, not of the one chosen first.
        QCOMPARE(qb::loadLocalization(dir.path()), QStringLiteral("en"));
        // The name alone wouldn't prove that the English texts are in use; this looks one up, with
        // its argument put in.
        QCOMPARE(qb::L("finger.many", 2), QStringLiteral("2 fingers"));
    }
};

// Builds a main() without an application object, so nothing tested here may rely on one. The class
// is defined in this source file, so its generated moc code has to be included after it.
QTEST_APPLESS_MAIN(LocalizationTest)
#include "localization_test.moc"
