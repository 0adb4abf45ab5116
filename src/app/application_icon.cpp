// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_icon.h"

#include <QFileInfo>

namespace qb {

// Builds the icon from a file under the data directory after checking that it exists.
QIcon applicationIcon(const QString& dataDir) {
    const QString path = dataDir + QStringLiteral("/icons/quillbrook.svg");
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace qb
