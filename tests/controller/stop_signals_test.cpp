// SPDX-License-Identifier: GPL-3.0-or-later
// The program stopped and continued from a terminal in quick succession (Ctrl+Z then fg, a
// job control script, a debugger's helper): a SIGCONT that comes while the program is still
// letting go of the mouse for the SIGTSTP before it must not be lost, or the program stops
// after its continue and stays stopped, with every later launch handing over to it. The real
// program, on the offscreen platform, gets one to five pairs of SIGTSTP and SIGCONT in a row
// in each of fifty starts, and must run after them: it then ends on SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "child_process.h"
#include "timeouts.h"

namespace {

using namespace std::chrono_literals;

// The state letter of /proc/<pid>/stat: 'T' while stopped.
char stateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Whether the process is ready for the signals: it catches SIGCONT once its window is up.
bool readyForStops(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) &
                    (std::uint64_t{1} << (SIGCONT - 1))) != 0;
        }
    }
    return false;
}

// This binary, which starts the program in the group a case wants (main below).
std::string self;

template <class Predicate> bool within(std::chrono::milliseconds wait, Predicate holds) {
    const auto deadline = std::chrono::steady_clock::now() + qb::test::scaled(wait);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// How the program's process group stands: a job of its own under a parent in the same
// session (as a shell starts it: SIGTSTP stops it), or alone in a session of its own (as the
// desktop starts it: an orphaned group, which SIGTSTP does not stop by itself).
enum class Group { job, orphaned };

class StopSignals : public ::testing::TestWithParam<Group> {};

TEST_P(StopSignals, QuickStopAndContinuePairsLeaveTheProgramRunning) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string root = home.path().toStdString();
    constexpr int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        qb::test::ChildProcess program(
            {self, GetParam() == Group::job ? "--own-group" : "--own-session", QB_PROGRAM},
            {"QT_QPA_PLATFORM=offscreen", "HOME=" + root, "XDG_CONFIG_HOME=" + root + "/config",
             "XDG_RUNTIME_DIR=" + root, "DISPLAY=", "WAYLAND_DISPLAY=",
             // Not the session of whoever runs the tests.
             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + root + "/no-bus", "LANGUAGE=en"});
        const pid_t pid = program.pid();
        ASSERT_TRUE(within(20s, [&] { return readyForStops(pid) || !program.running(); }));
        ASSERT_TRUE(program.running()) << program.howItEnded() << "\n" << program.output();
        if (round == 0) {
            // A SIGTSTP alone stops it, and SIGCONT continues it.
            ASSERT_EQ(::kill(pid, SIGTSTP), 0);
            EXPECT_TRUE(within(10s, [&] { return stateOf(pid) == 'T'; })) << "no stop";
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
            EXPECT_TRUE(within(10s, [&] { return stateOf(pid) != 'T'; })) << "no continue";
        }
        const int pairs = 1 + round % 5; // one to five pairs in a row
        for (int i = 0; i < pairs; ++i) {
            ASSERT_EQ(::kill(pid, SIGTSTP), 0);
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
        }
        // A program that stopped after its last continue never takes the SIGTERM in: a
        // stopped process only keeps it pending.
        program.signal(SIGTERM);
        const std::optional<int> status = program.waitForExit(qb::test::scaled(10s));
        ASSERT_TRUE(status.has_value()) << "round " << round << " (" << pairs
                                        << " pairs): no end on SIGTERM, state " << stateOf(pid);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.howItEnded();
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, StopSignals, ::testing::Values(Group::job, Group::orphaned),
                         [](const auto& param) {
                             return std::string(param.param == Group::job ? "Job" : "Orphaned");
                         });

} // namespace

int main(int argc, char** argv) {
    // The program's starter: into a group or a session of its own, then the program itself.
    if (argc > 2 &&
        (std::string(argv[1]) == "--own-group" || std::string(argv[1]) == "--own-session")) {
        if (std::string(argv[1]) == "--own-group" ? ::setpgid(0, 0) != 0 : ::setsid() < 0) {
            return 126;
        }
        ::execv(argv[2], argv + 2);
        return 127;
    }
    self = argv[0];
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
