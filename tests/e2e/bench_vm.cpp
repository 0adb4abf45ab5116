// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the whole program on the real kernel, printed as "BENCH <name> <value> <unit>"
// lines (figures, never pass/fail: it runs under an emulated CPU, compare only within one run):
//   tap-to-action: from the lift's report to the synthesized button on the program's device,
//                  minus the fixed 80 ms (p50, p99);
//   pass-through:  the latency a grab adds to a motion packet, the program's against
//                  interception-tools ("interception -g NODE | uinput -d NODE") on the same
//                  mouse in the same run (p50, p99 and their ratio);
//   CPU and memory: the program as its own process (gestures on, window built) over 60 s idle
//                  and 60 s of a 125 Hz touch stream, from /proc; its resident memory.
// QB_BENCH_SECONDS shortens the two CPU windows (for a quick look).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mouse_grab.h"
#include "program.h"
#include "scenario.h"
#include "vmtest/vm_env.h"

namespace qb::e2e {
namespace {

using namespace vmtest;
using std::chrono::milliseconds;

constexpr int kTaps = 40;
constexpr int kPackets = 300;
constexpr milliseconds kPacketGap{12};
constexpr double kTapDelayMs = 80.0;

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

// Motion packets written to the mouse, each timed from just before its uhid write to the time
// stamp of its REL_X event on `reader` (the device the consumer reads).
std::vector<double> motionLatencies(MagicMouse& mouse, EvdevReader& reader) {
    std::vector<double> ms;
    (void)reader.readFor(milliseconds(50));
    for (int i = 0; i < kPackets; ++i) {
        const auto sent = Clock::now();
        mouse.sendMotion(3, 0);
        const auto deadline = deadlineIn(kEventWait);
        while (auto event = reader.nextEvent(deadline)) {
            if (event->type == EV_REL && event->code == REL_X) {
                ms.push_back(msSince(*event, sent));
                break;
            }
        }
        std::this_thread::sleep_for(kPacketGap);
    }
    return ms;
}

// The event node of a device with this name that is neither `except` nor one of ours.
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
    return {};
}

// interception -g NODE | uinput -d NODE, as two children joined by a pipe.
struct Interception {
    pid_t intercept = -1;
    pid_t uinput = -1;
    ~Interception() {
        for (const pid_t pid : {intercept, uinput}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }
};

bool startInterception(Interception& tools, const std::string& node) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return false;
    }
    tools.intercept = ::fork();
    if (tools.intercept == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execl("/usr/bin/interception", "interception", "-g", node.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    tools.uinput = ::fork();
    if (tools.uinput == 0) {
        ::dup2(pipeFds[0], STDIN_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execl("/usr/bin/uinput", "uinput", "-d", node.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return tools.intercept > 0 && tools.uinput > 0;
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

double residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return NAN;
}

int benchmark(Program& program) {
    // Tap to action: one-finger taps, mapped to the left button.
    Stage stage(program);
    const Scenario oneTap{"tap", {}, {tap(1)}, {}, {}, true};
    stage.prepare(Model::MagicMouse2Bluetooth, oneTap);
    const std::string mouseNode = stage.mouseNode();
    std::vector<double> tapMs;
    for (int i = 0; i < kTaps; ++i) {
        const Outcome out = stage.play(oneTap);
        if (out.ownMsAfterLift) {
            tapMs.push_back(*out.ownMsAfterLift - kTapDelayMs);
        }
    }
    figure("tap_to_action_minus_80ms_p50", percentile(tapMs, 50), "ms");
    figure("tap_to_action_minus_80ms_p99", percentile(tapMs, 99), "ms");
    figure("tap_samples", static_cast<double>(tapMs.size()), "taps");

    // Pass-through: nobody grabbing, the program grabbing, interception-tools grabbing.
    onMain([&] { program.controller().pause(); });
    EvdevReader direct = monotonicReader(mouseNode);
    const auto directMs = motionLatencies(*stage.mouse(), direct);
    stage.switchOn();
    const auto programMs = motionLatencies(*stage.mouse(), *stage.clone());
    onMain([&] { program.controller().pause(); });

    std::vector<double> toolMs;
    {
        Interception tools;
        if (startInterception(tools, mouseNode)) {
            const std::string toolNode =
                findNode(stage.mouse()->name(), mouseNode, deadlineIn(kNodeWait));
            if (!toolNode.empty()) {
                EvdevReader toolReader = monotonicReader(toolNode);
                toolMs = motionLatencies(*stage.mouse(), toolReader);
            }
        }
    }
    const double d50 = percentile(directMs, 50);
    const double d99 = percentile(directMs, 99);
    figure("motion_direct_p50", d50, "ms");
    figure("motion_direct_p99", d99, "ms");
    figure("motion_program_p50", percentile(programMs, 50), "ms");
    figure("motion_program_p99", percentile(programMs, 99), "ms");
    figure("motion_interception_p50", percentile(toolMs, 50), "ms");
    figure("motion_interception_p99", percentile(toolMs, 99), "ms");
    const double added50 = percentile(programMs, 50) - d50;
    const double added99 = percentile(programMs, 99) - d99;
    const double tool50 = percentile(toolMs, 50) - d50;
    const double tool99 = percentile(toolMs, 99) - d99;
    figure("added_program_p50", added50, "ms");
    figure("added_program_p99", added99, "ms");
    figure("added_interception_p50", tool50, "ms");
    figure("added_interception_p99", tool99, "ms");
    figure("added_ratio_p50", added50 / tool50, "x");
    figure("added_ratio_p99", added99 / tool99, "x");

    // CPU and memory of the program as its own process. The in-process program lets go first.
    onMain([&] { program.controller().applicationWillTerminate(); });
    int out[2];
    if (::pipe(out) != 0) {
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(QB_E2E_HOLDER, QB_E2E_HOLDER, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[256] = {};
    const ssize_t got = ::read(out[0], buffer, sizeof buffer - 1);
    if (got <= 0 || std::strncmp(buffer, "ready", 5) != 0) {
        std::printf("the program process did not start: %s\n", buffer);
        return 1;
    }
    std::this_thread::sleep_for(milliseconds(500));
    figure("resident_memory_window_built", residentMiB(child), "MiB");

    int seconds = 60;
    if (const char* s = std::getenv("QB_BENCH_SECONDS")) {
        seconds = std::max(1, std::atoi(s));
    }
    const double idle0 = cpuSeconds(child);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double idle1 = cpuSeconds(child);
    figure("cpu_idle_" + std::to_string(seconds) + "s", idle1 - idle0, "s");

    // Two resting fingers that tremble by 8 units: contact frames at 125 Hz, no wheel, no tap.
    const auto period = std::chrono::microseconds(8000);
    auto next = Clock::now();
    const auto end = next + std::chrono::seconds(seconds);
    const double stream0 = cpuSeconds(child);
    int frames = 0;
    while (Clock::now() < end) {
        auto touches = fingers(2, frames == 0 ? touch_state::kStart : touch_state::kDrag);
        touches[0].x += (frames % 2) * 8;
        stage.mouse()->sendTouches(touches);
        ++frames;
        next += period;
        std::this_thread::sleep_until(next);
    }
    const double stream1 = cpuSeconds(child);
    stage.mouse()->sendTouches(fingers(2, touch_state::kLifted));
    figure("cpu_touch_stream_125hz_" + std::to_string(seconds) + "s", stream1 - stream0, "s");
    figure("touch_stream_reports", frames, "reports");
    figure("resident_memory_after_stream", residentMiB(child), "MiB");
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    ::close(out[0]);
    return 0;
}

} // namespace
} // namespace qb::e2e

int main(int argc, char** argv) {
    if (!qb::vmtest::insideVm()) {
        std::printf("SKIPPED: the benchmark runs inside the test VM (tests/e2e/run-bench.sh)\n");
        return 77;
    }
    return qb::e2e::runBesideEventLoop(argc, argv, [](int, char**) {
        qb::e2e::Program* program = nullptr;
        qb::e2e::onMain([&] {
            program = new qb::e2e::Program(qb::e2e::buildDataDir());
            program->launch();
        });
        int result = 1;
        try {
            result = qb::e2e::benchmark(*program);
        } catch (const std::exception& e) {
            std::printf("benchmark failed: %s\n", e.what());
        }
        qb::e2e::onMain([&] { delete program; });
        return result;
    });
}
