// SPDX-License-Identifier: GPL-3.0-or-later
#include "vmtest/uhid_mouse.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qb::vmtest {
namespace {

constexpr std::uint8_t kFirstModelTouchReport = 0x29;
constexpr std::uint8_t kMagicMouse2TouchReport = 0x12;
constexpr std::size_t kMaxTouches = 15;
constexpr std::uint16_t kBusUsb = 0x0003;
constexpr std::uint16_t kBusBluetooth = 0x0005;

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void requireRange(int value, int lo, int hi, const char* field) {
    if (value < lo || value > hi)
        throw std::invalid_argument(std::string(field) + " " + std::to_string(value) +
                                    " is outside " + std::to_string(lo) + ".." +
                                    std::to_string(hi));
}

std::uint8_t byte(int value) {
    return static_cast<std::uint8_t>(value & 0xff);
}

// The 8-byte touch record both models share.
void appendTouch(std::vector<std::uint8_t>& out, const Touch& t) {
    requireRange(t.id, 0, 15, "touch id");
    requireRange(t.x, -2048, 2047, "x");
    requireRange(t.y, -2047, 2048, "y"); // the wire carries -y in 12 signed bits
    requireRange(t.touchMajor, 0, 1020, "touch major");
    requireRange(t.touchMinor, 0, 1020, "touch minor");
    if (t.touchMajor % 4 != 0 || t.touchMinor % 4 != 0)
        throw std::invalid_argument("touch sizes travel as value / 4: use multiples of 4");
    requireRange(t.orientation, -31, 32, "orientation");
    requireRange(t.size, 0, 63, "size");
    requireRange(t.state, 0, 15, "state");

    const int rawY = -t.y;
    const int rawOrientation = 32 - t.orientation; // the driver reports 32 - o
    out.push_back(byte(t.x));
    out.push_back(byte(((t.x >> 8) & 0x0f) | ((rawY & 0x0f) << 4)));
    out.push_back(byte(rawY >> 4));
    out.push_back(byte(t.touchMajor / 4));
    out.push_back(byte(t.touchMinor / 4));
    out.push_back(byte((t.size & 0x3f) | ((t.id & 0x3) << 6)));
    out.push_back(byte(((t.id >> 2) & 0x3) | (rawOrientation << 2)));
    out.push_back(byte(t.state << 4));
}

std::vector<std::filesystem::path> listDir(const std::filesystem::path& dir,
                                           std::string_view prefix) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
}

// A socket that receives the kernel's own uevents (no udev needed), made before the device so
// that its "bind" cannot be missed.
int openUeventSocket() {
    const int fd =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) throwErrno("netlink uevent socket");
    // Room for every device the VM makes meanwhile; FORCE goes past rmem_max as root.
    const int size = 4 << 20;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's group (udev re-sends on group 2)
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        throwErrno("bind netlink uevent socket");
    }
    return fd;
}

} // namespace

DeviceIds idsOf(Model model) {
    switch (model) {
    case Model::MagicMouse:
        return {kBusBluetooth, 0x05ac, 0x030d};
    case Model::MagicMouse2Bluetooth:
        return {kBusBluetooth, 0x004c, 0x0269};
    case Model::MagicMouse2Usb:
        return {kBusUsb, 0x05ac, 0x0269};
    case Model::UsbCBluetooth:
        return {kBusBluetooth, 0x004c, 0x0323};
    case Model::UsbCUsb:
        return {kBusUsb, 0x05ac, 0x0323};
    }
    throw std::invalid_argument("unknown model");
}

bool isUsbC(Model model) {
    return model == Model::UsbCBluetooth || model == Model::UsbCUsb;
}

