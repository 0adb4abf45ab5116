// SPDX-License-Identifier: GPL-3.0-or-later
// The hidraw path against the real kernel: the USB-C Magic Mouse bound to hid-generic, its raw
// reports, the switch-on, the hold on the generic node and what is left when the holder dies;
// the translation against hid-magicmouse itself, report by report; and the switch-on that
// brings back a Magic Mouse 2 whose driver gave up on it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "clone_device.h"
#include "hid_mice.h"
#include "hidraw_source.h"
#include "main_thread.h"
#include "mouse_keeper.h"
#include "raw_mouse_device.h"
#include "touch_report_translation.h"
#include "touch_switch.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::HidMouse;
using detail::HidrawSource;

#define QB_VM_REQUIRE_GENERIC()                                                                    \
    do {                                                                                           \
        QB_VM_REQUIRE_MAGIC_MOUSE();                                                               \
        QB_VM_REQUIRE_MODULE("hid_generic");                                                       \
    } while (false)

// A node read with read(2), as evdev hands out events, with no library in between.
class RawNode {
public:
    explicit RawNode(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(), "open " + path);
        }
    }
    ~RawNode() { ::close(fd_); }
    RawNode(const RawNode&) = delete;
    RawNode& operator=(const RawNode&) = delete;

    // One read's worth of bytes (an input report for hidraw), or nothing by the deadline.
    std::optional<Bytes> next(Deadline deadline, std::size_t size = 1024) {
        for (;;) {
            Bytes buffer(size);
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got > 0) {
                buffer.resize(static_cast<std::size_t>(got));
                return buffer;
            }
            if (got < 0 && errno != EAGAIN) {
                throw std::system_error(errno, std::generic_category(), "read");
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
    }

    // Events up to and with the next SYN_REPORT; nothing by the deadline.
    std::optional<std::vector<input_event>> frame(Deadline deadline) {
        std::vector<input_event> events;
        for (;;) {
            input_event event{};
            while (pendingAt_ < pending_.size()) {
                event = pending_[pendingAt_++];
                events.push_back(event);
                if (event.type == EV_SYN && event.code == SYN_REPORT) {
                    return events;
                }
            }
            pending_.clear();
            pendingAt_ = 0;
            const auto bytes = next(deadline, 64 * sizeof(input_event));
            if (!bytes) {
                return std::nullopt;
            }
            pending_.resize(bytes->size() / sizeof(input_event));
            std::memcpy(pending_.data(), bytes->data(), pending_.size() * sizeof(input_event));
        }
    }

private:
    int fd_ = -1;
    std::vector<input_event> pending_;
    std::size_t pendingAt_ = 0;
};

std::vector<std::string> lines(const std::vector<input_event>& events) {
    std::vector<std::string> out;
    for (const input_event& e : events) {
        out.push_back(describe(e));
    }
    return out;
}

bool has(const std::vector<input_event>& events, unsigned type, unsigned code) {
    return std::any_of(events.begin(), events.end(),
                       [&](const input_event& e) { return e.type == type && e.code == code; });
}

// The program's view of a test mouse, once the kernel has made its nodes.
HidMouse hidMouseOf(MagicMouse& mouse) {
    const std::string event = mouse.waitForEventNode(deadlineIn(kNodeWait));
    mouse.waitForHidrawNode(deadlineIn(kNodeWait));
    auto found = detail::hidMouseOfEventNode(event);
    if (!found) {
        throw std::runtime_error("no HID device behind " + event);
    }
    return *found;
}

timeval now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return {t.tv_sec, static_cast<suseconds_t>(t.tv_nsec / 1000)};
}

// Reads from the source until a batch holds events or the deadline passes.
std::vector<input_event> sourceEvents(HidrawSource& source, Deadline deadline) {
    std::vector<input_event> out;
    while (out.empty() && Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (source.read(out, static_cast<int>(std::max<long>(left.count(), 1))) !=
            HidrawSource::Read::events) {
            break;
        }
    }
    return out;
}

