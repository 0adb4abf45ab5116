// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program with a Bluetooth mouse that goes away and comes back, in the kernel VM:
// uhid Magic Mice bound by the real hid-magicmouse driver, the kernel's own uevents (the VM
// has no udevd), the program's uinput devices read back from evdev. Also the login session
// leaving and coming back, a stop from the terminal, and the Magic Mouse 2's battery.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_access.h"
#include "e2e_main.h"
#include "grab_events.h"
#include "localization.h"
#include "program.h"
#include "scenario.h"
#include "virtual_input.h"
#include "vmtest/vm_gtest.h"

namespace qb::e2e {
namespace {

using namespace std::chrono_literals;
using vmtest::Clock;
using vmtest::MagicMouse;
using vmtest::Model;

Program* gProgram = nullptr;

// A child process with its stdin and stdout on pipes.
struct Child {
    pid_t pid = -1;
    int in = -1;  // its stdin
    int out = -1; // its stdout
};

Child spawn(const std::vector<std::string>& argv) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    return Child{pid, toChild[1], fromChild[0]};
}

void stop(Child& child) {
    if (child.pid > 0) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        ::close(child.in);
        ::close(child.out);
    }
    child = {};
}

std::optional<std::string> readLine(int fd, const std::string& prefix, vmtest::Deadline deadline);

// The private system bus and the logind stand-in on it, started before the program so that
// its session watcher finds them. Empty when they run, else why not.
Child gBus;
Child gLogind;
std::string gNoLogind = "not started";

