// SPDX-License-Identifier: GPL-3.0-or-later
// The first action after a start and after a reconnection reaches a desktop that opens a new
// input device only a moment after it appears, as libinput in a compositor or the X server
// does. The readers here notice a new device of the program's by its sysfs entry and open its
// node 30 ms later. The program is driven as a quick user would: launch, tick the checkbox,
// click at once, tap; unplug, plug another mouse in, reconnect, the same again.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <linux/input.h>

#include <gtest/gtest.h>

#include "actions.h"
#include "e2e_main.h"
#include "gesture_slot.h"
#include "program.h"
#include "scenario.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vmtest::Clock;
using vmtest::Deadline;
using vmtest::deadlineIn;
using vmtest::EvdevReader;
using vmtest::MagicMouse;
using vmtest::Model;
using Lines = std::vector<std::string>;

// The delay of a desktop that opens a device once udev has told it of the device: 20-50 ms.
constexpr auto kOpenDelay = 30ms;
constexpr auto kAppearWait = 20s;

// The first line of a sysfs attribute; nothing while the file is not there yet (the kernel
// makes a device's directory before its attributes).
std::optional<std::string> readLine(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    return line;
}

std::set<std::string> inputDevices() {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it("/sys/class/input", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("input")) {
            names.insert(name);
        }
    }
    return names;
}

// Opens the node of the next new device of the program's own (phys "quillbrook/virtual") named
// `name`, kOpenDelay after it appeared. Nothing is read before the node is open.
class LateReader {
public:
    explicit LateReader(std::string name)
        : name_(std::move(name)), known_(inputDevices()), thread_([this] { watch(); }) {}
    ~LateReader() {
        stop_ = true;
        thread_.join();
    }
    LateReader(const LateReader&) = delete;
    LateReader& operator=(const LateReader&) = delete;

    // The key events read from the node within `window`; "(never opened)" when the device did
    // not appear in time.
    Lines keys(Clock::duration window) {
        const Deadline deadline = deadlineIn(kAppearWait);
        while (!opened_ && !failed_ && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        const std::lock_guard lock(mutex_);
        if (!reader_) {
            return {"(never opened: no new \"" + name_ + "\" of the program's)"};
        }
        Lines lines;
        for (const input_event& event : reader_->readFor(window)) {
            if (event.type == EV_KEY) {
                lines.push_back(vmtest::describe(event));
            }
        }
        return lines;
    }

private:
    void watch() {
        const Deadline deadline = deadlineIn(kAppearWait);
        while (!stop_ && Clock::now() < deadline) {
            for (const std::string& device : inputDevices()) {
                if (known_.contains(device)) {
                    continue;
                }
                const fs::path dir = fs::path("/sys/class/input") / device;
                const auto phys = readLine(dir / "phys");
                const auto name = readLine(dir / "name");
                if (!phys || !name) {
                    continue; // looked at again in a moment
                }
                if (*phys != "quillbrook/virtual" || *name != name_) {
                    known_.insert(device);
                    continue;
                }
                if (const std::optional<std::string> node = eventNode(dir)) {
                    std::this_thread::sleep_for(kOpenDelay);
                    const std::lock_guard lock(mutex_);
                    reader_.emplace(*node);
                    opened_ = true;
                    return;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        failed_ = true;
    }

    // The device's /dev/input/eventN once udev made it.
    static std::optional<std::string> eventNode(const fs::path& dir) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::string node = "/dev/input/" + name;
            if (name.starts_with("event") && fs::exists(node, ec)) {
                return node;
            }
        }
        return std::nullopt;
    }

    std::string name_;
    std::set<std::string> known_;
    std::mutex mutex_;
    std::optional<EvdevReader> reader_;
    std::atomic<bool> opened_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

const Lines kLeftClick{"BTN_LEFT 1", "BTN_LEFT 0"};

// The user ticks the checkbox, clicks the mouse's button at once (no finger rests, so the
// click passes unchanged, on the clone) and taps with one finger (a left click of the
// program's own, as the profile maps it here).
void switchOnClickAndTap(Program& program, MagicMouse& mouse) {
    // Gestures are off after every connection; no user ticks the box within this time.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(onMain([&program] {
        if (!program.gesturesOn()) {
            program.clickCheckbox();
        }
        return program.gesturesOn();
    }));
    mouse.sendButtons(true, false);
    mouse.sendButtons(false, false);
    // The tap must not follow the click too closely: a click voids a tap that begins within
    // 80 ms of it, as the main thread stamps them, and a busy machine can bring the two
    // stamps closer than they were sent.
    std::this_thread::sleep_for(400ms);
    mouse.sendTouches(fingers(1, vmtest::touch_state::kStart));
    std::this_thread::sleep_for(120ms);
    mouse.sendTouches(fingers(1, vmtest::touch_state::kLifted));
}

TEST(FirstAction, ReachesADesktopThatOpensNewDevicesLate) {
    QB_VM_REQUIRE_MAGIC_MOUSE();
    QB_VM_REQUIRE_DEVICE("/dev/uinput");
    auto first = MagicMouse::create(Model::MagicMouse2Bluetooth);
    // The desktop reads the mouse itself too (the kernel drops input nobody has open).
    std::optional<EvdevReader> desktopMouse(first->waitForEventNode(deadlineIn(vmtest::kNodeWait)));

    LateReader own("Quillbrook virtual input");
    std::optional<LateReader> clone(std::in_place, first->name());
    Program* program = onMain([] {
        auto* made = new Program(buildDataDir());
        if (!made->launch()) {
            delete made;
            return static_cast<Program*>(nullptr);
        }
        made->controller().profiles().setAction(action::left, tapSlot(1));
        return made;
    });
    ASSERT_NE(program, nullptr) << "the program did not launch";

    switchOnClickAndTap(*program, *first);
    EXPECT_EQ(clone->keys(500ms), kLeftClick) << "the first click after the start, on the clone";
    EXPECT_EQ(own.keys(1s), kLeftClick) << "the first tap's action after the start";

    // Another mouse: a clone of its own, made when it is connected.
    onMain([program] { program->controller().pause(); });
    desktopMouse.reset();
    first->destroy();
    auto second = MagicMouse::create(Model::MagicMouse2Bluetooth);
    clone.emplace(second->name());
    desktopMouse.emplace(second->waitForEventNode(deadlineIn(vmtest::kNodeWait)));
    ASSERT_TRUE(onMain([program] {
        program->controller().reconnect();
        return program->view().ready();
    }));
    switchOnClickAndTap(*program, *second);
    EXPECT_EQ(clone->keys(500ms), kLeftClick) << "the first click after the reconnection";
    EXPECT_EQ(own.keys(1s), kLeftClick) << "the first tap's action after the reconnection";

    onMain([program] { delete program; });
}

} // namespace
} // namespace qb::e2e

int main(int argc, char** argv) {
    return qb::e2e::runE2eTests(
        argc, argv, [] {}, [] {});
}
