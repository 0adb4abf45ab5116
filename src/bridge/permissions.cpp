// SPDX-License-Identifier: GPL-3.0-or-later
// Permission queries: a few access() calls, at most one read of /dev/input, and one open of
// uinput (closed at once). access() checks the real uid, which is the user's own for a program
// that is never set-uid.
#include "permissions.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace qb {

namespace {

// What opening the node for writing would answer: the user may (the mode and the seat's ACL),
// it is a character device (not a file or a FIFO someone left there), and its driver is there
// (a node without one opens with ENODEV or ENXIO). The uinput device the open makes is closed
// at once.
bool mayOpenUinput(const std::string& path) {
    struct stat node {};
    if (::access(path.c_str(), W_OK) != 0 || ::stat(path.c_str(), &node) != 0 ||
        !S_ISCHR(node.st_mode)) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool mayPostUnder(const std::string& devDir) {
    // Older kernels and some distributions put the node under /dev/input.
    return mayOpenUinput(devDir + "/uinput") || mayOpenUinput(devDir + "/input/uinput");
}

bool mayWatchUnder(const std::string& inputDir, const std::string& node) {
    if (!node.empty()) {
        if (::access(node.c_str(), R_OK) == 0) {
            return true;
        }
        if (errno != ENOENT) {
            return false; // the mouse is there and its node is closed to us
        }
    }
    // No mouse known (or it went away): whether the input nodes are open to us at all.
    DIR* dir = ::opendir(inputDir.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool readable = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) {
            continue;
        }
        const std::string path = inputDir + '/' + entry->d_name;
        if (::access(path.c_str(), R_OK) == 0) {
            readable = true;
            break;
        }
    }
    ::closedir(dir);
    return readable;
}

// Creating, removing, renaming and attribute changes (mode, owner, the ACLs udev's seat rules
// set) of the entries, and the directory itself going away.
constexpr std::uint32_t entryEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

bool QBMayPostInput() {
    return mayPostUnder("/dev");
}

bool QBMayWatchInput(const std::string& node) {
    return mayWatchUnder("/dev/input", node);
}

PermissionWatch::PermissionWatch(std::string devDir)
    : devDir_(std::move(devDir)), inputDir_(devDir_ + "/input") {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    // The device directory for uinput and for input/ coming and going; input/ for the event
    // nodes (and the older place of uinput). Not recursive: /dev/input/by-id does not matter.
    devWatch_ = ::inotify_add_watch(fd_, devDir_.c_str(), entryEvents);
    if (devWatch_ < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    watchInputDirectory();
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { dispatch(); });
}

PermissionWatch::~PermissionWatch() {
    stopWatching();
}

void PermissionWatch::stopWatching() {
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    forgetAll();
}

void PermissionWatch::watchInputDirectory() {
    // Missing until the first input device appears; the watch on the device directory reports
    // when it does.
    inputWatch_ = ::inotify_add_watch(fd_, inputDir_.c_str(), entryEvents);
}

void PermissionWatch::forgetAll() {
    mayPost_.reset();
    mayWatch_.reset();
}

bool PermissionWatch::mayPostInput() {
    if (!watching()) {
        return mayPostUnder(devDir_);
    }
    if (!mayPost_) {
        mayPost_ = mayPostUnder(devDir_);
    }
    return *mayPost_;
}

bool PermissionWatch::mayWatchInput(const std::string& sensorNode) {
    if (!watching()) {
        return mayWatchUnder(inputDir_, sensorNode);
    }
    if (!mayWatch_ || mayWatchNode_ != sensorNode) {
        mayWatch_ = mayWatchUnder(inputDir_, sensorNode);
        mayWatchNode_ = sensorNode;
    }
    return *mayWatch_;
}

void PermissionWatch::dispatch() {
    alignas(inotify_event) std::array<char, 16 * (sizeof(inotify_event) + NAME_MAX + 1)> buffer{};
    for (;;) {
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length <= 0) {
            return; // EAGAIN: all read
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string_view name =
                event->len > 0 ? std::string_view(event->name) : std::string_view();
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Changes were lost: ask again, and watch input/ again in case it came or went.
                forgetAll();
                if (inputWatch_ < 0) {
                    watchInputDirectory();
                }
                continue;
            }
            if (event->wd == devWatch_) {
                if ((event->mask & IN_IGNORED) != 0) {
                    // The device directory itself went away: nothing reports changes any more,
                    // so every query asks the system again. This runs in the notifier's own
                    // signal: it goes once the signal returned.
                    notifier_->setEnabled(false);
                    notifier_.release()->deleteLater();
                    stopWatching();
                    return;
                }
                if (name == "input") {
                    // input/ made, removed or its own mode changed: everything under it. A new
                    // one gets a watch of its own (the old one's end may still be on its way).
                    forgetAll();
                    if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                        watchInputDirectory();
                    }
                } else if (name == "uinput") {
                    mayPost_.reset();
                } else if (name.empty()) {
                    forgetAll(); // the device directory itself
                }
                continue;
            }
            if (event->wd == inputWatch_) {
                if ((event->mask & IN_IGNORED) != 0) {
                    inputWatch_ = -1; // input/ is gone
                    forgetAll();
                } else if (name.empty()) {
                    forgetAll();
                } else if (name == "uinput") {
                    mayPost_.reset();
                } else if (name.starts_with("event")) {
                    mayWatch_.reset();
                }
            }
        }
    }
}

} // namespace qb