std::string startLogind() {
    if (::access(QB_DBUS_DAEMON, X_OK) != 0) {
        return std::string("no dbus-daemon at ") + QB_DBUS_DAEMON;
    }
    const std::string config = "/tmp/qb-system-bus.conf";
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/tmp/qb-system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
    gBus = spawn(
        {QB_DBUS_DAEMON, "--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
    if (!readLine(gBus.out, "unix:", vmtest::deadlineIn(10s))) {
        stop(gBus);
        return "the private system bus did not start";
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/tmp/qb-system-bus", 1);
    ::unsetenv("XDG_SESSION_ID");
    gLogind = spawn({QB_FAKE_LOGIND});
    if (!readLine(gLogind.out, "ready", vmtest::deadlineIn(10s))) {
        stop(gLogind);
        return "the logind stand-in did not start";
    }
    return {};
}

bool logind(const std::string& command) {
    const std::string line = command + "\n";
    return ::write(gLogind.in, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
           readLine(gLogind.out, "ok", vmtest::deadlineIn(5s)).has_value();
}

const std::vector<std::string> kLeftClick{"BTN_LEFT 1", "BTN_LEFT 0"};

#define QB_REQUIRE_PROGRAM()                                                                       \
    do {                                                                                           \
        QB_VM_REQUIRE_MAGIC_MOUSE();                                                               \
        QB_VM_REQUIRE_DEVICE("/dev/uinput");                                                       \
        if (gProgram == nullptr) GTEST_SKIP() << "the program could not be launched";              \
    } while (false)

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename Fn> bool eventually(Fn fn, vmtest::Deadline deadline) {
    while (Clock::now() < deadline) {
        if (onMain(fn)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return onMain(fn);
}

Controller& controller() {
    return gProgram->controller();
}

test::ControllerAccess access() {
    return test::ControllerAccess(gProgram->controller());
}

std::string statusText() {
    return onMain([] { return access().status()->text().toStdString(); });
}

bool connected() {
    return onMain([] { return access().ready(); });
}

// A mouse plugged in while none is connected: the program connects by itself.
std::unique_ptr<MagicMouse> plugIn(Model model, std::string name = {}) {
    auto mouse = MagicMouse::create(model, std::move(name));
    mouse->waitForEventNode(vmtest::deadlineIn(vmtest::kNodeWait));
    return mouse;
}

void unplug(std::unique_ptr<MagicMouse>& mouse) {
    mouse->destroy();
    mouse.reset();
}

void switchOn() {
    ASSERT_TRUE(onMain([] {
        gProgram->platform().setActive(false);
        return gProgram->gesturesOn() || gProgram->clickCheckbox();
    })) << statusText();
}

void setResume(bool on) {
    onMain([on] { access().resumeOnReconnect()->setChecked(on); });
}

vmtest::EvdevReader ownReader() {
    const std::string node = onMain([] {
        // The device is made once the permission is there; asking makes sure it is.
        gProgram->platform().real().mayPostInput();
        const char* path = gProgram->platform().real().outputNode();
        return std::string(path != nullptr ? path : "");
    });
    if (node.empty()) {
        throw std::runtime_error("the program's own device was not made");
    }
    return monotonicReader(node);
}

// One finger down for 120 ms and up: returns the key events on the program's own device and
// the time of the first, if any.
std::vector<std::string> tapOnce(MagicMouse& mouse, vmtest::EvdevReader& own,
                                 std::optional<Clock::time_point>* firstEvent = nullptr) {
    mouse.sendTouches(fingers(1, vmtest::touch_state::kStart));
    std::this_thread::sleep_for(120ms);
    mouse.sendTouches(fingers(1, vmtest::touch_state::kLifted));
    std::vector<input_event> events;
    const auto deadline = vmtest::deadlineIn(1500ms);
    while (Clock::now() < deadline) {
        auto frame = own.nextFrame(deadline);
        if (!frame) {
            break;
        }
        if (firstEvent != nullptr && !*firstEvent) {
            *firstEvent = Clock::now();
        }
        events.insert(events.end(), frame->begin(), frame->end());
        if (keysAndWheels(events).size() >= 2) {
            break;
        }
    }
    return keysAndWheels(events);
}

class Reconnection : public testing::Test {
protected:
    void SetUp() override {
        QB_REQUIRE_PROGRAM();
        setResume(true);
        mouse_ = plugIn(Model::MagicMouse2Bluetooth);
        ASSERT_TRUE(
            eventually([] { return access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)))
            << "a mouse plugged in while none is connected was not connected: " << statusText();
        // Connecting by itself never switches gestures on.
        EXPECT_FALSE(onMain([] { return gProgram->gesturesOn(); }));
    }
    void TearDown() override {
        if (gProgram != nullptr) {
            onMain([] { controller().pause(); });
        }
        if (mouse_) {
            unplug(mouse_);
        }
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait));
    }

    std::unique_ptr<MagicMouse> mouse_;
};

TEST_F(Reconnection, TheSameMouseBackTurnsGesturesBackOnAndATapWorks) {
    switchOn();
    auto own = ownReader();
    const std::string name = mouse_->name();
    unplug(mouse_);
    ASSERT_TRUE(
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    EXPECT_EQ(statusText(), L("mouse.away").toStdString());
    EXPECT_FALSE(onMain([] { return gProgram->gesturesOn(); }));

    const auto returned = Clock::now();
    mouse_ = MagicMouse::create(Model::MagicMouse2Bluetooth, name);
    ASSERT_TRUE(
        eventually([] { return gProgram->gesturesOn(); }, vmtest::deadlineIn(vmtest::kNodeWait)))
        << statusText();
    const auto gesturesBack = Clock::now();
    EXPECT_EQ(statusText(), L("mouse.reconnected").toStdString());
    std::optional<Clock::time_point> clicked;
    EXPECT_EQ(tapOnce(*mouse_, own, &clicked), kLeftClick);
    ASSERT_TRUE(clicked.has_value());
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - returned).count();
    };
    // The figure the report gives: from the mouse's return to gestures on, and to the click
    // of a tap begun at once (the tap itself takes 120 ms of contact and the 80 ms delay).
    std::printf("qb-figure: mouse back -> gestures on %.1f ms, -> first tap's click %.1f ms\n",
                ms(gesturesBack), ms(*clicked));
    EXPECT_LT(ms(gesturesBack), 1000.0);
}

TEST_F(Reconnection, ADifferentMagicMouseTakesOverWithGesturesOn) {
    switchOn();
    auto own = ownReader();
    unplug(mouse_);
    ASSERT_TRUE(
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    mouse_ = plugIn(Model::MagicMouse);
    ASSERT_TRUE(
        eventually([] { return gProgram->gesturesOn(); }, vmtest::deadlineIn(vmtest::kNodeWait)))
        << statusText();
    EXPECT_EQ(tapOnce(*mouse_, own), kLeftClick);
}

TEST_F(Reconnection, WithTheSettingOffTheyStayOff) {
    setResume(false);
    switchOn();
    unplug(mouse_);
    ASSERT_TRUE(
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    mouse_ = plugIn(Model::MagicMouse2Bluetooth);
    ASSERT_TRUE(eventually([] { return access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    std::this_thread::sleep_for(vmtest::kQuietWait);
    EXPECT_FALSE(onMain([] { return gProgram->gesturesOn(); }));
    EXPECT_EQ(statusText(), L("mouse.reconnected").toStdString());
    // The setting is stored.
    const std::string text = readAll(gProgram->settingsPath().toStdString());
    EXPECT_NE(text.find("resumeGesturesOnReconnect=0"), std::string::npos) << text;
    setResume(true);
}

TEST_F(Reconnection, AButtonHeldAtTheUnplugIsReleased) {
    switchOn();
    const std::string cloneNode = onMain([] {
        const char* node = gProgram->platform().real().cloneNode();
        return std::string(node != nullptr ? node : "");
    });
    ASSERT_FALSE(cloneNode.empty());
    auto clone = monotonicReader(cloneNode);
    mouse_->sendButtons(true, false);
    ASSERT_TRUE(eventually([&] { return !buttonsDown(cloneNode).empty(); }, vmtest::deadlineIn(2s)))
        << "the press did not reach the clone";
    unplug(mouse_);
    EXPECT_TRUE(eventually([&] { return buttonsDown(cloneNode).empty(); },
                           vmtest::deadlineIn(vmtest::kEventWait)))
        << "still held on the clone after the unplug";
    ASSERT_TRUE(
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
}

TEST_F(Reconnection, LaunchAndWakeKeepGesturesOff) {
    switchOn();
    onMain([] { controller().woke(); });
    EXPECT_FALSE(onMain([] { return gProgram->gesturesOn(); }));
    unplug(mouse_);
    ASSERT_TRUE(
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    mouse_ = plugIn(Model::MagicMouse2Bluetooth);
    ASSERT_TRUE(eventually([] { return access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    std::this_thread::sleep_for(vmtest::kQuietWait);
    EXPECT_FALSE(onMain([] { return gProgram->gesturesOn(); }));
}

// A session switch through logind's interface on a private system bus: the stand-in says the
// session is no longer active, later that it is again.
TEST_F(Reconnection, AnInactiveSessionGetsNothingAndItAllComesBack) {
    if (!gNoLogind.empty()) {
        GTEST_SKIP() << gNoLogind;
    }
    // The program asks logind without waiting for it: the answer comes through the loop.
    ASSERT_TRUE(eventually([] { return controller().watchingSession(); },
                           vmtest::deadlineIn(vmtest::kEventWait)))
        << "the program did not find its session on the bus";
    switchOn();
    ASSERT_TRUE(mouse_->waitForOpen(vmtest::deadlineIn(1s)));
    const std::string ownNode = onMain([] {
        gProgram->platform().real().mayPostInput();
        const char* path = gProgram->platform().real().outputNode();
        return std::string(path != nullptr ? path : "");
    });
    ASSERT_FALSE(ownNode.empty());
    ASSERT_TRUE(logind("active 0"));
    ASSERT_TRUE(eventually([] { return !access().ready(); }, vmtest::deadlineIn(2s)));
    EXPECT_FALSE(onMain([] { return gProgram->gesturesOn(); }));
    // Every device of the program is closed: the mouse's node, the clone, its own device.
    EXPECT_TRUE(eventually([&] { return !mouse_->isOpen(); }, vmtest::deadlineIn(2s)));
    EXPECT_TRUE(vmtest::waitForPathGone(ownNode, vmtest::deadlineIn(2s)));
    EXPECT_EQ(onMain([] { return gProgram->platform().real().cloneNode(); }), nullptr);
    // A tap posts nothing and makes no device; a mouse appearing meanwhile is not taken.
    vmtest::EvdevReader other(mouse_->waitForEventNode(vmtest::deadlineIn(1s)));
    mouse_->sendTouches(fingers(1, vmtest::touch_state::kStart));
    std::this_thread::sleep_for(120ms);
    mouse_->sendTouches(fingers(1, vmtest::touch_state::kLifted));
    auto second = plugIn(Model::MagicMouse);
    std::this_thread::sleep_for(vmtest::kQuietWait);
    // The refresh timer asked for the permissions meanwhile: that made no device either.
    EXPECT_FALSE(connected());
    EXPECT_FALSE(onMain([] { return gProgram->platform().real().outputReady(); }));
    EXPECT_EQ(other.grab(), 0) << "the mouse is still grabbed in an inactive session";
    EXPECT_EQ(other.ungrab(), 0);
    second->destroy();

    ASSERT_TRUE(logind("active 1"));
    ASSERT_TRUE(eventually([] { return gProgram->gesturesOn(); }, vmtest::deadlineIn(2s)))
        << statusText();
    EXPECT_TRUE(connected());
    auto own = ownReader();
    EXPECT_EQ(tapOnce(*mouse_, own), kLeftClick);

    // A lock pauses the same way, an unlock brings it back.
    ASSERT_TRUE(logind("lock"));
    ASSERT_TRUE(eventually([] { return !access().ready(); }, vmtest::deadlineIn(2s)));
    ASSERT_TRUE(logind("unlock"));
    EXPECT_TRUE(eventually([] { return gProgram->gesturesOn(); }, vmtest::deadlineIn(2s)));
}

// Reads lines from fd until one starts with `prefix`, or the deadline passes.
std::optional<std::string> readLine(int fd, const std::string& prefix, vmtest::Deadline deadline) {
    std::string buffer;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t eol = 0;
        while ((eol = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            if (line.starts_with(prefix)) {
                return line;
            }
        }
    }
    return std::nullopt;
}

char processState(pid_t pid) {
    const std::string all = readAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = all.rfind(')');
    return paren != std::string::npos && paren + 2 < all.size() ? all[paren + 2] : '?';
}

// Whether the reader sees a motion of dx before the deadline, whatever comes before it.
bool seesMotion(vmtest::EvdevReader& reader, int dx, vmtest::Deadline deadline) {
    while (const auto frame = reader.nextFrame(deadline)) {
        for (const input_event& e : *frame) {
            if (e.type == EV_REL && e.code == REL_X && e.value == dx) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(Reconnection, StoppedWithSigtstpTheDesktopKeepsTheMouse) {
    // The program under test is a process of its own; the one in this process lets go.
    onMain([] { controller().pause(); });
    vmtest::EvdevReader other(mouse_->waitForEventNode(vmtest::deadlineIn(1s)));
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execl(QB_E2E_HOLDER, QB_E2E_HOLDER, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const std::optional<std::string> ready = readLine(out[0], "ready", vmtest::deadlineIn(20s));
    ASSERT_TRUE(ready.has_value());
    const std::string cloneNode = ready->substr(std::string("ready ").size());
    EXPECT_EQ(other.grab(), -EBUSY);
    // Ctrl+Z with the button down: the desktop must not see it held while the program stops.
    mouse_->sendButtons(true, false);
    EXPECT_TRUE(
        eventually([&] { return !buttonsDown(cloneNode).empty(); }, vmtest::deadlineIn(2s)));

    ASSERT_EQ(::kill(child, SIGTSTP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(processState(child), 'T');
    EXPECT_TRUE(buttonsDown(cloneNode).empty()) << "a button stays held while stopped";
    mouse_->sendButtons(false, false);
    // Stopped, it holds nothing: the mouse's own node delivers to other readers.
    mouse_->sendMotion(5, 1);
    EXPECT_TRUE(seesMotion(other, 5, vmtest::deadlineIn(vmtest::kEventWait)))
        << "the stopped program still holds the grab";

    ASSERT_EQ(::kill(child, SIGCONT), 0);
    // Continued, it grabs again: the mouse's motion then comes out of its clone. (Watched on
    // the clone rather than by grabbing the mouse's node here, which would take the grab from
    // the program at the moment it tries.)
    vmtest::EvdevReader cloneReader(cloneNode);
    bool grabbedAgain = false;
    const auto deadline = vmtest::deadlineIn(5s);
    while (!grabbedAgain && Clock::now() < deadline) {
        mouse_->sendMotion(7, 1);
        grabbedAgain = seesMotion(cloneReader, 7, vmtest::deadlineIn(200ms));
    }
    EXPECT_TRUE(grabbedAgain) << "the continued program did not grab the mouse again";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(out[0]);
}

TEST(Battery, TheMagicMouse2sLevelShowsAndFollowsAndTheLowNoticeComesOnce) {
    QB_REQUIRE_PROGRAM();
    auto mouse = MagicMouse::createWithBattery(Model::MagicMouse2Bluetooth, 55);
    mouse->waitForEventNode(vmtest::deadlineIn(vmtest::kNodeWait));
    ASSERT_TRUE(eventually([] { return access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    ASSERT_TRUE(eventually([] { return controller().batteryState().has_value(); },
                           vmtest::deadlineIn(vmtest::kNodeWait)))
        << "no battery read for a mouse whose descriptor has one";
    EXPECT_EQ(onMain([] { return controller().batteryState()->level; }), 55);
    EXPECT_EQ(onMain([] { return access().batteryLine()->text().toStdString(); }),
              L("battery", 55).toStdString());
    EXPECT_TRUE(onMain([] {
                    return controller().trayToolTip();
                }).endsWith(QStringLiteral(" · ") + L("battery", 55)));
    const int notices = onMain([] { return controller().lowBatteryNotices(); });

    ASSERT_TRUE(mouse->waitForOpen(vmtest::deadlineIn(1s)));
    mouse->sendBattery(9);
    ASSERT_TRUE(eventually([] { return controller().batteryState()->level == 9; },
                           vmtest::deadlineIn(vmtest::kEventWait)));
    mouse->sendBattery(8);
    ASSERT_TRUE(eventually([] { return controller().batteryState()->level == 8; },
                           vmtest::deadlineIn(vmtest::kEventWait)));
    EXPECT_EQ(onMain([] { return controller().lowBatteryNotices(); }), notices + 1);
    mouse->destroy();
    ASSERT_TRUE(
        eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    EXPECT_FALSE(onMain([] { return controller().batteryState().has_value(); }));
    EXPECT_FALSE(onMain([] { return access().batteryLine()->isVisible(); }));
}

TEST(Battery, NothingForTheFirstModel) {
    QB_REQUIRE_PROGRAM();
    auto mouse = plugIn(Model::MagicMouse);
    ASSERT_TRUE(eventually([] { return access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait)));
    EXPECT_FALSE(onMain([] { return controller().batteryState().has_value(); }));
    mouse->destroy();
    eventually([] { return !access().ready(); }, vmtest::deadlineIn(vmtest::kNodeWait));
}

void setUp() {
    if (vmtest::moduleMissing("hid_magicmouse") || vmtest::deviceMissing("/dev/uinput")) {
        return;
    }
    gNoLogind = startLogind();
    const bool launched = onMain([] {
        gProgram = new Program(buildDataDir());
        if (!gProgram->launch()) {
            return false;
        }
        gProgram->controller().profiles().setAction(action::left, 4); // a one-finger tap
        return true;
    });
    if (!launched) {
        onMain([] {
            delete gProgram;
            gProgram = nullptr;
        });
    }
}

void tearDown() {
    onMain([] {
        delete gProgram;
        gProgram = nullptr;
    });
    stop(gLogind);
    stop(gBus);
}

} // namespace
} // namespace qb::e2e

int main(int argc, char** argv) {
    return qb::e2e::runE2eTests(argc, argv, qb::e2e::setUp, qb::e2e::tearDown);
}
