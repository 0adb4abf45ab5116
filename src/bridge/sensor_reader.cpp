// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensor_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <pthread.h>
#include <unistd.h>

#include "contact_assembly.h"
#include "frame_filter.h"
#include "grab_driver.h"
#include "grab_machine.h"
#include "main_thread_queue.h"
#include "packet_router.h"

namespace qb::detail {

namespace {

// Well under the main thread's frameFreshness (0.25 s), so resting fingers stay fresh.
constexpr Micros repeatInterval = 100'000;

Micros eventMicros(const input_event& event) {
    return static_cast<Micros>(event.input_event_sec) * 1'000'000 +
           static_cast<Micros>(event.input_event_usec);
}

ContactAxes axesOf(const libevdev* dev) {
    ContactAxes axes;
    axes.x = {libevdev_get_abs_minimum(dev, ABS_MT_POSITION_X),
              libevdev_get_abs_maximum(dev, ABS_MT_POSITION_X)};
    axes.y = {libevdev_get_abs_minimum(dev, ABS_MT_POSITION_Y),
              libevdev_get_abs_maximum(dev, ABS_MT_POSITION_Y)};
    axes.slotCount = libevdev_get_num_slots(dev);
    return axes;
}

// The reader waits for the mouse in a blocking read, the cheapest wait there is: a wake-up
// from the mouse returns its packet at once, with no poll before it. The main thread wakes
// the reader with this signal, sent to that thread alone; its handler makes the reader's node
// non-blocking, so the read it interrupts (restarted by SA_RESTART), or the one it is about
// to make, returns EAGAIN at once. The reader then makes the node blocking again before it
// takes the main thread's wishes: a wake-up at any point of that round ends the next read.
// SIGURG is ignored by default, and a pending one is never queued twice.
constexpr int wakeSignal = SIGURG;

// The node of the reader running on this thread; -1 on every other thread.
thread_local int wakeableFd = -1;

extern "C" void onWakeSignal(int /*signal*/) {
    const int saved = errno;
    if (wakeableFd >= 0) {
        ::fcntl(wakeableFd, F_SETFL, O_NONBLOCK);
    }
    errno = saved;
}

void installWakeHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onWakeSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(wakeSignal, &action, nullptr);
    });
}

// The node's only status flag is O_NONBLOCK (it was opened with nothing else).
void setBlocking(int fd, bool blocking) {
    ::fcntl(fd, F_SETFL, blocking ? 0 : O_NONBLOCK);
}

// libevdev's copy of the slots: read from the kernel at open and by a resync.
void seedFrom(const libevdev* dev, ContactAssembler& contacts) {
    std::vector<SlotValues> values(static_cast<std::size_t>(contacts.slotCount()));
    for (std::size_t slot = 0; slot < values.size(); ++slot) {
        const auto index = static_cast<unsigned>(slot);
        values[slot] = SlotValues{libevdev_get_slot_value(dev, index, ABS_MT_TRACKING_ID),
                                  libevdev_get_slot_value(dev, index, ABS_MT_POSITION_X),
                                  libevdev_get_slot_value(dev, index, ABS_MT_POSITION_Y)};
    }
    contacts.seed(values, libevdev_get_current_slot(dev));
}

// The reader thread's own state; it alone touches the node and libevdev's state. It pumps
// events: the contact assembler makes frames of them, the packet router and the grab machine
// say where each packet goes, and this class does what they answer.
class ReaderLoop {
public:
    ReaderLoop(libevdev* dev, int fd, std::uint64_t devnum, QBClient client,
               std::shared_ptr<GrabChannel> channel, clockid_t clock, MainThreadPost post,
               MainThreadQueue* frames)
        : dev_(dev), fd_(fd), devnum_(devnum), client_(client), channel_(channel),
          post_(std::move(post)), frames_(frames), contacts_(axesOf(dev)),
          grab_(dev, fd, clock, std::move(channel)) {
        seedFrom(dev_, contacts_);
    }

