// SPDX-License-Identifier: GPL-3.0-or-later
// What the bridge's VM tests share: a recording sensor client, a recording tap handler with a
// chosen answer, and the main thread. The tests run on a thread of their own while the main
// thread runs Qt's event loop, as in the program, so the tap's handler is answered there; the
// bridge is called on the main thread through onMain().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

#include "bridge.h"
#include "grab_events.h"
#include "sensor.h"
#include "virtual_input.h"
#include "vmtest/on_main.h"
#include "vmtest/vm_env.h"

namespace qb::vmtest::bridge {
using qb::vmtest::onMain;

// The sensor and the output device the tests drive, as the platform owns them in the program.
// The sensor's post is the main thread's queue; Frames::hold blocks it on the reader thread.
Sensor& testSensor();
VirtualInput& testOutput();
// On the main thread: the sensor's start as a number (1 connected, 0 not), and its status.
std::int32_t sensorStart(QBClient client);
void sensorStop();
const char* sensorStatus();
std::int32_t sensorStatusError();

struct Contact {
    std::int32_t id;
    float x;
    float y;
};
using ContactFrame = std::vector<Contact>;

// The sensor client: every frame the bridge delivers, on the main thread.
class Frames {
public:
    static void client(std::int32_t count, const std::int32_t* ids, const float* xs,
                       const float* ys);
    static std::optional<ContactFrame> next(Deadline deadline);
    // The last frame that arrives before the quiet window passes without one.
    static std::optional<ContactFrame> settle(Deadline deadline);
    static void clear();
    // While held, the sensor's post blocks the reader thread (so the kernel's buffer
    // overflows).
    static void hold(bool held);
    static std::size_t received();
};

// What reached the main thread, in the order it arrived there: "frame <n contacts>" from the
// sensor client, "grab <type>" from the grab's handler.
class Journal {
public:
    static std::vector<std::string> entries();
    static void clear();
    static void add(std::string entry);
};

struct GrabCall {
    std::uint32_t type;
    std::int64_t button;
    std::uint64_t sender;
};

enum class Answer { pass, leftToRight, drop };

// The tap handler: logs every call and answers as told; on a notification it releases the
// rewritten right button, as the program's own handler does with its held presses.
class Grab {
public:
    static void answer(Answer a);
    static GrabHandler handler();
    static std::vector<GrabCall> calls();
    static void clear();
    // Waits for a notification (grabDisabledBy*) to arrive on the main thread.
    static std::optional<std::uint32_t> waitForNotification(Deadline deadline);
};

// Stalls the main thread until released (or 5 s pass): a hung user interface.
class MainThreadStall {
public:
    MainThreadStall();
    ~MainThreadStall();
    MainThreadStall(const MainThreadStall&) = delete;
    MainThreadStall& operator=(const MainThreadStall&) = delete;
    void release();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        bool stalled = false;
    };
    std::shared_ptr<State> state_;
};

// Runs the gtest cases on a second thread while the main thread runs the event loop.
int runTestsBesideEventLoop(int argc, char** argv);

} // namespace qb::vmtest::bridge
