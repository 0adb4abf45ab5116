// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance socket: only this user may reach it, and it answers only its one
// request, reading a bounded amount; anything else is ignored and the server keeps working.
#include <cerrno>
#include <cstring>
#include <string>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "single_instance.h"

namespace {

constexpr uid_t nobody = 65534;

// Connects to the socket at `path` as a raw client, sends `bytes`, closes. Returns the errno
// of a failed connect, 0 on success.
int sendRaw(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break; // the server hung up on us: that is allowed
        }
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return 0;
}

// Runs the event loop until `done` or the time is up.
template <class Done> void spin(int milliseconds, Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class SingleInstanceSecurity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The directory lets everyone through, so only the socket's own protection counts.
        ::chmod(dir_.path().toLocal8Bit().constData(), 0755);
        path_ = dir_.filePath(QStringLiteral("instance.socket")).toStdString();
        server_ = std::make_unique<qb::SingleInstance>(QString::fromStdString(path_));
        QObject::connect(server_.get(), &qb::SingleInstance::showRequested, [this] { ++shows_; });
        ASSERT_TRUE(server_->listen());
    }

    // Sends as another process (another user when `asNobody`), so the server can answer.
    int sendFromChild(const std::string& bytes, bool asNobody) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            return -1;
        }
        if (pid == 0) {
            if (asNobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
                ::_exit(100);
            }
            ::_exit(sendRaw(path_, bytes) == 0 ? 0 : 101);
        }
        int status = 0;
        // Let the server take the connection while the child writes.
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                break;
            }
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QTemporaryDir dir_;
    std::string path_;
    std::unique_ptr<qb::SingleInstance> server_;
    int shows_ = 0;
};

TEST_F(SingleInstanceSecurity, SocketIsForThisUserOnly) {
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0U)
        << "group or others may connect: mode " << std::oct << (info.st_mode & 0777);
    EXPECT_EQ(info.st_uid, ::getuid());
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user can only be tried as root";
    }
    EXPECT_EQ(sendFromChild("show\n", true), 101) << "another user reached the socket";
    spin(300, [] { return false; });
    EXPECT_EQ(shows_, 0);
}

TEST_F(SingleInstanceSecurity, AnotherUserIsRefusedEvenWhenTheSocketIsOpenToAll) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user can only be tried as root";
    }
    ::chmod(path_.c_str(), 0777);
    EXPECT_EQ(sendFromChild("show\n", true), 0);
    spin(500, [] { return false; });
    EXPECT_EQ(shows_, 0) << "a request of another user was obeyed";
    // This user still gets through.
    EXPECT_EQ(sendFromChild("show\n", false), 0);
    spin(2000, [this] { return shows_ > 0; });
    EXPECT_EQ(shows_, 1);
}

TEST_F(SingleInstanceSecurity, AnswersOnlyItsOneRequest) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no newline", "show"},
        {"upper case", "SHOW\n"},
        {"carriage return", "show\r\n"},
        {"twice", "show\nshow\n"},
        {"leading NUL", std::string("\0show\n", 6)},
        {"longer word", "showwindow\n"},
        {"another command", "quit\n"},
        {"1 MB of junk", std::string(1 << 20, 'x')},
        {"1 MB after the request", "show\n" + std::string(1 << 20, 'y')},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        shows_ = 0;
        EXPECT_EQ(sendFromChild(row.bytes, false), 0);
        spin(300, [] { return false; });
        EXPECT_EQ(shows_, 0);
        // Whatever came before, the server still answers the real request, once.
        EXPECT_EQ(sendFromChild(qb::SingleInstance::showRequest, false), 0);
        spin(2000, [this] { return shows_ > 0; });
        EXPECT_EQ(shows_, 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
