// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_dir.h"

#include <QDir>
#include <QFileInfo>

namespace qb {

// Works on the path text alone, so the directory need not exist: /usr/bin/app gives
// /usr/share/quillbrook once cleanPath folds the "..".
QString dataDirectoryFor(const QString& executablePath) {
    const QDir bin = QFileInfo(executablePath).absoluteDir();
    return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/quillbrook")));
}

QString dataDirectory(const char* argv0) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // canonicalFilePath() is empty when the file does not exist, which is how a missing /proc
    // shows.
    if (!self.isEmpty()) {
        return dataDirectoryFor(self);
    }
    const QString fromArgument = argv0 != nullptr ? QString::fromLocal8Bit(argv0) : QString();
    const QString resolved = QFileInfo(fromArgument).canonicalFilePath();
    return dataDirectoryFor(resolved.isEmpty() ? fromArgument : resolved);
}

QString deviceAccessHelper() {
    // Resolving the link first finds the helper beside the real executable, even when started
    // through a symbolic link elsewhere.
    const QDir bin =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absoluteDir();
    return QDir::cleanPath(
        bin.absoluteFilePath(QStringLiteral("../libexec/quillbrook/quillbrook-device-access")));
}

} // namespace qb
