// SPDX-License-Identifier: GPL-3.0-or-later
// Instruction counts on the host, under callgrind (tests/e2e/run-bench.sh runs it):
//   "frame":  one four-finger contact frame (its positions trembling, as resting fingers'
//             do) through the frame filter, the reader's hand-off (the main-thread queue and
//             its eventfd, watched by a QSocketNotifier as the platform does), one iteration
//             of the real Qt event loop that wakes for it, the sensor client, the main
//             thread's receive and the recognizer;
//   "wheel":  one grabbed wheel packet through the tap handler (the main thread's side of a
//             packet: the channel hand-over and Controller::handle);
//   "click":  a button-down packet and its up through the same path, no fingers resting.
// A packet of motion alone never reaches the handler: the reader writes it to the clone itself
// (its cost is in the pass-through latency measured in the VM).
// Each part runs kIterations times between CALLGRIND_TOGGLE_COLLECT marks and dumps its own
// stats; without valgrind it just runs.
// With --cpu (run natively, not under callgrind): the CPU time of the whole process, as a share
// of one core, over QB_BENCH_SECONDS (default 20) of the real event loop with the 0.2 s
// refresh and the window hidden, first idle, then with a thread that stands in for the reader
// and queues a trembling two-finger frame every 8 ms (125 Hz) through the platform's queue.
// The permission checks of the refresh are the real ones (the program's cached answers); no
// device is opened or made.
// With --timers (natively): how late the 80 ms tap delay ends, the platform's timerfd
// deadline against Qt's precise single-shot timer, 200 samples each, interleaved one by one,
// with the 0.2 s refresh running (about 35 s).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>

#include <valgrind/callgrind.h>

#include "controller.h"
#include "controller_access.h"
#include "fake_platform.h"
#include "frame_filter.h"
#include "grab_channel.h"
#include "linux_platform.h"
#include "main_thread_queue.h"
#include "permissions.h"
#include "settings_store.h"

