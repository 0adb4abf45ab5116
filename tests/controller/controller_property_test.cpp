// SPDX-License-Identifier: GPL-3.0-or-later
// Randomized sequences over the real Controller, its recording platform and virtual time:
// frames, lifts, taps, clicks, scrolls, pause, the checkbox, profile switches and
// edits, activation and focus changes, dialogs opening and closing (with input arriving while
// they are open), the tap disabled by a time-out and the mouse vanishing. Each sequence comes
// from one seed and replays exactly.
//
// Invariants, checked after every step:
//   - every action that runs belongs to a recognized gesture whose generation is still the
//     present one (no action after a cancellation that came before its time);
//   - no action runs while gestures could not run (checkbox off, a dialog open, the program
//     active);
//   - one gesture runs at most one action;
// and at the end of every sequence (all buttons let go, fingers lifted, time run out): every
// button or key down the program put out, on its own device or on the mouse's clone, has its
// up. A failing seed is shrunk to a minimal sequence of steps, which is printed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "naming_dialog.h"
#include "profile_store.h"
#include "shortcut.h"

namespace qb::test {
namespace {

// Valid shortcuts that the key tables can replay (macOS key codes 11 'B' and 8 'C').
const SavedShortcut commandB(11, modifier::command, "⌘B");
const SavedShortcut controlShiftC(8, modifier::control | modifier::shift, "⌃⇧C");

enum class Op {
    frame,
    lift,
    tap,
    press,
    release,
    scroll,
    pause,
    checkbox,
    selectProfile,
    editSlot,
    becomeActive,
    resignActive,
    frontmost,
    recorderDialog,
    namingDialog,
    customWithoutShortcut,
    tapTimeout,
    mouseVanished,
    wake,
    advance,
};

const char* opName(Op op) {
    switch (op) {
    case Op::frame:
        return "frame";
    case Op::lift:
        return "lift";
    case Op::tap:
        return "tap";
    case Op::press:
        return "press";
    case Op::release:
        return "release";
    case Op::scroll:
        return "scroll";
    case Op::pause:
        return "pause";
    case Op::checkbox:
        return "checkbox";
    case Op::selectProfile:
        return "select-profile";
    case Op::editSlot:
        return "edit-slot";
    case Op::becomeActive:
        return "become-active";
    case Op::resignActive:
        return "resign-active";
    case Op::frontmost:
        return "frontmost";
    case Op::recorderDialog:
        return "recorder-dialog";
    case Op::namingDialog:
        return "naming-dialog";
    case Op::customWithoutShortcut:
        return "custom-without-shortcut";
    case Op::tapTimeout:
        return "tap-timeout";
    case Op::mouseVanished:
        return "mouse-vanished";
    case Op::wake:
        return "wake";
    case Op::advance:
        return "advance";
    }
    return "?";
}

// One step: the operation and the small numbers it needs, all drawn from the seed.
struct Step {
    Op op;
    int a = 0; // fingers, button, slot, profile index, ...
    int b = 0; // code, mode, ...
    int t = 0; // time after it, in milliseconds
};

std::string describe(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out << "  " << i << ": " << opName(steps[i].op) << " a=" << steps[i].a
            << " b=" << steps[i].b << " then " << steps[i].t << " ms\n";
    }
    return out.str();
}

std::vector<Step> generate(std::uint64_t seed, int length) {
    std::mt19937_64 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Frames, taps and clicks dominate, as with a real hand; the rest are the interruptions.
    const std::vector<std::pair<Op, int>> weights = {
        {Op::frame, 10},        {Op::lift, 5},
        {Op::tap, 14},          {Op::press, 8},
        {Op::release, 8},       {Op::scroll, 3},
        {Op::pause, 2},         {Op::checkbox, 4},
        {Op::selectProfile, 2}, {Op::editSlot, 3},
        {Op::becomeActive, 1},  {Op::resignActive, 1},
        {Op::frontmost, 1},     {Op::recorderDialog, 1},
        {Op::namingDialog, 1},  {Op::customWithoutShortcut, 1},
        {Op::tapTimeout, 1},    {Op::mouseVanished, 1},
        {Op::wake, 1},          {Op::advance, 6},
    };
    int total = 0;
    for (const auto& [op, weight] : weights) {
        total += weight;
    }
    const int delays[] = {0, 5, 20, 40, 60, 79, 81, 100, 150, 260, 400};
    std::vector<Step> steps;
    for (int i = 0; i < length; ++i) {
        int roll = pick(total);
        Op op = Op::advance;
        for (const auto& [candidate, weight] : weights) {
            if (roll < weight) {
                op = candidate;
                break;
            }
            roll -= weight;
        }
        steps.push_back(Step{op, pick(5), pick(15), delays[pick(11)]});
    }
    return steps;
}

// What the program holds down on one device: downs without their ups.
struct Held {
    std::multiset<std::string> keys;
    void down(const std::string& key) { keys.insert(key); }
    void up(const std::string& key) {
        // An up of something not held does no harm (a physical up after its press was
        // released for it).
        if (const auto found = keys.find(key); found != keys.end()) {
            keys.erase(found);
        }
    }
    void all() { keys.clear(); }
};

// A gesture recognized and not yet run: it may run once, only with its generation current.
struct Pending {
    std::int64_t generation;
    double due;                                // taps: time of the run; presses: release time
    std::vector<std::vector<std::string>> may; // the bursts its action can put out
    bool released = true;                      // presses run only after their release
    bool used = false;
};

class Sequence {
public:
    explicit Sequence(const std::map<std::int64_t, std::vector<std::string>>& bursts)
        : bursts_(bursts), f_(false) {
        // Three profiles, some slots with recorded shortcuts, before the controller reads them.
        {
            ProfileStore seeded(*f_.settings, "Default");
            seeded.setShortcut(commandB, 4);
            seeded.setAction(action::left, 5);
            seeded.setAction(action::copy, 6);
            seeded.setAction(action::doubleClick, 0);
            seeded.setAction(action::right, 1);
            seeded.add("Second", true);
            seeded.setShortcut(controlShiftC, 0);
            seeded.setAction(action::overview, 7);
            seeded.add("Third", false);
            seeded.setAction(action::middle, 2);
            seeded.setAction(action::paste, 4);
            seeded.select(seeded.profiles().front().id);
        }
        f_.c().buildWindow();
        f_.switchOn();
        settle();
    }