// A process that sets itself up as `setup` says (true: ready) and then waits to be killed: the
// program, as far as the mouse is concerned. Its pid, or -1 when it did not get ready.
pid_t startHolder(const std::function<bool()>& setup) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const char answer = setup() ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &answer, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char answer = 0;
    const bool ok = child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (!ok && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

class UsbC : public testing::TestWithParam<Model> {
protected:
    void SetUp() override { QB_VM_REQUIRE_GENERIC(); }
};

// The facts the hidraw path stands on, on this kernel.
TEST_P(UsbC, TheGenericDriverBindsItAndItsTouchReportReachesHidraw) {
    auto mouse = MagicMouse::create(GetParam());
    const HidMouse hid = hidMouseOf(*mouse);
    EXPECT_EQ(mouse->boundDriver(), "hid-generic");
    EXPECT_EQ(hid.driver, "hid-generic");
    EXPECT_EQ(detail::driveOf(hid), detail::MouseDrive::rawHid);
    EXPECT_TRUE(detail::pointerSurvivesSwitchOn(hid));

    EvdevReader generic(hid.eventNode);
    EXPECT_FALSE(libevdev_has_event_code(generic.device(), EV_ABS, ABS_MT_SLOT))
        << "the generic driver's node has no touch surface";
    EXPECT_TRUE(libevdev_has_event_code(generic.device(), EV_REL, REL_X));

    RawNode raw(hid.hidrawNode);
    // An id the descriptor does not declare never reaches hidraw; 0x12 does, and the generic
    // driver moves the pointer with it.
    mouse->sendRaw(Bytes{0x55, 1, 2, 3});
    mouse->sendMotion(7, -3);
    const auto report = raw.next(deadlineIn(kEventWait));
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)[0], 0x12);
    const auto frame = generic.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    EXPECT_EQ(describe(*frame), (std::vector<std::string>{"REL_X 7", "REL_Y -3"}));
}

TEST_P(UsbC, TouchReportsComeWhereTheDriverSaysAndTheSwitchOnTurnsThemOn) {
    auto mouse = MagicMouse::create(GetParam());
    const HidMouse hid = hidMouseOf(*mouse);
    const bool bluetooth = GetParam() == Model::UsbCBluetooth;
    RawNode raw(hid.hidrawNode);
    ASSERT_TRUE(mouse->waitForOpen(deadlineIn(kEventWait)));
    mouse->sendTouches({{.id = 2, .x = 100, .y = 200}});
    auto report = raw.next(deadlineIn(kEventWait));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->size(), bluetooth ? 8U : 22U)
        << "over Bluetooth no touch records before the switch-on, over USB from the start";

    int error = -1;
    auto source = HidrawSource::open(hid, error);
    ASSERT_TRUE(source) << std::strerror(error);
    EXPECT_TRUE(mouse->featureRequests().empty()) << "opening the nodes sends nothing";
    ASSERT_EQ(source->switchOn(), 0);
    const auto requests = mouse->featureRequests();
    if (bluetooth) {
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0], (Bytes{0xf1, 0x02, 0x01}));
    } else {
        EXPECT_TRUE(requests.empty()) << "the driver sends nothing over USB, nor do we";
    }
    EXPECT_TRUE(mouse->touchReportsOn());
    mouse->sendTouches({{.id = 2, .x = 100, .y = 200}});
    report = raw.next(deadlineIn(kEventWait));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->size(), 22U);
    const auto events = sourceEvents(*source, deadlineIn(kEventWait));
    EXPECT_EQ(lines(events),
              (std::vector<std::string>{"ABS_MT_SLOT 2", "ABS_MT_TRACKING_ID 0",
                                        "ABS_MT_TOUCH_MAJOR 120", "ABS_MT_TOUCH_MINOR 80",
                                        "ABS_MT_ORIENTATION 12", "ABS_MT_POSITION_X 100",
                                        "ABS_MT_POSITION_Y 200", "SYN_REPORT 0"}));
}

