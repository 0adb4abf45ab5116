// SPDX-License-Identifier: GPL-3.0-or-later
// The program is trusted with the user's input, so the only input nodes it may hold open are the
// chosen Magic Mouse's and those of its own uinput devices (phys "quillbrook/virtual"), plus
// /dev/uinput, through which it makes them. Beside it live bystanders made first, so they take
// the lower node numbers: a uinput keyboard, a uinput mouse and a generic uhid mouse. The
// program runs as a separate process: the real executable in its normal mode (paused, with the
// sensor open), then the e2e holder with its gestures on (the mouse grabbed, the clone made).
// Every descriptor under /proc/<pid>/fd is checked, sampled over the whole wait and after it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <linux/uinput.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace {

using namespace qb::vmtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kOwnPhys = "quillbrook/virtual";
constexpr unsigned kInputMajor = 13;
// Qt under the emulated CPU takes seconds to start; these only bound the waits.
constexpr auto kProgramStartWait = 60s;
constexpr auto kObserveWindow = 1500ms;
constexpr auto kSampleEvery = 20ms;

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The first eventN under a sysfs input device directory, as /dev/input/eventN, once it exists.
std::string waitForEventUnder(const std::string& dir, Deadline deadline) {
    for (;;) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with("event")) {
                const std::string node = "/dev/input/" + name;
                if (::access(node.c_str(), F_OK) == 0) {
                    return node;
                }
            }
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error("no event node appeared under " + dir);
        }
        std::this_thread::sleep_for(5ms);
    }
}

// A bystander made through /dev/uinput: a keyboard or a plain two-button mouse.
class UinputBystander {
public:
    enum class Kind { keyboard, mouse };

    UinputBystander(Kind kind, const std::string& name) {
        fd_ = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            throwErrno("open /dev/uinput");
        }
        const auto set = [this](unsigned long request, int value) {
            if (::ioctl(fd_, request, value) < 0) {
                throwErrno("uinput setup");
            }
        };
        set(UI_SET_EVBIT, EV_KEY);
        if (kind == Kind::keyboard) {
            for (int key = KEY_ESC; key <= KEY_SLASH; ++key) {
                set(UI_SET_KEYBIT, key);
            }
        } else {
            set(UI_SET_KEYBIT, BTN_LEFT);
            set(UI_SET_KEYBIT, BTN_RIGHT);
            set(UI_SET_EVBIT, EV_REL);
            set(UI_SET_RELBIT, REL_X);
            set(UI_SET_RELBIT, REL_Y);
            set(UI_SET_RELBIT, REL_WHEEL);
        }
        uinput_setup setup{};
        setup.id.bustype = BUS_USB;
        setup.id.vendor = 0x1d6b;
        setup.id.product = kind == Kind::keyboard ? 0x0101 : 0x0102;
        std::strncpy(setup.name, name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
        if (::ioctl(fd_, UI_DEV_SETUP, &setup) < 0 || ::ioctl(fd_, UI_DEV_CREATE) < 0) {
            throwErrno("uinput create " + name);
        }
        std::array<char, 64> sysname{};
        if (::ioctl(fd_, UI_GET_SYSNAME(sysname.size()), sysname.data()) < 0) {
            throwErrno("UI_GET_SYSNAME");
        }
        node_ = waitForEventUnder(std::string("/sys/devices/virtual/input/") + sysname.data(),
                                  deadlineIn(kNodeWait));
    }
    ~UinputBystander() {
        if (fd_ >= 0) {
            ::ioctl(fd_, UI_DEV_DESTROY);
            ::close(fd_);
        }
    }
    UinputBystander(const UinputBystander&) = delete;
    UinputBystander& operator=(const UinputBystander&) = delete;

    [[nodiscard]] const std::string& node() const { return node_; }

private:
    int fd_ = -1;
    std::string node_;
};

// A plain USB mouse that is no Apple device, made through /dev/uhid: hid-generic binds it.
class UhidBystander {
public:
    static constexpr std::uint16_t kVendor = 0x1234;
    static constexpr std::uint16_t kProduct = 0x5678;

