// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the controller asks of the machine it runs on: the clock and delayed jobs, the
// desktop session, the two permissions, the input devices and the tray host. The Linux
// implementation is the default; tests put a recording fake in its place and run in virtual
// time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "battery.h"
#include "bridge.h"
#include "device_monitor.h"
#include "gnome_extension.h"
#include "grab_events.h"
#include "layout_keys.h"
#include "profile_applications.h"

namespace qb {

// An application the user can bind a profile to.
struct ApplicationChoice {
    ApplicationIdentity identity; // no pid for one that is installed but not running
    std::string icon;             // an icon theme name or a file path; may be empty
    bool running = false;         // it has a window now
};

// What can be done from here about the two permissions, which the package's udev rule grants
// (src/helper/CMakeLists.txt).
struct AccessRepair {
    bool ruleInstalled = false; // the rule is where udev reads rules
    bool canElevate = false;    // pkexec and the program's access helper are there
    bool uinputPresent = true;  // /dev/uinput exists (the module is loaded)
    std::string ruleFile;       // the rule as the program's data directory holds it
};

// How a run of the access helper ended.
enum class HelperOutcome {
    done,
    refused, // the authentication was dismissed or failed
    failed,  // the helper could not do it (its exit status is given)
};

class Platform {
public:
    virtual ~Platform() = default;

    // Seconds on the monotonic clock: one clock for frames, clicks and the recognizer.
    virtual double now() = 0;
    // Runs `job` once on the main thread after `delaySeconds`, measured on a precise timer.
    virtual void schedule(double delaySeconds, std::function<void()> job) = 0;

    // The frontmost application's process id; nothing when there is none.
    virtual std::optional<std::int32_t> frontmostPID() = 0;
    // Whether this program is the active application (one of its windows has the focus).
    virtual bool applicationActive() = 0;
    // Calls `changed` with the new state each time the program becomes or stops being the
    // active application.
    virtual void watchActivation(std::function<void(bool active)> changed) = 0;
    // The frontmost application: its process id and the names that identify it (its desktop
    // id where the desktop knows one, its executable's name); nothing when there is none.
    virtual std::optional<ApplicationIdentity> frontmostApplication() = 0;
    // Calls `changed` each time another window comes to the front (also one of this program's).
    virtual void watchFrontmost(std::function<void()> changed) = 0;
    // The applications with a window now, then the installed ones, each once.
    virtual std::vector<ApplicationChoice> applicationChoices() = 0;

    // The two permissions, answered without prompting.
    virtual bool mayPostInput() = 0;
    virtual bool mayWatchInput() = 0;

    // Synthesized input on the program's own virtual device (0 left, 1 right, 2 middle).
    virtual void postButton(std::int64_t button, bool down) = 0;
    virtual void postKey(std::uint16_t evdevKey, bool down) = 0;
    // A whole click (down and up, `clicks` times) and a key with its modifiers (the modifiers
    // down in order, the key down and up, the modifiers up innermost first), each as one batch
    // that the desktop receives at once. By default one post per change.
    virtual void postClick(std::int64_t button, int clicks) {
        for (int click = 0; click < clicks; ++click) {
            postButton(button, true);
            postButton(button, false);
        }
    }
    virtual void postKeyCombo(std::uint16_t evdevKey, const std::vector<std::uint16_t>& modifiers) {
        for (const std::uint16_t modifier : modifiers) {
            postKey(modifier, true);
        }
        postKey(evdevKey, true);
        postKey(evdevKey, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            postKey(*it, false);
        }
    }
    // Overview (0) or show desktop (1), without waiting for the desktop: `done` runs later on
    // the main thread with 0 on success, else an error number.
    virtual void desktopAction(std::int32_t which, std::function<void(std::int32_t)> done) = 0;
    // Which key types each letter on the layout the desktop applies to those keys now, for
    // the key actions named by a letter (Ctrl+C); US positions where nothing says otherwise.
    virtual LetterKeys letterKeys() { return LetterKeys::usPositions(); }

    // The touch sensor: connect (true when connected), disconnect, and the outcome's status.
    virtual bool sensorStart(QBClient client) = 0;
    virtual void sensorStop() = 0;
    virtual std::string sensorStatus() = 0;
    virtual std::int32_t sensorStatusError() = 0;

    // The grab on the mouse's node, its clone and the device test for a sender.
    virtual bool grabEnable(GrabHandler handler) = 0;
    virtual void grabDisable() = 0;
    // Writes the button's up on the clone, the device that carried its rewritten down.
    virtual bool grabReleaseButton(std::int64_t button) = 0;
    virtual bool isMouseSender(std::uint64_t sender) = 0;

    // Magic Mice coming and going and batteries changing, on the main thread, from now on.
    // False when the machine's device events cannot be watched.
    virtual bool watchDevices(std::function<void(const DeviceChange&)> changed) {
        (void)changed;
        return false;
    }
    // The event node the last sensorStart found (connected or not); empty when none.
    virtual std::string sensorNode() { return {}; }
    // Reads the connected mouse's battery without waiting for it: `done` runs later on the
    // main thread with its state, nothing for a model that reports none.
    virtual void readSensorBattery(std::function<void(std::optional<BatteryState>)> done) {
        done(std::nullopt);
    }
    // Stops the sensor and removes the program's uinput devices (the grab's clone and its own
    // device), as leaving the active login session requires. The next switch-on makes them
    // again.
    virtual void closeDevices() { sensorStop(); }

    // GNOME Shell's focus extension, which profiles for applications need on GNOME Wayland
    // (gnome_extension.h): its state, and switching it on (true when the shell did).
    virtual FocusExtensionState focusExtension() { return {}; }
    virtual bool enableFocusExtension() { return false; }

    // The state of the udev rule and of the means to apply it.
    virtual AccessRepair accessRepair() { return {}; }
    // Runs the access helper as root through pkexec: "apply" (the rule to the devices that are
    // there), or with `install` "install" (the rule into /etc first). Does not wait: `done`
    // runs later on the main thread with the outcome and the helper's exit status, after the
    // permissions' answers kept so far are forgotten.
    virtual void runAccessHelper(bool install, std::function<void(HelperOutcome, int)> done) {
        (void)install;
        done(HelperOutcome::failed, -1);
    }

    // Whether the session has a tray host to show the tray item in.
    virtual bool trayAvailable() = 0;
    // Opens a page in the user's browser or help viewer; nothing is run privileged.
    virtual void openUrl(const QUrl& url) = 0;
};

} // namespace qb
