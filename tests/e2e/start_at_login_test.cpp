// SPDX-License-Identifier: GPL-3.0-or-later
// A login with no hands, in the kernel test VM: the real program, started by the command its
// autostart entry names (with --tray, where a tray host is on the session bus: no window),
// with "Switch gestures on at start" ticked, and a uhid Magic Mouse that comes after the start.
// A one-finger tap then clicks, with nobody having touched the program. Then the running copy
// is driven from the command line as a desktop shortcut would: gestures off (a tap does
// nothing), on again over the session bus and from the command line (it clicks), a profile it
// does not have, quit; and with no copy running.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>

#include <gtest/gtest.h>

#include "actions.h"
#include "autostart_entry.h"
#include "child_process.h"
#include "e2e_main.h"
#include "gesture_slot.h"
#include "profile_store.h"
#include "scenario.h"
#include "settings_store.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using vmtest::Clock;
using vmtest::deadlineIn;
using vmtest::EvdevReader;
using vmtest::MagicMouse;
using vmtest::Model;

const std::string kHome = "/tmp/qb-login";
const std::string kBus = kHome + "/bus";
// From the start (or a switch) until gestures are live: the mouse found through udev, the
// grab taken; and the program's own output device made.
constexpr auto kLiveWait = 20s;
constexpr auto kTapHold = 100ms;

std::vector<std::string> environment() {
    return {"HOME=" + kHome,
            "XDG_CONFIG_HOME=" + kHome + "/config",
            "XDG_RUNTIME_DIR=" + kHome + "/run",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + kBus,
            "QT_QPA_PLATFORM=offscreen",
            "LANGUAGE=en",
            "LC_ALL=C.UTF-8"};
}

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The program's own output device, once it made it.
std::optional<std::string> ownDevice(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator("/sys/class/input")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("event", 0) == 0 &&
                readFirstLine(entry.path().string() + "/device/name") ==
                    "Quillbrook virtual input") {
                return "/dev/input/" + name;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// One clean one-finger tap; whether the program's device then clicked the left button.
bool tapClicks(MagicMouse& mouse, EvdevReader& own, Clock::duration wait) {
    (void)own.readFor(0ms);
    mouse.sendTouches(fingers(1, vmtest::touch_state::kStart));
    std::this_thread::sleep_for(kTapHold);
    mouse.sendTouches(fingers(1, vmtest::touch_state::kLifted));
    const auto deadline = deadlineIn(wait);
    while (const auto event = own.nextEvent(deadline)) {
        if (event->type == EV_KEY && event->code == BTN_LEFT && event->value == 1) {
            return true;
        }
    }
    return false;
}

struct Outcome {
    int status;
    std::string errors;
};

// The program run once more with `arguments`, as a desktop shortcut runs it.
Outcome runProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QB_QUILLBROOK};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess control(argv, environment(), ChildProcess::Stderr::apart);
    const std::optional<int> status = control.waitForExit(20s);
    control.drain(0ms);
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, control.errors()};
}

// SetGestures over the session bus, as dbus-send calls it: its exit status (0: answered).
int setGesturesOnTheBus(bool on) {
    ChildProcess call({QB_DBUS_SEND, "--session", "--print-reply",
                       "--dest=io.github.quillbrook.Quillbrook", "/io/github/quillbrook/Quillbrook",
                       "io.github.quillbrook.Quillbrook.Control.SetGestures",
                       on ? "boolean:true" : "boolean:false"},
                      environment(), ChildProcess::Stderr::apart);
    const std::optional<int> status = call.waitForExit(20s);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

std::unique_ptr<ChildProcess> gBus;
std::unique_ptr<ChildProcess> gTray;

void startSessionBus() {
    fs::create_directories(kHome + "/run");
    ::chmod((kHome + "/run").c_str(), 0700);
    std::ofstream(kHome + "/bus.conf")
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)"
        << kBus << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    gBus = std::make_unique<ChildProcess>(
        std::vector<std::string>{QB_DBUS_DAEMON, "--config-file=" + kHome + "/bus.conf", "--nofork",
                                 "--nopidfile", "--print-address=1"},
        std::vector<std::string>{}, ChildProcess::Stderr::apart);
    if (!gBus->nextLine(10s)) {
        throw std::runtime_error("the session bus did not start: " + gBus->errors());
    }
    // The panel's tray host, which cannot run here: a watcher with a host registered.
    gTray = std::make_unique<ChildProcess>(std::vector<std::string>{QB_FAKE_DESKTOP, "tray"},
                                           environment(), ChildProcess::Stderr::apart);
    if (gTray->nextLine(10s) != std::optional<std::string>("ready")) {
        throw std::runtime_error("the tray watcher did not start: " + gTray->errors());
    }
}

