// SPDX-License-Identifier: GPL-3.0-or-later
#include "mouse_keeper.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::detail {

namespace {

// How long an answer of the keeper may take: it only grabs or ungrabs a node and makes or
// removes a uinput device.
constexpr int answerWaitMs = 3000;

void closeFd(int& fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The uid at the other end of a connected unix socket.
bool peerIsUs(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// A connection to a running keeper of this mouse, or -1.
int connectToRunning(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    const socklen_t length = abstractAddress(name, address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || !peerIsUs(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

extern "C" char** environ;

// Starts the keeper with `theirs` as its fd 3: 0 and its pid, or the error.
int spawnKeeper(const std::string& executable, const HidMouse& mouse, int theirs, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto 3 clears close-on-exec there; everything else of ours is close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, theirs, keeperParentFd);
    std::array<std::string, 3> args{executable, mouse.hidrawNode, mouse.eventNode};
    std::array<char*, 4> argv{args[0].data(), args[1].data(), args[2].data(), nullptr};
    const int rc = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

} // namespace

socklen_t abstractAddress(const std::string& name, sockaddr_un& address) noexcept {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

std::string keeperSocketName(const std::string& hidSysname) {
    return "quillbrook-keeper/" + std::to_string(::getuid()) + "/" + hidSysname;
}

std::string keeperExecutable() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const auto dir = self.parent_path();
    for (const auto& candidate :
         {dir / "quillbrook-keeper", dir / ".." / "libexec" / "quillbrook" / "quillbrook-keeper"}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.lexically_normal().string();
        }
    }
    return {};
}

std::unique_ptr<MouseKeeper> MouseKeeper::attach(const HidMouse& mouse,
                                                 const std::string& executable, int& error) {
    std::unique_ptr<MouseKeeper> keeper(new MouseKeeper());
    keeper->fd_ = connectToRunning(keeperSocketName(mouse.sysname));
    if (keeper->fd_ < 0) {
        if (executable.empty() || ::access(executable.c_str(), X_OK) != 0) {
            error = ENOENT;
            return nullptr;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            error = errno;
            return nullptr;
        }
        pid_t pid = 0;
        error = spawnKeeper(executable, mouse, pair[1], pid);
        keeper->pid_ = pid;
        ::close(pair[1]);
        if (error != 0) {
            ::close(pair[0]);
            return nullptr;
        }
        keeper->fd_ = pair[0];
    }
    error = keeper->hold();
    if (error != 0) {
        return nullptr;
    }
    return keeper;
}

MouseKeeper::~MouseKeeper() {
    closeFd(fd_);
    reap();
}

// The keeper outlives the program's connection to it; one that has ended (its mouse went
// away) is reaped here, so no zombie stays behind while the program runs on.
void MouseKeeper::reap() noexcept {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
    }
}

int MouseKeeper::exchange(char message, char answer) {
    reap();
    if (::send(fd_, &message, 1, MSG_NOSIGNAL) != 1) {
        return errno;
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, answerWaitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return ETIMEDOUT;
    }
    char got = 0;
    const ssize_t n = ::recv(fd_, &got, 1, 0);
    if (n != 1) {
        return n == 0 ? EPIPE : errno;
    }
    return got == answer ? 0 : EPROTO;
}

int MouseKeeper::release() {
    return exchange(keeperRelease, keeperReleased);
}

int MouseKeeper::hold() {
    return exchange(keeperHold, keeperHeld);
}

} // namespace qb::detail
