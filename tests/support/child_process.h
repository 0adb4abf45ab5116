// SPDX-License-Identifier: GPL-3.0-or-later
// A child process for tests: a server, a window manager, a helper or the program itself, with
// its stdout and stderr in pipes the test reads (one for both, or stderr apart when stdout
// carries a protocol, such as "ready" lines). It never outlives the test: the destructor
// stops it (SIGTERM, then SIGKILL at a deadline), and it gets SIGTERM when the thread that
// started it ends, so a test that aborts leaves nothing running that holds ctest's output open.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qb::test {

class ChildProcess {
public:
    enum class Stderr { withStdout, apart };

    // argv[0] is the program, looked up in PATH when it has no slash. `env` entries
    // (VAR=VALUE) replace or add to the inherited environment. The child holds no descriptor
    // of the test's but its stdin (/dev/null) and the output pipe. Throws std::runtime_error,
    // with the reason, when the program cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          Stderr stderrTo = Stderr::withStdout);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::string& program() const { return program_; }

    // Everything it wrote so far (as far as drain() or nextLine() read it); with Stderr::apart,
    // its stdout only, and its stderr in errors().
    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] const std::string& errors() const { return errors_; }
    // Reads what it wrote, waiting at most `wait` for something; keeps the pipe from filling up.
    void drain(std::chrono::milliseconds wait);
    // The next line it writes after the last one returned, without its newline; nothing when
    // no whole line came within `wait` or the child ended first.
    std::optional<std::string> nextLine(std::chrono::milliseconds wait);

    // Whether it still runs; records how it ended once it did.
    bool running();
    // "still running", "exited with status N" or "killed by signal N".
    [[nodiscard]] std::string howItEnded() const;
    // Sends it `signal` while it runs (a test that kills it its own way).
    void signal(int signal);
    // Waits at most `wait` for it to end; its wait status when it did.
    std::optional<int> waitForExit(std::chrono::milliseconds wait);
    // SIGTERM, then SIGKILL when it is still there after `wait`. True when SIGTERM sufficed.
    bool stop(std::chrono::milliseconds wait = std::chrono::seconds(10));

private:
    std::string program_;
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string output_;
    std::string errors_;
    std::size_t lineStart_ = 0; // where the next line for nextLine() begins in output_
    std::optional<int> status_;
};

} // namespace qb::test
