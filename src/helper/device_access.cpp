// SPDX-License-Identifier: GPL-3.0-or-later
// quillbrook-device-access apply|install: run as root by pkexec for the settings window's
// permission buttons (CMakeLists.txt says what each word does). It reads nothing from the
// caller but the one word, checked against the two it knows, and uses no environment: the
// devices come from the rule built into it, the files it writes and the programs it runs
// have fixed paths, and those programs get fixed arguments and a fixed environment.
//
// Exit status: 0 done, 1 failed (the reason on standard error), 2 not one of the two words,
// 3 not run as root.
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <fnmatch.h>
#include <libudev.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device_access_rule.h"

extern char** environ;

namespace {

using qb::helper::RuleMatch;

constexpr char rulesDirectory[] = "/etc/udev/rules.d";
constexpr char installedRule[] = "/etc/udev/rules.d/70-quillbrook.rules";
constexpr char modulesDirectory[] = "/etc/modules-load.d";
constexpr char installedModules[] = "/etc/modules-load.d/quillbrook.conf";
// Where a package puts the rule: then there is nothing to install.
constexpr std::array<const char*, 2> vendorRules = {"/usr/lib/udev/rules.d/70-quillbrook.rules",
                                                    "/lib/udev/rules.d/70-quillbrook.rules"};
// udev needs this long at most for the events of a handful of devices.
constexpr auto udevWait = std::chrono::seconds(10);

// "quillbrook-device-access: <what><detail>" on standard error.
void say(const char* what, const char* detail = "") {
    std::fprintf(stderr, "quillbrook-device-access: %s%s\n", what, detail);
}

bool exists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

// The first of `candidates` that exists; nullptr when none does.
template <std::size_t N> const char* firstExisting(const std::array<const char*, N>& candidates) {
    for (const char* candidate : candidates) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

// Runs a program of a fixed path with fixed arguments and a fixed environment; its exit
// status, or -1 when it could not be run.
int run(const char* program, const char* const* arguments) {
    static char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* environment[] = {path, nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, const_cast<char* const*>(arguments),
                      environment) != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// /dev/uinput needs the module; modules-load.d loads it at boot, this loads it now.
void loadUinput() {
    if (exists("/sys/class/misc/uinput")) {
        return;
    }
    const char* modprobe =
        firstExisting(std::array{"/usr/sbin/modprobe", "/sbin/modprobe", "/usr/bin/modprobe"});
    const char* const arguments[] = {"modprobe", "uinput", nullptr};
    if (modprobe == nullptr || run(modprobe, arguments) != 0) {
        say("could not load the uinput module");
    }
}

// A udev match value: globs joined by "|", any of which may match; an empty one matches all.
bool matches(const char* pattern, const char* text) {
    if (pattern[0] == '\0') {
        return true;
    }
    if (text == nullptr) {
        return false;
    }
    const std::string alternatives(pattern);
    std::size_t start = 0;
    while (start <= alternatives.size()) {
        const std::size_t bar = alternatives.find('|', start);
        const std::string one =
            alternatives.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (::fnmatch(one.c_str(), text, 0) == 0) {
            return true;
        }
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    return false;
}

// Whether the device itself or one of its ancestors meets all three parent keys of the line
// at once, as udev's SUBSYSTEMS, KERNELS and DRIVERS must hold for one and the same device.
bool parentMatches(udev_device* device, const RuleMatch& match) {
    if (match.parentSubsystem[0] == '\0' && match.parentKernel[0] == '\0' &&
        match.parentDriver[0] == '\0') {
        return true;
    }
    for (udev_device* at = device; at != nullptr; at = udev_device_get_parent(at)) {
        if (matches(match.parentSubsystem, udev_device_get_subsystem(at)) &&
            matches(match.parentKernel, udev_device_get_sysname(at)) &&
            matches(match.parentDriver, udev_device_get_driver(at))) {
            return true;
        }
    }
    return false;
}

// What `udevadm trigger --action=change` does for one device.
bool trigger(const char* syspath) {
    const std::string file = std::string(syspath) + "/uevent";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, "change", 6) == 6;
    ::close(fd);
    return written;
}

int apply() {
    loadUinput();
    udev* context = udev_new();
    if (context == nullptr) {
        say("cannot reach udev");
        return 1;
    }
    int triggered = 0;
    int failed = 0;
    for (const RuleMatch& match : qb::helper::ruleMatches) {
        udev_enumerate* devices = udev_enumerate_new(context);
        udev_enumerate_add_match_subsystem(devices, match.subsystem);
        udev_enumerate_scan_devices(devices);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(devices)) {
            const char* syspath = udev_list_entry_get_name(entry);
            udev_device* device = udev_device_new_from_syspath(context, syspath);
            if (device == nullptr) {
                continue;
            }
            if (matches(match.kernel, udev_device_get_sysname(device)) &&
                parentMatches(device, match)) {
                if (trigger(syspath)) {
                    std::printf("%s\n", syspath);
                    ++triggered;
                } else {
                    say("could not re-trigger ", syspath);
                    ++failed;
                }
            }
            udev_device_unref(device);
        }
        udev_enumerate_unref(devices);
    }
    // The access comes with udev's handling of the events: wait for it, bounded.
    if (udev_queue* queue = udev_queue_new(context)) {
        const auto deadline = std::chrono::steady_clock::now() + udevWait;
        while (udev_queue_get_udev_is_active(queue) != 0 &&
               udev_queue_get_queue_is_empty(queue) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        udev_queue_unref(queue);
    }
    udev_unref(context);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

// Writes `text` to `path` in one step (a file of its own, renamed over the old one), readable
// by all, written by root only.
bool writeFile(const char* directory, const char* path, const char* text) {
    if (::mkdir(directory, 0755) != 0 && errno != EEXIST) {
        return false;
    }
    const std::string building = std::string(path) + ".quillbrook-new";
    ::unlink(building.c_str());
    const int fd =
        ::open(building.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    bool ok = ::fchmod(fd, 0644) == 0 &&
              ::write(fd, text, length) == static_cast<ssize_t>(length) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(building.c_str(), path) != 0) {
        ::unlink(building.c_str());
        return false;
    }
    return true;
}

int install() {
    bool vendor = false;
    for (const char* path : vendorRules) {
        vendor = vendor || exists(path);
    }
    if (!vendor) {
        if (!writeFile(rulesDirectory, installedRule, qb::helper::ruleText) ||
            !writeFile(modulesDirectory, installedModules, "uinput\n")) {
            say("could not write ", installedRule);
            return 1;
        }
        std::printf("%s\n%s\n", installedRule, installedModules);
        const char* udevadm =
            firstExisting(std::array{"/usr/bin/udevadm", "/bin/udevadm", "/sbin/udevadm"});
        const char* const arguments[] = {"udevadm", "control", "--reload", nullptr};
        if (udevadm != nullptr && exists("/run/udev/control")) {
            run(udevadm, arguments);
        }
    }
    return apply();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "apply") != 0 && std::strcmp(argv[1], "install") != 0)) {
        std::fprintf(stderr, "usage: quillbrook-device-access apply|install\n");
        return 2;
    }
    if (::geteuid() != 0) {
        say("must run as root (through pkexec)");
        return 3;
    }
    ::umask(022);
    return std::strcmp(argv[1], "apply") == 0 ? apply() : install();
}
