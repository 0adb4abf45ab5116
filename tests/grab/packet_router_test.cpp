// SPDX-License-Identifier: GPL-3.0-or-later
// A grabbed mouse's packets on their way to the clone: which events the main thread is asked
// about, what the clone gets after its answer, and the hand-off that waits for that answer
// (one packet at a time, in device order, never longer than the deadline).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/input.h>

#include <gtest/gtest.h>

#include "clone_device.h"
#include "grab_channel.h"
#include "packet_router.h"

namespace qb::detail {
namespace {

// Value-initialising leaves the timestamp at zero, so events built here differ only in type, code
// and value, the three fields the expectations compare.
input_event ev(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// What the tests compare of an event written to the clone. The defaulted equality lets EXPECT_EQ
// check whole vectors, so order and length count as well as content.
struct Written {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
    bool operator==(const Written&) const = default;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Written; without it a failed comparison prints raw bytes.
std::ostream& operator<<(std::ostream& out, const Written& w) {
    return out << "{" << w.type << ", " << w.code << ", " << w.value << "}";
}

// The count is what unchanged() or answered() returned for the same buffer. Slots past it are not
// part of the packet and are left unread.
std::vector<Written> written(const ClonePacket& out, std::size_t count) {
    std::vector<Written> events;
    for (std::size_t i = 0; i < count; ++i) {
        events.push_back({out[i].type, out[i].code, out[i].value});
    }
    return events;
}

// The Magic Mouse's clone: two buttons and the middle one added, motion, wheels, no scan codes.
CloneCodes mouseCodes() {
    CloneLayout layout;
    layout.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    layout.rels = {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
    return CloneCodes(layout);
}

// Adds the events in the order given, with no SYN_REPORT at the end; that order is what the
// questions and the output are checked against.
PacketRouter packetOf(const std::vector<input_event>& events) {
    PacketRouter router;
    for (const input_event& event : events) {
        router.add(event);
    }
    return router;
}

TEST(PacketRouter, MotionAloneAsksNothingAndGoesOutWhole) {
    const PacketRouter packet =
        packetOf({ev(EV_REL, REL_X, 3), ev(EV_REL, REL_Y, -2), ev(EV_ABS, ABS_MT_POSITION_X, 100),
                  ev(EV_MSC, MSC_SCAN, 0x90001)});
    EXPECT_FALSE(packet.hasButtonOrWheel());
    // The argument is the sender that gets stamped on each asked event. A count of zero means
    // there is nothing for the main thread to decide.
    EXPECT_EQ(packet.question(7).count, 0U);
    ClonePacket out{};
    // The multitouch axis is not kept; the scan code is kept but the clone has none.
    EXPECT_EQ(written(out, packet.unchanged(mouseCodes(), out)),
              (std::vector<Written>{{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -2}}));
}

TEST(PacketRouter, ButtonsAndOneScrollAreAskedInPacketOrder) {
    // Six events make three questions: left down, one scroll, right up. REL_WHEEL and
    // REL_WHEEL_HI_RES share the scroll question, which stands where the first of them came, and
    // motion and the repeat (value 2) add none.
    const PacketRouter packet =
        packetOf({ev(EV_KEY, BTN_LEFT, 1), ev(EV_REL, REL_WHEEL, 1), ev(EV_REL, REL_X, 1),
                  ev(EV_REL, REL_WHEEL_HI_RES, 120), ev(EV_KEY, BTN_RIGHT, 0),
                  ev(EV_KEY, BTN_LEFT, 2) /* a repeat is no press */});
    ASSERT_TRUE(packet.hasButtonOrWheel());
    const GrabQuestion question = packet.question(42);
    ASSERT_EQ(question.count, 3U);
    EXPECT_EQ(question.events[0].type, grabEvent::leftDown);
    EXPECT_EQ(question.events[0].button, 0);
    EXPECT_EQ(question.events[0].sender, 42U);
    EXPECT_EQ(question.events[1].type, grabEvent::scrollWheel);
    EXPECT_EQ(question.events[2].type, grabEvent::rightUp);
    EXPECT_EQ(question.events[2].button, 1);
    // Every answer starts out as pass, so a question that nobody answers lets its events through
    // unchanged.
    for (std::size_t i = 0; i < question.count; ++i) {
        EXPECT_TRUE(question.pass[i]);
    }
}

TEST(PacketRouter, AnswersRewriteDropAndKeepMotionInPlace) {
    const PacketRouter packet =
        packetOf({ev(EV_REL, REL_X, 5), ev(EV_KEY, BTN_LEFT, 1), ev(EV_REL, REL_WHEEL, -1),
                  ev(EV_REL, REL_Y, 2), ev(EV_REL, REL_WHEEL_HI_RES, -120)});
    // One answer object serves all the rows. Index 0 is the button and index 1 the scroll, which
    // covers both wheel events; each row overwrites all four fields it varies, so nothing carries
    // over from the row before.
    GrabQuestion answer = packet.question(1);
    ASSERT_EQ(answer.count, 2U);
    struct Row {
        const char* what;
        std::uint32_t type;
        std::int64_t button;
        bool passButton;
        bool passScroll;
        std::vector<Written> out;
    };
    // The value written follows the answered type, not the packet: in the third row a press
    // (BTN_LEFT 1) answered as otherUp with button 2 comes out as BTN_MIDDLE 0. Motion keeps its
    // place whatever the answers are.
    const std::vector<Row> rows{
        {"passed unchanged",
         grabEvent::leftDown,
         0,
         true,
         true,
         {{EV_REL, REL_X, 5},
          {EV_KEY, BTN_LEFT, 1},
          {EV_REL, REL_WHEEL, -1},
          {EV_REL, REL_Y, 2},
          {EV_REL, REL_WHEEL_HI_RES, -120}}},
        {"rewritten to the right button",
         grabEvent::rightDown,
         1,
         true,
         true,
         {{EV_REL, REL_X, 5},
          {EV_KEY, BTN_RIGHT, 1},
          {EV_REL, REL_WHEEL, -1},
          {EV_REL, REL_Y, 2},
          {EV_REL, REL_WHEEL_HI_RES, -120}}},
        {"rewritten to the middle button's up",
         grabEvent::otherUp,
         2,
         true,
         true,
         {{EV_REL, REL_X, 5},
          {EV_KEY, BTN_MIDDLE, 0},
          {EV_REL, REL_WHEEL, -1},
          {EV_REL, REL_Y, 2},
          {EV_REL, REL_WHEEL_HI_RES, -120}}},
        {"button swallowed",
         grabEvent::leftDown,
         0,
         false,
         true,
         {{EV_REL, REL_X, 5},
          {EV_REL, REL_WHEEL, -1},
          {EV_REL, REL_Y, 2},
          {EV_REL, REL_WHEEL_HI_RES, -120}}},
        {"scroll swallowed: every wheel axis",
         grabEvent::leftDown,
         0,
         true,
         false,
         {{EV_REL, REL_X, 5}, {EV_KEY, BTN_LEFT, 1}, {EV_REL, REL_Y, 2}}},
    };
    for (const Row& row : rows) {
        answer.events[0].type = row.type;
        answer.events[0].button = row.button;
        answer.pass[0] = row.passButton;
        answer.pass[1] = row.passScroll;
        ClonePacket out{};
        EXPECT_EQ(written(out, packet.answered(answer, mouseCodes(), out)), row.out) << row.what;
    }
}

TEST(PacketRouter, AnOverfullPacketKeepsItsFirstEvents) {
    PacketRouter packet;
    // Ten events more than fit: the extra ones are ignored and the size stops at maxPacketEvents.
    for (std::size_t i = 0; i < maxPacketEvents + 10; ++i) {
        packet.add(ev(EV_REL, REL_X, static_cast<std::int32_t>(i)));
    }
    EXPECT_EQ(packet.size(), maxPacketEvents);
    packet.clear();
    EXPECT_EQ(packet.size(), 0U);
    EXPECT_FALSE(packet.hasButtonOrWheel());
}

// A main thread of its own that runs posted jobs in order, as the program's event loop does.
class MainThread {
public:
    MainThread() : thread_([this] { loop(); }) {}
    ~MainThread() {
        {
            // Setting done_ under the mutex keeps the loop from missing the wake-up between
            // testing its condition and going to sleep.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    // The returned function captures this, so it must not be called once the MainThread is gone.
    // Returning true tells the caller that the job was taken and will run.
    MainThreadPost post() {
        return [this](std::function<void()> job) {
            {
                const std::lock_guard lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            wake_.notify_all();
            return true;
        };
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return done_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when done_ is set, so jobs posted before
            // destruction still run before the thread exits.
            if (jobs_.empty()) {
                return;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs unlocked, so other threads, and the job itself, can post meanwhile
            // without blocking on this mutex.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool done_ = false;
    // Declared last because members are initialised in declaration order: the thread starts using
    // the mutex, the queue and done_ as soon as it is constructed.
    std::thread thread_;
};

// Both fields are set before any other thread can see the channel.
std::shared_ptr<GrabChannel> enabledChannel(GrabHandler handler) {
    auto channel = std::make_shared<GrabChannel>();
    channel->enabled = true;
    channel->handler = std::move(handler);
    return channel;
}

GrabQuestion leftDown() {
    GrabQuestion question;
    question.events[0] = GrabEvent{grabEvent::leftDown, 0, 9, 0};
    question.count = 1;
    question.pass.fill(true);
    return question;
}

TEST(GrabHandoff, TheMainThreadsAnswerComesBack) {
    MainThread main;
    std::vector<std::uint32_t> seen;
    // The handler edits the event in place and its return value becomes pass[0]; the asker finds
    // both in its own question.
    const auto channel = enabledChannel([&seen](std::uint32_t type, GrabEvent& event) {
        seen.push_back(type);
        event.type = grabEvent::rightDown;
        event.button = 1;
        return true;
    });
    for (int packet = 0; packet < 3; ++packet) {
        GrabQuestion question = leftDown();
        ASSERT_EQ(askMainThread(channel, question, main.post()), AskOutcome::answered);
        EXPECT_EQ(question.events[0].type, grabEvent::rightDown);
        EXPECT_EQ(question.events[0].button, 1);
        EXPECT_TRUE(question.pass[0]);
    }
    // Three packets, three calls: the channel can be used again after an answer, and each packet
    // is asked about once.
    EXPECT_EQ(seen.size(), 3U);
}

TEST(GrabHandoff, SwitchedOffOrStoppingPassesUnchangedWithoutAsking) {
    MainThread main;
    bool asked = false;
    const auto channel = enabledChannel([&asked](std::uint32_t, GrabEvent&) {
        asked = true;
        // Returning false would clear pass[0], so a pass that is still true at the end confirms
        // that the handler had no say.
        return false;
    });
    channel->enabled = false;
    GrabQuestion question = leftDown();
    EXPECT_EQ(askMainThread(channel, question, main.post()), AskOutcome::declined);
    // Switched on again, so the second refusal can only come from stopping.
    channel->enabled = true;
    channel->stopping = true;
    EXPECT_EQ(askMainThread(channel, question, main.post()), AskOutcome::declined);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(question.pass[0]);
}

TEST(GrabHandoff, NoAnswerWithinOneSecondSwitchesTheGrabOff) {
    // A main thread that takes the jobs and never runs them: hung.
    std::vector<std::function<void()>> held;
    std::mutex mutex;
    // Accepts every job by returning true, so the hand-off has to wait out its whole deadline.
    const MainThreadPost hung = [&](std::function<void()> job) {
        const std::lock_guard lock(mutex);
        held.push_back(std::move(job));
        return true;
    };
    std::vector<std::uint32_t> notified;
    const auto channel = enabledChannel([&notified](std::uint32_t type, GrabEvent&) {
        notified.push_back(type);
        return true;
    });
    GrabQuestion question = leftDown();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(askMainThread(channel, question, hung), AskOutcome::timedOut);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound allows 10 ms of slack below one second; the upper one is wide so that a busy
    // machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(channel->enabled);
    // The main thread wakes up at last: the late packet is not handled, the time-out is heard.
    ASSERT_EQ(held.size(), 2U);
    // Jobs are held in posting order: first the question, then the time-out notification. Both run
    // on this thread, so notified needs no lock.
    held[0]();
    EXPECT_TRUE(notified.empty()) << "a packet answered too late must not reach the handler";
    // The notification reaches the handler although enabled is already false; only stopping
    // silences it, as the last check shows.
    held[1]();
    EXPECT_EQ(notified, std::vector<std::uint32_t>{grabDisabledByTimeout});
    // A notification of a connection stopped since means nothing any more.
    channel->stopping = true;
    deliverGrabNotification(channel, grabDisabledByInput);
    EXPECT_EQ(notified.size(), 1U);
}

TEST(GrabHandoff, NoMainThreadCountsAsATimeOutAtOnce) {
    const auto channel = enabledChannel({});
    GrabQuestion question = leftDown();
    // Returning false means the job was not taken. No answer can come, so the outcome is the same
    // as for a hung main thread and the grab is switched off; the empty handler is never needed.
    const MainThreadPost none = [](std::function<void()>) { return false; };
    EXPECT_EQ(askMainThread(channel, question, none), AskOutcome::timedOut);
    EXPECT_FALSE(channel->enabled);
}

} // namespace
} // namespace qb::detail