    void run() {
        wakeableFd = fd_;
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, wakeSignal);
        pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
        if (!grab_.takeWishes()) {
            end(false);
            return;
        }
        // A finger already on the surface at open: libevdev read the slots, say so at once.
        ContactFrame frame;
        if (contacts_.frameIfTouching(frame)) {
            deliver(frame, std::nullopt);
        }
        // The node is still non-blocking from its open: the first read that finds nothing
        // makes it blocking and takes the wishes once more.
        for (;;) {
            const ssize_t bytes = ::read(fd_, batch_.data(), sizeof batch_);
            if (bytes < 0) {
                if (errno != EAGAIN && errno != EINTR) {
                    end(true);
                    return;
                }
                // Woken by the main thread (or nothing left after a resync).
                setBlocking(fd_, true);
                if (!grab_.takeWishes()) {
                    end(false);
                    return;
                }
                continue;
            }
            if (!readBatch(static_cast<std::size_t>(bytes))) {
                end(true);
                return;
            }
            if (grab_.stopping()) {
                end(false);
                return;
            }
        }
    }

private:
    // The events of one read; false when the device vanished or its events make no sense.
    //
    // The kernel hands a reader whole packets only, as many as fit: one read per wake-up
    // takes everything there is, and the next read waits for more. Reading until EAGAIN, as
    // libevdev_next_event() does once its queue is empty, would cost a second read a packet.
    // libevdev's view of the device (buttons, slots) is kept by handing it every event, so a
    // resync after an overflow compares the kernel's state with what the reader saw.
    bool readBatch(std::size_t bytes) {
        if (bytes % sizeof(input_event) != 0) {
            return false;
        }
        const std::size_t count = bytes / sizeof(input_event);
        writtenAhead_ = writeAhead(count);
        for (std::size_t i = 0; i < count; ++i) {
            const input_event& event = batch_[i];
            if (event.type == EV_SYN && event.code == SYN_DROPPED) {
                // What follows in the batch is as unreliable as what the kernel dropped; the
                // resync reads the device's state as it is now instead.
                return resync(event);
            }
            if (!tellLibevdev(event)) {
                continue;
            }
            onEvent(event);
            if (grab_.stopping()) {
                return true;
            }
        }
        return true;
    }

    // A batch that is one whole packet with no key and no wheel event, bound for the clone:
    // its motion is written before libevdev's bookkeeping and the contact assembly of the
    // same events, which change nothing the clone gets (its fate depends on the packet's
    // buttons and wheel alone). The packet then goes through as any other, without its write.
    bool writeAhead(std::size_t count) {
        if (count == 0 || packet_.size() != 0) {
            return false;
        }
        const input_event& report = batch_[count - 1];
        if (report.type != EV_SYN || report.code != SYN_REPORT) {
            return false;
        }
        const CloneCodes& codes = grab_.cloneCodes();
        ClonePacket out;
        std::size_t written = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const input_event& event = batch_[i];
            switch (event.type) {
            case EV_ABS:
                continue;
            case EV_REL:
                if (isWheel(event.code)) {
                    return false;
                }
                break;
            case EV_MSC:
                break;
            default: // keys, another SYN_REPORT, SYN_DROPPED
                return false;
            }
            if (codes.has(event.type, event.code)) {
                if (written == maxPacketEvents) {
                    return false;
                }
                out[written++] = event;
            }
        }
        if (grab_.fate(eventMicros(report), false) != GrabMachine::Fate::toClone) {
            return false;
        }
        grab_.clone()->writePacket(out.data(), written);
        return true;
    }

    // Brings libevdev's state up to `event`; false for an event libevdev would have dropped
    // (a code the device does not have, a tracking ID that does not end or start a touch).
    bool tellLibevdev(const input_event& event) {
        switch (event.type) {
        case EV_ABS:
        case EV_KEY:
        case EV_LED:
        case EV_SW:
            return libevdev_set_event_value(dev_, event.type, event.code, event.value) == 0;
        default:
            return libevdev_has_event_code(dev_, event.type, event.code) != 0;
        }
    }

    // The kernel's buffer overflowed: what came since the last SYN_REPORT is unreliable.
    // libevdev drops what is still queued, replays the difference between its state and the
    // device's real state, ending in a SYN_REPORT, and then hands out what came since, until
    // the kernel has nothing more; after that the reader reads the node itself again. The
    // frame after the replay is always sent (the assembler hears the SYN_DROPPED), so a
    // finger whose release was lost does not stay.
    bool resync(const input_event& dropped) {
        // libevdev reads the node until EAGAIN; the next read of the loop finds it empty and
        // makes it blocking again.
        setBlocking(fd_, false);
        input_event event = dropped;
        int rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_FORCE_SYNC, &event);
        if (rc != LIBEVDEV_READ_STATUS_SYNC) {
            return rc == -EAGAIN;
        }
        event = dropped;
        for (;;) {
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                packet_.clear();
                onEvent(event);
                // The replay carries the time of the drop: libevdev stamps it with the last
                // event it read itself.
                const auto droppedSec = event.input_event_sec;
                const auto droppedUsec = event.input_event_usec;
                rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_SYNC, &event);
                // That first call read the kernel's slots into libevdev's state at once, before
                // it hands out the replay, and a replay that ends a changed touch comes as two
                // packets. Reseeding here, then feeding every replayed event on top, keeps the
                // assembler equal to libevdev's state at each of those SYN_REPORTs, so the
                // frames are the ones built from libevdev's slots before; feeding the replay
                // alone would show a new touch one packet late, and reseeding only at the end
                // would lose the first packet's frame. Replaying the event just returned over
                // its own outcome changes nothing.
                if (rc == LIBEVDEV_READ_STATUS_SYNC || rc == -EAGAIN) {
                    seedFrom(dev_, contacts_);
                }
                while (rc == LIBEVDEV_READ_STATUS_SYNC) {
                    event.input_event_sec = droppedSec;
                    event.input_event_usec = droppedUsec;
                    onEvent(event);
                    rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_SYNC, &event);
                }
                if (rc == -EAGAIN) {
                    rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_NORMAL, &event);
                    continue;
                }
            }
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                onEvent(event);
                if (grab_.stopping()) {
                    return true;
                }
                rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_NORMAL, &event);
                continue;
            }
            return rc == -EAGAIN;
        }
    }

    void onEvent(const input_event& event) {
        ContactFrame frame;
        const bool framed = contacts_.feed(event.type, event.code, event.value, frame);
        if (event.type == EV_SYN && event.code == SYN_REPORT) {
            onReport(eventMicros(event), framed ? &frame : nullptr);
            return;
        }
        if (framed) {
            deliver(frame, std::nullopt);
        }
        packet_.add(event);
    }

    // The packet's frame (if it changed the contacts) reaches the main thread before the
    // packet's buttons are asked about, as the device's order has it. A packet that goes to
    // the clone unchanged is written first: the frame's post then costs the pointer nothing.
    void onReport(Micros stamp, const ContactFrame* frame) {
        // Invariant: the reader waits for every answer before it reads on, so when a packet is
        // written here no earlier packet is still waiting for the main thread and order on
        // the clone is the device's order.
        switch (grab_.fate(stamp, packet_.hasButtonOrWheel())) {
        case GrabMachine::Fate::notOurs:
            deliverIf(frame, stamp);
            break;
        case GrabMachine::Fate::toClone:
            if (!writtenAhead_) {
                writeUnchanged();
            }
            deliverIf(frame, stamp);
            break;
        case GrabMachine::Fate::toMainThread:
            deliverIf(frame, stamp);
            routeThroughMainThread();
            break;
        }
        writtenAhead_ = false;
        packet_.clear();
        grab_.packetEnded();
    }

    void deliverIf(const ContactFrame* frame, Micros stamp) {
        if (frame != nullptr) {
            deliver(*frame, stamp);
        }
    }

    // Through the same queue as the grab's packets: the main thread sees frames and packets
    // in the order the device produced them. A frame equal to the last one delivered changes
    // nothing the recognizer sees and is not sent, except once every repeatInterval: the
    // main thread takes a frame's arrival as the sign that fingers still rest (frameFreshness).
    void deliver(const ContactFrame& frame, std::optional<Micros> stamp) {
        if (client_ == nullptr || (!post_ && frames_ == nullptr)) {
            return;
        }
        if (stamp && lastDeliveredAt_ && *stamp - *lastDeliveredAt_ < repeatInterval &&
            sameFrame(frame, lastDelivered_)) {
            return;
        }
        lastDelivered_ = frame;
        lastDeliveredAt_ = stamp;
        if (frames_ != nullptr) {
            frames_->postFrame(client_, frame);
            return;
        }
        post_([client = client_, frame] {
            client(frame.count, frame.ids.data(), frame.xs.data(), frame.ys.data());
        });
    }

    static bool sameFrame(const ContactFrame& a, const ContactFrame& b) {
        const auto n = static_cast<std::size_t>(a.count);
        return a.count == b.count && std::equal(a.ids.begin(), a.ids.begin() + n, b.ids.begin()) &&
               std::equal(a.xs.begin(), a.xs.begin() + n, b.xs.begin()) &&
               std::equal(a.ys.begin(), a.ys.begin() + n, b.ys.begin());
    }

    void writeUnchanged() {
        ClonePacket out{};
        grab_.clone()->writePacket(out.data(), packet_.unchanged(grab_.cloneCodes(), out));
    }

    void routeThroughMainThread() {
        GrabQuestion question = packet_.question(devnum_);
        switch (askMainThread(channel_, question, post_)) {
        case AskOutcome::answered: {
            ClonePacket out{};
            grab_.clone()->writePacket(out.data(),
                                       packet_.answered(question, grab_.cloneCodes(), out));
            return;
        }
        case AskOutcome::declined:
        case AskOutcome::timedOut:
            writeUnchanged();
            // Switched off meanwhile, timed out, or stopping: the machine hears which.
            grab_.takeWishes();
            return;
        }
    }

    void end(bool vanished) {
        wakeableFd = -1;
        grab_.finish(vanished, post_);
    }

    libevdev* dev_;
    int fd_;
    std::uint64_t devnum_;
    QBClient client_;
    std::shared_ptr<GrabChannel> channel_;
    MainThreadPost post_;
    MainThreadQueue* frames_;
    ContactAssembler contacts_;
    ContactFrame lastDelivered_;
    std::optional<Micros> lastDeliveredAt_; // nothing before the first frame

    PacketRouter packet_;
    GrabDriver grab_;
    // More than a packet of the mouse holds; a fuller buffer is read on at the next poll.
    std::array<input_event, 128> batch_{};
    bool writtenAhead_ = false; // the batch's one packet is on the clone already
};

} // namespace