TEST_P(UsbC, WhileHeldTheGenericNodeDeliversNothingAndTheCloneMovesByTheReports) {
    auto mouse = MagicMouse::create(GetParam());
    const HidMouse hid = hidMouseOf(*mouse);
    EvdevReader desktop(hid.eventNode); // what the desktop would read
    int error = -1;
    auto source = HidrawSource::open(hid, error);
    ASSERT_TRUE(source) << std::strerror(error);
    ASSERT_EQ(source->switchOn(), 0);
    ASSERT_EQ(source->hold(), 0);

    // The clone the reader makes in this mode copies the translated device.
    const auto layout = detail::CloneLayout::of(source->device());
    EXPECT_EQ(layout.product, 0x0323);
    auto clone = detail::CloneDevice::create(layout, error);
    ASSERT_TRUE(clone) << std::strerror(error);
    EvdevReader onClone(clone->devnode());

    mouse->send({.left = true, .dx = -250, .dy = 31, .touches = {{.id = 1, .x = -400, .y = 0}}});
    auto events = sourceEvents(*source, deadlineIn(kEventWait));
    EXPECT_TRUE(has(events, EV_ABS, ABS_MT_POSITION_X));
    // What goes to the clone: the packet without its touch axes, as the reader writes it.
    std::vector<input_event> packet;
    for (const input_event& e : events) {
        if (e.type == EV_KEY || e.type == EV_REL) {
            packet.push_back(e);
        }
    }
    ASSERT_TRUE(clone->writePacket(packet.data(), packet.size()));
    const auto cloned = onClone.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(cloned);
    EXPECT_EQ(describe(*cloned),
              (std::vector<std::string>{"BTN_LEFT 1", "REL_X -250", "REL_Y 31"}));
    EXPECT_TRUE(desktop.readFor(kQuietWait).empty()) << "the generic node is held";

    // Let go, the generic driver's own pointer is back.
    source->release();
    mouse->send({.left = false, .dx = 5, .dy = 0, .touches = {}});
    const auto back = desktop.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(back);
    EXPECT_TRUE(has(*back, EV_REL, REL_X));
}

// A holder killed with SIGKILL: the kernel ends the grab with its last file, so the generic
// node moves the pointer again at once, and the mouse stays switched on (the driver never
// switches it off), which the generic driver takes as a mouse.
TEST_P(UsbC, KilledWithSigkillTheHolderLeavesAWorkingMouse) {
    auto mouse = MagicMouse::create(GetParam());
    const HidMouse hid = hidMouseOf(*mouse);
    EvdevReader desktop(hid.eventNode);
    std::unique_ptr<HidrawSource> source; // the child's
    const pid_t child = startHolder([&] {
        int error = 0;
        source = HidrawSource::open(hid, error);
        return source && source->switchOn() == 0 && source->hold() == 0;
    });
    ASSERT_GT(child, 0);
    mouse->sendMotion(3, 3);
    EXPECT_TRUE(desktop.readFor(kQuietWait).empty()) << "held by the child";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto killed = Clock::now();
    mouse->sendMotion(9, -9);
    const auto frame = desktop.nextFrame(killed + std::chrono::seconds(1));
    ASSERT_TRUE(frame) << "no motion on the generic node within a second of the kill";
    EXPECT_EQ(describe(*frame), (std::vector<std::string>{"REL_X 9", "REL_Y -9"}));
    EXPECT_TRUE(mouse->touchReportsOn());
}

std::string modelTestName(const testing::TestParamInfo<Model>& param) {
    return std::string(modelName(param.param));
}

INSTANTIATE_TEST_SUITE_P(Buses, UsbC, testing::ValuesIn(kUsbCModels), modelTestName);

MouseOptions buttonsOnly() {
    MouseOptions options;
    options.layout = TouchReportLayout::ButtonsOnly;
    return options;
}

MouseOptions refusing(int refusals) {
    MouseOptions options;
    options.refusedSwitchOns = refusals;
    return options;
}

