// SPDX-License-Identifier: GPL-3.0-or-later
#include "vmtest/vm_env.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <system_error>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::vmtest {

// Probes the machine a test runs on and runs checks under another user. The functions do not call
// one another, and the only state kept between calls is the counter behind the unique names.
// Missing modules or devices come back as a reason text, with an empty optional meaning present,
// while failed system calls around the fork throw.
bool insideVm() {
    const char* flag = std::getenv("QB_VM");
    return flag != nullptr && std::string_view(flag) == "1";
}

std::optional<std::string> moduleMissing(std::string_view module) {
    std::string name(module);
    // The lookup uses underscores: hid-magicmouse is checked as /sys/module/hid_magicmouse.
    std::replace(name.begin(), name.end(), '-', '_');
    struct stat st {};
    if (::stat(("/sys/module/" + name).c_str(), &st) == 0) return std::nullopt;
    return "kernel module " + name +
           " is not loaded (not in this kernel, or insmod failed: " + "see the console log)";
}

std::optional<std::string> deviceMissing(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return std::nullopt;
    return path + " does not exist";
}

int runAs(uid_t uid, gid_t gid, const std::function<int()>& fn) {
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        // Groups go first: once the uid is given up, the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            std::perror("runAs: dropping privileges");
            ::_exit(126);
        }
        // Stays 125 when fn throws a std::exception, so the caller sees a nonzero status.
        int status = 125;
        try {
            status = fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "runAs: %s\n", e.what());
        }
        // _exit flushes no stdio buffers and skips the parent's inherited exit handlers.
        std::fflush(nullptr);
        ::_exit(status & 0xff);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

bool waitForPathGone(const std::string& path, Deadline deadline) {
    for (;;) {
        struct stat st {};
        // Only ENOENT counts as gone; other stat errors keep polling.
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string uniqueName(std::string_view base) {
    static std::atomic<unsigned> counter{0};
    return std::string(base) + " " + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

std::string readSysfs(const std::string& path) {
    std::ifstream in(path);
    std::string value;
    if (!in || !std::getline(in, value)) return {};
    return value;
}

bool writeSysfs(const std::string& path, std::string_view value) {
    std::ofstream out(path);
    out << value;
    // Pushes the write to the kernel now, so a rejected value shows in the stream state returned
    // below.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace qb::vmtest
