// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensor_reader.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "contact_assembly.h"
#include "frame_filter.h"

namespace qb::detail {

namespace {

using Micros = std::int64_t;
constexpr Micros never = INT64_MAX;

// A packet the main thread has not answered within this time is passed unchanged and the grab
// switches itself off: a busy or hung main thread must never freeze the mouse.
constexpr auto answerDeadline = std::chrono::seconds(1);

// Key, motion and wheel events of one packet (the multitouch axes go to the contact
// assembler instead). A Magic Mouse packet holds at most a dozen of them.
constexpr std::size_t maxPacketEvents = 64;

Micros nowMicros(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<Micros>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

Micros eventMicros(const input_event& event) {
    return static_cast<Micros>(event.input_event_sec) * 1'000'000 +
           static_cast<Micros>(event.input_event_usec);
}

bool isWheel(unsigned code) {
    return code == REL_WHEEL || code == REL_HWHEEL || code == REL_WHEEL_HI_RES ||
           code == REL_HWHEEL_HI_RES;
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

std::uint32_t grabTypeFor(int button, bool down) {
    switch (button) {
    case 0:
        return down ? grabEvent::leftDown : grabEvent::leftUp;
    case 1:
        return down ? grabEvent::rightDown : grabEvent::rightUp;
    default:
        return down ? grabEvent::otherDown : grabEvent::otherUp;
    }
}

// The direction a (possibly rewritten) event type stands for; the old value otherwise.
int valueForType(std::uint32_t type, int old) {
    switch (type) {
    case grabEvent::leftDown:
    case grabEvent::rightDown:
    case grabEvent::otherDown:
        return 1;
    case grabEvent::leftUp:
    case grabEvent::rightUp:
    case grabEvent::otherUp:
        return 0;
    default:
        return old;
    }
}

bool postToMain(std::function<void()> job) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    return QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

struct Packet {
    std::array<input_event, maxPacketEvents + 1> events{}; // + the SYN_REPORT of the clone
    std::size_t count = 0;
    bool routed = false; // holds a button or wheel event: the handler decides
    void clear() {
        count = 0;
        routed = false;
    }
};

// The reader thread's own state; it alone touches the node and libevdev's state.
class ReaderLoop {
public:
    ReaderLoop(libevdev* dev, int fd, int wakeFd, std::uint64_t devnum, QBClient client,
               std::shared_ptr<GrabChannel> channel, clockid_t clock)
        : dev_(dev), fd_(fd), wakeFd_(wakeFd), devnum_(devnum), client_(client),
          channel_(std::move(channel)), clock_(clock), contacts_(axesOf(dev)) {
        seedFrom(dev_, contacts_);
    }

    void run() {
        // A finger already on the surface at open: libevdev read the slots, say so at once.
        ContactFrame frame;
        if (contacts_.frameIfTouching(frame)) {
            deliver(frame);
        }
        for (;;) {
            std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                finish(true);
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                std::uint64_t ignored = 0;
                [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &ignored, sizeof ignored);
                if (!refresh()) {
                    finish(false);
                    return;
                }
                updateGrab();
            }
            if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0) {
                if (!readAvailable()) {
                    finish(true);
                    return;
                }
                if (stop_) {
                    finish(false);
                    return;
                }
            }
        }
    }

private:
    // Takes the main thread's wishes; false when the sensor is being stopped.
    bool refresh() {
        const std::lock_guard lock(channel_->mutex);
        routing_ = channel_->enabled;
        clone_ = channel_->clone;
        stop_ = channel_->stopping;
        return !stop_;
    }

    // false when the device vanished or its read failed.
    bool readAvailable() {
        for (;;) {
            input_event event{};
            int rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_NORMAL, &event);
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // The kernel's buffer overflowed: what came since the last SYN_REPORT is
                // unreliable. libevdev replays the difference to the device's real state,
                // ending in a SYN_REPORT; the frame after it is always sent (the assembler
                // hears the SYN_DROPPED), so a finger whose release was lost does not stay.
                packet_.clear();
                onEvent(event);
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
                    onEvent(event);
                    rc = libevdev_next_event(dev_, LIBEVDEV_READ_FLAG_SYNC, &event);
                }
                if (rc == -EAGAIN) {
                    continue;
                }
            }
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                onEvent(event);
                if (stop_) {
                    return true;
                }
                continue;
            }
            return rc == -EAGAIN;
        }
    }

    void onEvent(const input_event& event) {
        ContactFrame frame;
        if (contacts_.feed(event.type, event.code, event.value, frame)) {
            // Before the packet goes to the clone, as the device's order has it.
            deliver(frame);
        }
        switch (event.type) {
        case EV_SYN:
            if (event.code == SYN_REPORT) {
                onReport(eventMicros(event));
            }
            return;
        case EV_ABS:
            return;
        case EV_KEY:
            if (buttonIndex(event.code) >= 0 && event.value != 2) {
                packet_.routed = true;
            }
            break;
        case EV_REL:
            if (isWheel(event.code)) {
                packet_.routed = true;
            }
            break;
        case EV_MSC:
            break;
        default:
            return;
        }
        if (packet_.count < maxPacketEvents) {
            packet_.events[packet_.count++] = event;
        }
    }

    void onReport(Micros when) {
        if (clone_ && when > ownedFrom_ && when < ownedUntil_) {
            // Invariant: the reader waits for every answer before it reads on, so when a
            // packet is written here no earlier packet is still waiting for the main thread
            // and order on the clone is the device's order.
            if (grabbed_ && routing_ && packet_.routed) {
                routeThroughHandler();
            } else {
                writeUnchanged();
            }
        }
        packet_.clear();
        keepCloneHonest();
        updateGrab();
    }

    void deliver(const ContactFrame& frame) const {
        if (client_ != nullptr) {
            client_(frame.count, frame.ids.data(), frame.xs.data(), frame.ys.data());
        }
    }

    // Copies the packet's events the clone has into `out`; returns their number.
    std::size_t cloneable(std::array<input_event, maxPacketEvents + 1>& out) const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < packet_.count; ++i) {
            const input_event& event = packet_.events[i];
            if (clone_->has(event.type, event.code)) {
                out[count++] = event;
            }
        }
        return count;
    }

    void writeUnchanged() {
        std::array<input_event, maxPacketEvents + 1> out{};
        const std::size_t count = cloneable(out);
        clone_->writePacket(out.data(), count);
    }

    void routeThroughHandler() {
        std::array<GrabEvent, maxTapEventsPerPacket> events{};
        std::array<bool, maxTapEventsPerPacket> pass{};
        std::array<int, maxPacketEvents> eventOf{}; // packet index → grab event, or -1
        std::size_t count = 0;
        int wheel = -1;
        for (std::size_t i = 0; i < packet_.count; ++i) {
            eventOf[i] = -1;
            const input_event& event = packet_.events[i];
            const int index = event.type == EV_KEY ? buttonIndex(event.code) : -1;
            if (index >= 0 && event.value != 2 && count < events.size()) {
                events[count] = GrabEvent{grabTypeFor(index, event.value != 0), index, devnum_, 0};
                eventOf[i] = static_cast<int>(count++);
            } else if (event.type == EV_REL && isWheel(event.code)) {
                // All wheel axes of one packet are one scroll event.
                if (wheel < 0 && count < events.size()) {
                    events[count] = GrabEvent{grabEvent::scrollWheel, 0, devnum_, 0};
                    wheel = static_cast<int>(count++);
                }
                eventOf[i] = wheel;
            }
        }
        if (!askMainThread(events, pass, count)) {
            writeUnchanged();
            return;
        }
        std::array<input_event, maxPacketEvents + 1> out{};
        std::size_t written = 0;
        for (std::size_t i = 0; i < packet_.count; ++i) {
            input_event event = packet_.events[i];
            const int grabIndex = eventOf[i];
            if (grabIndex >= 0) {
                const auto k = static_cast<std::size_t>(grabIndex);
                if (!pass[k]) {
                    continue;
                }
                if (event.type == EV_KEY) {
                    event.code = static_cast<std::uint16_t>(buttonCode(events[k].button));
                    event.value = valueForType(events[k].type, event.value);
                }
            }
            if (clone_->has(event.type, event.code)) {
                out[written++] = event;
            }
        }
        clone_->writePacket(out.data(), written);
    }

    // Hands the packet's events to the handler on the main thread and waits for the answer.
    // false when none came: the grab was switched off meanwhile, or the deadline passed (then
    // the grab switches itself off here and the main thread hears of it).
    bool askMainThread(std::array<GrabEvent, maxTapEventsPerPacket>& events,
                       std::array<bool, maxTapEventsPerPacket>& pass, std::size_t count) {
        std::unique_lock lock(channel_->mutex);
        if (!channel_->enabled || channel_->stopping) {
            routing_ = channel_->enabled;
            return false;
        }
        const std::uint64_t seq = ++channel_->lastSeq;
        channel_->pendingSeq = seq;
        channel_->answered = false;
        channel_->eventCount = count;
        channel_->events = events;
        lock.unlock();
        const bool posted =
            postToMain([channel = channel_, seq] { deliverGrabPacket(channel, seq); });
        lock.lock();
        const auto deadline = std::chrono::steady_clock::now() + answerDeadline;
        if (posted) {
            channel_->changed.wait_until(lock, deadline, [this] {
                return channel_->answered || !channel_->enabled || channel_->stopping;
            });
        }
        channel_->pendingSeq = 0;
        if (channel_->answered) {
            events = channel_->events;
            pass = channel_->pass;
            channel_->answered = false;
            return true;
        }
        const bool timedOut = channel_->enabled && !channel_->stopping;
        if (timedOut) {
            channel_->enabled = false;
        }
        routing_ = channel_->enabled;
        stop_ = channel_->stopping;
        lock.unlock();
        if (timedOut) {
            postToMain(
                [channel = channel_] { deliverGrabNotification(channel, grabDisabledByTimeout); });
        }
        return false;
    }

    bool buttonsHeld() const {
        return libevdev_get_event_value(dev_, EV_KEY, BTN_LEFT) != 0 ||
               libevdev_get_event_value(dev_, EV_KEY, BTN_RIGHT) != 0 ||
               libevdev_get_event_value(dev_, EV_KEY, BTN_MIDDLE) != 0;
    }

    // The kernel's state, ahead of what this thread has read so far.
    bool kernelButtonsHeld() const {
        std::array<unsigned long, (KEY_MAX + 1) / (sizeof(unsigned long) * CHAR_BIT) + 1> keys{};
        if (ioctl(fd_, EVIOCGKEY(sizeof keys), keys.data()) < 0) {
            return false;
        }
        constexpr unsigned bits = sizeof(unsigned long) * CHAR_BIT;
        for (const unsigned code : std::array<unsigned, 3>{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
            if (((keys[code / bits] >> (code % bits)) & 1UL) != 0) {
                return true;
            }
        }
        return false;
    }

    // The clone never holds a button the mouse does not: whatever race left one down there
    // (a lost release in a buffer overflow, a down written just before an ungrab, a handler
    // that dropped an up), it is released as soon as the mouse has no button down.
    void keepCloneHonest() {
        if (clone_ && clone_->heldButtons() != 0 && !buttonsHeld()) {
            clone_->releaseAll();
        }
    }

    void updateGrab() {
        if (routing_ && !grabbed_) {
            tryGrab();
        } else if (!routing_ && grabbed_ && !buttonsHeld()) {
            // Switched off (or timed out) while a button was down: the packets were passed
            // on unchanged until now, so the button's up went out on the clone as well.
            ungrab();
        }
    }

    // The grab waits until no button is held: a button pressed before the grab would have
    // its down on the mouse and its up on the clone, and stay down on the desktop.
    void tryGrab() {
        if (buttonsHeld() || kernelButtonsHeld()) {
            reportGrab(GrabResult::deferred, 0);
            return;
        }
        const int rc = libevdev_grab(dev_, LIBEVDEV_GRAB);
        const Micros grabbedAt = nowMicros(clock_);
        if (rc < 0) {
            {
                const std::lock_guard lock(channel_->mutex);
                channel_->enabled = false;
            }
            routing_ = false;
            reportGrab(GrabResult::failed, -rc);
            return;
        }
        // Packets stamped up to now may have reached other readers too: they are not
        // re-emitted. Later ones reach only this reader.
        ownedFrom_ = grabbedAt;
        ownedUntil_ = never;
        if (kernelButtonsHeld()) {
            // Pressed between the check and the grab: let go and try again at a later packet.
            ungrab();
            reportGrab(GrabResult::deferred, 0);
            return;
        }
        grabbed_ = true;
        reportGrab(GrabResult::grabbed, 0);
    }

    void ungrab() {
        // Packets stamped before this reached only this reader and still go to the clone;
        // those stamped while the kernel lets go may have reached others and do not.
        ownedUntil_ = nowMicros(clock_);
        libevdev_grab(dev_, LIBEVDEV_UNGRAB);
        grabbed_ = false;
        keepCloneHonest();
    }

    void reportGrab(GrabResult result, int error) {
        {
            const std::lock_guard lock(channel_->mutex);
            channel_->grabResult = result;
            channel_->grabError = error;
        }
        channel_->changed.notify_all();
    }

    void finish(bool vanished) {
        if (grabbed_ && !vanished) {
            libevdev_grab(dev_, LIBEVDEV_UNGRAB);
        }
        grabbed_ = false;
        bool wasEnabled = false;
        {
            const std::lock_guard lock(channel_->mutex);
            wasEnabled = channel_->enabled;
            channel_->enabled = false;
            channel_->alive = false;
            if (!clone_) {
                clone_ = channel_->clone;
            }
        }
        channel_->changed.notify_all();
        // Nothing more comes from the mouse: an up that never arrives must not leave the
        // desktop with a button held on the clone.
        if (clone_) {
            clone_->releaseAll();
        }
        if (vanished && wasEnabled) {
            postToMain(
                [channel = channel_] { deliverGrabNotification(channel, grabDisabledByInput); });
        }
    }

    libevdev* dev_;
    int fd_;
    int wakeFd_;
    std::uint64_t devnum_;
    QBClient client_;
    std::shared_ptr<GrabChannel> channel_;
    clockid_t clock_;
    ContactAssembler contacts_;

    Packet packet_;
    bool routing_ = false;
    bool stop_ = false;
    bool grabbed_ = false;
    Micros ownedFrom_ = never; // packets stamped in (ownedFrom_, ownedUntil_) go to the clone
    Micros ownedUntil_ = never;
    std::shared_ptr<CloneDevice> clone_;
};

} // namespace

std::unique_ptr<SensorReader> SensorReader::open(const std::string& devnode, std::uint64_t devnum,
                                                 QBClient client, int& error) {
    std::unique_ptr<SensorReader> reader(new SensorReader());
    reader->devnode_ = devnode;
    reader->devnum_ = devnum;
    reader->client_ = client;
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
    reader->wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (reader->wakeFd_ < 0) {
        error = errno;
        return nullptr;
    }
    reader->cloneLayout_ = CloneLayout::of(reader->dev_);
    reader->channel_ = std::make_shared<GrabChannel>();
    reader->thread_ = std::thread([r = reader.get()] { r->run(); });
    error = 0;
    return reader;
}

void SensorReader::run() {
    ReaderLoop loop(dev_, fd_, wakeFd_, devnum_, client_, channel_, clock_);
    loop.run();
}

void SensorReader::wake() const noexcept {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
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
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
    if (fd_ >= 0) {
        ::close(fd_); // also lets go of a grab
    }
}

} // namespace qb::detail