// A descriptor whose report 0x12 carries the buttons alone: once switched on, the generic
// driver gets nothing it can use from the mouse (hid-input maps the buttons of 0x10 only, and
// ignores the same usages again in 0x12), and the pointer would die with the program.
TEST(UsbCButtonsOnly, SwitchedOnTheGenericDriverMakesNothing) {
    QB_VM_REQUIRE_GENERIC();
    auto mouse = MagicMouse::create(Model::UsbCBluetooth, buttonsOnly());
    const HidMouse hid = hidMouseOf(*mouse);
    EXPECT_EQ(detail::driveOf(hid), detail::MouseDrive::rawHid);
    EXPECT_FALSE(detail::pointerSurvivesSwitchOn(hid));
    EvdevReader desktop(hid.eventNode);
    mouse->sendMotion(4, 4);
    ASSERT_TRUE(desktop.nextFrame(deadlineIn(kEventWait))) << "moves while switched off";
    {
        int error = -1;
        auto source = HidrawSource::open(hid, error);
        ASSERT_TRUE(source) << std::strerror(error);
        ASSERT_EQ(source->switchOn(), 0);
    }
    mouse->send({.left = true, .dx = 4, .dy = 4, .touches = {}});
    EXPECT_TRUE(desktop.readFor(kQuietWait).empty()) << "neither motion nor buttons";
}

// The event node of the keeper's device, once there is one.
std::string keeperNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) == 0 &&
            readSysfs(entry.path().string() + "/device/phys") == detail::keeperPhys) {
            return "/dev/input/" + name;
        }
    }
    return {};
}

