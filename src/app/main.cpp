// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point: sets up the program-wide values, then runs exactly one mode.
#include <string>
#include <vector>

#include <QDir>

#include "application.h"
#include "command_line.h"
#include "data_dir.h"
#include "localization.h"
#include "run_modes.h"

int main(int argc, char** argv) {
    // The program-wide values come first, in every mode: `marker` and `actionKeys` are
    // constants (actions.h); `choices` needs the translation, which is loaded here.
    const QString dataDir = qb::dataDirectory(argc > 0 ? argv[0] : nullptr);
    qb::loadLocalization(QDir(dataDir).filePath(QStringLiteral("translations")));

    const std::vector<std::string> arguments(argv, argv + argc);
    switch (qb::chooseMode(arguments)) {
    case qb::RunMode::selfTest:
        return qb::runSelfTest(dataDir);
    case qb::RunMode::checkLocalization:
        return qb::runLocalizationCheck();
    case qb::RunMode::probe:
        return qb::runProbe();
    case qb::RunMode::application:
        return qb::runApplication(argc, argv);
    }
    return 0;
}
