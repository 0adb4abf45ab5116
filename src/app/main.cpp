// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point: sets up the program-wide values, then runs exactly one mode.
#include <cstddef>
#include <string>
#include <vector>

#include <pthread.h>

#include <QDir>

#include "application.h"
#include "command_line.h"
#include "data_dir.h"
#include "localization.h"
#include "run_modes.h"

namespace {

constexpr std::size_t threadStackBytes = std::size_t{1} << 20;

// Threads made from here on (the device reader, the battery reads, Qt's DBus and painting
// threads) get stacks of 1 MiB instead of the 8 MiB of the stack limit. Where transparent huge
// pages are on for every mapping (Debian's default), a stack of 2 MiB or more may be backed by
// a huge page at its first touch: 2 MiB resident for a thread that uses a few KiB. None of the
// program's threads needs more than a small part of 1 MiB.
void useSmallThreadStacks() {
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) {
        return;
    }
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attributes, &size) == 0 &&
        (size == 0 || size > threadStackBytes) &&
        pthread_attr_setstacksize(&attributes, threadStackBytes) == 0) {
        pthread_setattr_default_np(&attributes);
    }
    pthread_attr_destroy(&attributes);
}

} // namespace

int main(int argc, char** argv) {
    useSmallThreadStacks();
    // The program-wide values come first, in every mode: `marker` and `actionKeys` are
    // constants (actions.h); `choices` needs the translation, which is loaded here.
    const QString dataDir = qb::dataDirectory(argc > 0 ? argv[0] : nullptr);
    qb::loadLocalization(QDir(dataDir).filePath(QStringLiteral("translations")));

    const std::vector<std::string> arguments(argv, argv + argc);
    const qb::CommandLine line = qb::parseCommandLine(arguments);
    switch (line.mode) {
    case qb::RunMode::selfTest:
        return qb::runSelfTest(dataDir);
    case qb::RunMode::checkLocalization:
        return qb::runLocalizationCheck();
    case qb::RunMode::probe:
        return qb::runProbe();
    case qb::RunMode::help:
        return qb::runHelp();
    case qb::RunMode::version:
        return qb::runVersion();
    case qb::RunMode::control:
        return qb::runControl(line);
    case qb::RunMode::application:
        return qb::runApplication(argc, argv, line);
    }
    return 0;
}