std::string waitForKeeperNode(Deadline deadline) {
    for (;;) {
        std::string node = keeperNode();
        if (!node.empty() || Clock::now() >= deadline) {
            return node;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The mouse whose generic pointer dies once switched on, driven by a program that is killed:
// its keeper takes the mouse within a second, hands it back to a later start, and takes it
// again when that one lets go.
TEST(Keeper, StandsInForAKilledProgramAndHandsTheMouseBack) {
    QB_VM_REQUIRE_GENERIC();
    QB_VM_REQUIRE_DEVICE("/dev/uinput");
    auto mouse = MagicMouse::create(Model::UsbCBluetooth, buttonsOnly());
    const HidMouse hid = hidMouseOf(*mouse);
    EvdevReader desktop(hid.eventNode);
    std::unique_ptr<HidrawSource> source; // the program's
    std::unique_ptr<detail::MouseKeeper> keeper;
    const pid_t program = startHolder([&] {
        int error = 0;
        // The order the program keeps: the keeper first, then the switch-on.
        source = HidrawSource::open(hid, error);
        keeper = source ? detail::MouseKeeper::attach(hid, QB_KEEPER, error) : nullptr;
        return keeper && source->switchOn() == 0 && source->hold() == 0;
    });
    ASSERT_GT(program, 0);
    EXPECT_TRUE(keeperNode().empty()) << "the keeper stands by while the program drives";

    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    const auto killed = Clock::now();
    const std::string node = waitForKeeperNode(killed + std::chrono::seconds(1));
    ASSERT_FALSE(node.empty()) << "no keeper device within a second of the kill";
    EvdevReader pointer(node);
    mouse->send({.left = true, .dx = 6, .dy = -2, .touches = {{.id = 1, .x = 0, .y = 0}}});
    auto frame = pointer.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    EXPECT_EQ(describe(*frame), (std::vector<std::string>{"BTN_MIDDLE 1", "REL_X 6", "REL_Y -2"}))
        << "the driver's mouse: its middle button, its motion, and no touch axes";
    EXPECT_TRUE(desktop.readFor(kQuietWait).empty()) << "the generic node is the keeper's";
    mouse->sendButtons(false, false);

    // A later start attaches: the keeper's device goes, and comes back when it lets go.
    int error = 0;
    auto later = detail::MouseKeeper::attach(hid, QB_KEEPER, error);
    ASSERT_TRUE(later) << std::strerror(error);
    EXPECT_TRUE(waitForPathGone(node, deadlineIn(kEventWait)));
    ASSERT_EQ(later->release(), 0);
    EXPECT_FALSE(waitForKeeperNode(deadlineIn(kNodeWait)).empty());
    later.reset();

    // The mouse goes: so does the keeper, and its device.
    const std::string last = keeperNode();
    mouse->destroy();
    EXPECT_TRUE(waitForPathGone(last, deadlineIn(kNodeWait)));
}

// The translation against hid-magicmouse: each scripted report goes to a USB Magic Mouse 2
// that the driver holds and into the translator; what the driver's node delivers for it must
// be exactly what the translator made. A marker report (motion in y alone, the same buttons)
// after each step tells where the driver's events for the step end.
struct Script {
    const char* name;
    std::vector<Report> reports;
    detail::DriverParameters parameters{};
};

void PrintTo(const Script& script, std::ostream* os) {
    *os << script.name;
}

Report fingers(std::vector<Touch> touches, bool left = false, bool right = false) {
    return {.left = left, .right = right, .touches = std::move(touches)};
}

std::vector<Script> scripts() {
    std::vector<Script> all;
    all.push_back({"fingers come and go",
                   {fingers({{.id = 3, .x = 100, .y = 200}}),
                    fingers({{.id = 3, .x = 100, .y = 200}, {.id = 9, .x = -800, .y = -1200}}),
                    fingers({{.id = 3, .x = 100, .y = 200, .state = touch_state::kLifted},
                             {.id = 9, .x = -800, .y = -1200}}),
                    fingers({{.id = 9, .x = -800, .y = -1200, .state = touch_state::kLifted}}),
                    fingers({}), fingers({{.id = 3, .x = 100, .y = 200}}),
                    fingers({{.id = 0,
                              .x = 1258,
                              .y = 2047,
                              .touchMajor = 1020,
                              .touchMinor = 0,
                              .orientation = -31}}),
                    fingers({{.id = 15, .x = -2048, .y = 2048, .orientation = 32, .state = 7}})}});
    Script fuzz{"values within the fuzz", {}};
    for (int d : {1, 2, 3, 4, 5, 7, 8, 9, -1, -3, -6, -9}) {
        fuzz.reports.push_back(
            fingers({{.id = 4, .x = 300 + d, .y = -300 - d, .touchMajor = 200 + 4 * (d % 3)}}));
    }
    all.push_back(fuzz);
    Script wheel{"the emulated wheel", {fingers({{.id = 1, .x = 0, .y = 0}})}};
    // Small steps, so that every threshold of the wheel (the hi-res start at 90 units, each
    // hi-res step, each detent) falls between two reports.
    for (int step = 1; step <= 60; ++step) {
        wheel.reports.push_back(
            fingers({{.id = 1, .x = step * 5, .y = -step * 7, .state = touch_state::kDrag}}));
    }
    wheel.reports.push_back(fingers({{.id = 1, .x = 0, .y = 0, .state = touch_state::kLifted}}));
    wheel.reports.push_back(fingers({{.id = 1, .x = 10, .y = 10}}));
    for (int step = 1; step <= 6; ++step) {
        wheel.reports.push_back(fingers(
            {{.id = 1, .x = 10 - step * 95, .y = 10 + step * 120, .state = touch_state::kDrag}}));
    }
    all.push_back(wheel);
    all.push_back({"buttons, motion and the middle button",
                   {{.left = true, .dx = -32768, .dy = 32767, .touches = {}},
                    {.left = true, .right = true, .dx = 1, .dy = -1, .touches = {}},
                    {},
                    fingers({{.id = 5, .x = 0, .y = 0}}),
                    fingers({{.id = 5, .x = 0, .y = 0}}, true),
                    fingers({{.id = 5, .x = 600, .y = 0, .state = touch_state::kDrag}}, true),
                    fingers({{.id = 5, .x = 600, .y = 0}}),
                    fingers({{.id = 5, .x = 600, .y = 0}}, true),
                    fingers({{.id = 5, .x = 600, .y = 0}}),
                    fingers({{.id = 5, .x = -600, .y = 0}, {.id = 6, .x = 0, .y = 0}}, true),
                    fingers({{.id = 5, .x = -600, .y = 0}, {.id = 6, .x = 0, .y = 0, .size = 3}}),
                    fingers({{.id = 5, .x = -600, .y = 0}, {.id = 6, .x = 0, .y = 0, .size = 3}},
                            false, true),
                    {},
                    // The middle's edges: -350..350 is the middle button.
                    fingers({{.id = 7, .x = 350, .y = 0}}),
                    fingers({{.id = 7, .x = 350, .y = 0}}, true),
                    fingers({{.id = 7, .x = 351, .y = 0}}),
                    fingers({{.id = 7, .x = 351, .y = 0}}, true),
                    fingers({{.id = 7, .x = -351, .y = 0}}),
                    fingers({{.id = 7, .x = -351, .y = 0}}, false, true),
                    {}}});
    Script many{"fifteen fingers", {}};
    std::vector<Touch> fifteen;
    for (int i = 0; i < 15; ++i) {
        fifteen.push_back({.id = i, .x = -1000 + i * 140, .y = i * 100});
    }
    many.reports.push_back(fingers(fifteen));
    for (Touch& t : fifteen) {
        t.state = touch_state::kLifted;
    }
    many.reports.push_back(fingers(fifteen));
    all.push_back(many);
    Script slow{"the module's parameters", wheel.reports};
    slow.reports.insert(slow.reports.end(), all[3].reports.begin(), all[3].reports.end());
    slow.parameters.emulate3Button = false;
    slow.parameters.scrollSpeed = 63;
    all.push_back(slow);
    return all;
}

constexpr const char* kParameters = "/sys/module/hid_magicmouse/parameters/";

void setParameters(const detail::DriverParameters& p) {
    writeSysfs(std::string(kParameters) + "emulate_3button", p.emulate3Button ? "Y" : "N");
    writeSysfs(std::string(kParameters) + "emulate_scroll_wheel", p.emulateScrollWheel ? "Y" : "N");
    writeSysfs(std::string(kParameters) + "scroll_speed", std::to_string(p.scrollSpeed));
}

class TranslationAgainstTheDriver : public testing::TestWithParam<Script> {
protected:
    void SetUp() override { QB_VM_REQUIRE_MAGIC_MOUSE(); }
    void TearDown() override { setParameters({}); }
};

TEST_P(TranslationAgainstTheDriver, EveryReportGivesTheDriversEvents) {
    const Script& script = GetParam();
    setParameters(script.parameters); // the driver reads them at probe and at every report
    ASSERT_EQ(detail::readDriverParameters(), script.parameters) << "read back from the module";
    auto mouse = MagicMouse::create(Model::MagicMouse2Usb);
    RawNode node(mouse->waitForEventNode(deadlineIn(kNodeWait)));
    ASSERT_TRUE(mouse->waitForOpen(deadlineIn(kEventWait)));
    detail::MagicMouseTranslator translator(0x12, detail::readDriverParameters());

    int step = 0;
    for (const Report& report : script.reports) {
        ++step;
        const Bytes bytes = encodeReport(Model::MagicMouse2Usb, report);
        const int marker = 1000 + step;
        const Bytes markerBytes =
            encodeReport(Model::MagicMouse2Usb,
                         {.left = report.left, .right = report.right, .dy = marker, .touches = {}});
        std::vector<input_event> expected;
        ASSERT_TRUE(translator.translate(bytes, now(), expected));
        std::vector<input_event> markerEvents;
        translator.translate(markerBytes, now(), markerEvents);
        mouse->sendRaw(bytes);
        mouse->sendRaw(markerBytes);
        std::vector<input_event> got;
        for (;;) {
            auto frame = node.frame(deadlineIn(kEventWait));
            ASSERT_TRUE(frame) << script.name << ", step " << step << ": no marker";
            if (has(*frame, EV_REL, REL_Y) && frame->size() == 2 && (*frame)[0].value == marker) {
                break;
            }
            got.insert(got.end(), frame->begin(), frame->end());
        }
        EXPECT_EQ(lines(got), lines(expected)) << script.name << ", step " << step;
        EXPECT_EQ(lines(markerEvents),
                  (std::vector<std::string>{"REL_Y " + std::to_string(marker), "SYN_REPORT 0"}));
    }
}

std::string scriptTestName(const testing::TestParamInfo<Script>& param) {
    std::string name = param.param.name;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, TranslationAgainstTheDriver, testing::ValuesIn(scripts()),
                         scriptTestName);

// The hand-built device advertises what the driver's node does, axis by axis.
TEST(RawMouseDevice, HasTheDriversAxesRangesAndResolutions) {
    QB_VM_REQUIRE_MAGIC_MOUSE();
    auto mouse = MagicMouse::create(Model::MagicMouse2Usb);
    EvdevReader driver(mouse->waitForEventNode(deadlineIn(kNodeWait)));
    const auto built = detail::makeRawMouseDevice({"x", 3, 0x05ac, 0x0269, 0}, {});
    ASSERT_TRUE(built);
    for (unsigned code = 0; code < ABS_CNT; ++code) {
        const bool theirs = libevdev_has_event_code(driver.device(), EV_ABS, code) != 0;
        ASSERT_EQ(libevdev_has_event_code(built.get(), EV_ABS, code) != 0, theirs)
            << codeName(EV_ABS, code);
        if (!theirs) {
            continue;
        }
        const input_absinfo* a = libevdev_get_abs_info(driver.device(), code);
        const input_absinfo* b = libevdev_get_abs_info(built.get(), code);
        EXPECT_EQ(b->minimum, a->minimum) << codeName(EV_ABS, code);
        EXPECT_EQ(b->maximum, a->maximum) << codeName(EV_ABS, code);
        EXPECT_EQ(b->fuzz, a->fuzz) << codeName(EV_ABS, code);
        EXPECT_EQ(b->resolution, a->resolution) << codeName(EV_ABS, code);
    }
    for (const unsigned type : {unsigned{EV_KEY}, unsigned{EV_REL}}) {
        for (unsigned code = 0; code < KEY_CNT; ++code) {
            EXPECT_EQ(libevdev_has_event_code(built.get(), type, code),
                      libevdev_has_event_code(driver.device(), type, code))
                << codeName(type, code);
        }
    }
    EXPECT_EQ(libevdev_get_num_slots(built.get()), libevdev_get_num_slots(driver.device()));
}

// A Magic Mouse 2 that refused the driver's switch-on and its retry (as after a reconnection):
// it clicks and moves, but no touch reaches its node, until the program switches it on
// through its hidraw node.
TEST(SwitchOnThroughHidraw, BringsBackAMagicMouse2TheDriverGaveUpOn) {
    QB_VM_REQUIRE_MAGIC_MOUSE();
    auto mouse = MagicMouse::create(Model::MagicMouse2Bluetooth, refusing(2));
    const std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));
    EvdevReader reader(node);
    // The driver's probe, and its one retry 500 ms later.
    const auto tried = deadlineIn(std::chrono::seconds(3));
    while (mouse->featureRequests().size() < 2 && Clock::now() < tried) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(mouse->featureRequests().size(), 2U) << "the driver's switch-on and its retry";
    EXPECT_FALSE(mouse->touchReportsOn());

    // A click made with a finger on the surface, as every click is: the button and no contact.
    mouse->send({.left = true, .touches = {{.id = 1, .x = 0, .y = 0}}});
    auto frame = reader.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(has(*frame, EV_KEY, BTN_LEFT));
    EXPECT_FALSE(has(*frame, EV_ABS, ABS_MT_TRACKING_ID));
    mouse->sendButtons(false, false);
    ASSERT_TRUE(reader.nextFrame(deadlineIn(kEventWait)));

    std::atomic<int> result{-1};
    detail::TouchSwitcher switcher([&](std::function<void()> job) {
        job(); // the test's "main thread" is the switcher's own
        return true;
    });
    ASSERT_TRUE(switcher.request(node, [&](int error) { result = error; }));
    const auto answered = deadlineIn(kEventWait);
    while (result.load() < 0 && Clock::now() < answered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(mouse->touchReportsOn());
    mouse->sendTouches({{.id = 1, .x = 100, .y = 100}});
    frame = reader.nextFrame(deadlineIn(kEventWait));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(has(*frame, EV_ABS, ABS_MT_TRACKING_ID)) << "the touch surface is back";
}

TEST(SwitchOnThroughHidraw, AMouseThatKeepsRefusingGivesTheError) {
    QB_VM_REQUIRE_MAGIC_MOUSE();
    auto mouse = MagicMouse::create(Model::MagicMouse2Bluetooth, refusing(9));
    const std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));
    EXPECT_EQ(detail::switchTouchReportsOn(node), EIO);
    EXPECT_FALSE(mouse->touchReportsOn());
    EXPECT_EQ(detail::switchTouchReportsOn("/dev/input/event999"), ENODEV);
}

} // namespace
} // namespace qb::vmtest
