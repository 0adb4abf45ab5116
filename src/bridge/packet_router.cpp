// SPDX-License-Identifier: GPL-3.0-or-later
#include "packet_router.h"

#include "clone_device.h"

namespace qb::detail {

namespace {

// Holds one packet of mouse events, turns its buttons and wheel into questions for a handler, and
// writes out what the clone should emit. add() collects events until clear(); question() then
// lists what can be decided, and answered() applies the decisions while unchanged() skips them.
// Both outputs are filtered through CloneCodes. The answers are matched by position, so the packet
// must stay the same between question() and answered().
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

// A press or release of one of the three buttons (not a key repeat).
bool isButtonChange(const input_event& event) {
    // buttonIndex() is negative for a key that is not one of the buttons, and value 2 is evdev's
    // autorepeat.
    return event.type == EV_KEY && buttonIndex(event.code) >= 0 && event.value != 2;
}

} // namespace

bool isWheel(unsigned code) noexcept {
    return code == REL_WHEEL || code == REL_HWHEEL || code == REL_WHEEL_HI_RES ||
           code == REL_HWHEEL_HI_RES;
}

// Codes at or beyond each type's count are skipped here, and has() applies the same bounds, so
// such a code simply reads as absent.
CloneCodes::CloneCodes(const CloneLayout& layout) {
    for (const unsigned code : layout.keys) {
        if (code < KEY_CNT) {
            keys_.set(code);
        }
    }
    for (const unsigned code : layout.rels) {
        if (code < REL_CNT) {
            rels_.set(code);
        }
    }
    for (const unsigned code : layout.mscs) {
        if (code < MSC_CNT) {
            mscs_.set(code);
        }
    }
}

bool CloneCodes::has(unsigned type, unsigned code) const noexcept {
    switch (type) {
    case EV_KEY:
        return code < KEY_CNT && keys_.test(code);
    case EV_REL:
        return code < REL_CNT && rels_.test(code);
    case EV_MSC:
        return code < MSC_CNT && mscs_.test(code);
    // Other types, EV_SYN included, count as absent, so neither output method ever writes a sync
    // event.
    default:
        return false;
    }
}

void PacketRouter::add(const input_event& event) noexcept {
    switch (event.type) {
    case EV_KEY:
        hasButtonOrWheel_ = hasButtonOrWheel_ || isButtonChange(event);
        break;
    case EV_REL:
        hasButtonOrWheel_ = hasButtonOrWheel_ || isWheel(event.code);
        break;
    // Kept in the packet, but never a reason by itself to set hasButtonOrWheel_.
    case EV_MSC:
        break;
    default:
        return;
    }
    if (count_ < events_.size()) {
        events_[count_++] = event;
    }
}

void PacketRouter::clear() noexcept {
    count_ = 0;
    hasButtonOrWheel_ = false;
}

// One entry per button change, but a single one for all wheel axes: REL_WHEEL, REL_WHEEL_HI_RES
// and a left press give two entries, scrollWheel then leftDown.
GrabQuestion PacketRouter::question(std::uint64_t sender) const noexcept {
    GrabQuestion question;
    bool wheel = false;
    for (std::size_t i = 0; i < count_ && question.count < question.events.size(); ++i) {
        const input_event& event = events_[i];
        if (isButtonChange(event)) {
            const int index = buttonIndex(event.code);
            question.events[question.count++] =
                GrabEvent{grabTypeFor(index, event.value != 0), index, sender, 0};
        } else if (event.type == EV_REL && isWheel(event.code) && !wheel) {
            question.events[question.count++] = GrabEvent{grabEvent::scrollWheel, 0, sender, 0};
            wheel = true;
        }
    }
    // Passing is the default, so an entry whose flag nobody clears goes through.
    question.pass.fill(true);
    return question;
}

std::size_t PacketRouter::unchanged(const CloneCodes& codes, ClonePacket& out) const noexcept {
    std::size_t written = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        if (codes.has(events_[i].type, events_[i].code)) {
            out[written++] = events_[i];
        }
    }
    return written;
}

std::size_t PacketRouter::answered(const GrabQuestion& answer, const CloneCodes& codes,
                                   ClonePacket& out) const noexcept {
    // Walks the packet in the order question() did, so the k-th button or wheel event meets
    // the k-th answer; every wheel axis follows the packet's one scroll answer.
    std::size_t next = 0;
    // Index of the scroll answer once the first wheel event has taken it, -1 until then.
    int wheel = -1;
    std::size_t written = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // A copy, so that rewriting leaves the stored packet as it was.
        input_event event = events_[i];
        // Stays -1 for motion, other keys and events beyond the last answer; these skip the
        // decision and face only the clone's filter.
        int asked = -1;
        if (isButtonChange(event) && next < answer.count) {
            asked = static_cast<int>(next++);
        } else if (event.type == EV_REL && isWheel(event.code)) {
            if (wheel < 0 && next < answer.count) {
                wheel = static_cast<int>(next++);
            }
            asked = wheel;
        }
        if (asked >= 0) {
            const auto k = static_cast<std::size_t>(asked);
            // A refused scroll drops every wheel axis of the packet, since they share one index.
            if (!answer.pass[k]) {
                continue;
            }
            // Only buttons are rewritten; wheel events keep their code and value. A left press
            // answered with button 2 and otherDown becomes buttonCode(2) with value 1.
            if (event.type == EV_KEY) {
                event.code = static_cast<std::uint16_t>(buttonCode(answer.events[k].button));
                event.value = valueForType(answer.events[k].type, event.value);
            }
        }
        // Checked after the rewrite, so it is the new button code that the clone must have.
        if (codes.has(event.type, event.code)) {
            out[written++] = event;
        }
    }
    return written;
}

} // namespace qb::detail
