// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the whole program on the real kernel, printed as "BENCH <name> <value> <unit>"
// lines (figures, never pass/fail: it runs under an emulated CPU, so compare only within one
// run). The program runs as a process of its own (qb_e2e_holder: the real Controller, bridge
// and platform; the frontmost application from the real platform, asking an Xvfb the
// benchmark starts when the VM has one and plays the window manager for; the program itself
// not active; its window hidden as a close with a tray hides it; a one-finger tap mapped to a
// left click).
//   calibration:   a fixed CPU loop, system calls, memory, a timerfd's lateness, a uinput write
//                  read back in the same thread, the X11 frontmost question (--calibrate: the
//                  same lines anywhere, for the host's);
//   pass-through:  four uhid Magic Mice, each with one consumer: read directly, grabbed by the
//                  program (read from its clone), by interception-tools ("interception -g NODE
//                  | uinput -d NODE", read from its uinput device) and by the smallest grabbing
//                  forwarder there is (this binary's --forward: one process, read and write),
//                  one motion packet each in turn, round by round; each sample from just before
//                  the uhid write to the time stamp of its REL_X on the consumer's node;
//   tap to action: from the lift's uhid write to the program's left button on its own device,
//                  minus the 80 ms delay; beside it the floor (this binary's --tap-floor: reads
//                  the mouse, arms an absolute timerfd 80 ms after the lift, writes the click
//                  to uinput) and the floor in the program's own shape (--qt-tap-floor: a Qt
//                  application whose reader thread hands the lift to its main loop, which arms
//                  the timerfd and writes the click), taps interleaved; then the program once
//                  more without a display;
//   CPU:           the program's /proc/<pid>/stat over a quiet window (beside a process with a
//                  bare 5 Hz Qt timer) and over a 125 Hz two-finger touch stream (beside the
//                  tap floor reading the same stream from another mouse);
//   memory:        resident memory of the program's executable with its window open, of the
//                  holder, and of a bare Qt window of the same size with 8 combo boxes, alone
//                  and with every library the program has mapped loaded.
// QB_BENCH_SECONDS sets the two CPU windows (30 s each), QB_BENCH_SAMPLES the pass-through
// rounds (2,000), QB_BENCH_TAPS the program's taps (2,000; each floor gets one in four).
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "child_process.h"
#include "qt_tap_floor.h"
#include "scenario.h"
#include "tap_floor_parts.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_env.h"

