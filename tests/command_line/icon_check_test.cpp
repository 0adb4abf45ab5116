// SPDX-License-Identifier: GPL-3.0-or-later
// The icon check: the rule over a set of widths, and the widths read from real .icns files.
#include <optional>
#include <set>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "icon_check.h"

using Widths = std::set<int>;
// Tests the icon check in two halves: hasRequiredIconWidths judges a plain set of widths, and
// iconWidths reads such a set from an .icns file. The first two tests are driven by rows from
// their _data slots. The last one writes broken files into a scratch directory, which is removed
// together with the test object, and expects no value at all.
Q_DECLARE_METATYPE(Widths)

class IconCheckTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;

    QString scratchFile(const char* name, const QByteArray& contents) {
        const QString path = scratch_.filePath(QString::fromLatin1(name));
        QFile file(path);
        // A short write counts as a failure too, and qFatal then ends the run, so no test can pass
        // on a truncated file.
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

private slots:
    void requiredWidths_data() {
        QTest::addColumn<Widths>("widths");
        QTest::addColumn<bool>("passes");
        QTest::newRow("the seven") << Widths{16, 32, 64, 128, 256, 512, 1024} << true;
        QTest::newRow("extra 48") << Widths{16, 32, 48, 64, 128, 256, 512, 1024} << true;
        QTest::newRow("extra 2048") << Widths{16, 32, 64, 128, 256, 512, 1024, 2048} << true;
        QTest::newRow("no 1024") << Widths{16, 32, 64, 128, 256, 512} << false;
        QTest::newRow("no 16") << Widths{32, 64, 128, 256, 512, 1024} << false;
        // Still seven widths, so a rule that merely counted them would wrongly pass this row.
        QTest::newRow("48 instead of 64") << Widths{16, 32, 48, 128, 256, 512, 1024} << false;
        QTest::newRow("nothing") << Widths{} << false;
    }
    void requiredWidths() {
        QFETCH(Widths, widths);
        QFETCH(bool, passes);
        QCOMPARE(qb::hasRequiredIconWidths(widths), passes);
    }

    void widthsOfPackedIcons_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Widths>("widths");
        QTest::newRow("the bundled icon") << QStringLiteral(QB_TEST_DATA_DIR "/Quillbrook.icns")
                                          << Widths{16, 32, 64, 128, 256, 512, 1024};
        QTest::newRow("no 1024") << QStringLiteral(QB_TEST_ICONS_DIR "/no-1024.icns")
                                 << Widths{16, 32, 64, 128, 256, 512};
        // The reader must report 48 and 2048 as well; ignoring extras is left to the rule.
        QTest::newRow("extra sizes") << QStringLiteral(QB_TEST_ICONS_DIR "/extra-sizes.icns")
                                     << Widths{16, 32, 48, 64, 128, 256, 512, 1024, 2048};
    }
    void widthsOfPackedIcons() {
        QFETCH(QString, path);
        QFETCH(Widths, widths);
        const std::optional<Widths> read = qb::iconWidths(path);
        // QVERIFY returns from the slot on failure, which keeps the dereference below from
        // touching an empty optional.
        QVERIFY(read.has_value());
        QCOMPARE(*read, widths);
    }

    void unreadableIcons() {
        QVERIFY(!qb::iconWidths(scratch_.filePath(QStringLiteral("absent.icns"))).has_value());
        QVERIFY(!qb::iconWidths(scratch_.path()).has_value()); // a directory
        QVERIFY(!qb::iconWidths(scratchFile("empty.icns", {})).has_value());
        QVERIFY(!qb::iconWidths(scratchFile("text.icns", QByteArray(512, 'x'))).has_value());
        // A valid container whose one chunk is no image.
        QByteArray chunkOnly("icns\0\0\0\x18ic10\0\0\0\x10garbage!", 24);
        // The explicit length of 24 keeps the zero bytes, where a plain C string would stop after
        // "icns". The sizes agree: 8 bytes of file header plus a 16-byte chunk (8 of header, 8 of
        // "garbage!") make 0x18, so only the image data can be the reason for refusal.
        QVERIFY(!qb::iconWidths(scratchFile("garbage-chunk.icns", chunkOnly)).has_value());
    }
};

QTEST_APPLESS_MAIN(IconCheckTest)
#include "icon_check_test.moc"
