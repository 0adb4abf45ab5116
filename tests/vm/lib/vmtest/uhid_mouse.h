// SPDX-License-Identifier: GPL-3.0-or-later
// A Magic Mouse made through /dev/uhid: the kernel's hid-magicmouse driver binds it as it would
// bind the real mouse, and everything it sends comes out of a real evdev node.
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
};
inline constexpr std::array<Model, 3> kAllModels{Model::MagicMouse, Model::MagicMouse2Bluetooth,
                                                 Model::MagicMouse2Usb};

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

// The raw report bytes, report id first, exactly as the mouse sends them.
[[nodiscard]] std::vector<std::uint8_t> encodeReport(Model model, const Report& report);
// The report descriptor the uhid device is created with: a plain two-button mouse; for the
// USB model it declares input report 0x12, without which the driver drops every touch report.
// With `battery`, it also declares input report 0x90 carrying the battery strength usage
// (Generic Device Controls), for which the kernel's HID layer makes a power_supply.
[[nodiscard]] std::vector<std::uint8_t> reportDescriptor(Model model, bool battery = false);
inline constexpr std::uint8_t kBatteryReportId = 0x90;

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
    // A mouse that answers the driver's feature requests (SET_REPORT) only after `delay`, as a
    // slow Bluetooth link does: the driver's probe, and with it the time in which the HID core
    // drops every input report, lasts that much longer.
    [[nodiscard]] static std::unique_ptr<MagicMouse>
    createAnsweringFeaturesAfter(Model model, std::chrono::milliseconds delay);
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

    // Removes the device, as an unplug does: the driver unbinds and the event node goes.
    void destroy();
    [[nodiscard]] bool destroyed() const { return fd_ < 0; }

    // How long the send calls wait for the device to be opened.
    std::chrono::milliseconds openWait{kEventWait};

private:
    MagicMouse(Model model, std::string name);
    static std::unique_ptr<MagicMouse> make(Model model, std::string name, int battery,
                                            std::chrono::milliseconds featureDelay = {});
    void serve();
    void answerFeature(std::uint32_t id);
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
