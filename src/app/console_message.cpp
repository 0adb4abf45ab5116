// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_message.h"

#include <cstdio>

namespace qb {

// Newline and text go out in one call, flushed before returning.
void sayOnStandardError(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

} // namespace qb
