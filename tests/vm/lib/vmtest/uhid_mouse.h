// SPDX-License-Identifier: GPL-3.0-or-later
// A Magic Mouse made through /dev/uhid: the kernel's hid-magicmouse driver binds it as it would
// bind the real mouse (hid-generic binds the USB-C model before Linux 6.16), and everything it
// sends comes out of a real evdev node and its hidraw node.
//
//   auto mouse = MagicMouse::create(Model::MagicMouse2Bluetooth);
//   std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));
//   EvdevReader reader(node);                  // opening the node opens the HID device
//   mouse->sendTouches({{.id = 1, .x = 100, .y = 200}});
//   auto frame = reader.nextFrame(deadlineIn(kEventWait));
//   mouse->destroy();                          // an unplug; the destructor does it too
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vmtest/vm_env.h"

namespace qb::vmtest {

enum class Model {
    MagicMouse,           // first model, Bluetooth: 0005:05AC:030D, touch report 0x29
    MagicMouse2Bluetooth, // 0005:004C:0269, touch report 0x12
    MagicMouse2Usb,       // the same mouse on its cable: 0003:05AC:0269, touch report 0x12
    UsbCBluetooth,        // the USB-C model: 0005:004C:0323, touch report 0x12
    UsbCUsb,              // on its cable: 0003:05AC:0323
};
// The models hid-magicmouse binds on every kernel the tests boot.
inline constexpr std::array<Model, 3> kAllModels{Model::MagicMouse, Model::MagicMouse2Bluetooth,
                                                 Model::MagicMouse2Usb};
// The USB-C model, which hid-generic binds on 6.1 and 6.12 (hid-magicmouse knows it from 6.16).
inline constexpr std::array<Model, 2> kUsbCModels{Model::UsbCBluetooth, Model::UsbCUsb};
[[nodiscard]] bool isUsbC(Model model);

struct DeviceIds {
    std::uint16_t bus;
    std::uint16_t vendor;
    std::uint16_t product;
};
[[nodiscard]] DeviceIds idsOf(Model model);
// "MagicMouse", "MagicMouse2Bluetooth", "MagicMouse2Usb": usable in test names.
[[nodiscard]] std::string_view modelName(Model model);
std::ostream& operator<<(std::ostream& os, Model model);

// The high nibble of a touch record's last byte. Lifted frees the contact's slot; every other
// value keeps the finger down (the mouse itself sends Start, then Drag while the finger moves).
namespace touch_state {
inline constexpr std::uint8_t kLifted = 0x0;
inline constexpr std::uint8_t kStart = 0x3;
inline constexpr std::uint8_t kDrag = 0x4;
} // namespace touch_state

// One finger, in the units evdev reports it with, so a test states what it expects to read.
// Encoding maps them to the wire (y and orientation are inverted, the sizes divided by 4) and
// throws std::invalid_argument for a value the record cannot carry.
struct Touch {
    int id = 0;           // 0..15: the record's touch id, which is the evdev slot
    int x = 0;            // ABS_MT_POSITION_X: -2048..2047 (advertised -1100..1258)
    int y = 0;            // ABS_MT_POSITION_Y: -2047..2048 (advertised -1589..2047)
    int touchMajor = 120; // ABS_MT_TOUCH_MAJOR: 0..1020, a multiple of 4
    int touchMinor = 80;  // ABS_MT_TOUCH_MINOR: 0..1020, a multiple of 4
    int orientation = 12; // ABS_MT_ORIENTATION: -31..32
    int size = 10;        // 0..63, not reported; 8 and more is a firm touch (middle button)
    std::uint8_t state = touch_state::kStart;
};

// One input report: button bits, relative motion and up to 15 touch records.
struct Report {
    bool left = false;
    bool right = false;
    int dx = 0; // first model: -512..511; Magic Mouse 2: -32768..32767
    int dy = 0;
    std::vector<Touch> touches;
};

// How the USB-C model's descriptor declares input report 0x12. The driver's source proves the
// buttons are declared there (hid-input acted on them before the driver stopped it) and parses
// X and Y at a mouse's positions; whether they are declared as X and Y decides whether the
// generic driver still makes a pointer of the mouse once its touch reports are on.
enum class TouchReportLayout {
    Pointer,     // buttons 1-2, 16-bit relative X and Y, vendor bytes: a mouse in every mode
    ButtonsOnly, // buttons 1-2 and vendor bytes; the mouse moves the pointer with input report
                 // 0x10 until its touch reports are on, and then the generic driver gets no
                 // motion at all
};

// How the mouse behaves, beside its ids.
struct MouseOptions {
    std::string name; // empty: a unique one
    int battery = -1; // percent, or -1 for no battery
    TouchReportLayout layout = TouchReportLayout::Pointer;
    // The number of switch-on requests (the driver's feature report) the mouse refuses with an
    // error before it takes one: as after a reconnection when the driver's request and its one
    // retry both fail. A mouse with refusals starts with its touch reports off.
    int refusedSwitchOns = 0;
    // How long the mouse takes to answer each feature request, as over a slow Bluetooth link:
    // the driver's probe, and with it the time in which the HID core drops every input
    // report, lasts that much longer.
    std::chrono::milliseconds featureReplyDelay{0};
};

// The raw report bytes, report id first, exactly as the mouse sends them with its touch
// reports on.
[[nodiscard]] std::vector<std::uint8_t> encodeReport(Model model, const Report& report);
// The report descriptor the uhid device is created with: a plain two-button mouse; for the
// USB model it declares input report 0x12, without which the driver drops every touch report.
// With `battery`, it also declares input report 0x90 carrying the battery strength usage
// (Generic Device Controls), for which the kernel's HID layer makes a power_supply. The USB-C
// model declares 0x12 on both buses as `layout` says.
[[nodiscard]] std::vector<std::uint8_t>
reportDescriptor(Model model, bool battery = false,
                 TouchReportLayout layout = TouchReportLayout::Pointer);
inline constexpr std::uint8_t kBatteryReportId = 0x90;
inline constexpr std::uint8_t kPlainReportId = 0x10;

class MagicMouse {
public:
    // Creates the device. An empty name gets a unique one ("qb test <model> <pid>-<n>"); a
    // given name should be unique too, since tests find their node by name. Throws
    // std::system_error when /dev/uhid cannot be opened or written.
    [[nodiscard]] static std::unique_ptr<MagicMouse> create(Model model, std::string name = {});
    // A mouse that reports a battery at `level` percent: the kernel's GET_REPORT of report
    // 0x90 is answered with it; sendBattery reports a new level as the mouse does.
    [[nodiscard]] static std::unique_ptr<MagicMouse> createWithBattery(Model model, int level,
                                                                       std::string name = {});
    // A mouse with its behaviour spelled out.
    [[nodiscard]] static std::unique_ptr<MagicMouse> create(Model model,
                                                            const MouseOptions& options);
    void sendBattery(int level);
    ~MagicMouse();
    MagicMouse(const MagicMouse&) = delete;
    MagicMouse& operator=(const MagicMouse&) = delete;

