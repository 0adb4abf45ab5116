// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the kernel test VM: makes HID devices through /dev/uhid with the ids of the Magic Mouse
// models (the USB-C one, which hid-generic binds on these kernels, on both buses), of the
// trackpads that share their driver, and of a plain mouse, lets the real drivers bind them, and
// asks udev (`udevadm test`, with the shipped rule as the only rules file) which of their
// nodes, and of the VM's misc devices, get the uaccess tag. Exactly the Magic Mice's event
// nodes, the hidraw nodes of those whose touch reports the program may switch on, and
// /dev/uinput may.
//
//   udev_rule_vm_check UDEVADM RULES_DIR
// RULES_DIR holds the shipped rule and nothing else. Exit 0 when every case holds, 1 when one
// does not, 77 when the VM lacks what the check needs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/uhid.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kSkip = 77;

// A plain two-button mouse with relative X and Y, and input report 0x12 declared (the USB Magic
// Mouse 2 drops its touch reports otherwise; the other ids do not mind it).
const std::vector<std::uint8_t> kDescriptor = {
    0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x85, 0x12, 0x09, 0x01, 0xa1, 0x00, 0x05,
    0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x95, 0x02, 0x75, 0x01,
    0x81, 0x02, 0x95, 0x01, 0x75, 0x06, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09,
    0x31, 0x15, 0x81, 0x25, 0x7f, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xc0, 0xc0};

struct Device {
    const char* what;
    std::uint16_t bus, vendor, product;
    bool eventNodeGranted;  // whether its event node must get uaccess
    bool hidrawNodeGranted; // whether its hidraw node must
};

const Device kDevices[] = {
    {"Magic Mouse, Bluetooth", BUS_BLUETOOTH, 0x05ac, 0x030d, true, true},
    {"Magic Mouse 2, Bluetooth", BUS_BLUETOOTH, 0x004c, 0x0269, true, true},
    {"Magic Mouse 2, USB", BUS_USB, 0x05ac, 0x0269, true, false},
    {"USB-C Magic Mouse on hid-generic, Bluetooth", BUS_BLUETOOTH, 0x004c, 0x0323, true, true},
    {"USB-C Magic Mouse on hid-generic, USB", BUS_USB, 0x05ac, 0x0323, true, true},
    {"Magic Trackpad, Bluetooth", BUS_BLUETOOTH, 0x05ac, 0x030e, false, false},
    {"Magic Trackpad 2, Bluetooth", BUS_BLUETOOTH, 0x004c, 0x0265, false, false},
    {"plain USB mouse", BUS_USB, 0x1d6b, 0x7a01, false, false},
};

// One uhid device, with a thread that answers the driver's feature requests at once (probe
// waits for them) and keeps the device alive until stop().
class UhidDevice {
public:
    UhidDevice(const Device& device, int index) : device_(device) {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            return;
        }
        uhid_event event{};
        event.type = UHID_CREATE2;
        std::snprintf(reinterpret_cast<char*>(event.u.create2.name), sizeof event.u.create2.name,
                      "qb rule check %d", index);
        std::snprintf(reinterpret_cast<char*>(event.u.create2.uniq), sizeof event.u.create2.uniq,
                      "qb-%d-%d", static_cast<int>(::getpid()), index);
        event.u.create2.rd_size = static_cast<std::uint16_t>(kDescriptor.size());
        std::memcpy(event.u.create2.rd_data, kDescriptor.data(), kDescriptor.size());
        event.u.create2.bus = device.bus;
        event.u.create2.vendor = device.vendor;
        event.u.create2.product = device.product;
        if (::write(fd_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        server_ = std::thread([this] { serve(); });
    }
    ~UhidDevice() { stop(); }
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    [[nodiscard]] bool created() const { return fd_ >= 0; }
    [[nodiscard]] const Device& device() const { return device_; }

    void stop() {
        stopping_ = true;
        if (server_.joinable()) {
            server_.join();
        }
        if (fd_ >= 0) {
            uhid_event event{};
            event.type = UHID_DESTROY;
            [[maybe_unused]] auto written = ::write(fd_, &event, sizeof event);
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            uhid_event event{};
            if (::read(fd_, &event, sizeof event) <= 0) {
                continue;
            }
            uhid_event reply{};
            if (event.type == UHID_SET_REPORT) {
                reply.type = UHID_SET_REPORT_REPLY;
                reply.u.set_report_reply.id = event.u.set_report.id;
                reply.u.set_report_reply.err = 0;
            } else if (event.type == UHID_GET_REPORT) {
                reply.type = UHID_GET_REPORT_REPLY;
                reply.u.get_report_reply.id = event.u.get_report.id;
                reply.u.get_report_reply.err = EIO;
            } else {
                continue;
            }
            [[maybe_unused]] auto written = ::write(fd_, &reply, sizeof reply);
        }
    }

    Device device_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread server_;
};

// The input class nodes (eventN, mouseN, ...) of the HID device with these ids, and the
// driver that took it ("" while none).
struct Nodes {
    std::vector<fs::path> input;
    std::vector<fs::path> hidraw;
    std::string driver;
};

Nodes nodesOf(const Device& device) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04X:%04X:%04X.", device.bus, device.vendor,
                  device.product);
    Nodes nodes;
    std::error_code error;
    for (const auto& hid : fs::directory_iterator("/sys/bus/hid/devices", error)) {
        if (hid.path().filename().string().rfind(prefix, 0) != 0) {
            continue;
        }
        if (fs::is_symlink(hid.path() / "driver")) {
            nodes.driver = fs::read_symlink(hid.path() / "driver").filename().string();
        }
        for (const auto& child : fs::directory_iterator(hid.path() / "input", error)) {
            for (const auto& node : fs::directory_iterator(child.path(), error)) {
                const std::string name = node.path().filename().string();
                if (name.rfind("event", 0) == 0 || name.rfind("mouse", 0) == 0 ||
                    name.rfind("js", 0) == 0) {
                    nodes.input.push_back(fs::path("/sys/class/input") / name);
                }
            }
        }
        for (const auto& raw : fs::directory_iterator(hid.path() / "hidraw", error)) {
            nodes.hidraw.push_back(fs::path("/sys/class/hidraw") / raw.path().filename());
        }
    }
    return nodes;
}

