// SPDX-License-Identifier: GPL-3.0-or-later
// Small facts about the test VM: deadlines, what the kernel offers, the unprivileged user.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace qb::vmtest {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

[[nodiscard]] inline Deadline deadlineIn(Clock::duration d) {
    return Clock::now() + d;
}

// Waits that hold under an emulated CPU (everything runs 15-20 times slower than on the host).
inline constexpr std::chrono::milliseconds kNodeWait{5000};  // uhid create -> event node
inline constexpr std::chrono::milliseconds kEventWait{2000}; // a report -> its evdev frame
inline constexpr std::chrono::milliseconds kQuietWait{300};  // "nothing arrives" windows

// The VM's unprivileged account (see tests/vm/as-user.sh); no supplementary groups.
inline constexpr uid_t kTestUid = 1000;
inline constexpr gid_t kTestGid = 1000;

// True inside the VM that tests/vm/vm-run.sh boots (its /init exports QB_VM=1).
[[nodiscard]] bool insideVm();

// Why a test cannot run: the module is neither loaded nor built in (checked under /sys/module,
// dashes and underscores alike), or the device node is absent. Empty when all is there.
[[nodiscard]] std::optional<std::string> moduleMissing(std::string_view module);
[[nodiscard]] std::optional<std::string> deviceMissing(const std::string& path);

// Runs fn in a forked child with the given uid and gid (and no supplementary groups) and
// returns the child's exit status: fn's return value (0..255), or 128 + signal when it died.
// The parent keeps its privileges. For checks of what an ordinary user gets (EACCES on the
// input nodes, ...): fn runs in a fork of a threaded process, so keep it to plain system calls.
int runAs(uid_t uid, gid_t gid, const std::function<int()>& fn);
inline int runAsTestUser(const std::function<int()>& fn) {
    return runAs(kTestUid, kTestGid, fn);
}

// Polls until path no longer exists; false when it is still there at the deadline.
[[nodiscard]] bool waitForPathGone(const std::string& path, Deadline deadline);

// "<base> <pid>-<n>": unique within the VM run, so concurrent devices never share a name.
[[nodiscard]] std::string uniqueName(std::string_view base);

// Reads a sysfs attribute without its trailing newline; empty when it cannot be read.
[[nodiscard]] std::string readSysfs(const std::string& path);
// Writes a sysfs attribute (for example a module parameter); false on failure.
bool writeSysfs(const std::string& path, std::string_view value);

} // namespace qb::vmtest