TEST(StartAtLogin, ATapWorksAfterAStartWithNoHands) {
    QB_VM_REQUIRE_MAGIC_MOUSE();
    QB_VM_REQUIRE_DEVICE("/dev/uinput");
    if (::access(QB_DBUS_DAEMON, X_OK) != 0) {
        GTEST_SKIP() << "no dbus-daemon at " << QB_DBUS_DAEMON;
    }
    ASSERT_NO_THROW(startSessionBus());

    // What the user ticked in the window on some earlier day: a one-finger tap is a left click,
    // gestures come on at start, and the program starts at login.
    {
        SettingsStore settings(
            QString::fromStdString(kHome + "/config/Quillbrook/Quillbrook.conf"));
        ProfileStore profiles(settings, "Default");
        profiles.setAction(action::left, tapSlot(1));
        settings.writeInteger("startGesturesOn", 1);
    }
    AutostartEntry entry(QString::fromStdString(kHome + "/config/autostart"));
    ASSERT_TRUE(entry.setEnabled(true, QStringLiteral(QB_QUILLBROOK)));
    std::string exec;
    {
        std::ifstream in(entry.path().toStdString());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Exec=", 0) == 0) {
                exec = line.substr(5);
            }
        }
    }
    // Started as the session starts autostart entries.
    std::vector<std::string> command;
    for (const QString& argument : AutostartEntry::commandOf(QString::fromStdString(exec))) {
        command.push_back(argument.toStdString());
    }
    ASSERT_EQ(command, (std::vector<std::string>{QB_QUILLBROOK, "--tray"}));
    ChildProcess program(command, environment(), ChildProcess::Stderr::apart);
    // Up once it answers later starts. The tray watcher tells it a tray is there, so it shows
    // no window: offscreen, a shown window would keep the program the active application,
    // and no tap would run (the check below).
    const std::string socket = kHome + "/run/quillbrook-" + std::to_string(::getuid()) + ".socket";
    for (auto deadline = deadlineIn(kLiveWait); Clock::now() < deadline && !fs::exists(socket);) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fs::exists(socket)) << program.howItEnded() << program.errors();

    // The mouse comes after the start, as a Bluetooth mouse does at login.
    auto mouse = MagicMouse::create(Model::MagicMouse2Bluetooth, "qb login mouse");
    (void)mouse->waitForEventNode(deadlineIn(vmtest::kNodeWait));
    const std::optional<std::string> own = ownDevice(deadlineIn(kLiveWait));
    ASSERT_TRUE(own.has_value()) << "the program made no output device; " << program.errors();
    EvdevReader reader(*own);
    bool clicked = false;
    for (auto deadline = deadlineIn(kLiveWait); Clock::now() < deadline && !clicked;) {
        clicked = tapClicks(*mouse, reader, 1s);
    }
    ASSERT_TRUE(clicked) << "no click for a tap after a start with no hands; " << program.errors();

    // Driven from the command line, as a desktop's shortcuts drive it, and over the session
    // bus, as a script does.
    EXPECT_EQ(runProgram({"--gestures", "off"}).status, 0);
    EXPECT_FALSE(tapClicks(*mouse, reader, 1s)) << "a tap clicked with gestures off";
    if (::access(QB_DBUS_SEND, X_OK) == 0) {
        EXPECT_EQ(setGesturesOnTheBus(true), 0);
        EXPECT_TRUE(tapClicks(*mouse, reader, 2s)) << "no click after SetGestures(true)";
        EXPECT_EQ(setGesturesOnTheBus(false), 0);
        EXPECT_FALSE(tapClicks(*mouse, reader, 1s)) << "a tap clicked after SetGestures(false)";
    }
    EXPECT_EQ(runProgram({"--gestures", "on"}).status, 0);
    EXPECT_TRUE(tapClicks(*mouse, reader, 2s)) << "no click after --gestures on";
    const Outcome missing = runProgram({"--profile", "Night"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("There is no profile called"), std::string::npos)
        << missing.errors;
    EXPECT_EQ(runProgram({"--quit"}).status, 0);
    const std::optional<int> ended = program.waitForExit(10s);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << program.howItEnded();
    EXPECT_EQ(runProgram({"--gestures", "on"}).status, 3);
}

} // namespace
} // namespace qb::e2e

int main(int argc, char** argv) {
    return qb::e2e::runE2eTests(
        argc, argv, [] {},
        [] {
            qb::e2e::gTray.reset();
            qb::e2e::gBus.reset();
        });
}
