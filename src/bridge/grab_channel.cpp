// SPDX-License-Identifier: GPL-3.0-or-later
#include "grab_channel.h"

#include <chrono>

namespace qb::detail {

namespace {

// A packet the main thread has not answered within this time is passed unchanged and the grab
// switches itself off: a busy or hung main thread must never freeze the mouse.
constexpr auto answerDeadline = std::chrono::seconds(1);

} // namespace

AskOutcome askMainThread(const std::shared_ptr<GrabChannel>& channel, GrabQuestion& question,
                         const MainThreadPost& post) {
    std::unique_lock lock(channel->mutex);
    if (!channel->enabled || channel->stopping) {
        return AskOutcome::declined;
    }
    const std::uint64_t seq = ++channel->lastSeq;
    channel->pendingSeq = seq;
    channel->answered = false;
    channel->question = question;
    lock.unlock();
    const bool posted = post && post([channel, seq] { deliverGrabPacket(channel, seq); });
    lock.lock();
    const auto deadline = std::chrono::steady_clock::now() + answerDeadline;
    if (posted) {
        channel->changed.wait_until(lock, deadline, [&channel] {
            return channel->answered || !channel->enabled || channel->stopping;
        });
    }
    channel->pendingSeq = 0;
    if (channel->answered) {
        question = channel->question;
        channel->answered = false;
        return AskOutcome::answered;
    }
    const bool timedOut = channel->enabled && !channel->stopping;
    if (!timedOut) {
        return AskOutcome::declined;
    }
    channel->enabled = false;
    lock.unlock();
    if (post) {
        post([channel] { deliverGrabNotification(channel, grabDisabledByTimeout); });
    }
    return AskOutcome::timedOut;
}

void deliverGrabPacket(const std::shared_ptr<GrabChannel>& channel, std::uint64_t seq) {
    GrabQuestion question;
    {
        const std::lock_guard lock(channel->mutex);
        if (channel->pendingSeq != seq || channel->answered) {
            return; // answered too late: the reader already passed it on unchanged
        }
        question = channel->question;
    }
    // The handler runs without the lock: it may switch the grab off or release a button.
    const GrabHandler handler = channel->handler;
    for (std::size_t i = 0; i < question.count; ++i) {
        question.pass[i] = handler ? handler(question.events[i].type, question.events[i]) : true;
    }
    {
        const std::lock_guard lock(channel->mutex);
        if (channel->pendingSeq != seq || channel->answered) {
            return;
        }
        channel->question = question;
        channel->answered = true;
    }
    channel->changed.notify_all();
}

} // namespace qb::detail