// The tags `udevadm test` gives a device, with the database started afresh (tags stick to a
// device's entry otherwise). Empty with ok=false when udevadm failed.
std::set<std::string> tagsOf(const std::string& udevadm, const fs::path& device, bool& ok) {
    std::error_code error;
    fs::remove_all("/run/udev/data", error);
    fs::remove_all("/run/udev/tags", error);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ok = false;
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(pipeFds[0]);
        ::execl(udevadm.c_str(), udevadm.c_str(), "test", "--action=add", device.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::set<std::string> tags;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("TAGS=", 0) == 0) {
            std::istringstream fields(line.substr(5));
            std::string tag;
            while (std::getline(fields, tag, ':')) {
                if (!tag.empty()) {
                    tags.insert(tag);
                }
            }
        }
    }
    return tags;
}

// A uinput device that copies the first Magic Mouse's name, bus and ids (as a remapper's clone
// of the mouse does). Returns its fd, or -1.
int createLookAlike() {
    const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ::ioctl(fd, UI_SET_EVBIT, EV_KEY);
    ::ioctl(fd, UI_SET_KEYBIT, BTN_LEFT);
    ::ioctl(fd, UI_SET_KEYBIT, BTN_RIGHT);
    ::ioctl(fd, UI_SET_EVBIT, EV_REL);
    ::ioctl(fd, UI_SET_RELBIT, REL_X);
    ::ioctl(fd, UI_SET_RELBIT, REL_Y);
    uinput_setup setup{};
    setup.id.bustype = BUS_BLUETOOTH;
    setup.id.vendor = 0x05ac;
    setup.id.product = 0x030d;
    std::snprintf(setup.name, sizeof setup.name, "Magic Mouse");
    if (::ioctl(fd, UI_DEV_SETUP, &setup) != 0 || ::ioctl(fd, UI_DEV_CREATE) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The event node of the input device named "Magic Mouse" that has no HID parent.
fs::path lookAlikeNode() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/input", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) != 0) {
            continue;
        }
        const fs::path device = fs::canonical(entry.path() / "device", error);
        if (error || device.string().find("/virtual/") == std::string::npos) {
            continue;
        }
        std::string deviceName;
        std::getline(std::ifstream(device / "name") >> std::ws, deviceName);
        if (deviceName == "Magic Mouse") {
            return entry.path();
        }
    }
    return {};
}

// The kernel's device path of a sysfs node (what its uevents name): /devices/...
std::string devpathOf(const fs::path& node) {
    std::error_code error;
    const std::string real = fs::canonical(node, error).string();
    return real.rfind("/sys", 0) == 0 ? real.substr(4) : real;
}

