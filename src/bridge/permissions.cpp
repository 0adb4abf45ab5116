// SPDX-License-Identifier: GPL-3.0-or-later
// Permission queries: a few access() calls, no open and no device scan, so that the status
// line can ask five times a second. access() checks the real uid, which is the user's own for
// a program that is never set-uid.
#include "permissions.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace qb {

bool QBMayPostInput() {
    // Older kernels and some distributions put the node under /dev/input.
    return ::access("/dev/uinput", W_OK) == 0 || ::access("/dev/input/uinput", W_OK) == 0;
}

bool QBMayWatchInput(const std::string& node) {
    if (!node.empty()) {
        if (::access(node.c_str(), R_OK) == 0) {
            return true;
        }
        if (errno != ENOENT) {
            return false; // the mouse is there and its node is closed to us
        }
    }
    // No mouse known (or it went away): whether the input nodes are open to us at all.
    DIR* dir = ::opendir("/dev/input");
    if (dir == nullptr) {
        return false;
    }
    bool readable = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) {
            continue;
        }
        const std::string path = std::string("/dev/input/") + entry->d_name;
        if (::access(path.c_str(), R_OK) == 0) {
            readable = true;
            break;
        }
    }
    ::closedir(dir);
    return readable;
}

} // namespace qb
