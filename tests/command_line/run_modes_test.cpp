// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line modes of the real program when their reader has gone away, as with
// `quillbrook --self-test | head -1`: no mode ends by SIGPIPE, and the self-test still removes
// the suites it made beside the settings.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct Outcome {
    bool finished = false; // within the deadline
    bool signalled = false;
    int signal = 0;
    int status = -1;
};

// Runs the program with `argument`, its standard output a pipe nobody reads any more, and
// XDG_CONFIG_HOME set to `config`. Killed after 60 s.
Outcome runWithClosedOutput(const char* argument, const QString& config) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    ::close(pipeEnds[0]); // the reader is gone before the first line

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    const QByteArray configVariable = "XDG_CONFIG_HOME=" + QFile::encodeName(config);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(const_cast<char*>(configVariable.constData()));
    environment.push_back(nullptr);
    char program[] = QB_PROGRAM;
    char* const arguments[] = {program, const_cast<char*>(argument), nullptr};
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        return {};
    }

    Outcome outcome;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            outcome.finished = true;
            break;
        }
        if (done < 0 && errno != EINTR) {
            return outcome;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    outcome.signalled = WIFSIGNALED(status);
    outcome.signal = outcome.signalled ? WTERMSIG(status) : 0;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(RunModes, NoModeDiesOfABrokenPipe) {
    for (const char* mode : {"--self-test", "--check-localization", "--probe"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        const Outcome outcome = runWithClosedOutput(mode, config.path());
        ASSERT_TRUE(outcome.finished) << "no end within 60 s";
        EXPECT_FALSE(outcome.signalled) << "ended by signal " << outcome.signal;
        EXPECT_EQ(outcome.status, 0);
        // Nothing the self-test made is left beside the settings.
        const QStringList left =
            QDir(config.filePath(QStringLiteral("Quillbrook")))
                .entryList({QStringLiteral("Quillbrook.tests.*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
