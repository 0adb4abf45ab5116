// SPDX-License-Identifier: GPL-3.0-or-later
// The child process every fixture starts its servers with: it reports why a start failed,
// its waits end at their deadline, it holds none of the test's descriptors, and it does not
// outlive a test that dies without cleaning up (the way a hung fixture once kept ctest waiting
// for its output).
#include <chrono>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"

namespace {

using namespace std::chrono_literals;
using qb::test::ChildProcess;
using Clock = std::chrono::steady_clock;

// Running, that is: neither gone nor a zombie waiting to be reaped by whoever inherited it.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    return stat && field != "Z" && field != "X";
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy) {
    try {
        ChildProcess child({"/nonexistent/qb-no-such-program"});
        FAIL() << "started a program that does not exist";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos)
            << error.what();
    }
}

TEST(ChildProcess, LinesComeInOrderAndASilentChildEndsTheWaitAtItsDeadline) {
    ChildProcess child({"sh", "-c", "echo one; echo two >&2; echo three; exec sleep 30"});
    EXPECT_EQ(child.nextLine(5s), "one");
    EXPECT_EQ(child.nextLine(5s), "two");
    EXPECT_EQ(child.nextLine(5s), "three");
    const auto start = Clock::now();
    EXPECT_EQ(child.nextLine(200ms), std::nullopt);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_TRUE(child.running());
    EXPECT_TRUE(child.stop(5s)) << "sleep did not end on SIGTERM";
    EXPECT_EQ(child.howItEnded(), "killed by signal 15");
}

TEST(ChildProcess, StderrApartKeepsTheProtocolClean) {
    ChildProcess child({"sh", "-c", "echo warning >&2; echo ready"}, {},
                       ChildProcess::Stderr::apart);
    EXPECT_EQ(child.nextLine(5s), "ready");
    EXPECT_TRUE(child.waitForExit(5s).has_value());
    child.drain(0ms);
    EXPECT_EQ(child.errors(), "warning\n");
}

TEST(ChildProcess, TheChildHoldsNoneOfTheTestsDescriptors) {
    // A descriptor without O_CLOEXEC, at a number nothing else uses.
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int inherited = ::fcntl(opened, F_DUPFD, 57);
    ::close(opened);
    ASSERT_GE(inherited, 57);
    ChildProcess child({"sh", "-c", "ls /proc/self/fd; echo end; exec sleep 30"});
    std::string fds = " ";
    while (const auto line = child.nextLine(5s)) {
        if (*line == "end") {
            break;
        }
        fds += *line + " ";
    }
    ::close(inherited);
    EXPECT_EQ(fds.find(" " + std::to_string(inherited) + " "), std::string::npos) << fds;
}

TEST(ChildProcess, DiesWithATestThatEndsWithoutCleaningUp) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // A test that starts a server and then dies without running a destructor.
        auto* server = new ChildProcess({"sleep", "60"});
        const pid_t pid = server->pid();
        [[maybe_unused]] const ssize_t n = ::write(report[1], &pid, sizeof pid);
        ::_exit(1);
    }
    ::close(report[1]);
    pid_t server = -1;
    ASSERT_EQ(::read(report[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(test, &status, 0), test);
    const auto deadline = Clock::now() + 5s;
    while (alive(server) && Clock::now() < deadline) {
        ::usleep(10000);
    }
    EXPECT_FALSE(alive(server)) << "the server outlived its test";
    if (alive(server)) {
        ::kill(server, SIGKILL);
    }
}

} // namespace
