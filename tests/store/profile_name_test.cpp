// SPDX-License-Identifier: GPL-3.0-or-later
// What the naming dialog's text becomes: trimmed at both ends, then cut to 60 user-perceived
// characters.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "profile_name.h"

namespace qb::test {
namespace {

QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ProfileName, TrimsThenCuts) {
    // A thumbs-up with a skin tone: two code points, four UTF-16 units, one character.
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    // The limit counts user-perceived characters, not code units: 60 thumbs are 240 UTF-16 units
    // and stay whole. Two rows fix the order of the steps. Three blanks, 60 b and a c trim to 61
    // characters and then lose the c; cutting first would leave only 57 b. And 59 a followed by "
    // bcd" keeps its blank as the 60th character, so nothing is trimmed after the cut.
    const Case cases[] = {
        {"plain", "Work", "Work"},
        {"blanks and line breaks at both ends", " \t\n Work \r\n", "Work"},
        {"inner blanks stay", "  Deep  work  ", "Deep  work"},
        {"vertical tab, form feed, next line", QStringLiteral("\v\f\u0085Work\u0085"), "Work"},
        {"Unicode separators", QStringLiteral("\u00A0\u2003\u2028Work\u2029\u3000"), "Work"},
        {"only blanks", " \n\t\r ", ""},
        {"70 characters", repeated("a", 70), repeated("a", 60)},
        {"60 emoji of two code points", repeated(thumb, 60), repeated(thumb, 60)},
        {"61 emoji", repeated(thumb, 61), repeated(thumb, 60)},
        {"a blank as the 60th character stays", repeated("a", 59) + " bcd",
         repeated("a", 59) + " "},
        {"cut counts after the trim", "   " + repeated("b", 60) + "c", repeated("b", 60)},
        {"combining marks belong to their letter", repeated(QStringLiteral("e\u0301"), 61),
         repeated(QStringLiteral("e\u0301"), 60)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(profileNameFromInput(row.input), row.expected);
    }
}

TEST(ProfileName, CopyGetsTheFirstFreeNumber) {
    struct Case {
        const char* name;
        QString original;
        QStringList taken;
        // %1 stands for the base name and %2 for the number. The same pattern decides whether the
        // original already ends in a number.
        QString pattern;
        QString expected;
    };
    // "Default 2" matches "%1 %2", so its base is "Default" and, with 2 taken, 3 is next. "Route
    // 66" does not match "%1 (%2)", so the 66 stays in the name. Numbers start at 2 even when
    // nothing is taken, as the last row shows. The result keeps to 60 characters: " 2" uses two of
    // them, which leaves 58 for the base.
    const Case cases[] = {
        {"first copy", "Default", {"Default"}, "%1 %2", "Default 2"},
        {"a free gap is used",
         "Default",
         {"Default", "Default 2", "Default 4"},
         "%1 %2",
         "Default 3"},
        {"a numbered copy counts on from its base",
         "Default 2",
         {"Default", "Default 2"},
         "%1 %2",
         "Default 3"},
        {"a number that is part of the name stays",
         "Route 66",
         {"Route 66"},
         "%1 (%2)",
         "Route 66 (2)"},
        {"the localized form", "Travail", {"Travail", "Travail (2)"}, "%1 (%2)", "Travail (3)"},
        {"pattern characters of regular expressions", "A", {"A", "A [2]"}, "%1 [%2]", "A [3]"},
        {"the base shrinks to keep the limit",
         repeated("x", 60),
         {repeated("x", 60)},
         "%1 %2",
         repeated("x", 58) + " 2"},
        {"a long base of emoji shrinks by whole characters",
         repeated(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 60),
         {},
         "%1 %2",
         repeated(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 58) + " 2"},
    };
    for (const Case& row : cases) {
        // Adds the row's name to a failure message, since all rows share one assertion.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(distinctProfileName(row.original, row.taken, row.pattern), row.expected);
    }
}

} // namespace
} // namespace qb::test
