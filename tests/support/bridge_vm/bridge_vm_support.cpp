// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridge_vm_support.h"

#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "skip_report.h"

namespace qb::vmtest::bridge {

namespace {

// Records what reaches the main thread and lets a test thread wait for it. Callbacks on the main
// thread append to queues under a mutex and signal a condition variable; the test thread takes
// entries out with a deadline. The state is global because the sensor client is a plain function
// without a context argument, so tests clear it between steps. Holding and stalling work the other
// way round: the test sets a flag and another thread blocks on it, with a time limit so that a
// failed test cannot hang.
std::mutex frameMutex;
std::condition_variable frameArrived;
std::deque<ContactFrame> frameQueue;
std::size_t frameCount = 0;
std::mutex holdMutex;
std::condition_variable holdChanged;
bool holding = false;

std::mutex grabMutex;
std::condition_variable grabChanged;
std::vector<GrabCall> grabCalls;
std::deque<std::uint32_t> notifications;
std::atomic<Answer> grabAnswer{Answer::pass};

std::mutex journalMutex;
std::vector<std::string> journalEntries;

} // namespace

// Waits on the calling thread while frames are held, at most 10 s, and then posts even if the hold
// is still on. The lock is released before posting. Returns false when there is no application
// object or Qt refuses the call.
bool postToMain(std::function<void()> job) {
    {
        std::unique_lock lock(holdMutex);
        holdChanged.wait_for(lock, std::chrono::seconds(10), [] { return !holding; });
    }
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

Sensor& testSensor() {
    static Sensor sensor(&postToMain);
    return sensor;
}

VirtualInput& testOutput() {
    static VirtualInput output;
    return output;
}

std::int32_t sensorStart(QBClient client) {
    return testSensor().start(client) ? 1 : 0;
}
void sensorStop() {
    testSensor().stop();
}
const char* sensorStatus() {
    return testSensor().status();
}
std::int32_t sensorStatusError() {
    return testSensor().statusError();
}

std::vector<std::string> Journal::entries() {
    const std::lock_guard lock(journalMutex);
    return journalEntries;
}

void Journal::clear() {
    const std::lock_guard lock(journalMutex);
    journalEntries.clear();
}

void Journal::add(std::string entry) {
    const std::lock_guard lock(journalMutex);
    journalEntries.push_back(std::move(entry));
}

// An empty frame counts too: with count 0 the arrays are not read, "frame 0" is logged and an
// empty frame is queued. The journal entry comes first, so a test that has received a frame from
// next() also finds it in the journal.
void Frames::client(std::int32_t count, const std::int32_t* ids, const float* xs, const float* ys) {
    Journal::add("frame " + std::to_string(count));
    ContactFrame frame;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        frame.push_back({ids[k], xs[k], ys[k]});
    }
    {
        const std::lock_guard lock(frameMutex);
        frameQueue.push_back(std::move(frame));
        ++frameCount;
    }
    frameArrived.notify_all();
}

std::optional<ContactFrame> Frames::next(Deadline deadline) {
    std::unique_lock lock(frameMutex);
    if (!frameArrived.wait_until(lock, deadline, [] { return !frameQueue.empty(); })) {
        return std::nullopt;
    }
    ContactFrame frame = std::move(frameQueue.front());
    frameQueue.pop_front();
    return frame;
}

// Each frame restarts the quiet window, but the overall deadline caps it. Frames passed over are
// consumed, and the result is empty when none came at all.
std::optional<ContactFrame> Frames::settle(Deadline deadline) {
    std::optional<ContactFrame> last;
    while (auto frame = next(std::min(deadline, deadlineIn(kQuietWait)))) {
        last = std::move(frame);
    }
    return last;
}

// Leaves frameCount alone: received() is a running total, so tests compare two readings of it.
void Frames::clear() {
    const std::lock_guard lock(frameMutex);
    frameQueue.clear();
}

void Frames::hold(bool held) {
    {
        const std::lock_guard lock(holdMutex);
        holding = held;
    }
    holdChanged.notify_all();
}

std::size_t Frames::received() {
    const std::lock_guard lock(frameMutex);
    return frameCount;
}

void Grab::answer(Answer a) {
    grabAnswer = a;
}

GrabHandler Grab::handler() {
    return [](std::uint32_t type, GrabEvent& event) {
        // Notifications are kept apart from ordinary events: they enter neither the journal nor
        // calls(). The button is released before the notification is queued, so the release call
        // has returned by the time waitForNotification() yields the type.
        if (type == grabDisabledByInput || type == grabDisabledByTimeout) {
            testSensor().grabReleaseButton(1);
            {
                const std::lock_guard lock(grabMutex);
                notifications.push_back(type);
            }
            grabChanged.notify_all();
            return true;
        }
        Journal::add("grab " + std::to_string(type));
        {
            const std::lock_guard lock(grabMutex);
            // Stored before the answer is applied, so calls() shows the event as it arrived, not
            // as leftToRight rewrites it.
            grabCalls.push_back({type, event.button, event.sender});
        }
        grabChanged.notify_all();
        switch (grabAnswer.load()) {
        case Answer::pass:
            return true;
        case Answer::leftToRight:
            if (type == grabEvent::leftDown || type == grabEvent::leftUp) {
                event.type =
                    type == grabEvent::leftDown ? grabEvent::rightDown : grabEvent::rightUp;
                event.button = 1;
            }
            return true;
        case Answer::drop:
            // Scroll events pass even under drop; other events return false.
            return type == grabEvent::scrollWheel;
        }
        return true;
    };
}

std::vector<GrabCall> Grab::calls() {
    const std::lock_guard lock(grabMutex);
    return grabCalls;
}

void Grab::clear() {
    const std::lock_guard lock(grabMutex);
    grabCalls.clear();
    notifications.clear();
}

std::optional<std::uint32_t> Grab::waitForNotification(Deadline deadline) {
    std::unique_lock lock(grabMutex);
    // Ordinary grab calls signal the same condition variable, so the predicate is what tells a
    // notification from them.
    if (!grabChanged.wait_until(lock, deadline, [] { return !notifications.empty(); })) {
        return std::nullopt;
    }
    const std::uint32_t type = notifications.front();
    notifications.pop_front();
    return type;
}

// Must run off the main thread: the queued job needs the event loop, and a constructor blocking
// that loop would wait its full 5 s in vain. The job holds its own reference to the state, so it
// may outlive this object.
MainThreadStall::MainThreadStall() : state_(std::make_shared<State>()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = state_] {
            std::unique_lock lock(state->mutex);
            state->stalled = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->released; });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state_->stalled; });
}

MainThreadStall::~MainThreadStall() {
    release();
}

void MainThreadStall::release() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->changed.notify_all();
}

int runTestsBesideEventLoop(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!insideVm() && !GTEST_FLAG_GET(list_tests)) {
        std::printf("SKIPPED: this test runs inside the test VM only (ctest -L vm)\n");
        return qb::test::kSkipped;
    }
    // A run in which something was skipped and nothing failed exits 77 (tests/support).
    const qb::test::SkipCollector& collector = qb::test::collectSkips();
    QCoreApplication app(argc, argv);
    int result = 1;
    std::thread tests([&] {
        result = qb::test::exitStatus(RUN_ALL_TESTS(), collector);
        // Queued rather than called directly: if the tests finish before exec() starts, the exit
        // request waits in the event queue instead of being lost.
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    // The join also makes the thread's write to result visible before it is read.
    tests.join();
    return result;
}

} // namespace qb::vmtest::bridge