std::string_view modelName(Model model) {
    switch (model) {
    case Model::MagicMouse:
        return "MagicMouse";
    case Model::MagicMouse2Bluetooth:
        return "MagicMouse2Bluetooth";
    case Model::MagicMouse2Usb:
        return "MagicMouse2Usb";
    case Model::UsbCBluetooth:
        return "UsbCBluetooth";
    case Model::UsbCUsb:
        return "UsbCUsb";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& os, Model model) {
    return os << modelName(model);
}

std::vector<std::uint8_t> encodeReport(Model model, const Report& report) {
    if (report.touches.size() > kMaxTouches)
        throw std::invalid_argument("a report holds at most 15 touch records");
    std::vector<std::uint8_t> out;
    const std::uint8_t buttons =
        static_cast<std::uint8_t>((report.left ? 0x01 : 0) | (report.right ? 0x02 : 0));
    if (model == Model::MagicMouse) {
        // 6 bytes: id, x and y low bytes, then buttons with the high bits of the 10-bit x
        // (bits 2-3) and y (bits 4-5); bytes 4-5 are not read by the driver.
        requireRange(report.dx, -512, 511, "dx");
        requireRange(report.dy, -512, 511, "dy");
        out = {kFirstModelTouchReport,
               byte(report.dx),
               byte(report.dy),
               static_cast<std::uint8_t>(buttons | ((report.dx >> 8) & 0x3) << 2 |
                                         ((report.dy >> 8) & 0x3) << 4),
               0,
               0};
    } else {
        // 8 bytes without touches, 14 with: id, buttons, 16-bit little-endian x and y.
        requireRange(report.dx, -32768, 32767, "dx");
        requireRange(report.dy, -32768, 32767, "dy");
        out = {kMagicMouse2TouchReport,
               buttons,
               byte(report.dx),
               byte(report.dx >> 8),
               byte(report.dy),
               byte(report.dy >> 8),
               0,
               0};
        if (!report.touches.empty()) out.resize(14, 0);
    }
    for (const Touch& t : report.touches)
        appendTouch(out, t);
    return out;
}

namespace {

// Input report 0x90 with the battery strength usage (Generic Device Controls), for which the
// kernel's HID layer makes a power_supply.
void appendBatteryReport(std::vector<std::uint8_t>& rd) {
    rd.insert(rd.end(), {
                            0x85, kBatteryReportId, //   Report ID (0x90)
                            0x05, 0x06,             //   Usage Page (Generic Device Controls)
                            0x09, 0x20,             //   Usage (Battery Strength)
                            0x15, 0x00,             //   Logical Minimum (0)
                            0x25, 0x64,             //   Logical Maximum (100)
                            0x75, 0x08,             //   Report Size (8)
                            0x95, 0x01,             //   Report Count (1)
                            0x81, 0x02,             //   Input (Data, Variable, Absolute)
                        });
}

// The USB-C model's mouse collection. With the Pointer layout, input report 0x12 is a mouse
// report: buttons 1-2, padding, 16-bit relative X and Y where the driver reads them, and two
// vendor bytes (8 bytes with the id; touch records follow it, which hid-core lets through).
// With ButtonsOnly, X and Y there are vendor data, and report 0x10 is the mouse the generic
// driver moves the pointer with.
std::vector<std::uint8_t> usbCDescriptor(bool battery, TouchReportLayout layout) {
    const std::vector<std::uint8_t> buttons = {
        0x05, 0x09, //   Usage Page (Button)
        0x19, 0x01, //   Usage Minimum (1)
        0x29, 0x02, //   Usage Maximum (2)
        0x15, 0x00, //   Logical Minimum (0)
        0x25, 0x01, //   Logical Maximum (1)
        0x95, 0x02, //   Report Count (2)
        0x75, 0x01, //   Report Size (1)
        0x81, 0x02, //   Input (Data, Variable, Absolute)
        0x95, 0x01, //   Report Count (1)
        0x75, 0x06, //   Report Size (6)
        0x81, 0x03, //   Input (Constant)
    };
    const std::vector<std::uint8_t> motion = {
        0x05, 0x01,       //   Usage Page (Generic Desktop)
        0x09, 0x01,       //   Usage (Pointer)
        0xa1, 0x00,       //   Collection (Physical)
        0x09, 0x30,       //     Usage (X)
        0x09, 0x31,       //     Usage (Y)
        0x16, 0x01, 0x80, //     Logical Minimum (-32767)
        0x26, 0xff, 0x7f, //     Logical Maximum (32767)
        0x75, 0x10,       //     Report Size (16)
        0x95, 0x02,       //     Report Count (2)
        0x81, 0x06,       //     Input (Data, Variable, Relative)
        0xc0,             //   End Collection
    };
    const auto vendorBytes = [](std::uint8_t count) {
        return std::vector<std::uint8_t>{
            0x06, 0x00,  0xff, //   Usage Page (Vendor 0xFF00)
            0x09, 0x01,        //   Usage (1)
            0x15, 0x00,        //   Logical Minimum (0)
            0x26, 0xff,  0x00, //   Logical Maximum (255)
            0x75, 0x08,        //   Report Size (8)
            0x95, count,       //   Report Count
            0x81, 0x02,        //   Input (Data, Variable, Absolute)
        };
    };
    std::vector<std::uint8_t> rd = {
        0x05, 0x01, // Usage Page (Generic Desktop)
        0x09, 0x02, // Usage (Mouse)
        0xa1, 0x01, // Collection (Application)
    };
    const auto append = [&rd](const std::vector<std::uint8_t>& part) {
        rd.insert(rd.end(), part.begin(), part.end());
    };
    if (layout == TouchReportLayout::ButtonsOnly) {
        rd.insert(rd.end(), {0x85, kPlainReportId}); // Report ID (0x10)
        append(buttons);
        append(motion);
        rd.insert(rd.end(), {0x85, kMagicMouse2TouchReport}); // Report ID (0x12)
        append(buttons);
        append(vendorBytes(6));
    } else {
        rd.insert(rd.end(), {0x85, kMagicMouse2TouchReport}); // Report ID (0x12)
        append(buttons);
        append(motion);
        append(vendorBytes(2));
    }
    if (battery) {
        appendBatteryReport(rd);
    }
    rd.push_back(0xc0); // End Collection
    return rd;
}

} // namespace

std::vector<std::uint8_t> reportDescriptor(Model model, bool battery, TouchReportLayout layout) {
    if (isUsbC(model)) {
        return usbCDescriptor(battery, layout);
    }
    // A two-button relative mouse. It gives the driver an input device to register (its own
    // touch reports have no fields); the mouse never sends this report.
    std::vector<std::uint8_t> rd = {
        0x05, 0x01, // Usage Page (Generic Desktop)
        0x09, 0x02, // Usage (Mouse)
        0xa1, 0x01, // Collection (Application)
    };
    if (model == Model::MagicMouse2Usb) rd.insert(rd.end(), {0x85, 0x02}); // Report ID (2)
    rd.insert(rd.end(), {
                            0x09, 0x01, //   Usage (Pointer)
                            0xa1, 0x00, //   Collection (Physical)
                            0x05, 0x09, //     Usage Page (Button)
                            0x19, 0x01, //     Usage Minimum (1)
                            0x29, 0x02, //     Usage Maximum (2)
                            0x15, 0x00, //     Logical Minimum (0)
                            0x25, 0x01, //     Logical Maximum (1)
                            0x95, 0x02, //     Report Count (2)
                            0x75, 0x01, //     Report Size (1)
                            0x81, 0x02, //     Input (Data, Variable, Absolute)
                            0x95, 0x01, //     Report Count (1)
                            0x75, 0x06, //     Report Size (6)
                            0x81, 0x03, //     Input (Constant)
                            0x05, 0x01, //     Usage Page (Generic Desktop)
                            0x09, 0x30, //     Usage (X)
                            0x09, 0x31, //     Usage (Y)
                            0x15, 0x81, //     Logical Minimum (-127)
                            0x25, 0x7f, //     Logical Maximum (127)
                            0x75, 0x08, //     Report Size (8)
                            0x95, 0x02, //     Report Count (2)
                            0x81, 0x06, //     Input (Data, Variable, Relative)
                            0xc0,       //   End Collection
                        });
    if (model == Model::MagicMouse2Usb) {
        // Over Bluetooth the driver registers its touch report itself; over USB it must be
        // declared, or hid-core drops it as an unknown report. Vendor-defined, so hid-input
        // maps nothing of it and the driver alone reports what it carries.
        rd.insert(rd.end(), {
                                0x85, 0x12,       //   Report ID (0x12)
                                0x06, 0x00, 0xff, //   Usage Page (Vendor 0xFF00)
                                0x09, 0x01,       //   Usage (1)
                                0x15, 0x00,       //   Logical Minimum (0)
                                0x26, 0xff, 0x00, //   Logical Maximum (255)
                                0x75, 0x08,       //   Report Size (8)
                                0x95, 0x01,       //   Report Count (1)
                                0x81, 0x02,       //   Input (Data, Variable, Absolute)
                            });
    }
    if (battery) {
        appendBatteryReport(rd);
    }
    rd.push_back(0xc0); // End Collection
    return rd;
}

MagicMouse::MagicMouse(Model model, std::string name) : model_(model), name_(std::move(name)) {}

std::unique_ptr<MagicMouse> MagicMouse::create(Model model, std::string name) {
    return make(model, MouseOptions{.name = std::move(name)});
}

std::unique_ptr<MagicMouse> MagicMouse::createWithBattery(Model model, int level,
                                                          std::string name) {
    if (level < 0 || level > 100) throw std::invalid_argument("battery level out of range");
    return make(model, MouseOptions{.name = std::move(name), .battery = level});
}

std::unique_ptr<MagicMouse> MagicMouse::create(Model model, const MouseOptions& options) {
    if (options.battery > 100) throw std::invalid_argument("battery level out of range");
    return make(model, options);
}

void MagicMouse::sendBattery(int level) {
    batteryLevel_ = level;
    const std::uint8_t report[2] = {kBatteryReportId, static_cast<std::uint8_t>(level)};
    sendRaw(report);
}

std::unique_ptr<MagicMouse> MagicMouse::make(Model model, MouseOptions options) {
    std::string name = std::move(options.name);
    const int battery = options.battery < 0 ? -1 : options.battery;
    if (name.empty()) name = uniqueName("qb test " + std::string(modelName(model)));
    if (name.size() >= sizeof(uhid_create2_req::name))
        throw std::invalid_argument("device name too long: " + name);
    std::unique_ptr<MagicMouse> mouse(new MagicMouse(model, std::move(name)));

    // A made-up Bluetooth address, different for every device of the process.
    static std::atomic<unsigned> serial{0};
    const unsigned n = ++serial;
    char uniq[32];
    std::snprintf(uniq, sizeof uniq, "a4:83:e7:%02x:%02x:%02x", (::getpid() >> 8) & 0xff,
                  ::getpid() & 0xff, n & 0xff);
    mouse->uniq_ = uniq;
    mouse->batteryLevel_ = battery;
    mouse->featureDelay_ = options.featureReplyDelay;
    mouse->ueventFd_ = openUeventSocket();
    mouse->layout_ = options.layout;
    mouse->refusalsLeft_ = std::max(options.refusedSwitchOns, 0);
    // Over USB the mouse reports its touches from the start; over Bluetooth the USB-C model
    // waits for the switch-on (the older models' test devices take it at probe, before any
    // test sends, unless they refuse it).
    mouse->touchesOn_ =
        idsOf(model).bus == kBusUsb || (model != Model::UsbCBluetooth && mouse->refusalsLeft_ == 0);

    mouse->fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (mouse->fd_ < 0) throwErrno("open /dev/uhid");
    mouse->stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mouse->stopFd_ < 0) throwErrno("eventfd");

    uhid_event ev{};
    ev.type = UHID_CREATE2;
    auto& req = ev.u.create2;
    std::snprintf(reinterpret_cast<char*>(req.name), sizeof req.name, "%s", mouse->name_.c_str());
    std::snprintf(reinterpret_cast<char*>(req.phys), sizeof req.phys, "qb-vmtest/%u", n);
    std::snprintf(reinterpret_cast<char*>(req.uniq), sizeof req.uniq, "%s", uniq);
    const auto rd = reportDescriptor(model, mouse->batteryLevel_.load() >= 0, mouse->layout_);
    std::memcpy(req.rd_data, rd.data(), rd.size());
    req.rd_size = static_cast<std::uint16_t>(rd.size());
    const DeviceIds ids = idsOf(model);
    req.bus = ids.bus;
    req.vendor = ids.vendor;
    req.product = ids.product;
    req.version = 0x0100;
    req.country = 0;
    mouse->writeEvent(&ev, sizeof ev);

    mouse->server_ = std::thread([m = mouse.get()] { m->serve(); });
    return mouse;
}

