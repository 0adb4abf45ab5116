// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper: a small process of its own (quillbrook-keeper) that keeps a Magic Mouse a
// working mouse whenever the program does not drive it, for the one case where nothing else
// would. hid-magicmouse never switches a mouse's touch reports off (closing, unbinding and
// unloading send nothing; only a new connection does), so a mouse the program switched on
// stays switched on after the program is gone. When its descriptor declares report 0x12 as a
// mouse report, the generic driver still makes a pointer of it and nothing is needed
// (pointerSurvivesSwitchOn). When it does not, the generic driver gets nothing it can use from
// a switched-on mouse, and the keeper stands in: it holds the generic node and makes the
// pointer (motion, buttons, the driver's wheel) on a uinput device of its own from the raw
// reports.
//
// The keeper is started with exec (posix_spawn), never a fork of the program's threaded Qt
// process, and it never holds the mouse while the program does. The program talks to it over
// a socket; the end of that socket is how the keeper learns that the program is gone, in any
// way (quit, crash, SIGKILL): the kernel closes it with the process. The keeper then takes
// the mouse at once, and keeps it until a later start of the program attaches again (through
// an abstract socket named for the user and the HID device, whose peer's uid each side checks)
// or the mouse goes away. Messages, one byte each way:
//   program -> keeper 'H' "I drive the mouse": the keeper lets go (no device, no grab), 'h'
//   program -> keeper 'R' "I let it go": the keeper takes it, 'r'
//   end of the connection: the keeper takes it
#pragma once

#include <memory>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>

#include "hid_mice.h"

namespace qb::detail {

inline constexpr char keeperHold = 'H';
inline constexpr char keeperHeld = 'h';
inline constexpr char keeperRelease = 'R';
inline constexpr char keeperReleased = 'r';
// The fd the keeper finds the spawning program's end of the socket on.
inline constexpr int keeperParentFd = 3;
// The phys of the keeper's device: the program's own mark, so it is never taken for a mouse.
inline constexpr const char* keeperPhys = "quillbrook/keeper";

// The abstract socket name (without the leading NUL) a keeper of this mouse listens on.
[[nodiscard]] std::string keeperSocketName(const std::string& hidSysname);
// That name as a socket address (a leading NUL, the name's bytes, no terminator): its length.
[[nodiscard]] socklen_t abstractAddress(const std::string& name, sockaddr_un& address) noexcept;

// The keeper's executable: beside the program in the build tree, in libexec when installed.
[[nodiscard]] std::string keeperExecutable();

class MouseKeeper {
public:
    // Attaches to the keeper of `mouse` (a running one, else one started from `executable`)
    // and makes it stand by, so that the program may hold the mouse. Nothing on failure, with
    // `error` an errno (ENOENT: no keeper executable).
    [[nodiscard]] static std::unique_ptr<MouseKeeper>
    attach(const HidMouse& mouse, const std::string& executable, int& error);
    // Closes the connection: the keeper takes the mouse.
    ~MouseKeeper();
    MouseKeeper(const MouseKeeper&) = delete;
    MouseKeeper& operator=(const MouseKeeper&) = delete;

    // After the program let go of the mouse (the generic node ungrabbed): the keeper takes
    // it. 0 or an errno.
    int release();
    // Before the program holds it again: the keeper lets go. 0 or an errno.
    int hold();

private:
    MouseKeeper() = default;
    int exchange(char message, char answer);
    void reap() noexcept;
    int fd_ = -1;
    int pid_ = 0; // the keeper this start spawned (its child), reaped once it ends
};

} // namespace qb::detail
