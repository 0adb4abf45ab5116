// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <cstdio>

namespace qb {

int runApplication(int, char**) {
    std::fputs("quillbrook: the settings window is not available in this build; "
               "try --self-test, --check-localization or --probe\n",
               stderr);
    return 1;
}

} // namespace qb