std::unique_ptr<SensorReader> SensorReader::open(const std::string& devnode, std::uint64_t devnum,
                                                 int& error) {
    std::unique_ptr<SensorReader> reader(new SensorReader());
    reader->devnode_ = devnode;
    reader->devnum_ = devnum;
    reader->fd_ = ::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader->fd_ < 0) {
        error = errno;
        return nullptr;
    }
    const int rc = libevdev_new_from_fd(reader->fd_, &reader->dev_);
    if (rc < 0) {
        error = -rc;
        return nullptr;
    }
    // Event times on the clock the grab's bookkeeping compares them with.
    reader->clock_ = libevdev_set_clock_id(reader->dev_, CLOCK_MONOTONIC) == 0 ? CLOCK_MONOTONIC
                                                                               : CLOCK_REALTIME;
    installWakeHandler();
    reader->cloneLayout_ = CloneLayout::of(reader->dev_);
    reader->channel_ = std::make_shared<GrabChannel>();
    error = 0;
    return reader;
}

void SensorReader::start(QBClient client, MainThreadPost post, std::shared_ptr<CloneDevice> clone,
                         MainThreadQueue* frames) {
    client_ = client;
    post_ = std::move(post);
    frames_ = frames;
    channel_->clone = std::move(clone);
    thread_ = std::thread([this] { run(); });
}

void SensorReader::run() {
    ReaderLoop loop(dev_, fd_, devnum_, client_, channel_, clock_, post_, frames_);
    loop.run();
}

void SensorReader::wake() noexcept {
    if (thread_.joinable()) {
        ::pthread_kill(thread_.native_handle(), wakeSignal);
    }
}

SensorReader::~SensorReader() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(channel_->mutex);
            channel_->stopping = true;
        }
        channel_->changed.notify_all();
        wake();
        thread_.join();
    }
    if (dev_ != nullptr) {
        libevdev_free(dev_);
    }
    if (fd_ >= 0) {
        ::close(fd_); // also lets go of a grab
    }
}

} // namespace qb::detail
