// SPDX-License-Identifier: GPL-3.0-or-later
// Which mode an argument list selects.
#include <string>
#include <vector>

#include <QTest>

#include "command_line.h"

// Feeds argument lists to qb::chooseMode and compares the mode that comes back. Each row of
// chooseMode_data supplies one list and its expected mode, and Qt Test calls chooseMode once per
// row. Both column types need a metatype declaration, since the rows travel through Qt's
// type-erased test data.
Q_DECLARE_METATYPE(qb::RunMode)

using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void chooseMode_data() {
        QTest::addColumn<Args>("arguments");
        QTest::addColumn<qb::RunMode>("mode");
        using qb::RunMode;
        const auto row = [](const char* name, Args args, RunMode mode) {
            QTest::newRow(name) << args << mode;
        };
        row("no arguments", {"quillbrook"}, RunMode::application);
        // A list without even a program path must still give the application mode, so the first
        // element may not be taken for granted.
        row("empty list", {}, RunMode::application);
        row("other arguments", {"quillbrook", "-v", "probe", "self-test"}, RunMode::application);
        row("self-test", {"quillbrook", "--self-test"}, RunMode::selfTest);
        row("check-localization", {"quillbrook", "--check-localization"},
            RunMode::checkLocalization);
        row("probe", {"quillbrook", "--probe"}, RunMode::probe);
        row("probe then self-test", {"quillbrook", "--probe", "--self-test"}, RunMode::selfTest);
        // Together with the row before, this shows that rank decides and not position: both orders
        // of the same two switches give selfTest.
        row("self-test then probe", {"quillbrook", "--self-test", "--probe"}, RunMode::selfTest);
        row("localization over probe", {"q", "--probe", "x", "--check-localization"},
            RunMode::checkLocalization);
        row("self-test over all", {"q", "--check-localization", "--probe", "--self-test"},
            RunMode::selfTest);
        row("a longer argument is no switch", {"quillbrook", "--self-testx"}, RunMode::application);
        row("a prefix is no switch", {"quillbrook", "--self"}, RunMode::application);
        row("letter case counts", {"quillbrook", "--SELF-TEST", "--Probe"}, RunMode::application);
        // A switch counts only as a whole argument, so neither text inside another argument nor
        // added blanks may match.
        row("an option value is no switch", {"quillbrook", "--mode=--probe"}, RunMode::application);
        row("surrounding blanks", {"quillbrook", " --probe", "--probe "}, RunMode::application);
        // The scan starts at index 0, so a switch standing in the program's place is honoured.
        row("the program path counts too", {"--probe"}, RunMode::probe);
    }
    void chooseMode() {
        QFETCH(Args, arguments);
        QFETCH(qb::RunMode, mode);
        QCOMPARE(qb::chooseMode(arguments), mode);
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