    // Runs one step; false with a message in `failure` when an invariant broke.
    bool run(const Step& step) {
        // The grab as it stands before this step changes anything.
        syncGrab();
        Controller& c = f_.c();
        auto& p = f_.platform;
        switch (step.op) {
        case Op::frame: {
            std::vector<Finger> fingers;
            for (int i = 0; i < step.a; ++i) {
                // b moves the fingers now and then.
                fingers.push_back(Finger{i + 1, 0.2 * (i + 1) + (step.b > 12 ? 0.1 : 0.0), 0.5});
            }
            receive(fingers);
            break;
        }
        case Op::lift:
            receive({});
            break;
        case Op::tap: {
            const int fingers = 1 + step.a % 4;
            receive(fingersAt(fingers));
            advance(0.03 + 0.02 * (step.b % 8)); // 30 to 170 ms: most of them are taps
            receive({});
            break;
        }
        case Op::press: {
            const int button = step.a % 3;
            if (physical_.count(button) == 0) {
                physical_.insert(button);
                route(downType(button), button);
            }
            break;
        }
        case Op::release: {
            const int button = step.a % 3;
            if (physical_.count(button) != 0) {
                physical_.erase(button);
                route(upType(button), button);
            }
            break;
        }
        case Op::scroll:
            route(grabEvent::scrollWheel, 0);
            break;
        case Op::pause:
            c.pause();
            break;
        case Op::checkbox:
            f_.clickCheckbox();
            break;
        case Op::selectProfile:
            if (f_.view().profileMenu() != nullptr && f_.view().profileMenu()->count() > 0) {
                const QSignalBlocker blocker(f_.view().profileMenu());
                f_.view().profileMenu()->setCurrentIndex(step.a % f_.view().profileMenu()->count());
                c.selectProfile();
            }
            break;
        case Op::editSlot: {
            // Any code but the custom one, which opens the recorder (its own step).
            const int slot = step.a % slotCount;
            const int code = step.b % action::custom;
            if (static_cast<std::size_t>(slot) < f_.view().actionMenus().size()) {
                QComboBox* popup = f_.view().actionMenus()[static_cast<std::size_t>(slot)];
                const QSignalBlocker blocker(popup);
                popup->setCurrentIndex(code);
                c.changed(popup);
            }
            break;
        }
        case Op::becomeActive:
            p.active = true;
            c.applicationDidBecomeActive();
            break;
        case Op::resignActive:
            p.active = false;
            c.applicationDidResignActive();
            break;
        case Op::frontmost:
            p.frontmost = step.a == 0 ? std::nullopt : std::optional<std::int32_t>(40 + step.a);
            break;
        case Op::recorderDialog:
            dialog([&] { c.beginRecording(step.a % slotCount); }, step);
            break;
        case Op::namingDialog:
            dialog([&] { c.nameProfile(step.b % 3); }, step);
            break;
        case Op::customWithoutShortcut: {
            // Choosing the custom action for a slot without a shortcut opens the recorder.
            const auto current = c.profiles().current();
            for (int slot = 0; slot < slotCount; ++slot) {
                if (!current.shortcuts[static_cast<std::size_t>(slot)]) {
                    QComboBox* popup = f_.view().actionMenus()[static_cast<std::size_t>(slot)];
                    dialog(
                        [&] {
                            const QSignalBlocker blocker(popup);
                            popup->setCurrentIndex(static_cast<int>(action::custom));
                            c.changed(popup);
                        },
                        step);
                    break;
                }
            }
            break;
        }
        case Op::tapTimeout:
            if (p.grabOn) {
                notify(grabDisabledByTimeout);
            }
            break;
        case Op::mouseVanished:
            if (p.grabOn) {
                notify(grabDisabledByInput);
                // The device is gone with whatever its buttons held; the bridge lets go of
                // everything its clone held.
                physical_.clear();
                clone_.all();
                grabbed_ = false;
            }
            break;
        case Op::wake:
            c.woke();
            break;
        case Op::advance:
            break;
        }
        advance(step.t / 1000.0);
        return failure_.empty();
    }