MagicMouse::~MagicMouse() {
    try {
        destroy();
    } catch (...) { // a destructor must not throw; the fd is closed either way
    }
}

void MagicMouse::writeEvent(const void* event, std::size_t size) {
    if (fd_ < 0) throw std::logic_error("the device " + name_ + " was destroyed");
    const ssize_t n = ::write(fd_, event, size);
    if (n < 0) throwErrno("write /dev/uhid");
    if (static_cast<std::size_t>(n) != size) throw std::runtime_error("short write to /dev/uhid");
}

// Answers the driver: every SET_REPORT at once (unanswered, probe blocks for 5 s and the
// reports sent meanwhile are lost), GET_REPORT with an error (the mouse keeps no feature
// state to give); and follows open and close.
void MagicMouse::serve() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        uhid_event ev{};
        const ssize_t n = ::read(fd_, &ev, sizeof ev);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return;
        }
        switch (ev.type) {
        case UHID_START:
            started_ = true;
            break;
        case UHID_STOP:
            started_ = false;
            break;
        case UHID_OPEN: {
            std::lock_guard lock(mutex_);
            open_ = true;
            openChanged_.notify_all();
            break;
        }
        case UHID_CLOSE: {
            std::lock_guard lock(mutex_);
            open_ = false;
            openChanged_.notify_all();
            break;
        }
        case UHID_SET_REPORT: {
            bool taken = true;
            {
                std::lock_guard lock(mutex_);
                const auto& r = ev.u.set_report;
                featureRequests_.emplace_back(
                    r.data, r.data + std::min<std::size_t>(r.size, sizeof r.data));
                taken = takeSwitchOn(featureRequests_.back());
                openChanged_.notify_all();
            }
            const std::uint32_t id = ev.u.set_report.id;
            const int error = taken ? 0 : EIO;
            if (featureDelay_.count() > 0) {
                // Answered from a thread of its own, so that opens and closes are still
                // followed meanwhile.
                std::lock_guard lock(mutex_);
                lateAnswers_.emplace_back([this, id, error] {
                    std::this_thread::sleep_for(featureDelay_);
                    answerFeature(id, error);
                });
            } else {
                answerFeature(id, error);
            }
            break;
        }
        case UHID_GET_REPORT: {
            uhid_event reply{};
            reply.type = UHID_GET_REPORT_REPLY;
            reply.u.get_report_reply.id = ev.u.get_report.id;
            reply.u.get_report_reply.err = EIO;
            const int level = batteryLevel_.load();
            if (level >= 0 && ev.u.get_report.rnum == kBatteryReportId) {
                reply.u.get_report_reply.err = 0;
                reply.u.get_report_reply.size = 2;
                reply.u.get_report_reply.data[0] = kBatteryReportId;
                reply.u.get_report_reply.data[1] = static_cast<std::uint8_t>(level);
            }
            [[maybe_unused]] const ssize_t written = ::write(fd_, &reply, sizeof reply);
            break;
        }
        default: // UHID_OUTPUT: the mouse has no outputs to act on
            break;
        }
    }
}