// Runs the helper's `apply` and gathers the devices the kernel then sends a "change" uevent
// for, until it has been quiet for half a second. ok=false when the helper failed.
std::set<std::string> changedByHelper(const std::string& helper, bool& ok) {
    std::set<std::string> changed;
    const int sock = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own events
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ok = false;
        return changed;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(helper.c_str(), helper.c_str(), "apply", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    char buffer[8192];
    pollfd ready{sock, POLLIN, 0};
    while (::poll(&ready, 1, 500) > 0) {
        const ssize_t got = ::recv(sock, buffer, sizeof buffer - 1, 0);
        if (got <= 0) {
            break;
        }
        buffer[got] = '\0';
        const std::string header(buffer); // "action@devpath"
        const std::size_t at = header.find('@');
        if (at != std::string::npos && header.compare(0, at, "change") == 0) {
            changed.insert(header.substr(at + 1));
        }
    }
    ::close(sock);
    return changed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s UDEVADM RULES_DIR [HELPER]\n", argv[0]);
        return 2;
    }
    const std::string udevadm = argv[1];
    const fs::path rules = argv[2];
    if (::access("/dev/uhid", W_OK) != 0) {
        std::printf("SKIPPED: no /dev/uhid\n");
        return kSkip;
    }
    // udev reads rules from /etc/udev/rules.d, among others: there the shipped rule is the only
    // one, so every tag comes from it.
    std::error_code error;
    fs::create_directories("/etc/udev/rules.d", error);
    fs::create_directories("/run/udev", error);
    for (const auto& rule : fs::directory_iterator(rules)) {
        fs::copy_file(rule.path(), fs::path("/etc/udev/rules.d") / rule.path().filename(),
                      fs::copy_options::overwrite_existing, error);
    }

    std::vector<std::unique_ptr<UhidDevice>> devices;
    int index = 0;
    for (const Device& device : kDevices) {
        devices.push_back(std::make_unique<UhidDevice>(device, index++));
        if (!devices.back()->created()) {
            std::printf("FAIL: could not create the uhid device for %s\n", device.what);
            return 1;
        }
    }

    int failures = 0;
    std::set<std::string> grantedPaths; // what the rule grants, for the helper's check
    const auto check = [&](const std::string& what, const fs::path& device, bool granted) {
        bool ok = false;
        const auto tags = tagsOf(udevadm, device, ok);
        if (!ok) {
            std::printf("FAIL: udevadm test %s failed\n", device.c_str());
            ++failures;
            return;
        }
        const bool tagged = tags.count("uaccess") != 0;
        std::printf("%s %s (%s): %s\n", tagged == granted ? "ok  " : "FAIL", what.c_str(),
                    device.c_str(), tagged ? "uaccess" : "no uaccess");
        failures += tagged == granted ? 0 : 1;
        if (granted) {
            grantedPaths.insert(devpathOf(device));
        }
    };

    for (const auto& uhid : devices) {
        const Device& device = uhid->device();
        // Each driver binds within about a second; wait for the event node.
        Nodes nodes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool hasEvent = false;
        while (std::chrono::steady_clock::now() < deadline) {
            nodes = nodesOf(device);
            for (const auto& node : nodes.input) {
                hasEvent = hasEvent || node.filename().string().rfind("event", 0) == 0;
            }
            if (hasEvent) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!hasEvent) {
            // The trackpads' probe may refuse a device without their reports: then there is no
            // node to grant, which is no failure of the rule.
            std::printf("note %s: no event node (driver: %s)\n", device.what,
                        nodes.driver.empty() ? "none" : nodes.driver.c_str());
            if (device.eventNodeGranted) {
                std::printf("FAIL: the Magic Mouse got no event node\n");
                ++failures;
            }
            continue;
        }
        std::printf("%s: driver %s\n", device.what, nodes.driver.c_str());
        for (const auto& node : nodes.input) {
            const bool event = node.filename().string().rfind("event", 0) == 0;
            check(std::string(device.what) + ", " + node.filename().string(), node,
                  event && device.eventNodeGranted);
        }
        for (const auto& node : nodes.hidraw) {
            check(std::string(device.what) + ", " + node.filename().string(), node,
                  device.hidrawNodeGranted);
        }
        if (device.hidrawNodeGranted && nodes.hidraw.empty()) {
            std::printf("FAIL: %s has no hidraw node\n", device.what);
            ++failures;
        }
    }
    // A virtual look-alike of the mouse: same name, bus and ids, but no HID device under it.
    const int lookAlike = createLookAlike();
    if (lookAlike < 0) {
        std::printf("FAIL: could not create the uinput look-alike\n");
        ++failures;
    } else {
        fs::path node;
        for (int i = 0; i < 200 && node.empty(); ++i) {
            node = lookAlikeNode();
            if (node.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (node.empty()) {
            std::printf("FAIL: the uinput look-alike has no event node\n");
            ++failures;
        } else {
            check("uinput look-alike \"Magic Mouse\" 0005:05AC:030D", node, false);
        }
        ::ioctl(lookAlike, UI_DEV_DESTROY);
        ::close(lookAlike);
    }
    // The misc devices of the VM: /dev/uinput and nothing else (uhid in particular).
    bool sawUinput = false;
    for (const auto& misc : fs::directory_iterator("/sys/class/misc", error)) {
        const std::string name = misc.path().filename().string();
        sawUinput = sawUinput || name == "uinput";
        check("misc " + name, misc.path(), name == "uinput");
    }
    if (!sawUinput) {
        std::printf("FAIL: the VM has no /sys/class/misc/uinput\n");
        ++failures;
    }
    if (argc == 4) {
        bool ok = false;
        const std::set<std::string> changed = changedByHelper(argv[3], ok);
        if (!ok) {
            std::printf("FAIL: the helper's apply failed\n");
            ++failures;
        }
        for (const std::string& devpath : changed) {
            const bool wanted = grantedPaths.count(devpath) != 0;
            std::printf("%s helper re-triggered %s\n", wanted ? "ok  " : "FAIL", devpath.c_str());
            failures += wanted ? 0 : 1;
        }
        for (const std::string& devpath : grantedPaths) {
            if (changed.count(devpath) == 0) {
                std::printf("FAIL: the helper did not re-trigger %s\n", devpath.c_str());
                ++failures;
            }
        }
    }
    for (auto& uhid : devices) {
        uhid->stop();
    }
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
