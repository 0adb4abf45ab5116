// SPDX-License-Identifier: GPL-3.0-or-later
// A real controller over a temporary settings file and the recording platform, with helpers
// that speak in frames, clicks and slots.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "controller.h"
#include "controller_access.h"
#include "fake_platform.h"
#include "profile.h"
#include "settings_store.h"

// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace qb::test {

// The device number the fake platform knows as the Magic Mouse, and one it does not.
inline constexpr std::uint64_t mouseSender = 7;
inline constexpr std::uint64_t trackpadSender = 9;

// What a second start reads from the settings file: its profiles and the active one (none of
// either when the file could not be read).
struct StoredProfiles {
    std::vector<WorkProfile> profiles;
    std::optional<WorkProfile> active;
};

class ControllerFixture {
public:
    // With the settings window built (as at launch) or without it; `instanceName` is the
    // single-instance socket (one of its own in the temporary directory when empty).
    explicit ControllerFixture(bool withWindow = true, const QString& instanceName = {});
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture&) = delete;
    ControllerFixture& operator=(const ControllerFixture&) = delete;

    Controller& c() { return *controller; }
    // The controller's widgets and state, for assertions.
    ControllerAccess view() { return ControllerAccess(*controller); }

    // After applicationDidFinishLaunching: runs the event loop until the rest of the launch,
    // which waits for the window's first frame, has run (the platform was asked to follow
    // the application in front, the last thing it does). False at the deadline.
    bool finishLaunch();
    // Connects the sensor and ticks the checkbox as the user would; gestures are then live
    // (the program is not active, another application is frontmost).
    void switchOn();
    // The user ticks or unticks the checkbox.
    void clickCheckbox();
    void setSlot(int slot, std::int64_t code);

    // One contact frame now, then the clock moves on by `after` seconds.
    void frame(const std::vector<Finger>& fingers, double after = 0);
    // A clean tap of `fingers` fingers: down for 0.1 s, then the empty frame that completes it.
    void tap(int fingers);
    // `fingers` fingers resting on the surface (a frame taken now).
    void rest(int fingers);
    // One button or wheel event of the grabbed devices, through the tap's handler; returns
    // whether it passed. `last` holds the event as passed on.
    bool event(std::uint32_t type, std::int64_t button = 0, std::uint64_t sender = mouseSender,
               std::int64_t userData = 0);
    // What a second start would read from the settings file now. Read through a copy: QSettings
    // keeps a file's unwritten changes in a cache of the process, so the same path would show
    // them.
    StoredProfiles stored() const;

    FakePlatform platform;
    QTemporaryDir home;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Controller> controller;
    GrabEvent last;
};

// Fingers 1..n at separate, still positions.
std::vector<Finger> fingersAt(int count);

} // namespace qb::test
