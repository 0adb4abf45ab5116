// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <algorithm>

namespace qb {

RunMode chooseMode(const std::vector<std::string>& arguments) {
    const auto has = [&](const char* flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    if (has("--self-test")) {
        return RunMode::selfTest;
    }
    if (has("--check-localization")) {
        return RunMode::checkLocalization;
    }
    if (has("--probe")) {
        return RunMode::probe;
    }
    return RunMode::application;
}

} // namespace qb