    // Lets go of everything and lets time run out; then nothing may be held anywhere.
    bool finish() {
        while (!physical_.empty()) {
            syncGrab();
            const int button = *physical_.begin();
            physical_.erase(button);
            route(upType(button), button);
        }
        receive({});
        advance(1.0);
        syncGrab();
        if (!failure_.empty()) {
            return false;
        }
        std::ostringstream held;
        for (const auto& key : own_.keys) {
            held << " own:" << key;
        }
        for (const auto& key : clone_.keys) {
            held << " clone:" << key;
        }
        if (!held.str().empty()) {
            failure_ = "held at the end of the sequence:" + held.str();
            return false;
        }
        return true;
    }

    [[nodiscard]] const std::string& failure() const { return failure_; }
    [[nodiscard]] int actionsRun() const { return actionsRun_; }

private:
    static std::uint32_t downType(int button) {
        return button == 0   ? grabEvent::leftDown
               : button == 1 ? grabEvent::rightDown
                             : grabEvent::otherDown;
    }
    static std::uint32_t upType(int button) {
        return button == 0   ? grabEvent::leftUp
               : button == 1 ? grabEvent::rightUp
                             : grabEvent::otherUp;
    }
    static bool isDown(std::uint32_t type) {
        return type == grabEvent::leftDown || type == grabEvent::rightDown ||
               type == grabEvent::otherDown;
    }
    static bool isUp(std::uint32_t type) {
        return type == grabEvent::leftUp || type == grabEvent::rightUp ||
               type == grabEvent::otherUp;
    }

    std::vector<std::vector<std::string>> burstsOf(const std::vector<int>& slotList) {
        std::vector<std::vector<std::string>> may;
        const WorkProfile profile = f_.c().profiles().current();
        for (const int slot : slotList) {
            const auto code = profile.actions[static_cast<std::size_t>(slot)];
            if (code == action::custom) {
                const auto& shortcut = profile.shortcuts[static_cast<std::size_t>(slot)];
                may.push_back(bursts_.at(shortcut && *shortcut == controlShiftC ? -1 : code));
            } else if (code != action::none) {
                may.push_back(bursts_.at(code));
            }
        }
        return may;
    }

    void receive(const std::vector<Finger>& fingers) {
        const std::size_t jobs = f_.platform.pendingJobs();
        f_.c().receive(fingers);
        if (f_.platform.pendingJobs() > jobs) {
            pending_.push_back(Pending{f_.view().actionGeneration(),
                                       f_.platform.clock + Controller::dispatchDelay,
                                       burstsOf({4, 5, 6, 7})});
        }
        settle();
    }

