// SPDX-License-Identifier: GPL-3.0-or-later
// The real platform: the monotonic clock, delayed jobs on a timerfd and application state, and the
// bridge's devices, permissions and desktop actions. It owns the bridge's two objects: the
// sensor (with the grab and the mouse's clone) and the program's virtual input device, and
// gives the sensor its one way to the main thread: a queue the main loop drains when its
// eventfd wakes it.
#pragma once

#include <memory>

#include "battery.h"
#include "deadline_timer.h"
#include "frontmost_application.h"
#include "main_thread_queue.h"
#include "permissions.h"
#include "platform.h"
#include "sensor.h"
#include "virtual_input.h"

class QSocketNotifier;

namespace qb {

class LinuxPlatform final : public Platform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;
    double now() override;
    void schedule(double delaySeconds, std::function<void()> job) override;
    std::optional<std::int32_t> frontmostPID() override;
    bool applicationActive() override;
    void watchActivation(std::function<void(bool active)> changed) override;
    std::optional<ApplicationIdentity> frontmostApplication() override;
    void watchFrontmost(std::function<void()> changed) override;
    std::vector<ApplicationChoice> applicationChoices() override;
    bool mayPostInput() override;
    bool mayWatchInput() override;
    void postButton(std::int64_t button, bool down) override;
    void postKey(std::uint16_t evdevKey, bool down) override;
    void postClick(std::int64_t button, int clicks) override;
    void postKeyCombo(std::uint16_t evdevKey, const std::vector<std::uint16_t>& modifiers) override;
    void desktopAction(std::int32_t which, std::function<void(std::int32_t)> done) override;
    LetterKeys letterKeys() override;
    bool sensorStart(QBClient client) override;
    void sensorStop() override;
    std::string sensorStatus() override;
    std::int32_t sensorStatusError() override;
    bool grabEnable(GrabHandler handler) override;
    void grabDisable() override;
    bool grabReleaseButton(std::int64_t button) override;
    bool isMouseSender(std::uint64_t sender) override;
    bool watchDevices(std::function<void(const DeviceChange&)> changed) override;
    std::string sensorNode() override;
    void readSensorBattery(std::function<void(std::optional<BatteryState>)> done) override;
    void closeDevices() override;
    bool trayAvailable() override;
    void openUrl(const QUrl& url) override;
    FocusExtensionState focusExtension() override;
    bool enableFocusExtension() override;
    AccessRepair accessRepair() override;
    void runAccessHelper(bool install, std::function<void(HelperOutcome, int)> done) override;

    // For tests and diagnostics: the device nodes of the virtual input and of the clone.
    [[nodiscard]] const char* outputNode() const { return output_.node(); }
    [[nodiscard]] const char* cloneNode() const { return sensor_.cloneNode(); }
    [[nodiscard]] bool outputReady() const { return output_.ready(); }
    // For benchmarks: the reader's way to the main thread, as the program's loop watches it.
    [[nodiscard]] MainThreadQueue& mainThreadQueue() { return queue_; }

private:
    DeadlineTimer timer_;
    // The reader's way to the main thread, watched by `queueNotifier_` on the main loop.
    MainThreadQueue queue_;
    std::unique_ptr<QSocketNotifier> queueNotifier_;
    VirtualInput output_;
    Sensor sensor_;
    // The permissions' answers, kept until inotify reports a change: the status refresh asks
    // five times a second.
    PermissionWatch permissions_;
    std::unique_ptr<X11FocusWatcher> focusWatcher_;
    std::unique_ptr<DeviceMonitor> deviceMonitor_;
    // Reads the battery off the main thread. It answers through `queue_`, so it goes before it.
    BatteryReader battery_;
    bool devicesClosed_ = false;     // closeDevices() until the next sensorStart()
    std::string focusExtensionUuid_; // the one the shell loads, from the last question
};

} // namespace qb
