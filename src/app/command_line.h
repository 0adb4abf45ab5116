// SPDX-License-Identifier: GPL-3.0-or-later
// Which run mode a command line asks for.
#pragma once

#include <string>
#include <vector>

namespace qb {

enum class RunMode { selfTest, checkLocalization, probe, application };

// The mode for a whole argument list, program path included. Each switch matches only as a
// whole argument with exactly its letters, anywhere in the list; with several, --self-test
// wins over --check-localization, which wins over --probe. Other arguments are ignored.
RunMode chooseMode(const std::vector<std::string>& arguments);

} // namespace qb