    explicit UhidBystander(const std::string& name) {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            throwErrno("open /dev/uhid");
        }
        // Three buttons and relative X/Y, the boot mouse's report.
        static constexpr std::array<std::uint8_t, 50> kDescriptor{
            0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x09, 0x01, 0xa1, 0x00, 0x05, 0x09, 0x19,
            0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
            0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
            0x81, 0x25, 0x7f, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xc0, 0xc0};
        uhid_event event{};
        event.type = UHID_CREATE2;
        std::strncpy(reinterpret_cast<char*>(event.u.create2.name), name.c_str(),
                     sizeof(event.u.create2.name) - 1);
        std::strncpy(reinterpret_cast<char*>(event.u.create2.phys), "usb-bystander/input0",
                     sizeof(event.u.create2.phys) - 1);
        event.u.create2.rd_size = static_cast<std::uint16_t>(kDescriptor.size());
        std::copy(kDescriptor.begin(), kDescriptor.end(), event.u.create2.rd_data);
        event.u.create2.bus = BUS_USB;
        event.u.create2.vendor = kVendor;
        event.u.create2.product = kProduct;
        if (::write(fd_, &event, sizeof(event)) != static_cast<ssize_t>(sizeof(event))) {
            throwErrno("uhid create " + name);
        }
        node_ = waitForNode(deadlineIn(kNodeWait));
    }
    ~UhidBystander() {
        if (fd_ >= 0) {
            uhid_event event{};
            event.type = UHID_DESTROY;
            [[maybe_unused]] const ssize_t n = ::write(fd_, &event, sizeof(event));
            ::close(fd_);
        }
    }
    UhidBystander(const UhidBystander&) = delete;
    UhidBystander& operator=(const UhidBystander&) = delete;

    [[nodiscard]] const std::string& node() const { return node_; }