    [[nodiscard]] Model model() const { return model_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] DeviceIds ids() const { return idsOf(model_); }

    // Waits until a driver has bound the device and its event node exists, and returns the
    // node ("/dev/input/eventN"). Bound means the driver's probe is over (the kernel's "bind"
    // uevent): the node exists from the middle of the probe on, but until its end the HID core
    // drops every input report (hid-magicmouse asks a Bluetooth mouse a feature report at the
    // end of its probe), so a report sent then would be lost. Throws std::runtime_error at the
    // deadline, saying which driver (if any) took the HID device.
    std::string waitForEventNode(Deadline deadline);
    // The HID device in sysfs (/sys/bus/hid/devices/BBBB:VVVV:PPPP.NNNN) and the name of the
    // driver bound to it ("magicmouse"); empty while there is none.
    [[nodiscard]] std::string hidSysfsPath() const;
    [[nodiscard]] std::string boundDriver() const;
    // The device's hidraw node (/dev/hidrawN) once hid-core made it; empty before.
    [[nodiscard]] std::string hidrawNode() const;
    std::string waitForHidrawNode(Deadline deadline);

    // The kernel drops input while nobody has the device open; a reader opening the event
    // node opens it. The send calls below wait for that (until waitDeadline) and throw
    // std::runtime_error when nobody opened it; sendRaw never waits.
    [[nodiscard]] bool isOpen() const { return open_.load(); }
    bool waitForOpen(Deadline deadline);

    // Each sends one report that carries the buttons as last set (sendButtons, send).
    void sendTouches(const std::vector<Touch>& touches);
    void sendButtons(bool left, bool right);
    void sendMotion(int dx, int dy);
    // A whole report: its buttons become the held ones.
    void send(const Report& report);
    void sendRaw(std::span<const std::uint8_t> bytes);

    // The feature reports the driver sent with SET_REPORT so far (each answered at once).
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> featureRequests() const;

    // Whether the touch reports are on. As the driver's source says the mouse behaves: a USB
    // mouse reports its touches from the start (the driver sends it nothing); over Bluetooth
    // the USB-C model, and any mouse with refusals, sends none until a switch-on is taken
    // (its model's feature report: f1 02 01, or d7 01 for the first model); buttons and motion
    // go on meanwhile. Nothing switches them off again but a new connection (a new device):
    // closing the device, the driver's unbinding and the host letting go change nothing.
    [[nodiscard]] bool touchReportsOn() const { return touchesOn_.load(); }
    bool waitForTouchReports(Deadline deadline);

    // Removes the device, as an unplug does: the driver unbinds and the event node goes.
    void destroy();
    [[nodiscard]] bool destroyed() const { return fd_ < 0; }

    // How long the send calls wait for the device to be opened.
    std::chrono::milliseconds openWait{kEventWait};

private:
    MagicMouse(Model model, std::string name);
    static std::unique_ptr<MagicMouse> make(Model model, MouseOptions options);
    std::vector<std::uint8_t> wireReport(const Report& report) const;
    bool takeSwitchOn(const std::vector<std::uint8_t>& request);
    void serve();
    void answerFeature(std::uint32_t id, int error);
    void readUevents();
    [[nodiscard]] bool probeOver(const std::string& hidSysfsPath);
    void writeEvent(const void* event, std::size_t size);
    void requireOpen();

    Model model_;
    std::string name_;
    std::string uniq_;
    int fd_ = -1;
    int stopFd_ = -1;
    bool left_ = false;
    bool right_ = false;
    std::atomic<bool> open_{false};
    std::atomic<int> batteryLevel_{-1}; // -1: no battery in the descriptor
    TouchReportLayout layout_ = TouchReportLayout::Pointer;
    int refusalsLeft_ = 0; // under mutex_
    std::atomic<bool> touchesOn_{true};
    std::atomic<bool> started_{false};
    mutable std::mutex mutex_;
    std::condition_variable openChanged_;
    std::vector<std::vector<std::uint8_t>> featureRequests_;
    std::chrono::milliseconds featureDelay_{0};
    std::vector<std::thread> lateAnswers_; // joined by destroy()
    int ueventFd_ = -1; // the kernel's uevents, from before the device was made until bound
    std::vector<std::string> boundDevices_; // HID devices whose "bind" uevent came
    std::thread server_;
};

} // namespace qb::vmtest
