// SPDX-License-Identifier: GPL-3.0-or-later
// Multitouch event streams, as evdev delivers them, against the frames the client must see.
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "contact_assembly.h"

namespace qb::detail {
namespace {

// Replays evdev event lists through a ContactAssembler and checks which contact frames come out,
// and at which SYN_REPORT. A Case bundles the axes, the events, the expected frames and the
// optional resync snapshots; run() feeds them to an assembler of its own and collects what is
// delivered, and expectFrames() compares the two lists. The second test feeds no events: it seeds
// an assembler and asks frameIfTouching() directly, as at the opening of a device.
struct Event {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

// Selects the slot that later id, x and y events apply to. The choice outlives the packet, so many
// streams below select a slot once and then send bare values.
Event slot(std::int32_t n) {
    return {EV_ABS, ABS_MT_SLOT, n};
}
// A value of -1 ends the contact in the selected slot; another value starts a contact there, even
// if the slot still held one.
Event id(std::int32_t n) {
    return {EV_ABS, ABS_MT_TRACKING_ID, n};
}
Event x(std::int32_t v) {
    return {EV_ABS, ABS_MT_POSITION_X, v};
}
Event y(std::int32_t v) {
    return {EV_ABS, ABS_MT_POSITION_Y, v};
}
constexpr Event syn{EV_SYN, SYN_REPORT, 0};
// The kernel's notice that events were lost. The next SYN_REPORT must then give a frame, whether
// or not a multitouch event came in between.
constexpr Event dropped{EV_SYN, SYN_DROPPED, 0};

struct Contact {
    std::int32_t id;
    float x;
    float y;
};

// A frame and the SYN_REPORT (counted from 1) that delivered it.
struct Frame {
    // Compared as well as the contacts, so a frame with the right content at the wrong packet
    // fails. Gaps in the numbers state that the packets between gave no frame.
    int report;
    // In ascending slot order, whatever order the fingers arrived in. An empty list is a delivered
    // frame with no fingers, which is not the same as no frame.
    std::vector<Contact> contacts;
};

// A resync snapshot that takes the place of the slots just before event `before`.
struct Seed {
    // Index into the events of the case: 0 seeds before the first event, and the number of events
    // seeds after the last.
    std::size_t before;
    // One entry per slot starting at slot 0, each with tracking id, raw x and raw y. An id of -1
    // marks a free slot whose position is still given.
    std::vector<SlotValues> values;
    // The slot left selected after the seed, which bare values then go to. It may lie outside the
    // slots, as -1 does in one case, and then values are ignored until a slot event selects a real
    // one.
    std::int32_t current = 0;
};

// Axes 0..1000 on both positions and 4 slots make the expected positions readable.
constexpr ContactAxes small{{0, 1000}, {0, 1000}, 4};
// The Magic Mouse as hid-magicmouse advertises it.
constexpr ContactAxes magicMouse{{-1100, 1258}, {-1589, 2047}, 16};

struct Case {
    std::string name;
    ContactAxes axes;
    std::vector<Event> events;
    // Lists only the packets that deliver something, so a SYN_REPORT without an entry is expected
    // to stay silent.
    std::vector<Frame> frames;
    std::vector<Seed> seeds = {};
};

// Returns the delivered frames in order, each with the number of its SYN_REPORT. The assembler is
// new for each call, so no slot state leaks from one case into the next.
std::vector<Frame> run(const Case& c) {
    ContactAssembler assembler(c.axes);
    std::vector<Frame> frames;
    int reports = 0;
    // Runs one step past the last event so that a seed placed at the very end is applied too; the
    // break below keeps that extra step from reading an event.
    for (std::size_t i = 0; i <= c.events.size(); ++i) {
        // Goes through the whole list because several seeds may share an index; they apply in list
        // order. The short-snapshot case seeds twice before event 0, and the second seed must free
        // slot 1 again.
        for (const Seed& seed : c.seeds) {
            if (seed.before == i) {
                assembler.seed(seed.values, seed.current);
            }
        }
        if (i == c.events.size()) {
            break;
        }
        const Event& e = c.events[i];
        // Counted before the event is fed, so a frame gets the number of the report that completes
        // it, starting at 1.
        if (e.type == EV_SYN && e.code == SYN_REPORT) {
            ++reports;
        }
        ContactFrame out;
        // An impossible count: if feed() returned true without filling the frame, the check below
        // would fail instead of the result passing as an empty frame.
        out.count = -1;
        if (assembler.feed(e.type, e.code, e.value, out)) {
            // A frame may come out only at a SYN_REPORT; one delivered in the middle of a packet
            // could show a slot half updated.
            EXPECT_EQ(e.type, EV_SYN) << "frame at event " << i;
            EXPECT_EQ(e.code, SYN_REPORT) << "frame at event " << i;
            Frame frame{reports, {}};
            EXPECT_GE(out.count, 0);
            // Only the first count entries of the arrays belong to the frame, so nothing beyond
            // them is copied.
            for (std::int32_t k = 0; k < out.count; ++k) {
                const auto n = static_cast<std::size_t>(k);
                frame.contacts.push_back({out.ids[n], out.xs[n], out.ys[n]});
            }
            frames.push_back(frame);
        }
    }
    return frames;
}

// A failed ASSERT leaves this function only, so the caller's loop goes on to the next case. The
// size checks must stay ahead of the loops, which index both lists with the bounds of the expected
// one.
void expectFrames(const std::vector<Frame>& expected, const std::vector<Frame>& actual,
                  const std::string& name) {
    ASSERT_EQ(actual.size(), expected.size()) << name << ": number of frames";
    for (std::size_t f = 0; f < expected.size(); ++f) {
        EXPECT_EQ(actual[f].report, expected[f].report) << name << ": frame " << f;
        ASSERT_EQ(actual[f].contacts.size(), expected[f].contacts.size())
            << name << ": contacts in frame " << f;
        for (std::size_t k = 0; k < expected[f].contacts.size(); ++k) {
            const Contact& want = expected[f].contacts[k];
            const Contact& got = actual[f].contacts[k];
            EXPECT_EQ(got.id, want.id) << name << ": frame " << f << " contact " << k;
            // Positions come from float arithmetic, so they are compared with a tolerance; ids
            // must match exactly.
            EXPECT_NEAR(got.x, want.x, 1e-5F) << name << ": frame " << f << " contact " << k;
            EXPECT_NEAR(got.y, want.y, 1e-5F) << name << ": frame " << f << " contact " << k;
        }
    }
}

// Each row is one stream with its complete result. In the lift case, report 1 shows ids 1 and 2,
// report 2 only id 2, and report 3 an empty frame, which tells the client that the last finger is
// gone.
TEST(ContactAssembly, EventStreamsGiveTheseFrames) {
    const std::vector<Case> cases{
        {"one finger down",
         small,
         {slot(0), id(10), x(500), y(250), syn},
         {{1, {{10, 0.5F, 0.25F}}}}},
        {"a second finger joins in slot order, not arrival order",
         small,
         {slot(2), id(10), x(100), y(100), syn, slot(0), id(11), x(900), y(800), syn},
         {{1, {{10, 0.1F, 0.1F}}}, {2, {{11, 0.9F, 0.8F}, {10, 0.1F, 0.1F}}}}},
        {"values go to the selected slot until another is selected",
         small,
         {slot(1), id(5), x(100), y(100), slot(3), id(6), x(300), y(300), syn, x(350), slot(1),
          y(150), syn},
         {{1, {{5, 0.1F, 0.1F}, {6, 0.3F, 0.3F}}}, {2, {{5, 0.1F, 0.15F}, {6, 0.35F, 0.3F}}}}},
        {"the slot stays selected across packets",
         small,
         {slot(1), id(5), x(100), y(100), syn, x(200), syn},
         {{1, {{5, 0.1F, 0.1F}}}, {2, {{5, 0.2F, 0.1F}}}}},
        {"a lift leaves the other finger; the last lift gives an empty frame",
         small,
         {slot(0), id(1), x(100), y(100), slot(1), id(2), x(200), y(200), syn, slot(0), id(-1), syn,
          slot(1), id(-1), syn},
         {{1, {{1, 0.1F, 0.1F}, {2, 0.2F, 0.2F}}}, {2, {{2, 0.2F, 0.2F}}}, {3, {}}}},
        {"a new contact without a position keeps the slot's last one",
         small,
         {slot(0), id(10), x(100), y(200), syn, id(-1), syn, id(12), syn},
         {{1, {{10, 0.1F, 0.2F}}}, {2, {}}, {3, {{12, 0.1F, 0.2F}}}}},
        {"a first contact without a position is at raw position 0",
         magicMouse,
         {slot(3), id(7), syn},
         {{1, {{7, 1100.0F / 2358.0F, 1589.0F / 3636.0F}}}}},
        {"a new tracking id in a slot that held one is a new contact there",
         small,
         {slot(0), id(10), x(100), y(100), syn, id(20), syn, x(300), syn},
         {{1, {{10, 0.1F, 0.1F}}}, {2, {{20, 0.1F, 0.1F}}}, {3, {{20, 0.3F, 0.1F}}}}},
        {"a slot freed and reused within one packet shows only the new contact",
         small,
         {slot(0), id(10), x(100), y(100), syn, id(-1), id(11), x(400), syn},
         {{1, {{10, 0.1F, 0.1F}}}, {2, {{11, 0.4F, 0.1F}}}}},
        {"slot numbers outside the device's slots are ignored with their values",
         small,
         {slot(0), id(10), x(100),   y(100), syn,    slot(4), id(99),
          x(900),  syn,    slot(-1), id(98), y(900), syn,     slot(1000000),
          id(97),  syn,    slot(1),  id(11), x(200), y(200),  syn},
         {{1, {{10, 0.1F, 0.1F}}},
          {2, {{10, 0.1F, 0.1F}}},
          {3, {{10, 0.1F, 0.1F}}},
          {4, {{10, 0.1F, 0.1F}}},
          {5, {{10, 0.1F, 0.1F}, {11, 0.2F, 0.2F}}}}},
        {"a device without slots never has contacts",
         {{0, 1000}, {0, 1000}, 0},
         {slot(0), id(1), x(5), syn},
         {{1, {}}}},
        {"values beyond the advertised range are clamped",
         magicMouse,
         {slot(0), id(1), x(-4000), y(5000), slot(1), id(2), x(1258), y(-1589), slot(2), id(3),
          x(79), y(229), syn},
         {{1, {{1, 0.0F, 1.0F}, {2, 1.0F, 0.0F}, {3, 0.5F, 0.5F}}}}},
        {"a degenerate axis gives 0",
         {{7, 7}, {100, 50}, 2},
         {slot(0), id(1), x(7), y(75), slot(1), id(2), x(1000), y(-3), syn},
         {{1, {{1, 0.0F, 0.0F}, {2, 0.0F, 0.0F}}}}},
        {"no frame for a packet without multitouch changes",
         small,
         {slot(0),
          id(1),
          x(100),
          y(100),
          syn,
          {EV_REL, REL_X, 3},
          {EV_KEY, BTN_LEFT, 1},
          {EV_MSC, MSC_SCAN, 4},
          syn,
          syn,
          {EV_ABS, ABS_X, 7},
          syn,
          {EV_REL, REL_WHEEL, 1},
          {EV_SYN, SYN_MT_REPORT, 0},
          syn,
          x(200),
          syn},
         {{1, {{1, 0.1F, 0.1F}}}, {6, {{1, 0.2F, 0.1F}}}}},
        {"multitouch axes that are not positions still make a frame",
         small,
         {slot(0),
          id(1),
          x(100),
          y(100),
          syn,
          {EV_ABS, ABS_MT_TOUCH_MAJOR, 40},
          syn,
          {EV_ABS, ABS_MT_ORIENTATION, 3},
          syn,
          slot(0),
          syn},
         {{1, {{1, 0.1F, 0.1F}}},
          {2, {{1, 0.1F, 0.1F}}},
          {3, {{1, 0.1F, 0.1F}}},
          {4, {{1, 0.1F, 0.1F}}}}},
        {"more than 32 contacts are dropped whole, 20 give the first 16 slots",
         {{0, 100}, {0, 100}, 40},
         [] {
             std::vector<Event> events;
             // First packet: ids 100 to 119 in slots 0 to 19. This is within the limit of 32 but
             // more than a frame holds, so only slots 0 to 15 appear.
             for (std::int32_t s = 0; s < 20; ++s) {
                 // The slot event has to come first, since the id and positions go to whichever
                 // slot is selected.
                 for (const Event e : {slot(s), id(100 + s), x(s), y(50)}) {
                     events.push_back(e);
                 }
             }
             events.push_back(syn);
             // Second packet: 13 more contacts in slots 20 to 32 make 33 in all, one over the
             // limit, so report 2 must give no frame rather than a shortened one.
             for (std::int32_t s = 20; s < 33; ++s) {
                 events.push_back(slot(s));
                 events.push_back(id(100 + s));
             }
             events.push_back(syn);
             // Third packet: lifting slot 32 brings the total back to 32, and frames resume.
             events.push_back(slot(32));
             events.push_back(id(-1));
             events.push_back(syn);
             return events;
         }(),
         [] {
             std::vector<Contact> first;
             // With an axis of 0..100, raw x equal to the slot number s becomes 0.01 * s, and y 50
             // becomes 0.5.
             for (std::int32_t s = 0; s < 16; ++s) {
                 first.push_back({100 + s, 0.01F * static_cast<float>(s), 0.5F});
             }
             // No entry for report 2. Reports 1 and 3 share one contact list because slots 0 to 15
             // did not change in between.
             return std::vector<Frame>{{1, first}, {3, first}};
         }()},
        {"after SYN_DROPPED the resynced slots give a frame even without changes",
         small,
         {slot(0),
          id(10),
          x(100),
          y(100),
          syn,
          slot(1),
          id(11),
          x(500),
          dropped,
          syn,
          {EV_REL, REL_X, 1},
          syn},
         {{1, {{10, 0.1F, 0.1F}}}, {2, {{11, 0.5F, 0.6F}}}},
         {{9, {{-1, 100, 100}, {11, 500, 600}}, 1}}},
        {"the frame asked for by SYN_DROPPED waits for the replay's SYN_REPORT",
         small,
         {slot(0), id(10), x(100), y(100), syn, dropped, {EV_KEY, BTN_LEFT, 0}, syn, syn},
         {{1, {{10, 0.1F, 0.1F}}}, {2, {{10, 0.1F, 0.1F}}}}},
        {"a replay in two packets: ended touches first, then the new ones",
         small,
         {slot(0), id(10), x(100), y(100), syn, dropped, slot(0), id(-1), syn, slot(0), id(12),
          x(700), y(700), slot(1), id(13), x(200), y(200), syn},
         {{1, {{10, 0.1F, 0.1F}}},
          {2, {{13, 0.2F, 0.2F}}},
          {3, {{12, 0.7F, 0.7F}, {13, 0.2F, 0.2F}}}},
         // libevdev holds the device's state from the start of the replay on.
         {{6, {{12, 700, 700}, {13, 200, 200}}, 3}}},
        {"a resync selects the device's current slot",
         small,
         {x(900), syn},
         {{1, {{4, 0.9F, 0.2F}, {3, 0.3F, 0.3F}}}},
         {{0, {{-1, 0, 0}, {-1, 0, 0}, {4, 200, 200}, {3, 300, 300}}, 2}}},
        {"a resync's current slot outside the slots selects none",
         small,
         {x(900), syn, slot(3), x(600), syn},
         {{1, {{3, 0.3F, 0.3F}}}, {2, {{3, 0.6F, 0.3F}}}},
         {{0, {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {3, 300, 300}}, -1}}},
        {"a short snapshot leaves the remaining slots free, a long one is cut",
         {{0, 1000}, {0, 1000}, 2},
         {slot(1), x(500), syn},
         {{1, {{1, 0.0F, 0.0F}}}},
         {{0, {{1, 0, 0}, {2, 9, 9}, {3, 0, 0}}, 0}, {0, {{1, 0, 0}}, 0}}},
    };
    for (const Case& c : cases) {
        expectFrames(c.frames, run(c), c.name);
    }
}

// Covers the state read when a device is opened: fingers already resting on it give a frame at
// once, while no fingers, or too many, give none.
TEST(ContactAssembly, AtOpenAFrameOnlyWhenFingersAreDown) {
    struct Open {
        std::string name;
        ContactAxes axes;
        std::vector<SlotValues> values;
        // nullopt means frameIfTouching() must return false. It is kept apart from an empty list,
        // which would mean a delivered frame without contacts.
        std::optional<std::vector<Contact>> frame;
    };
    // One more than the limit of 32. Its case has 40 slots, so the snapshot is not cut to the slot
    // count first, and the shared id must not merge the entries into one contact.
    std::vector<SlotValues> many(33, SlotValues{1, 0, 0});
    const std::vector<Open> cases{
        {"nothing seeded", small, {}, std::nullopt},
        {"all slots free", small, {{-1, 500, 500}, {-1, 0, 0}}, std::nullopt},
        {"fingers down, in slot order",
         small,
         {{-1, 0, 0}, {8, 250, 750}, {-1, 0, 0}, {3, 1000, 0}},
         {{{8, 0.25F, 0.75F}, {3, 1.0F, 0.0F}}}},
        {"33 fingers are more than a frame holds", {{0, 1}, {0, 1}, 40}, many, std::nullopt},
    };
    for (const Open& c : cases) {
        ContactAssembler assembler(c.axes);
        assembler.seed(c.values, 0);
        ContactFrame out;
        const bool delivered = assembler.frameIfTouching(out);
        // Ends the whole test on a mismatch, which also guarantees that c.frame holds a value
        // where it is dereferenced below.
        ASSERT_EQ(delivered, c.frame.has_value()) << c.name;
        if (!delivered) {
            continue;
        }
        // No SYN_REPORT is involved here, so both sides use report 0 just to fit expectFrames().
        std::vector<Frame> actual{{0, {}}};
        for (std::int32_t k = 0; k < out.count; ++k) {
            const auto n = static_cast<std::size_t>(k);
            actual[0].contacts.push_back({out.ids[n], out.xs[n], out.ys[n]});
        }
        expectFrames({{0, *c.frame}}, actual, c.name);
    }
}

} // namespace
} // namespace qb::detail
