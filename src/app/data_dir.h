// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's data (translations, icons) lives: <executable dir>/../share/quillbrook,
// the same rule in the build tree (build/bin beside build/share) and installed (/usr/bin beside
// /usr/share). Works before any QCoreApplication exists.
#pragma once

#include <QString>

namespace qb {

// The data directory of this process's executable, found through /proc/self/exe (which
// resolves symbolic links to the executable); `argv0` serves when /proc is not mounted.
QString dataDirectory(const char* argv0);

// The data directory that belongs to an executable at `executablePath`.
QString dataDirectoryFor(const QString& executablePath);

// The root helper of the permission buttons (src/helper) beside this process's executable:
// <executable dir>/../libexec/quillbrook/quillbrook-device-access.
QString deviceAccessHelper();

} // namespace qb
