// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with fork and exec, collects its output through pipes and makes sure it is
// reaped. The constructor returns once the exec has succeeded and throws otherwise. Afterwards
// everything is driven by the caller's polling: drain() moves bytes from the pipes into strings,
// nextLine() cuts lines from them, and running() reaps the child and stores its status. The
// waiting methods drain as they wait, because a child blocked on a full pipe would never end.
extern char** environ;

namespace qb::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Matches on the name before the first '=': with "HOME=/tmp" in env, an inherited "HOME=/root" is
// left out and the new entry is appended.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& kv) {
            return kv.substr(0, kv.find('=')) == key;
        });
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    environment.insert(environment.end(), env.begin(), env.end());
    return environment;
}

// Clamped at 0 because poll() takes a negative timeout as no limit.
int waitMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<milliseconds::rep>(0, left.count()));
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, Stderr stderrTo) {
    if (argv.empty()) {
        throw std::invalid_argument("ChildProcess: no program");
    }
    program_ = argv[0];
    // The pointer arrays below refer into these strings, so they must stay alive and unchanged
    // until the exec. All of it is built before the fork, since allocating in the child could
    // deadlock on a lock another thread held.
    const std::vector<std::string> environment = mergedEnvironment(env);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int exec[2] = {-1, -1}; // closed by a successful exec; carries its errno when it fails
    const auto closeAll = [&] {
        for (const int fd : {out[0], out[1], err[0], err[1], exec[0], exec[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    };
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(exec, O_CLOEXEC) != 0 ||
        (stderrTo == Stderr::apart && ::pipe2(err, O_CLOEXEC) != 0)) {
        // Saved because close() may overwrite errno before the message is made.
        const int error = errno;
        closeAll();
        errno = error;
        throwErrno("pipe2");
    }
    // Taken before the fork: if the parent dies before the child has asked for its death signal,
    // no signal comes, and the changed parent id is the one sign of it.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        const int error = errno;
        closeAll();
        errno = error;
        throwErrno("fork");
    }
    if (pid_ == 0) {
        // Dies with the test (more exactly, with the thread that started it).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1] >= 0 ? err[1] : out[1], STDERR_FILENO);
        ::dup2(exec[1], 3); // without O_CLOEXEC: set again below
        // Nothing of the test's reaches the child: what it holds, it opened itself.
        ::close_range(4, ~0U, 0);
        ::fcntl(3, F_SETFD, FD_CLOEXEC);
        ::execvpe(args[0], args.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(3, &error, sizeof(error));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(exec[1]);
    // Non-blocking, so the read loop in drain() ends when the pipe is empty instead of waiting for
    // more.
    out_ = out[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    if (err[1] >= 0) {
        ::close(err[1]);
        err_ = err[0];
        ::fcntl(err_, F_SETFL, O_NONBLOCK);
    }
    // Until the exec is done the child still holds the test's descriptors: return only once
    // the program itself runs (or say why it does not).
    pollfd p{exec[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 10000);
    int error = 0;
    // 0 bytes means the exec closed the pipe and the program runs; a positive count brings the
    // child's errno; -1 also stands for the timeout.
    const ssize_t n = ready == 1 ? ::read(exec[0], &error, sizeof(error)) : -1;
    ::close(exec[0]);
    if (n != 0) {
        // The destructor does not run when a constructor throws, so the child is reaped and the
        // descriptors are closed here.
        stop(milliseconds(2000));
        for (int* fd : {&out_, &err_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
        throw std::runtime_error("cannot start " + program_ + ": " +
                                 (n > 0 ? std::strerror(error) : "no exec within 10 s"));
    }
}

ChildProcess::~ChildProcess() {
    stop();
    for (const int fd : {out_, err_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void ChildProcess::drain(milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    std::array<pollfd, 2> fds{pollfd{out_, POLLIN, 0}, pollfd{err_, POLLIN, 0}};
    const nfds_t count = err_ >= 0 ? 2 : 1;
    // A timeout has used up the wait already; if poll() fails early, the sleep makes up the rest.
    if (out_ < 0 || ::poll(fds.data(), count, static_cast<int>(wait.count())) <= 0) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    for (nfds_t i = 0; i < count; ++i) {
        std::string& into = i == 0 ? output_ : errors_;
        ssize_t n = 0;
        while ((n = ::read(fds[i].fd, chunk.data(), chunk.size())) > 0) {
            into.append(chunk.data(), static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
        }
    }
    if (got == 0) { // the pipes are closed: keep to the wait, so a polling caller does not spin
        std::this_thread::sleep_until(deadline);
    }
}

std::optional<std::string> ChildProcess::nextLine(milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    for (;;) {
        // Searched before the deadline is checked, so a line already read is returned even with a
        // wait of 0. An unfinished line stays in output_ for a later call.
        const std::size_t eol = output_.find('\n', lineStart_);
        if (eol != std::string::npos) {
            std::string line = output_.substr(lineStart_, eol - lineStart_);
            lineStart_ = eol + 1;
            return line;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        const std::size_t before = output_.size();
        // Slices of at most 50 ms let the loop notice soon that the child has ended.
        drain(std::min(milliseconds(waitMs(deadline)), milliseconds(50)));
        if (output_.size() == before && !running()) {
            drain(milliseconds(0)); // what it wrote just before it ended
            if (output_.find('\n', lineStart_) == std::string::npos) {
                return std::nullopt;
            }
        }
    }
}

bool ChildProcess::running() {
    // Once reaped, the process id may belong to another process, so the stored status answers from
    // here on.
    if (status_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

// Goes by the stored status alone: call running(), waitForExit() or stop() first, or an ended
// child still reads as running.
std::string ChildProcess::howItEnded() const {
    if (!status_) {
        return "still running";
    }
    if (WIFEXITED(*status_)) {
        return "exited with status " + std::to_string(WEXITSTATUS(*status_));
    }
    return "killed by signal " + std::to_string(WTERMSIG(*status_));
}

void ChildProcess::signal(int signal) {
    // The check reaps an ended child first, so the signal cannot hit a reused process id.
    if (running()) {
        ::kill(pid_, signal);
    }
}

// Gives the raw wait status, not the exit code: exit code 1 arrives as 256. Output written just
// before the end may still need a drain().
std::optional<int> ChildProcess::waitForExit(milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (running() && Clock::now() < deadline) {
        drain(milliseconds(20));
    }
    return status_;
}

bool ChildProcess::stop(milliseconds wait) {
    if (pid_ <= 0 || !running()) {
        return true;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + wait;
    while (running() && Clock::now() < deadline) {
        drain(milliseconds(20));
    }
    if (!running()) {
        return true;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Blocks without a limit, as SIGKILL cannot be caught or ignored.
    if (::waitpid(pid_, &status, 0) == pid_) {
        status_ = status;
    }
    return false;
}

} // namespace qb::test