    // One physical button or wheel event, where the bridge would send it.
    void route(std::uint32_t type, int button) {
        auto& p = f_.platform;
        GrabEvent event{type, button, mouseSender, 0};
        if (grabbed_ && p.grabOn) {
            const std::int64_t generation = f_.view().actionGeneration();
            std::vector<std::vector<std::string>> may;
            if (isDown(type)) {
                may = burstsOf({0, 1, 2, 3});
            }
            const bool pass = f_.c().handle(type, event);
            if (pass) {
                toClone(event.type, event.button);
            } else if (isDown(type)) {
                pending_.push_back(Pending{generation, p.clock, std::move(may), false});
                pressOf_[button] = pending_.size() - 1;
            } else if (isUp(type)) {
                if (const auto found = pressOf_.find(button); found != pressOf_.end()) {
                    pending_[found->second].released = true;
                    pressOf_.erase(found);
                }
            }
        } else if (grabbed_) {
            // The tap is off but the grab waits for the buttons: passed on unchanged.
            toClone(event.type, event.button);
        }
        settle();
    }

    void toClone(std::uint32_t type, std::int64_t button) {
        if (isDown(type)) {
            clone_.down("button " + std::to_string(button));
        } else if (isUp(type)) {
            clone_.up("button " + std::to_string(button));
        }
    }

    // The bridge grabs once the tap is on and no button is held, and lets go once the tap is
    // off and no button is held; a clone left holding a button with none held is released.
    void syncGrab() {
        const bool on = f_.platform.grabOn;
        if (on && !grabbed_ && physical_.empty()) {
            grabbed_ = true;
        } else if (!on && grabbed_ && physical_.empty()) {
            grabbed_ = false;
        }
    }

    void notify(std::uint32_t type) {
        GrabEvent none;
        f_.c().handle(type, none);
        // The reader has let go of the mouse by itself: no more events reach the handler.
        f_.platform.grabOn = false;
        settle();
    }

    void dialog(const std::function<void()>& open, const Step& step) {
        // While the dialog is open, input keeps coming: a tap, a click, time passing.
        QTimer inside;
        inside.setSingleShot(true);
        QObject::connect(&inside, &QTimer::timeout, [&] {
            receive(fingersAt(1 + step.a % 4));
            advance(0.1);
            receive({});
            const int button = step.b % 3;
            if (physical_.count(button) == 0) {
                syncGrab();
                physical_.insert(button);
                route(downType(button), button);
                physical_.erase(button);
                route(upType(button), button);
            }
            advance(0.2);
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (auto* naming = qobject_cast<NamingDialog*>(modal); naming && step.t > 100) {
                    naming->field()->setText(QStringLiteral("Named %1").arg(step.b));
                    naming->accept();
                } else {
                    modal->reject();
                }
            }
        });
        inside.start(0);
        open();
        settle();
    }

    void advance(double seconds) {
        f_.platform.advance(seconds);
        settle();
    }

    // Takes in what the platform put out since the last look and checks it.
    void settle() {
        auto& output = f_.platform.output;
        std::vector<std::string> actions;
        for (std::size_t i = seen_; i < output.size(); ++i) {
            const std::string& line = output[i];
            if (line.rfind("clone ", 0) == 0) {
                clone_.up("button " + line.substr(6, line.find(' ', 6) - 6));
            } else if (line.rfind("button ", 0) == 0 || line.rfind("key ", 0) == 0 ||
                       line.rfind("desktop ", 0) == 0) {
                actions.push_back(line);
                const auto last = line.rfind(' ');
                const std::string what = line.substr(0, last);
                if (line.substr(last + 1) == "down") {
                    own_.down(what);
                } else if (line.substr(last + 1) == "up") {
                    own_.up(what);
                }
            }
        }
        seen_ = output.size();
        if (!actions.empty()) {
            attribute(actions);
        }
    }

    // Every burst of actions must be the action of a gesture that may still run, once.
    void attribute(const std::vector<std::string>& actions) {
        Controller& c = f_.c();
        if (!c.canRunGestures()) {
            fail("an action ran while gestures could not run", actions);
            return;
        }
        std::size_t at = 0;
        while (at < actions.size()) {
            Pending* best = nullptr;
            std::size_t bestLength = 0;
            for (auto& gesture : pending_) {
                if (gesture.used || !gesture.released ||
                    gesture.generation != f_.view().actionGeneration() ||
                    gesture.due > f_.platform.clock + 1e-9) {
                    continue;
                }
                for (const auto& burst : gesture.may) {
                    if (burst.size() > bestLength && at + burst.size() <= actions.size() &&
                        std::equal(burst.begin(), burst.end(),
                                   actions.begin() + static_cast<long>(at))) {
                        best = &gesture;
                        bestLength = burst.size();
                    }
                }
            }
            if (best == nullptr) {
                fail("an action ran that no live gesture accounts for (cancelled, or a second "
                     "action of one gesture)",
                     std::vector<std::string>(actions.begin() + static_cast<long>(at),
                                              actions.end()));
                return;
            }
            best->used = true;
            at += bestLength;
            ++actionsRun_;
        }
    }