void MagicMouse::answerFeature(std::uint32_t id, int error) {
    uhid_event reply{};
    reply.type = UHID_SET_REPORT_REPLY;
    reply.u.set_report_reply.id = id;
    reply.u.set_report_reply.err = static_cast<std::uint16_t>(error);
    // Fails harmlessly once the device is gone.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &reply, sizeof reply);
}

void MagicMouse::readUevents() {
    // "ACTION@DEVPATH" and then KEY=VALUE fields, each ending in a NUL.
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(ueventFd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOBUFS) // some were lost; ours comes after them, or came
            throw std::runtime_error("uevents of '" + name_ + "' were lost: socket overrun");
        if (n <= 0) return; // EAGAIN: nothing more now
        std::string_view message(buffer, static_cast<std::size_t>(n));
        bool bind = false;
        bool hid = false;
        std::string_view devpath;
        while (!message.empty()) {
            const std::size_t end = std::min(message.find('\0'), message.size());
            const std::string_view field = message.substr(0, end);
            if (field == "ACTION=bind") bind = true;
            if (field == "SUBSYSTEM=hid") hid = true;
            if (field.starts_with("DEVPATH=")) devpath = field.substr(8);
            message.remove_prefix(std::min(end + 1, message.size()));
        }
        if (bind && hid && !devpath.empty())
            boundDevices_.emplace_back(std::filesystem::path(devpath).filename().string());
    }
}

