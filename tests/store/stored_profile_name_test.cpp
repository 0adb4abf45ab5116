// SPDX-License-Identifier: GPL-3.0-or-later
// Names read from the settings file are cut as typed names are (60 user-perceived
// characters), and kept otherwise as stored: blanks and all.
#include <string>

#include <QTest>

#include "profile_name.h"
#include "stored_profile_name.h"

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A family emoji: four people joined by zero-width joiners, one character of 25 bytes.
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91"
                           "\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";

} // namespace

class StoredProfileNameTest : public QObject {
    Q_OBJECT

private slots:
    void cutsAsTheNamingDialogCuts_data();
    void cutsAsTheNamingDialogCuts();
    void aMegabyteNameIsCut();
};

void StoredProfileNameTest::cutsAsTheNamingDialogCuts_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("read");
    const auto row = [](const char* name, const std::string& stored, const std::string& read) {
        QTest::newRow(name) << QByteArray::fromStdString(stored) << QByteArray::fromStdString(read);
    };
    row("empty", "", "");
    row("short", "Work", "Work");
    row("blanks kept", "  Work \n", "  Work \n");
    row("60 letters", std::string(60, 'a'), std::string(60, 'a'));
    row("70 letters", std::string(70, 'a'), std::string(60, 'a'));
    row("60 family emoji", repeat(family, 60), repeat(family, 60));
    row("61 family emoji", repeat(family, 61), repeat(family, 60));
    row("accents as combining marks", repeat("e\xCC\x81", 70), repeat("e\xCC\x81", 60));
    row("60 letters then blanks", std::string(60, 'a') + "   ", std::string(60, 'a'));
    // One character of 64 KB and more: the prefix alone cannot tell, so the whole is read.
    row("one character longer than the segmented prefix", "a" + repeat("\xCC\x81", 40000),
        "a" + repeat("\xCC\x81", 40000));
    row("long characters across the prefix", repeat("a" + repeat("\xCC\x81", 600), 70),
        repeat("a" + repeat("\xCC\x81", 600), 60));
}

void StoredProfileNameTest::cutsAsTheNamingDialogCuts() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, read);
    QCOMPARE(QByteArray::fromStdString(qb::limitStoredProfileName(stored.toStdString())), read);
    // The same as a typed name would become, where trimming changes nothing.
    const QString typed = qb::profileNameFromInput(QString::fromUtf8(stored));
    if (typed == QString::fromUtf8(stored).trimmed() && !stored.startsWith(' ') &&
        !stored.endsWith(' ') && !stored.endsWith('\n')) {
        QCOMPARE(typed.toUtf8(), read);
    }
}

void StoredProfileNameTest::aMegabyteNameIsCut() {
    QCOMPARE(qb::limitStoredProfileName(std::string(1 << 20, 'x')), std::string(60, 'x'));
}

QTEST_GUILESS_MAIN(StoredProfileNameTest)
#include "stored_profile_name_test.moc"