namespace qb {
namespace {

constexpr int kIterations = 2000;
constexpr std::uint64_t kMouse = 0x0d41;

// The host has no Magic Mouse, no uinput and no desktop: the recording platform accepts the
// sensor and the grab without a device (their functions are captured) and output goes nowhere
// but its record. The clock is the real one, so its reads are counted as in the program.
class BenchPlatform final : public test::FakePlatform {
public:
    double now() override { return real_.now(); }
    bool mayPostInput() override { return realChecks ? permissions_.mayPostInput() : postAllowed; }
    bool mayWatchInput() override {
        return realChecks ? permissions_.mayWatchInput({}) : watchAllowed;
    }
    bool realChecks = false;
    LinuxPlatform& real() { return real_; }

private:
    LinuxPlatform real_;
    // The program's own answers: kept until inotify reports a change, as LinuxPlatform does.
    PermissionWatch permissions_;
};

void deliver(detail::GrabChannel& channel, std::initializer_list<GrabEvent> events,
             std::uint64_t& seq) {
    {
        const std::lock_guard lock(channel.mutex);
        channel.pendingSeq = ++seq;
        channel.answered = false;
        channel.question = detail::GrabQuestion{};
        for (const GrabEvent& e : events) {
            channel.question.events[channel.question.count++] = e;
        }
    }
    auto shared = std::shared_ptr<detail::GrabChannel>(&channel, [](detail::GrabChannel*) {});
    detail::deliverGrabPacket(shared, seq);
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the loop for `seconds` with the program's refresh timer; `stream` queues frames at
// 125 Hz from a thread meanwhile. Prints the process's CPU share of one core. `bare` is the
// floor under it: the same timer and the same wake-ups doing nothing at all (an empty slot,
// a thread that only writes an eventfd the loop watches and reads).
void cpuShare(const char* name, Controller& controller, MainThreadQueue& queue, QBClient client,
              int seconds, bool stream, bool bare = false) {
    QTimer refresh;
    refresh.setInterval(static_cast<int>(Controller::refreshInterval * 1000));
    QObject::connect(&refresh, &QTimer::timeout, &controller, [&controller, bare] {
        if (!bare) {
            controller.refresh();
        }
    });
    refresh.start();
    const int bareFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    QSocketNotifier bareNotifier(bareFd, QSocketNotifier::Read);
    QObject::connect(&bareNotifier, &QSocketNotifier::activated, &bareNotifier, [bareFd] {
        std::uint64_t ignored = 0;
        [[maybe_unused]] const ssize_t n = ::read(bareFd, &ignored, sizeof ignored);
    });
    std::atomic<bool> stop{false};
    std::thread reader;
    const double cpu0 = processCpuSeconds();
    const double wall0 = monotonicSeconds();
    int frames = 0;
    if (stream) {
        reader = std::thread([&] {
            std::array<detail::TouchRecord, 2> records{
                {{1, detail::touchState::touching, 0.4F, 0.5F},
                 {2, detail::touchState::touching, 0.6F, 0.5F}}};
            detail::ContactFrame frame;
            auto next = std::chrono::steady_clock::now();
            while (!stop) {
                if (bare) {
                    const std::uint64_t one = 1;
                    [[maybe_unused]] const ssize_t n = ::write(bareFd, &one, sizeof one);
                } else {
                    records[0].x = 0.4F + 0.002F * static_cast<float>(frames % 2);
                    detail::filterFrame(records.data(), records.size(), frame);
                    queue.postFrame(client, frame);
                }
                ++frames;
                next += std::chrono::microseconds(8000);
                std::this_thread::sleep_until(next);
            }
        });
    }
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    stop = true;
    if (reader.joinable()) {
        reader.join();
    }
    ::close(bareFd);
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = monotonicSeconds() - wall0;
    std::printf("BENCH host_cpu_%s %.4f %% of a core (%.3f s CPU in %.1f s", name,
                100.0 * cpu / wall, cpu, wall);
    if (stream) {
        std::printf(", %d frames, %.1f us a frame", frames, 1e6 * cpu / std::max(frames, 1));
    }
    std::printf(")\n");
    std::fflush(stdout);
}

double percentileOf(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1));
    return values.empty() ? 0.0 : values[index];
}

void timerLateness(Controller& controller, LinuxPlatform& real) {
    constexpr int samples = 200;
    constexpr double delay = 0.080;
    QTimer refresh;
    refresh.setInterval(static_cast<int>(Controller::refreshInterval * 1000));
    QObject::connect(&refresh, &QTimer::timeout, &controller,
                     [&controller] { controller.refresh(); });
    refresh.start();
    std::vector<double> qtLate;
    std::vector<double> deadlineLate;
    std::function<void()> next;
    next = [&] {
        if (deadlineLate.size() == samples) {
            QCoreApplication::exit(0);
            return;
        }
        if (qtLate.size() == deadlineLate.size()) {
            const double start = monotonicSeconds();
            QTimer::singleShot(80, Qt::PreciseTimer, &controller, [&, start] {
                qtLate.push_back((monotonicSeconds() - start - delay) * 1000.0);
                next();
            });
        } else {
            const double start = real.now();
            real.schedule(delay, [&, start] {
                deadlineLate.push_back((monotonicSeconds() - start - delay) * 1000.0);
                next();
            });
        }
    };
    next();
    QCoreApplication::exec();
    std::printf("BENCH host_tap_delay_late_qt_single_shot_p50 %.3f ms\n", percentileOf(qtLate, 50));
    std::printf("BENCH host_tap_delay_late_qt_single_shot_p99 %.3f ms\n", percentileOf(qtLate, 99));
    std::printf("BENCH host_tap_delay_late_timerfd_p50 %.3f ms\n", percentileOf(deadlineLate, 50));
    std::printf("BENCH host_tap_delay_late_timerfd_p99 %.3f ms\n", percentileOf(deadlineLate, 99));
    std::fflush(stdout);
}

bool pollable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0;
}

} // namespace
} // namespace qb