bool MagicMouse::probeOver(const std::string& hid) {
    if (ueventFd_ < 0) return true; // seen already
    readUevents();
    const std::string device = std::filesystem::path(hid).filename().string();
    if (std::find(boundDevices_.begin(), boundDevices_.end(), device) == boundDevices_.end())
        return false;
    // Every later wait is answered by this one; other devices' events are of no interest.
    ::close(ueventFd_);
    ueventFd_ = -1;
    return true;
}

std::string MagicMouse::hidSysfsPath() const {
    // uevent holds HID_NAME and HID_UNIQ; the name alone may be reused by a test, not both.
    const std::string wantName = "HID_NAME=" + name_;
    const std::string wantUniq = "HID_UNIQ=" + uniq_;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/hid/devices", ec)) {
        std::ifstream in(entry.path() / "uevent");
        bool nameOk = false;
        bool uniqOk = false;
        for (std::string line; std::getline(in, line);) {
            nameOk = nameOk || line == wantName;
            uniqOk = uniqOk || line == wantUniq;
        }
        if (nameOk && uniqOk) return entry.path().string();
    }
    return {};
}

std::string MagicMouse::boundDriver() const {
    const std::string hid = hidSysfsPath();
    if (hid.empty()) return {};
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(hid + "/driver", ec);
    return ec ? std::string() : target.filename().string();
}