    void fail(const std::string& what, const std::vector<std::string>& lines) {
        if (!failure_.empty()) {
            return;
        }
        std::ostringstream out;
        out << what << " at generation " << f_.view().actionGeneration() << ":";
        for (const auto& line : lines) {
            out << " [" << line << "]";
        }
        failure_ = out.str();
    }

    const std::map<std::int64_t, std::vector<std::string>>& bursts_;
    ControllerFixture f_;
    std::vector<Pending> pending_;
    std::map<int, std::size_t> pressOf_; // physical button -> its deferred press
    std::set<int> physical_;             // buttons the user holds
    bool grabbed_ = false;
    Held own_;   // the program's own virtual device
    Held clone_; // the mouse's clone
    std::size_t seen_ = 0;
    std::string failure_;
    int actionsRun_ = 0;
};

// What each action code puts out, learnt from the controller itself (-1: the second shortcut).
std::map<std::int64_t, std::vector<std::string>> learnBursts() {
    std::map<std::int64_t, std::vector<std::string>> bursts;
    ControllerFixture f;
    for (std::int64_t code = action::left; code < action::custom; ++code) {
        f.platform.output.clear();
        f.c().perform(code, std::nullopt);
        bursts[code] = f.platform.output;
    }
    f.platform.output.clear();
    f.c().perform(action::custom, commandB);
    bursts[action::custom] = f.platform.output;
    f.platform.output.clear();
    f.c().perform(action::custom, controlShiftC);
    bursts[-1] = f.platform.output;
    return bursts;
}

// Runs the steps on a fresh controller; the failure message, empty when all invariants held.
std::string runSteps(const std::map<std::int64_t, std::vector<std::string>>& bursts,
                     const std::vector<Step>& steps, int* actions = nullptr) {
    Sequence sequence(bursts);
    for (const Step& step : steps) {
        if (!sequence.run(step)) {
            return sequence.failure();
        }
    }
    const bool held = sequence.finish();
    if (actions != nullptr) {
        *actions += sequence.actionsRun();
    }
    return held ? "" : sequence.failure();
}

// The shortest sequence found that still fails: drops chunks, then single steps.
std::vector<Step> shrink(const std::map<std::int64_t, std::vector<std::string>>& bursts,
                         std::vector<Step> steps) {
    for (std::size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t at = 0; at + chunk <= steps.size();) {
            std::vector<Step> smaller = steps;
            smaller.erase(smaller.begin() + static_cast<long>(at),
                          smaller.begin() + static_cast<long>(at + chunk));
            if (!runSteps(bursts, smaller).empty()) {
                steps = std::move(smaller);
            } else {
                at += chunk;
            }
        }
    }
    return steps;
}

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : fallback;
}

TEST(ControllerProperties, RandomSequencesKeepTheInvariants) {
    // QB_PROPERTY_SEQUENCES and QB_PROPERTY_SEED replay or widen a run.
    // The sanitized build runs a fifth of them: the same code, three times slower.
    const int sequences =
        envInt("QB_PROPERTY_SEQUENCES", std::getenv("QB_SANITIZED_RUN") != nullptr ? 2000 : 10000);
    const auto firstSeed = static_cast<std::uint64_t>(envInt("QB_PROPERTY_SEED", 1));
    const int length = envInt("QB_PROPERTY_LENGTH", 24);
    const auto bursts = learnBursts();
    ASSERT_EQ(bursts.at(action::custom).size(), 4U) << "command and B, down and up";

    int actions = 0;
    for (int i = 0; i < sequences; ++i) {
        const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
        const auto steps = generate(seed, length);
        const auto failure = runSteps(bursts, steps, &actions);
        if (!failure.empty()) {
            const auto minimal = shrink(bursts, steps);
            FAIL() << "seed " << seed << ": " << failure << "\nminimal sequence (" << minimal.size()
                   << " steps):\n"
                   << describe(minimal) << "its failure: " << runSteps(bursts, minimal)
                   << "\nreplay: QB_PROPERTY_SEED=" << seed << " QB_PROPERTY_SEQUENCES=1";
        }
    }
    // The sequences must exercise what they check: many actions ran.
    EXPECT_GT(actions, sequences / 2);
    std::cout << sequences << " sequences of " << length << " steps, " << actions
              << " actions checked\n";
}

} // namespace
} // namespace qb::test