int main(int argc, char** argv) {
    using namespace qb;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString dir = QDir::tempPath() + QStringLiteral("/qb-bench-host.conf");
    SettingsStore settings(dir);
    BenchPlatform platform;
    platform.mice = {kMouse};
    platform.tray = false;
    Controller controller(platform, settings, QString(), QDir::tempPath() + "/qb-bench-host.sock");
    qb::controller() = &controller;
    controller.buildWindow();
    controller.reconnect();
    QCheckBox* gesturesSwitch = test::ControllerAccess(controller).gesturesSwitch();
    gesturesSwitch->setChecked(true);
    controller.toggle();
    if (platform.client == nullptr || !platform.handler || !gesturesSwitch->isChecked()) {
        std::printf("the controller did not switch on\n");
        return 1;
    }

    std::array<detail::TouchRecord, 4> records{};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i] = {static_cast<std::int32_t>(i + 1), detail::touchState::touching,
                      0.2F + 0.15F * static_cast<float>(i), 0.5F};
    }
    // The platform's own hand-off, watched by the program's loop.
    MainThreadQueue& queue = platform.real().mainThreadQueue();
    if (argc > 1 && std::strcmp(argv[1], "--timers") == 0) {
        platform.realChecks = true;
        timerLateness(controller, platform.real());
        controller.pause();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--cpu") == 0) {
        int seconds = 20;
        if (const char* s = std::getenv("QB_BENCH_SECONDS")) {
            seconds = std::max(1, std::atoi(s));
        }
        platform.realChecks = true;
        cpuShare("idle_window_hidden", controller, queue, platform.client, seconds, false);
        cpuShare("floor_idle_bare_5hz_timer", controller, queue, platform.client, seconds, false,
                 true);
        cpuShare("touch_stream_125hz", controller, queue, platform.client, seconds, true);
        cpuShare("floor_stream_bare_125hz_wakeups", controller, queue, platform.client, seconds,
                 true, true);
        controller.pause();
        return 0;
    }
    detail::ContactFrame frame;
    int tremble = 0;
    const auto oneFrame = [&] {
        records[0].x = 0.2F + 0.001F * static_cast<float>(++tremble % 3);
        detail::filterFrame(records.data(), records.size(), frame);
        queue.postFrame(platform.client, frame);
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 100; ++i)
        oneFrame(); // warm: the touch is in progress
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < kIterations; ++i)
        oneFrame();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("frame");
    const auto lift = [&] {
        platform.client(0, nullptr, nullptr, nullptr);
        QCoreApplication::processEvents();
    };
    lift();
    if (pollable(queue.fd())) {
        std::printf("a frame was left in the queue\n");
        return 1;
    }

    // The floors under "frame": what waking the main loop costs with no work at all, by an
    // eventfd under a QSocketNotifier (the way frames come) and by Qt's posted event (the
    // way a queued call comes); and one iteration of the loop with nothing to do.
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    QSocketNotifier wakeNotifier(wakeFd, QSocketNotifier::Read);
    QObject::connect(&wakeNotifier, &QSocketNotifier::activated, &wakeNotifier, [wakeFd] {
        std::uint64_t ignored = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd, &ignored, sizeof ignored);
    });
    const auto wakeByFd = [wakeFd] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
        QCoreApplication::processEvents();
    };
    QObject sink;
    const auto wakeByEvent = [&sink] {
        QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    };
    const auto idleIteration = [] { QCoreApplication::processEvents(); };
    for (const auto& [name, part] :
         {std::pair<const char*, std::function<void()>>{"wakeup_fd", wakeByFd},
          {"wakeup_posted_event", wakeByEvent},
          {"loop_iteration", idleIteration}}) {
        for (int i = 0; i < 100; ++i)
            part();
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < kIterations; ++i)
            part();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
    }
    ::close(wakeFd);

    detail::GrabChannel channel;
    channel.handler = platform.handler;
    std::uint64_t seq = 0;
    const GrabEvent wheel{grabEvent::scrollWheel, 0, kMouse, 0};
    for (int i = 0; i < 100; ++i)
        deliver(channel, {wheel}, seq);
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < kIterations; ++i)
        deliver(channel, {wheel}, seq);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("wheel");

    const GrabEvent down{grabEvent::leftDown, 0, kMouse, 0};
    const GrabEvent up{grabEvent::leftUp, 0, kMouse, 0};
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < kIterations; ++i) {
        deliver(channel, {down}, seq);
        deliver(channel, {up}, seq);
    }
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("click");
    // The 0.2 s refresh with nothing changed, the window hidden and then shown (the
    // permission checks of the fake platform cost nothing here; the real ones are syscalls).
    for (const bool shown : {false, true}) {
        if (shown) {
            controller.show();
        }
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < kIterations; ++i)
            controller.refresh();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(shown ? "refresh_window_shown" : "refresh_window_hidden");
    }
    std::printf("iterations %d\n", kIterations);
    controller.pause();
    return 0;
}
