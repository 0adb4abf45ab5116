// SPDX-License-Identifier: GPL-3.0-or-later
// The battery as the HID layer lays it out in sysfs, in a tree of real files and links, and
// its read away from the main thread: a FIFO in place of the capacity attribute holds the read
// up as a device that does not answer yet would, while the main loop goes on turning.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "battery.h"
#include "loop_gap.h"
#include "main_thread_queue.h"
#include "timeouts.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWaitMs = 3000;
const std::string kNode = "/dev/input/event5";

// Processes events until `done` holds or the time is up.
template <typename Condition> bool waitUntil(Condition done, int ms = kWaitMs) {
    const QDeadlineTimer deadline(static_cast<qint64>(ms * test::timeoutScale()));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A sysfs tree as the kernel makes it for a Bluetooth Magic Mouse 2: the HID device with its
// input device and event node, and the battery below it in the power_supply class.
class SysfsTree {
public:
    SysfsTree() : root_(dir_.path().toStdString()) {
        hid_ = root_ / "devices/virtual/misc/uhid/0005:004C:0269.0001";
        fs::create_directories(hid_ / "input/input7/event5");
        fs::create_directories(root_ / "bus/hid");
        fs::create_directories(root_ / "class/input");
        fs::create_directory_symlink("../../../../../bus/hid", hid_ / "subsystem");
        fs::create_directory_symlink(
            "../../devices/virtual/misc/uhid/0005:004C:0269.0001/input/input7/event5",
            root_ / "class/input/event5");
    }

    [[nodiscard]] const fs::path& root() const { return root_; }
    [[nodiscard]] fs::path supply() const { return hid_ / "power_supply/hid-battery"; }

    // The battery with these attributes; a capacity of nullopt is a FIFO nobody writes yet.
    void addBattery(const std::optional<std::string>& capacity, const std::string& status,
                    const std::string& type = "Battery\n") {
        fs::create_directories(supply());
        writeFile(supply() / "type", type);
        writeFile(supply() / "status", status);
        if (capacity) {
            writeFile(supply() / "capacity", *capacity);
        } else {
            ASSERT_EQ(::mkfifo((supply() / "capacity").c_str(), 0600), 0);
        }
    }
    void removeHidSubsystem() { fs::remove(hid_ / "subsystem"); }

    // Writes `text` into the FIFO once a read has opened it; false if none did in time. From
    // any thread.
    [[nodiscard]] bool answer(const std::string& text) const {
        // Without a reader a non-blocking open for writing fails with ENXIO.
        const auto open = [this] {
            return ::open((supply() / "capacity").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        };
        int fd = open();
        const QDeadlineTimer deadline(static_cast<qint64>(kWaitMs * test::timeoutScale()));
        while (fd < 0 && errno == ENXIO && !deadline.hasExpired()) {
            QThread::msleep(2);
            fd = open();
        }
        if (fd < 0) {
            return false;
        }
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    }

private:
    QTemporaryDir dir_;
    fs::path root_;
    fs::path hid_;
};

// The main thread's queue watched on the Qt loop, as the platform does.
class MainLoopQueue {
public:
    MainLoopQueue() : notifier_(queue_.fd(), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { queue_.drain(); });
    }
    MainThreadPost post() {
        return [this](std::function<void()> job) { return queue_.post(std::move(job)); };
    }

private:
    MainThreadQueue queue_;
    QSocketNotifier notifier_;
};

TEST(BatteryFiles, AreFoundBelowTheMouseHidDevice) {
    struct Case {
        const char* what;
        std::optional<std::string> capacity; // no battery at all when "none"
        std::string status;
        std::string type;
        bool hidParent;
        std::optional<BatteryState> expected;
    };
    const Case cases[] = {
        {"discharging", "55\n", "Discharging\n", "Battery\n", true, BatteryState{55, false}},
        {"charging", "9\n", "Charging\n", "Battery\n", true, BatteryState{9, true}},
        {"no battery (the first model)", "none", "", "", true, std::nullopt},
        {"a supply that is no battery", "55\n", "", "Mains\n", true, std::nullopt},
        {"no HID device above the node", "55\n", "Discharging\n", "Battery\n", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SysfsTree tree;
        if (c.capacity != "none") {
            tree.addBattery(c.capacity, c.status, c.type);
        }
        if (!c.hidParent) {
            tree.removeHidSubsystem();
        }
        EXPECT_EQ(readMouseBattery(kNode, tree.root()), c.expected) << c.what;
    }
    SysfsTree tree;
    tree.addBattery("55\n", "Discharging\n");
    for (const char* node : {"", "/dev/input/event6", "/dev/input/event", "/dev/input/event5x",
                             "/dev/input/../input/event5/.."}) {
        EXPECT_FALSE(readMouseBattery(node, tree.root()).has_value()) << node;
    }
    EXPECT_EQ(readMouseBattery("event5", tree.root()), (BatteryState{55, false}));
}

TEST(BatteryReader, ReadsWhileTheMainLoopTurnsAndAnswersOnTheMainThread) {
    SysfsTree tree;
    tree.addBattery(std::nullopt, "Discharging\n");
    MainLoopQueue queue;
    BatteryReader reader(queue.post(), tree.root());
    // The longest time the loop did not turn, from before the read to its answer.
    test::LoopGapMeter gaps;
    // The device answers after 2 s, as a Bluetooth mouse asked for its level may.
    bool deviceAnswered = false;
    std::thread device([&] {
        std::this_thread::sleep_for(2s);
        deviceAnswered = tree.answer("8\n");
    });

    std::optional<std::optional<BatteryState>> answer;
    bool onMainThread = false;
    gaps.start();
    reader.read(kNode, [&](std::optional<BatteryState> state) {
        answer = state;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_TRUE(reader.reading());
    const bool answered = waitUntil([&] { return answer.has_value(); }, kWaitMs + 2000);
    device.join();
    ASSERT_TRUE(deviceAnswered) << "the read never opened the capacity attribute";
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answer, (BatteryState{8, false}));
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(reader.reading());
    // A read on the main thread would leave a gap of the device's whole delay. The grab gives
    // up on the main thread after 1 s; a loop that only waits for its turn stays far below.
    EXPECT_LT(gaps.longest(), 1000) << "the main loop stood still while the battery was read";
}

TEST(BatteryReader, OneReadAtATimeAndOnlyTheLastWaitingOneRunsAfter) {
    SysfsTree tree;
    tree.addBattery(std::nullopt, "Discharging\n");
    MainLoopQueue queue;
    BatteryReader reader(queue.post(), tree.root());
    std::vector<std::pair<int, std::optional<BatteryState>>> answers;
    for (int request = 1; request <= 3; ++request) {
        reader.read(kNode, [&answers, request](std::optional<BatteryState> state) {
            answers.emplace_back(request, state);
        });
    }
    ASSERT_TRUE(tree.answer("30\n"));
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    // The second read opens the FIFO anew, so this write cannot reach the first one.
    ASSERT_TRUE(tree.answer("31\n"));
    ASSERT_TRUE(waitUntil([&] { return answers.size() >= 2; }));
    const std::vector<std::pair<int, std::optional<BatteryState>>> expected = {
        {1, BatteryState{30, false}}, {3, BatteryState{31, false}}};
    EXPECT_EQ(answers, expected);
    EXPECT_FALSE(reader.reading());
}

TEST(BatteryReader, GoingAwayDoesNotWaitForAReadThatHangs) {
    SysfsTree tree;
    tree.addBattery(std::nullopt, "Discharging\n");
    MainLoopQueue queue;
    bool answered = false;
    auto reader = std::make_unique<BatteryReader>(queue.post(), tree.root());
    reader->read(kNode, [&](std::optional<BatteryState>) { answered = true; });
    // Would never return if it waited for the read: the FIFO is written only afterwards.
    reader.reset();
    // Let the read end, so that its thread does not outlive the test; it posts nothing.
    ASSERT_TRUE(tree.answer("40\n"));
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace qb