std::string MagicMouse::waitForEventNode(Deadline deadline) {
    const auto started = Clock::now();
    for (;;) {
        const std::string hid = hidSysfsPath();
        if (!hid.empty() && probeOver(hid)) {
            for (const auto& input : listDir(hid + "/input", "input")) {
                for (const auto& event : listDir(input, "event")) {
                    const std::string node = "/dev/input/" + event.filename().string();
                    if (::access(node.c_str(), F_OK) == 0) return node;
                }
            }
        }
        if (Clock::now() >= deadline) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            const std::string driver = boundDriver();
            throw std::runtime_error(
                "no event node for '" + name_ + "' after " + std::to_string(waited.count()) +
                " ms: " + (hid.empty() ? "no HID device" : "HID device " + hid) + ", driver " +
                (driver.empty() ? "none (are hid_magicmouse and hid_generic loaded?)"
                                : driver + (ueventFd_ >= 0 ? ", its probe not over" : "")));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string MagicMouse::hidrawNode() const {
    const std::string hid = hidSysfsPath();
    if (hid.empty()) return {};
    for (const auto& raw : listDir(hid + "/hidraw", "hidraw")) {
        const std::string node = "/dev/" + raw.filename().string();
        if (::access(node.c_str(), F_OK) == 0) return node;
    }
    return {};
}

std::string MagicMouse::waitForHidrawNode(Deadline deadline) {
    for (;;) {
        std::string node = hidrawNode();
        if (!node.empty()) return node;
        if (Clock::now() >= deadline)
            throw std::runtime_error("no hidraw node for '" + name_ + "' (driver " +
                                     (boundDriver().empty() ? "none" : boundDriver()) + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool MagicMouse::waitForOpen(Deadline deadline) {
    std::unique_lock lock(mutex_);
    return openChanged_.wait_until(lock, deadline, [this] { return open_.load(); });
}

void MagicMouse::requireOpen() {
    if (open_ || waitForOpen(deadlineIn(openWait))) return;
    throw std::runtime_error("nobody opened '" + name_ +
                             "': the kernel drops its input until a reader opens the node");
}

// Called with mutex_ held: whether the mouse takes this SET_REPORT. Its model's switch-on is
// refused while refusals are left, and turns the touch reports on once taken.
bool MagicMouse::takeSwitchOn(const std::vector<std::uint8_t>& request) {
    const std::vector<std::uint8_t> switchOn = model_ == Model::MagicMouse
                                                   ? std::vector<std::uint8_t>{0xd7, 0x01}
                                                   : std::vector<std::uint8_t>{0xf1, 0x02, 0x01};
    if (request != switchOn) return true;
    if (refusalsLeft_ > 0) {
        --refusalsLeft_;
        return false;
    }
    touchesOn_ = true;
    return true;
}

bool MagicMouse::waitForTouchReports(Deadline deadline) {
    std::unique_lock lock(mutex_);
    return openChanged_.wait_until(lock, deadline, [this] { return touchesOn_.load(); });
}

// What goes on the wire for `report` in the mouse's present mode: with the touch reports off,
// the same buttons and motion without touch records (in report 0x10 for the ButtonsOnly
// layout).
std::vector<std::uint8_t> MagicMouse::wireReport(const Report& report) const {
    if (touchesOn_) return encodeReport(model_, report);
    if (isUsbC(model_) && layout_ == TouchReportLayout::ButtonsOnly) {
        requireRange(report.dx, -32768, 32767, "dx");
        requireRange(report.dy, -32768, 32767, "dy");
        return {kPlainReportId,
                static_cast<std::uint8_t>((report.left ? 0x01 : 0) | (report.right ? 0x02 : 0)),
                byte(report.dx),
                byte(report.dx >> 8),
                byte(report.dy),
                byte(report.dy >> 8)};
    }
    Report plain = report;
    plain.touches.clear();
    return encodeReport(model_, plain);
}

void MagicMouse::sendTouches(const std::vector<Touch>& touches) {
    Report report{.left = left_, .right = right_, .touches = touches};
    const auto bytes = wireReport(report);
    requireOpen();
    sendRaw(bytes);
}

void MagicMouse::sendButtons(bool left, bool right) {
    left_ = left;
    right_ = right;
    const auto bytes = wireReport(Report{.left = left, .right = right, .touches = {}});
    requireOpen();
    sendRaw(bytes);
}

void MagicMouse::sendMotion(int dx, int dy) {
    const auto bytes =
        wireReport(Report{.left = left_, .right = right_, .dx = dx, .dy = dy, .touches = {}});
    requireOpen();
    sendRaw(bytes);
}

void MagicMouse::send(const Report& report) {
    const auto bytes = wireReport(report);
    left_ = report.left;
    right_ = report.right;
    requireOpen();
    sendRaw(bytes);
}

void MagicMouse::sendRaw(std::span<const std::uint8_t> bytes) {
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    if (bytes.size() > sizeof ev.u.input2.data) throw std::invalid_argument("report too long");
    std::memcpy(ev.u.input2.data, bytes.data(), bytes.size());
    ev.u.input2.size = static_cast<std::uint16_t>(bytes.size());
    writeEvent(&ev, sizeof ev);
}

std::vector<std::vector<std::uint8_t>> MagicMouse::featureRequests() const {
    std::lock_guard lock(mutex_);
    return featureRequests_;
}

void MagicMouse::destroy() {
    if (ueventFd_ >= 0) ::close(ueventFd_);
    ueventFd_ = -1;
    if (fd_ < 0) return;
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    // Closing the fd destroys the device as well, so a failed write changes nothing.
    [[maybe_unused]] const ssize_t destroyed = ::write(fd_, &ev, sizeof ev);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(stopFd_, &one, sizeof one);
    if (server_.joinable()) server_.join();
    for (std::thread& answer : lateAnswers_)
        answer.join();
    lateAnswers_.clear();
    ::close(fd_);
    ::close(stopFd_);
    fd_ = -1;
    stopFd_ = -1;
    open_ = false;
}

} // namespace qb::vmtest