private:
    std::string waitForNode(Deadline deadline) const {
        const std::string prefix = "0003:1234:5678.";
        for (;;) {
            std::error_code ec;
            for (fs::directory_iterator it("/sys/bus/hid/devices", ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (!it->path().filename().string().starts_with(prefix)) {
                    continue;
                }
                std::error_code ec2;
                for (fs::directory_iterator in(it->path() / "input", ec2), stop; !ec2 && in != stop;
                     in.increment(ec2)) {
                    try {
                        return waitForEventUnder(in->path().string(), Clock::now());
                    } catch (const std::runtime_error&) {
                    }
                }
            }
            if (Clock::now() >= deadline) {
                throw std::runtime_error("the generic uhid mouse got no event node (is "
                                         "hid-generic loaded?)");
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    int fd_ = -1;
    std::string node_;
};

dev_t rdevOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throwErrno("stat " + path);
    }
    return st.st_rdev;
}

std::string deviceName(dev_t dev) {
    return std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

// The input device of a character device number: "/sys/dev/char/13:N/device".
std::string inputSysfs(dev_t dev) {
    return "/sys/dev/char/" + deviceName(dev) + "/device";
}

// An input node the program made itself: a uinput device (under /sys/devices/virtual) that
// carries the program's phys mark. A phys string alone is not enough, since uhid lets any
// process choose one.
bool isOwnNode(dev_t dev) {
    if (readSysfs(inputSysfs(dev) + "/phys") != kOwnPhys) {
        return false;
    }
    std::error_code ec;
    const fs::path real = fs::canonical(inputSysfs(dev), ec);
    return !ec && real.string().starts_with("/sys/devices/virtual/input/");
}

// The open flags of a descriptor as /proc/<pid>/fdinfo shows them (octal): whether it was
// opened with O_CLOEXEC, for instance, tells an inherited descriptor from one of the program's.
std::string fdFlags(pid_t pid, const std::string& fd) {
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
    std::string line;
    while (std::getline(info, line)) {
        if (line.starts_with("flags:")) {
            std::string value = line.substr(6);
            value.erase(0, value.find_first_not_of(" \t"));
            return "flags " + value;
        }
    }
    return "flags unknown";
}

// What the program may hold: the chosen mouse's node, its own devices' nodes, /dev/uinput.
struct Allowed {
    dev_t mouse = 0;
    std::optional<dev_t> uinput;
};

struct FdReport {
    std::vector<std::string> forbidden; // one line per descriptor that breaks the rule
    bool mouseOpen = false;
};

// Every descriptor of the process that refers to an input node, /dev/uinput, /dev/uhid or a
// hidraw node, judged by the device it really is (stat through the link) and by its path.
FdReport inspectFds(pid_t pid, const Allowed& allowed) {
    FdReport report;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::optional<dev_t> uhid;
    struct stat uhidStat {};
    if (::stat("/dev/uhid", &uhidStat) == 0) {
        uhid = uhidStat.st_rdev;
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        report.forbidden.push_back("cannot read " + dir + ": " + ec.message());
        return report;
    }
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            break;
        }
        const std::string link = it->path().string();
        std::array<char, 4096> buffer{};
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
        if (n < 0) {
            continue; // closed since the listing
        }
        const std::string target(buffer.data(), static_cast<std::size_t>(n));
        const std::string fdName = it->path().filename().string();
        const std::string where = "fd " + fdName + " -> " + target;
        // Through the link, stat reaches the open file itself (even an unlinked one); it fails
        // only when the descriptor was closed since the readlink.
        struct stat st {};
        if (::stat(link.c_str(), &st) != 0) {
            continue;
        }
        const bool inputPath = target.starts_with("/dev/input/") || target == "/dev/uinput" ||
                               target == "/dev/uhid" || target.starts_with("/dev/hidraw");
        if (!S_ISCHR(st.st_mode)) {
            continue; // the /dev/input directory itself, sockets, pipes, files
        }
        const dev_t dev = st.st_rdev;
        if (major(dev) == kInputMajor) {
            if (dev == allowed.mouse) {
                report.mouseOpen = true;
                continue;
            }
            if (isOwnNode(dev)) {
                continue;
            }
            report.forbidden.push_back(where + " (input " + deviceName(dev) + ", " +
                                       fdFlags(pid, fdName) + ", name \"" +
                                       readSysfs(inputSysfs(dev) + "/name") + "\", phys \"" +
                                       readSysfs(inputSysfs(dev) + "/phys") +
                                       "\"): neither the chosen mouse nor the program's own");
            continue;
        }
        if (allowed.uinput && dev == *allowed.uinput) {
            continue;
        }
        if (uhid && dev == *uhid) {
            report.forbidden.push_back(where + " (uhid, " + fdFlags(pid, fdName) +
                                       "): the program has no business making HID devices");
            continue;
        }
        if (inputPath) {
            report.forbidden.push_back(where + " (device " + deviceName(dev) + ")");
        }
    }
    return report;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

// The program and the holder, each a child whose output the test reads (tests/support).
using Child = qb::test::ChildProcess;

// The devices every case shares: the bystanders first, then the Magic Mouse.
struct Scene {
    std::unique_ptr<UinputBystander> keyboard;
    std::unique_ptr<UinputBystander> plainMouse;
    std::unique_ptr<UhidBystander> genericMouse;
    std::unique_ptr<MagicMouse> mouse;
    std::string mouseNode;
    Allowed allowed;

    std::vector<std::string> bystanderNodes() const {
        return {keyboard->node(), plainMouse->node(), genericMouse->node()};
    }
};

Scene& scene() {
    static std::unique_ptr<Scene> instance = [] {
        auto s = std::make_unique<Scene>();
        s->keyboard = std::make_unique<UinputBystander>(UinputBystander::Kind::keyboard,
                                                        uniqueName("qb bystander keyboard"));
        s->plainMouse = std::make_unique<UinputBystander>(UinputBystander::Kind::mouse,
                                                          uniqueName("qb bystander mouse"));
        s->genericMouse = std::make_unique<UhidBystander>(uniqueName("qb bystander hid mouse"));
        s->mouse = MagicMouse::create(Model::MagicMouse2Bluetooth);
        s->mouseNode = s->mouse->waitForEventNode(deadlineIn(kNodeWait));
        s->allowed.mouse = rdevOf(s->mouseNode);
        struct stat st {};
        if (::stat("/dev/uinput", &st) == 0 || ::stat("/dev/input/uinput", &st) == 0) {
            s->allowed.uinput = st.st_rdev;
        }
        return s;
    }();
    return *instance;
}

#define QB_REQUIRE_SCENE()                                                                         \
    do {                                                                                           \
        QB_VM_REQUIRE_MAGIC_MOUSE();                                                               \
        QB_VM_REQUIRE_DEVICE("/dev/uinput");                                                       \
        QB_VM_REQUIRE_MODULE("hid_generic");                                                       \
        ASSERT_NO_THROW(scene());                                                                  \
    } while (false)

// Samples the child's descriptors until `ready` holds for a report (or the deadline passes),
// then for kObserveWindow more; every forbidden descriptor seen on the way is kept.
struct Observation {
    bool ready = false;
    std::vector<std::string> forbidden;
};

template <typename Ready>
Observation observe(Child& child, const Allowed& allowed, Ready ready, Deadline deadline) {
    Observation seen;
    const auto note = [&](const FdReport& report) {
        for (const auto& line : report.forbidden) {
            if (std::find(seen.forbidden.begin(), seen.forbidden.end(), line) ==
                seen.forbidden.end()) {
                seen.forbidden.push_back(line);
            }
        }
    };
    while (!seen.ready && Clock::now() < deadline && child.running()) {
        const FdReport report = inspectFds(child.pid(), allowed);
        note(report);
        seen.ready = ready(report);
        child.drain(kSampleEvery);
    }
    if (!seen.ready) {
        return seen;
    }
    const Deadline windowEnd = deadlineIn(kObserveWindow);
    while (Clock::now() < windowEnd && child.running()) {
        note(inspectFds(child.pid(), allowed));
        child.drain(kSampleEvery);
    }
    return seen;
}

// A temporary directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qb-open-nodes-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throwErrno("mkdtemp");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// --- The check itself must see a fault: a process that opens bystanders is caught. ---

TEST(OpenNodesCheck, CatchesAProcessThatOpensBystanders) {
    QB_REQUIRE_SCENE();
    const Scene& s = scene();
    const std::vector<std::string> planted = {s.keyboard->node(), s.genericMouse->node(),
                                              "/dev/uhid"};
    const std::vector<std::string> fine = {s.mouseNode, "/dev/uinput"};
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    // Paths are prepared before the fork: the child only opens, reports and waits.
    std::vector<const char*> paths;
    for (const auto& p : planted) {
        paths.push_back(p.c_str());
    }
    for (const auto& p : fine) {
        paths.push_back(p.c_str());
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only what it opens here, like the program (the test's own devices stay behind).
        ::close_range(3, static_cast<unsigned>(ready[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(ready[1]) + 1, ~0U, 0);
        int opened = 0;
        for (const char* p : paths) {
            opened += ::open(p, O_RDONLY | O_NONBLOCK) >= 0 ? 1 : 0;
        }
        const char byte = static_cast<char>(opened);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char opened = 0;
    const bool reported = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &opened, 1) == 1;
    ::close(ready[0]);
    FdReport report;
    if (reported) {
        report = inspectFds(pid, s.allowed);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(reported) << "the planted process never said it was ready";
    ASSERT_EQ(static_cast<std::size_t>(opened), paths.size()) << "it could not open them all";

    EXPECT_TRUE(report.mouseOpen);
    EXPECT_EQ(report.forbidden.size(), planted.size()) << joined(report.forbidden);
    for (const auto& node : planted) {
        EXPECT_TRUE(std::any_of(report.forbidden.begin(), report.forbidden.end(),
                                [&](const std::string& line) {
                                    return line.find("-> " + node + " ") != std::string::npos;
                                }))
            << node << " was not flagged:" << joined(report.forbidden);
    }
}

TEST(OpenNodesCheck, OwnMarkOnAUinputDeviceIsAllowedButNotOnTheBystanders) {
    QB_REQUIRE_SCENE();
    const Scene& s = scene();
    for (const auto& node : s.bystanderNodes()) {
        EXPECT_FALSE(isOwnNode(rdevOf(node))) << node;
    }
    EXPECT_FALSE(isOwnNode(s.allowed.mouse));
}

// --- The program. ---

TEST(ProgramOpenNodes, TheExecutableAtLaunchHoldsOnlyTheMouse) {
    QB_REQUIRE_SCENE();
    const Scene& s = scene();
    TempDir home;
    fs::create_directories(home.path() / "config");
    fs::create_directories(home.path() / "runtime");
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    Child program({QB_PROGRAM}, {"QT_QPA_PLATFORM=offscreen",
                                 "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                                 "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string()});
    // Launching connects (paused): the sensor is the mouse's node, opened for reading.
    const Observation seen = observe(
        program, s.allowed, [](const FdReport& r) { return r.mouseOpen; },
        deadlineIn(kProgramStartWait));
    program.drain(0ms);
    ASSERT_TRUE(seen.ready) << "the program never opened the mouse's node " << s.mouseNode << " ("
                            << program.howItEnded() << "); its output:\n"
                            << program.output();
    EXPECT_TRUE(program.running()) << program.howItEnded() << "\n" << program.output();
    EXPECT_TRUE(seen.forbidden.empty())
        << "the program held input nodes it must not open:" << joined(seen.forbidden);
    EXPECT_TRUE(program.stop()) << "it did not end on SIGTERM";
}

TEST(ProgramOpenNodes, WithGesturesOnHoldsOnlyTheMouseAndItsOwnDevices) {
    QB_REQUIRE_SCENE();
    Scene& s = scene();
    Child holder({QB_HOLDER}, {"QT_QPA_PLATFORM=offscreen"});
    const Deadline deadline = deadlineIn(kProgramStartWait);
    std::optional<std::string> clone;
    std::vector<std::string> forbidden;
    // Until "ready <clone node>": the holder launched and switched its gestures on.
    while (!clone && Clock::now() < deadline && holder.running()) {
        for (const auto& line : inspectFds(holder.pid(), s.allowed).forbidden) {
            if (std::find(forbidden.begin(), forbidden.end(), line) == forbidden.end()) {
                forbidden.push_back(line);
            }
        }
        holder.drain(kSampleEvery);
        const std::size_t at = holder.output().find("ready ");
        if (at != std::string::npos) {
            const std::size_t eol = holder.output().find('\n', at);
            if (eol != std::string::npos) {
                clone = holder.output().substr(at + 6, eol - at - 6);
            }
        }
    }
    ASSERT_TRUE(clone.has_value()) << "the holder did not switch its gestures on ("
                                   << holder.howItEnded() << "); its output:\n"
                                   << holder.output();
    ASSERT_TRUE(clone->starts_with("/dev/input/event")) << "no clone node: " << *clone;
    EXPECT_TRUE(isOwnNode(rdevOf(*clone))) << *clone << " does not carry " << kOwnPhys;

    // The mouse is grabbed: gestures are really on.
    EvdevReader other(s.mouseNode);
    EXPECT_EQ(other.grab(), -EBUSY);
    // Motion through the grab and out of the clone, while the descriptors are sampled.
    std::thread mover([&] {
        try {
            for (int i = 0; i < 5; ++i) {
                s.mouse->sendMotion(3, 1);
                std::this_thread::sleep_for(100ms);
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "moving the mouse: " << e.what();
        }
    });
    const Observation seen = observe(
        holder, s.allowed, [](const FdReport& r) { return r.mouseOpen; }, deadlineIn(10s));
    mover.join();
    for (const auto& line : seen.forbidden) {
        if (std::find(forbidden.begin(), forbidden.end(), line) == forbidden.end()) {
            forbidden.push_back(line);
        }
    }
    EXPECT_TRUE(seen.ready) << "the holder does not hold the mouse's node while it grabs it";
    EXPECT_TRUE(holder.running()) << holder.howItEnded() << "\n" << holder.output();
    EXPECT_TRUE(forbidden.empty())
        << "with gestures on the program held input nodes it must not open:" << joined(forbidden);
    holder.stop();
}

} // namespace
