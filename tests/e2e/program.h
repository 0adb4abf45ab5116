// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program inside a test process: the real Controller with its window, the real bridge
// (sensor, grab, clone, output device) and a temporary settings file. Only the desktop is
// stood in for: the frontmost application is a fixed process id, and whether the program itself
// is the active application is set by the test; useRealFrontmost() hands the first back to the
// real platform.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>

#include "controller.h"
#include "controller_access.h"
#include "linux_platform.h"
#include "settings_store.h"
#include "vmtest/on_main.h"

namespace qb::e2e {

// The frontmost application the tests pretend to have: never this process.
inline constexpr std::int32_t kFrontmostPid = 4242;

// The Linux platform with the desktop's answers fixed by the test. Everything but the frontmost
// application and the program's own activation goes to the real LinuxPlatform.
class TestPlatform final : public Platform {
public:
    double now() override { return real_.now(); }
    void schedule(double delaySeconds, std::function<void()> job) override {
        real_.schedule(delaySeconds, std::move(job));
    }
    std::optional<std::int32_t> frontmostPID() override {
        if (realFrontmost_) {
            return real_.frontmostPID();
        }
        return frontmost_ ? frontmost_->pid : kFrontmostPid;
    }
    bool applicationActive() override { return active_.load(); }
    void watchActivation(std::function<void(bool active)> changed) override;
    std::optional<ApplicationIdentity> frontmostApplication() override {
        if (realFrontmost_) {
            return real_.frontmostApplication();
        }
        return frontmost_ ? *frontmost_ : ApplicationIdentity{kFrontmostPid, "", "", ""};
    }
    void watchFrontmost(std::function<void()> changed) override;
    std::vector<ApplicationChoice> applicationChoices() override { return {}; }
    bool mayPostInput() override { return real_.mayPostInput(); }
    bool mayWatchInput() override { return real_.mayWatchInput(); }
    void postButton(std::int64_t button, bool down) override { real_.postButton(button, down); }
    void postKey(std::uint16_t evdevKey, bool down) override { real_.postKey(evdevKey, down); }
    void postClick(std::int64_t button, int clicks) override { real_.postClick(button, clicks); }
    void postKeyCombo(std::uint16_t evdevKey,
                      const std::vector<std::uint16_t>& modifiers) override {
        real_.postKeyCombo(evdevKey, modifiers);
    }
    void desktopAction(std::int32_t which, std::function<void(std::int32_t)> done) override {
        real_.desktopAction(which, std::move(done));
    }
    bool sensorStart(QBClient client) override { return real_.sensorStart(client); }
    void sensorStop() override { real_.sensorStop(); }
    std::string sensorStatus() override { return real_.sensorStatus(); }
    std::int32_t sensorStatusError() override { return real_.sensorStatusError(); }
    bool grabEnable(GrabHandler handler) override { return real_.grabEnable(std::move(handler)); }
    void grabDisable() override { real_.grabDisable(); }
    bool grabReleaseButton(std::int64_t button) override { return real_.grabReleaseButton(button); }
    bool isMouseSender(std::uint64_t sender) override { return real_.isMouseSender(sender); }
    bool watchDevices(std::function<void(const DeviceChange&)> changed) override {
        return real_.watchDevices(std::move(changed));
    }
    std::string sensorNode() override { return real_.sensorNode(); }
    void readSensorBattery(std::function<void(std::optional<BatteryState>)> done) override {
        real_.readSensorBattery(std::move(done));
    }
    void closeDevices() override { real_.closeDevices(); }
    bool trayAvailable() override { return real_.trayAvailable(); }
    void openUrl(const QUrl& url) override { real_.openUrl(url); }

    // The real platform, for the device nodes of its virtual input and of the clone.
    LinuxPlatform& real() { return real_; }

    // Before the launch: the frontmost application comes from the real platform (the display
    // server's answer, or none without one), as in the normal run mode; setFrontmost then
    // changes nothing. The activation stays the test's: offscreen, the program's window stays
    // active even hidden, since no other window could take the focus.
    void useRealFrontmost() { realFrontmost_ = true; }

    // On the main thread: the program becomes (true) or stops being the active application,
    // told to the controller as the desktop would tell it.
    void setActive(bool active);
    // On the main thread: another application comes to the front (nothing: the fixed one).
    void setFrontmost(std::optional<ApplicationIdentity> application);

private:
    LinuxPlatform real_;
    bool realFrontmost_ = false;
    std::atomic<bool> active_{false};
    std::function<void(bool)> changed_;
    std::optional<ApplicationIdentity> frontmost_; // main thread only
    std::function<void()> frontmostChanged_;
};

// The program as the normal run mode builds it, over a settings file of its own.
class Program {
public:
    // On the main thread. `dataDir` holds the translations and icons.
    explicit Program(const QString& dataDir);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the launch sequence (window, tray, first connection); false when it did not start.
    bool launch();

    Controller& controller() { return *controller_; }
    // The controller's widgets and state, for assertions.
    test::ControllerAccess view() { return test::ControllerAccess(*controller_); }
    TestPlatform& platform() { return platform_; }
    [[nodiscard]] QString settingsPath() const;

    // The user ticks or unticks the checkbox; returns whether it is ticked afterwards.
    bool clickCheckbox();
    bool gesturesOn() const;

private:
    QTemporaryDir home_;
    TestPlatform platform_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Controller> controller_;
};

using qb::vmtest::onMain;

// main() of a test binary: a QApplication on the main thread running its event loop, and
// `body` (the test cases) on a second thread; the process exits with body's result.
int runBesideEventLoop(int argc, char** argv, const std::function<int(int, char**)>& body);

// The data directory of the build tree (translations, icons).
QString buildDataDir();

} // namespace qb::e2e