namespace qb::e2e {
namespace {

using namespace vmtest;
using std::chrono::milliseconds;
using test::ChildProcess;

constexpr double kTapDelayMs = 80.0;
constexpr milliseconds kTapHold{50}; // a tap needs 35-300 ms of contact
constexpr milliseconds kSampleGap{4};
constexpr milliseconds kStartWait{60000};

int setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

void figure(const std::string& name, double value, const char* unit) {
    std::printf("BENCH %s %.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(std::lround(p / 100.0 * static_cast<double>(values.size() - 1)));
    return values[index];
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// --- the floors, as children of their own (this binary, re-run with an option) -----------------

int openNode(const char* node, libevdev** device) {
    const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || libevdev_new_from_fd(fd, device) != 0) {
        std::printf("failed open %s: %s\n", node, std::strerror(errno));
        return -1;
    }
    return fd;
}

// --forward NODE NAME: grabs NODE, makes a uinput copy of it named NAME, prints "ready <its
// node>" and passes every batch of events on in one write each.
int forward(const char* node, const char* name) {
    libevdev* device = nullptr;
    const int fd = openNode(node, &device);
    if (fd < 0 || ::ioctl(fd, EVIOCGRAB, 1) != 0) {
        return 1;
    }
    libevdev_set_name(device, name);
    libevdev_uinput* uinput = nullptr;
    if (libevdev_uinput_create_from_device(device, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput) != 0) {
        std::printf("failed uinput\n");
        return 1;
    }
    std::printf("ready %s\n", libevdev_uinput_get_devnode(uinput));
    std::fflush(stdout);
    const int out = libevdev_uinput_get_fd(uinput);
    std::array<input_event, 64> events{};
    for (;;) {
        const ssize_t got = ::read(fd, events.data(), sizeof events);
        if (got <= 0) {
            return got == 0 || errno == ENODEV ? 0 : 1;
        }
        if (::write(out, events.data(), static_cast<std::size_t>(got)) != got) {
            return 1;
        }
    }
}

// --tap-floor NODE NAME: reads NODE without a grab; 80 ms after each frame that lifts a finger
// (an absolute timerfd deadline from the moment the frame is read) it writes a left click to a
// uinput mouse named NAME in one write. Prints "ready <its node>".
int tapFloor(const char* node, const char* name) {
    libevdev* source = nullptr;
    const int fd = openNode(node, &source);
    if (fd < 0) {
        return 1;
    }
    libevdev_uinput* uinput = createClickMouse(name);
    if (uinput == nullptr) {
        return 1;
    }
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    std::printf("ready %s\n", libevdev_uinput_get_devnode(uinput));
    std::fflush(stdout);
    const int out = libevdev_uinput_get_fd(uinput);
    const auto& click = leftClick();
    LiftSpotter lifts;
    std::array<input_event, 64> events{};
    for (;;) {
        std::array<pollfd, 2> fds{pollfd{fd, POLLIN, 0}, pollfd{timer, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            return 1;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t expirations = 0;
            if (::read(timer, &expirations, sizeof expirations) < 0 ||
                ::write(out, click.data(), sizeof click) != static_cast<ssize_t>(sizeof click)) {
                return 1;
            }
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t got = ::read(fd, events.data(), sizeof events);
        if (got <= 0) {
            return got == 0 || errno == ENODEV ? 0 : 1;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            if (lifts.endsLift(events[i])) {
                armTapDelay(timer);
            }
        }
    }
}

// --- the benchmark -------------------------------------------------------------------------------

// The next line of `child` that starts with `prefix`.
std::optional<std::string> readLine(ChildProcess& child, const std::string& prefix,
                                    milliseconds wait) {
    const Deadline deadline = deadlineIn(wait);
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        const auto line = child.nextLine(left);
        if (line && line->starts_with(prefix)) {
            return line;
        }
        if (!line && !child.running()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

// A child that prints "ready ..." once it is set up; the words of that line.
std::vector<std::string> waitReady(ChildProcess& child) {
    const auto line = readLine(child, "ready", kStartWait);
    if (!line) {
        child.drain(milliseconds(100));
        throw std::runtime_error(child.program() + " did not get ready (" + child.howItEnded() +
                                 "): " + child.output());
    }
    return words(*line);
}

// The holder's "window" and "ready" lines, split into words; throws when it made no clone.
std::pair<std::vector<std::string>, std::vector<std::string>> waitProgram(ChildProcess& holder) {
    const auto window = readLine(holder, "window ", kStartWait);
    if (!window) {
        throw std::runtime_error("the program did not start (" + holder.howItEnded() +
                                 "): " + holder.output());
    }
    auto ready = waitReady(holder);
    if (words(*window).size() < 4 || ready.size() < 2 || ready[1] == "-") {
        throw std::runtime_error("the program made no clone: " + holder.output());
    }
    return {words(*window), ready};
}

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return NAN;
    }
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One resident figure of /proc/PID/status ("VmRSS", "RssAnon", "RssFile"), in MiB.
double residentMiB(pid_t pid, const std::string& field = "VmRSS") {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return NAN;
}

// Resident memory once it holds still: the same value over a second (at most 20 s).
double settledResidentMiB(ChildProcess& child) {
    double last = -1;
    int same = 0;
    const Deadline deadline = deadlineIn(std::chrono::seconds(20));
    while (same < 4 && Clock::now() < deadline) {
        child.drain(milliseconds(250));
        const double now = residentMiB(child.pid());
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// The shared objects mapped into a process (its libraries and plugins), each once.
std::vector<std::string> sharedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string path = line.substr(slash);
        const auto name = path.substr(path.rfind('/') + 1);
        if ((name.ends_with(".so") || name.find(".so.") != std::string::npos) &&
            std::find(libraries.begin(), libraries.end(), path) == libraries.end()) {
            libraries.push_back(path);
        }
    }
    return libraries;
}

// The event node of a device named `name` that is not one of the program's.
std::string findNode(const std::string& name, const std::string& except, Deadline deadline) {
    while (Clock::now() < deadline) {
        DIR* dir = ::opendir("/dev/input");
        while (dir != nullptr) {
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                break;
            }
            if (std::strncmp(entry->d_name, "event", 5) != 0) {
                continue;
            }
            const std::string node = std::string("/dev/input/") + entry->d_name;
            const std::string sys = std::string("/sys/class/input/") + entry->d_name + "/device/";
            if (node != except && readSysfs(sys + "name") == name &&
                !readSysfs(sys + "phys").starts_with("quillbrook/")) {
                ::closedir(dir);
                return node;
            }
        }
        if (dir != nullptr) {
            ::closedir(dir);
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    throw std::runtime_error("no event node for " + name);
}

// The program's own device, from its "window" line (made at the first action when not yet).
std::string ownDeviceNode(const std::vector<std::string>& window) {
    if (window.at(1) != "-") {
        return window[1];
    }
    return findNode("Quillbrook virtual input", "", deadlineIn(kNodeWait));
}

// interception -g NODE | uinput -d NODE, as two children joined by a pipe.
struct Interception {
    pid_t intercept = -1;
    pid_t uinput = -1;
    Interception(const Interception&) = delete;
    Interception& operator=(const Interception&) = delete;
    explicit Interception(const std::string& node) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        intercept = ::fork();
        if (intercept == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execl("/usr/bin/interception", "interception", "-g", node.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        uinput = ::fork();
        if (uinput == 0) {
            ::dup2(pipeFds[0], STDIN_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execl("/usr/bin/uinput", "uinput", "-d", node.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
    ~Interception() {
        for (const pid_t pid : {intercept, uinput}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }
};

void drainReader(EvdevReader& reader) {
    while (reader.nextEvent(Clock::now())) {
    }
}

// The first event of this type and code (and value, when given) before the deadline.
std::optional<input_event> awaitEvent(EvdevReader& reader, std::uint16_t type, std::uint16_t code,
                                      std::optional<int> value, Deadline deadline) {
    while (auto event = reader.nextEvent(deadline)) {
        if (event->type == type && event->code == code && (!value || event->value == *value)) {
            return event;
        }
    }
    return std::nullopt;
}

// An X server for the program's frontmost-window question, when the VM has Xvfb: the
// benchmark plays the window manager, naming a window of its own (with its own pid) as the
// active one on the root window, so each question takes the real round trips.
class Display {
public:
    static constexpr const char* kName = ":7";

    static std::unique_ptr<Display> start() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) {
            return nullptr;
        }
        ::mkdir("/tmp/.X11-unix", 01777);
        ::mkdir("/var/lib/xkb", 0755);
        auto display = std::unique_ptr<Display>(new Display);
        display->server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/Xvfb", kName, "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
        const Deadline deadline = deadlineIn(std::chrono::seconds(30));
        while (Clock::now() < deadline) {
            display->connection_ = xcb_connect(kName, nullptr);
            if (xcb_connection_has_error(display->connection_) == 0) {
                break;
            }
            xcb_disconnect(display->connection_);
            display->connection_ = nullptr;
            display->server_->drain(milliseconds(100));
        }
        if (display->connection_ == nullptr) {
            throw std::runtime_error("Xvfb did not start: " + display->server_->output());
        }
        display->activate();
        return display;
    }
    ~Display() {
        if (connection_ != nullptr) {
            xcb_disconnect(connection_);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The frontmost question as the program asks it, from this process: the root window's
    // _NET_ACTIVE_WINDOW, then that window's _NET_WM_PID, each a round trip. In ms.
    std::vector<double> frontmostQuestions(int count) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        const xcb_atom_t pid = atom("_NET_WM_PID");
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            const double start = nowMs();
            xcb_get_property_reply_t* window = xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, screen->root, active, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            xcb_window_t id = XCB_WINDOW_NONE;
            if (window != nullptr && xcb_get_property_value_length(window) == 4) {
                std::memcpy(&id, xcb_get_property_value(window), 4);
            }
            std::free(window);
            std::free(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, id, pid, XCB_ATOM_CARDINAL, 0, 1),
                nullptr));
            ms.push_back(nowMs() - start);
        }
        return ms;
    }

private:
    Display() = default;

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    void activate() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const auto pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(connection_, window);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen->root,
                            atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                            nullptr)); // a round trip: all of it is done
    }

    std::unique_ptr<ChildProcess> server_;
    xcb_connection_t* connection_ = nullptr;
};

// How long the boot (or the host, with --calibrate) takes for fixed work.
void calibrate() {
    std::vector<double> loopMs;
    for (int run = 0; run < 5; ++run) {
        std::uint64_t x = 88172645463325252ULL;
        std::uint64_t sum = 0;
        const double start = nowMs();
        for (int i = 0; i < 10'000'000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            sum += x;
        }
        loopMs.push_back(nowMs() - start);
        if (sum == 42) {
            std::printf("\n");
        }
    }
    // Register arithmetic only: it runs about as fast as on the host, even under TCG.
    figure("calibration_cpu_loop_10M_xorshift", percentile(loopMs, 50), "ms");

    // What emulation makes slow: system calls, and memory through the software MMU.
    std::vector<double> syscallUs;
    for (int run = 0; run < 5; ++run) {
        const double start = nowMs();
        for (int i = 0; i < 100'000; ++i) {
            (void)::syscall(SYS_getppid);
        }
        syscallUs.push_back((nowMs() - start) * 1e3 / 100'000);
    }
    figure("calibration_syscall_getppid", percentile(syscallUs, 50), "us");
    std::vector<double> memoryMs;
    std::vector<std::uint64_t> buffer(8 * 1024 * 1024); // 64 MiB
    for (int run = 0; run < 5; ++run) {
        std::uint64_t sum = 0;
        const double start = nowMs();
        for (std::size_t i = 0; i < buffer.size(); i += 8) { // one access per 64-byte line
            sum += buffer[i]++;
        }
        memoryMs.push_back(nowMs() - start);
        if (sum == 42) {
            std::printf("\n");
        }
    }
    figure("calibration_memory_64MiB_one_access_a_line", percentile(memoryMs, 50), "ms");

    // How late an absolute timerfd deadline 10 ms ahead ends, in this thread.
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    std::vector<double> lateMs;
    for (int i = 0; i < 300; ++i) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        itimerspec at{};
        at.it_value = now;
        at.it_value.tv_nsec += 10'000'000L;
        if (at.it_value.tv_nsec >= 1'000'000'000L) {
            at.it_value.tv_sec += 1;
            at.it_value.tv_nsec -= 1'000'000'000L;
        }
        timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
        std::uint64_t expirations = 0;
        if (::read(timer, &expirations, sizeof expirations) < 0) {
            break;
        }
        timespec woke{};
        clock_gettime(CLOCK_MONOTONIC, &woke);
        lateMs.push_back(static_cast<double>(woke.tv_sec - at.it_value.tv_sec) * 1e3 +
                         static_cast<double>(woke.tv_nsec - at.it_value.tv_nsec) / 1e6);
    }
    ::close(timer);
    figure("calibration_timerfd_lateness_p50", percentile(lateMs, 50), "ms");
    figure("calibration_timerfd_lateness_p99", percentile(lateMs, 99), "ms");

    libevdev_uinput* uinput = createClickMouse("qb bench calibration");
    if (uinput == nullptr) {
        std::printf("calibration: no uinput device here, no uinput figures\n");
        return;
    }
    EvdevReader reader = monotonicReader(libevdev_uinput_get_devnode(uinput));
    std::vector<double> stampMs;
    std::vector<double> readMs;
    for (int i = 0; i < 500; ++i) {
        const auto sent = Clock::now();
        libevdev_uinput_write_event(uinput, EV_REL, REL_X, 1);
        libevdev_uinput_write_event(uinput, EV_SYN, SYN_REPORT, 0);
        if (const auto event = awaitEvent(reader, EV_REL, REL_X, {}, deadlineIn(kEventWait))) {
            stampMs.push_back(msSince(*event, sent));
            readMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        drainReader(reader);
    }
    figure("calibration_uinput_write_to_stamp_p50", percentile(stampMs, 50), "ms");
    figure("calibration_uinput_write_to_read_p50", percentile(readMs, 50), "ms");
    figure("calibration_uinput_write_to_read_p99", percentile(readMs, 99), "ms");
    libevdev_uinput_destroy(uinput);
}

struct Path {
    std::string name;
    MagicMouse* mouse;
    EvdevReader reader;
    std::vector<double> ms;
    int lost = 0;
};

void motionSample(Path& path) {
    drainReader(path.reader);
    const auto sent = Clock::now();
    path.mouse->sendMotion(3, 0);
    if (const auto event = awaitEvent(path.reader, EV_REL, REL_X, {}, deadlineIn(kEventWait))) {
        path.ms.push_back(msSince(*event, sent));
    } else {
        ++path.lost;
    }
}

// One tap of one finger on `mouse`; the time from the lift to `reader`'s left button, minus
// the delay.
std::optional<double> tapSample(MagicMouse& mouse, EvdevReader& reader) {
    drainReader(reader);
    mouse.sendTouches(fingers(1, touch_state::kStart));
    std::this_thread::sleep_for(kTapHold);
    const auto lift = Clock::now();
    mouse.sendTouches(fingers(1, touch_state::kLifted));
    const auto down = awaitEvent(reader, EV_KEY, BTN_LEFT, 1, deadlineIn(kEventWait));
    if (!down) {
        return std::nullopt;
    }
    (void)awaitEvent(reader, EV_KEY, BTN_LEFT, 0, deadlineIn(kEventWait));
    return msSince(*down, lift) - kTapDelayMs;
}

void printPercentiles(const std::string& name, const std::vector<double>& ms) {
    figure(name + "_p50", percentile(ms, 50), "ms");
    figure(name + "_p99", percentile(ms, 99), "ms");
}

int benchmark(const char* self) {
    const auto began = Clock::now();
    calibrate();
    const int rounds = setting("QB_BENCH_SAMPLES", 2000);
    const int taps = setting("QB_BENCH_TAPS", 2000);
    const int seconds = setting("QB_BENCH_SECONDS", 30);

    // The program's mouse comes first and alone, so that it is the one the program connects
    // to; the others come once it is connected (it leaves later mice alone then).
    const auto programMouse = MagicMouse::create(Model::MagicMouse2Bluetooth, "qb bench program");
    (void)programMouse->waitForEventNode(deadlineIn(kNodeWait));
    const auto display = Display::start();
    figure("frontmost_from_x_server", display ? 1 : 0, "bool");
    if (display) {
        const auto questions = display->frontmostQuestions(300);
        figure("x11_frontmost_question_p50", percentile(questions, 50), "ms");
        figure("x11_frontmost_question_p99", percentile(questions, 99), "ms");
    }
    std::vector<std::string> holderEnv;
    if (display) {
        holderEnv.push_back(std::string("DISPLAY=") + Display::kName);
    }
    ChildProcess holder({QB_E2E_HOLDER, "--real-frontmost", "--tap-left", "--hide"}, holderEnv,
                        ChildProcess::Stderr::apart);
    const auto [programWindow, ready] = waitProgram(holder);
    const std::string ownNode = ownDeviceNode(programWindow);
    const std::string windowWidth = programWindow.at(2);
    const std::string windowHeight = programWindow.at(3);

    const auto directMouse = MagicMouse::create(Model::MagicMouse2Bluetooth, "qb bench direct");
    const auto toolsMouse = MagicMouse::create(Model::MagicMouse2Bluetooth, "qb bench tools");
    const auto floorMouse = MagicMouse::create(Model::MagicMouse2Bluetooth, "qb bench floor");
    const std::string directNode = directMouse->waitForEventNode(deadlineIn(kNodeWait));
    const std::string toolsNode = toolsMouse->waitForEventNode(deadlineIn(kNodeWait));
    const std::string floorNode = floorMouse->waitForEventNode(deadlineIn(kNodeWait));

    // --- pass-through, the four paths in turn ---
    {
        const Interception tools(toolsNode);
        ChildProcess forwarder({self, "--forward", floorNode, "qb bench floor copy"});
        const auto forwarded = waitReady(forwarder);
        const std::string toolsCopy =
            findNode(toolsMouse->name(), toolsNode, deadlineIn(std::chrono::seconds(30)));
        std::vector<Path> paths;
        paths.push_back({"direct", directMouse.get(), monotonicReader(directNode), {}, 0});
        paths.push_back({"program", programMouse.get(), monotonicReader(ready[1]), {}, 0});
        paths.push_back({"interception", toolsMouse.get(), monotonicReader(toolsCopy), {}, 0});
        paths.push_back({"floor", floorMouse.get(), monotonicReader(forwarded.at(1)), {}, 0});
        // A few packets each first: the grabbers' first events take their cold paths.
        for (int warm = 0; warm < 20; ++warm) {
            for (Path& path : paths) {
                motionSample(path);
            }
        }
        for (Path& path : paths) {
            path.ms.clear();
            path.lost = 0;
        }
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                motionSample(paths[(i + static_cast<std::size_t>(round)) % paths.size()]);
                std::this_thread::sleep_for(kSampleGap);
            }
        }
        const double d50 = percentile(paths[0].ms, 50);
        const double d99 = percentile(paths[0].ms, 99);
        std::array<double, 4> added50{};
        std::array<double, 4> added99{};
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const Path& path = paths[i];
            printPercentiles("motion_" + path.name, path.ms);
            figure("motion_" + path.name + "_samples", static_cast<double>(path.ms.size()),
                   "packets");
            figure("motion_" + path.name + "_lost", path.lost, "packets");
            added50[i] = percentile(path.ms, 50) - d50;
            added99[i] = percentile(path.ms, 99) - d99;
            if (i > 0) {
                figure("added_" + path.name + "_p50", added50[i], "ms");
                figure("added_" + path.name + "_p99", added99[i], "ms");
            }
        }
        figure("added_ratio_program_to_interception_p50", added50[1] / added50[2], "x");
        figure("added_ratio_program_to_interception_p99", added99[1] / added99[2], "x");
        figure("added_ratio_floor_to_interception_p50", added50[3] / added50[2], "x");
        figure("added_ratio_floor_to_interception_p99", added99[3] / added99[2], "x");
        figure("added_ratio_program_to_floor_p50", added50[1] / added50[3], "x");
        figure("added_ratio_program_to_floor_p99", added99[1] / added99[3], "x");
    }

    // --- tap to action, the program's taps and the floor's interleaved ---
    ChildProcess floorTaps({self, "--tap-floor", directNode, "qb bench tap floor"});
    const auto floorReady = waitReady(floorTaps);
    ChildProcess qtFloorTaps({self, "--qt-tap-floor", floorNode, "qb bench qt tap floor"});
    const auto qtFloorReady = waitReady(qtFloorTaps);
    {
        EvdevReader own = monotonicReader(ownNode);
        EvdevReader floorOwn = monotonicReader(floorReady.at(1));
        EvdevReader qtFloorOwn = monotonicReader(qtFloorReady.at(1));
        std::vector<double> programMs;
        std::vector<double> floorMs;
        std::vector<double> qtFloorMs;
        int programLost = 0;
        for (int i = 0; i < taps; ++i) {
            if (const auto ms = tapSample(*programMouse, own)) {
                programMs.push_back(*ms);
            } else {
                ++programLost;
            }
            if (i % 4 == 0) {
                if (const auto ms = tapSample(*directMouse, floorOwn)) {
                    floorMs.push_back(*ms);
                }
            } else if (i % 4 == 2) {
                if (const auto ms = tapSample(*floorMouse, qtFloorOwn)) {
                    qtFloorMs.push_back(*ms);
                }
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        printPercentiles("tap_to_action_minus_80ms", programMs);
        figure("tap_samples", static_cast<double>(programMs.size()), "taps");
        figure("tap_lost", programLost, "taps");
        printPercentiles("tap_floor_minus_80ms", floorMs);
        figure("tap_floor_samples", static_cast<double>(floorMs.size()), "taps");
        printPercentiles("tap_qt_floor_minus_80ms", qtFloorMs);
        figure("tap_qt_floor_samples", static_cast<double>(qtFloorMs.size()), "taps");
    }

    // --- CPU: quiet, then a 125 Hz touch stream ---
    {
        ChildProcess bareTimer({QB_E2E_BARE_WINDOW, "--timer", "200"});
        (void)waitReady(bareTimer);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double program0 = cpuSeconds(holder.pid());
        const double timer0 = cpuSeconds(bareTimer.pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double window = std::chrono::duration<double>(Clock::now() - start).count();
        const double program1 = cpuSeconds(holder.pid());
        const double timer1 = cpuSeconds(bareTimer.pid());
        figure("cpu_idle_window_hidden_percent", 100.0 * (program1 - program0) / window, "%");
        figure("cpu_idle_bare_5hz_timer_percent", 100.0 * (timer1 - timer0) / window, "%");
        figure("cpu_window_seconds", window, "s");
    }
    {
        // Two resting fingers that tremble by 8 units: contact frames at 125 Hz, no wheel, no
        // tap; the same frames to the tap floor's mouse.
        const auto period = std::chrono::microseconds(8000);
        auto next = Clock::now();
        const auto start = next;
        const auto end = next + std::chrono::seconds(seconds);
        const double program0 = cpuSeconds(holder.pid());
        const double floor0 = cpuSeconds(floorTaps.pid());
        int frames = 0;
        while (Clock::now() < end) {
            auto touches = fingers(2, frames == 0 ? touch_state::kStart : touch_state::kDrag);
            touches[0].x += (frames % 2) * 8;
            programMouse->sendTouches(touches);
            directMouse->sendTouches(touches);
            ++frames;
            next += period;
            std::this_thread::sleep_until(next);
        }
        const double window = std::chrono::duration<double>(Clock::now() - start).count();
        const double program1 = cpuSeconds(holder.pid());
        const double floor1 = cpuSeconds(floorTaps.pid());
        programMouse->sendTouches(fingers(2, touch_state::kLifted));
        directMouse->sendTouches(fingers(2, touch_state::kLifted));
        figure("cpu_touch_stream_125hz_percent", 100.0 * (program1 - program0) / window, "%");
        figure("cpu_touch_stream_125hz_per_frame", 1e6 * (program1 - program0) / frames, "us");
        figure("cpu_touch_stream_reader_floor_percent", 100.0 * (floor1 - floor0) / window, "%");
        figure("touch_stream_reports", frames, "reports");
    }
    floorTaps.stop();
    holder.stop();

    // --- the same taps without a display server: the frontmost question asks nobody ---
    if (display) {
        for (const auto* mouse : {&directMouse, &toolsMouse, &floorMouse}) {
            (*mouse)->destroy();
        }
        ChildProcess alone({QB_E2E_HOLDER, "--real-frontmost", "--tap-left", "--hide"}, {},
                           ChildProcess::Stderr::apart);
        const auto aloneWindow = waitProgram(alone).first;
        EvdevReader own = monotonicReader(ownDeviceNode(aloneWindow));
        std::vector<double> ms;
        for (int i = 0; i < std::max(1, taps / 4); ++i) {
            if (const auto sample = tapSample(*programMouse, own)) {
                ms.push_back(*sample);
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        printPercentiles("tap_to_action_no_display_minus_80ms", ms);
        figure("tap_no_display_samples", static_cast<double>(ms.size()), "taps");
    }

    // --- memory: the program's executable with its window open, the holder's, a bare window ---
    {
        const std::string home = "/tmp/qb-bench-home";
        ::mkdir(home.c_str(), 0700);
        ::mkdir((home + "/run").c_str(), 0700);
        ChildProcess program({QB_QUILLBROOK},
                             {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                              "XDG_RUNTIME_DIR=" + home + "/run"});
        const double programMiB = settledResidentMiB(program);
        if (!program.running()) {
            throw std::runtime_error("quillbrook ended: " + program.output());
        }
        ChildProcess bare({QB_E2E_BARE_WINDOW, windowWidth, windowHeight});
        (void)waitReady(bare);
        const double bareMiB = settledResidentMiB(bare);
        // The same bare window with every shared library the program has mapped loaded too.
        std::vector<std::string> withLibraries{QB_E2E_BARE_WINDOW, windowWidth, windowHeight};
        for (const std::string& library : sharedLibraries(program.pid())) {
            withLibraries.push_back(library);
        }
        ChildProcess bareLoaded(withLibraries);
        (void)waitReady(bareLoaded);
        const double bareLoadedMiB = settledResidentMiB(bareLoaded);
        ChildProcess shown({QB_E2E_HOLDER, "--tap-left"}, {}, ChildProcess::Stderr::apart);
        (void)waitProgram(shown);
        const double holderMiB = settledResidentMiB(shown);
        // Which half moves between boots: the heap and stacks, or pages of files (code, fonts;
        // shared memory where the files live in a tmpfs, as in the test VM).
        for (const auto& [name, pid] : {std::pair<std::string, pid_t>{"quillbrook", program.pid()},
                                        {"bare_window", bare.pid()}}) {
            figure("resident_memory_anonymous_" + name, residentMiB(pid, "RssAnon"), "MiB");
            figure("resident_memory_files_" + name,
                   residentMiB(pid, "RssFile") + residentMiB(pid, "RssShmem"), "MiB");
        }
        figure("resident_memory_quillbrook_window_open", programMiB, "MiB");
        figure("resident_memory_holder_window_open_gestures_on", holderMiB, "MiB");
        figure("resident_memory_bare_window_8_combo_boxes_" + windowWidth + "x" + windowHeight,
               bareMiB, "MiB");
        figure("resident_memory_bare_window_with_the_programs_libraries", bareLoadedMiB, "MiB");
        figure("shared_libraries_of_the_program", static_cast<double>(withLibraries.size() - 3),
               "files");
        figure("resident_memory_ratio_quillbrook_to_bare", programMiB / bareMiB, "x");
        figure("resident_memory_ratio_bare_with_libraries_to_bare", bareLoadedMiB / bareMiB, "x");
    }
    figure("vm_benchmark_seconds", std::chrono::duration<double>(Clock::now() - began).count(),
           "s");
    return 0;
}

} // namespace
} // namespace qb::e2e

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--forward") == 0) {
        return qb::e2e::forward(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--qt-tap-floor") == 0) {
        return qb::e2e::qtTapFloor(argc, argv, argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--tap-floor") == 0) {
        return qb::e2e::tapFloor(argv[2], argv[3]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--calibrate") == 0) {
        qb::e2e::calibrate(); // the same lines on the host, to set the VM's beside
        return 0;
    }
    if (!qb::vmtest::insideVm()) {
        std::printf("SKIPPED: the benchmark runs inside the test VM (tests/e2e/run-bench.sh)\n");
        return 77;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::array<char, 4096> self{};
    if (::readlink("/proc/self/exe", self.data(), self.size() - 1) <= 0) {
        std::printf("benchmark failed: /proc/self/exe unreadable\n");
        return 1;
    }
    try {
        return qb::e2e::benchmark(self.data());
    } catch (const std::exception& e) {
        std::printf("benchmark failed: %s\n", e.what());
        return 1;
    }
}
