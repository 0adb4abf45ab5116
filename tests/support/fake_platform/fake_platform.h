// SPDX-License-Identifier: GPL-3.0-or-later
// A platform that runs in virtual time and records what the controller asks of it: the
// stand-in for the desktop session, the input devices and the tray host, none of which exist
// where the tests run. The one fake platform of the tests; a benchmark may put the real clock
// in place of the virtual one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace qb::test {

class FakePlatform : public Platform {
public:
    // Virtual time: jobs run when advance() passes their due time, in due order.
    double clock = 1000.0;
    void advance(double seconds);
    [[nodiscard]] std::size_t pendingJobs() const { return jobs_.size(); }

    // Desktop session.
    std::optional<std::int32_t> frontmost = 42;
    bool active = false;
    std::function<void(bool)> activationChanged;
    std::optional<ApplicationIdentity> frontmostApp;
    std::function<void()> frontmostChanged;
    std::vector<ApplicationChoice> choices;
    // Another window comes to the front: the application's pid becomes the frontmost one and
    // the watcher, if any, hears of it.
    void focus(const std::optional<ApplicationIdentity>& application);
    std::vector<QUrl> opened;
    bool tray = true;

    // Permissions.
    bool postAllowed = true;
    bool watchAllowed = true;
    int permissionQueries = 0;

    // GNOME Shell's focus extension: its state, and how often the controller switched it on
    // (which gives `extensionEnables` the state "on" when `extensionEnableSucceeds`).
    FocusExtensionState extension;
    int extensionEnables = 0;
    bool extensionEnableSucceeds = true;

    // The udev rule and the access helper: what accessRepair() reports, and each helper run
    // ("apply" or "install") answered at once with `helperOutcome`; a run that is done grants
    // both permissions when `helperGrants` holds.
    AccessRepair repair;
    std::vector<std::string> helperRuns;
    HelperOutcome helperOutcome = HelperOutcome::done;
    int helperStatus = 0;
    bool helperGrants = true;

    // Everything posted or sent, in order: "button 0 down", "key 29 up", "desktop 1",
    // "clone 1 up", "sensor stop".
    std::vector<std::string> output;
    // The desktop's answer: at once, or (desktopAnswersLater) when answerDesktop() is called.
    std::int32_t desktopResult = 0;
    bool desktopAnswersLater = false;
    std::vector<std::function<void(std::int32_t)>> pendingDesktopAnswers;
    void answerDesktop();
    // The keyboard layout's letters that key actions press.
    LetterKeys letters = LetterKeys::usPositions();

    // Sensor.
    bool sensorConnects = true;
    std::string status = "sensor.connected";
    std::int32_t statusError = 0;
    QBClient client = nullptr;
    int sensorStarts = 0;
    int sensorStops = 0;
    // The mouse's battery: each read answered at once, or (batteryAnswersLater) when
    // answerBattery() is called, with what `battery` holds then.
    std::optional<BatteryState> battery;
    bool batteryAnswersLater = false;
    std::vector<std::function<void(std::optional<BatteryState>)>> pendingBatteryReads;
    // Answers the oldest pending read.
    void answerBattery();

    // Click tap.
    bool grabSucceeds = true;
    int grabEnables = 0;
    int grabDisables = 0;
    bool grabOn = false;
    bool cloneExists = false;
    GrabHandler handler;
    std::set<std::uint64_t> mice = {7};
    int senderLookups = 0;

    double now() override { return clock; }
    void schedule(double delaySeconds, std::function<void()> job) override;
    std::optional<std::int32_t> frontmostPID() override { return frontmost; }
    bool applicationActive() override { return active; }
    std::optional<ApplicationIdentity> frontmostApplication() override { return frontmostApp; }
    void watchFrontmost(std::function<void()> changed) override {
        frontmostChanged = std::move(changed);
    }
    std::vector<ApplicationChoice> applicationChoices() override { return choices; }
    void watchActivation(std::function<void(bool)> changed) override {
        activationChanged = std::move(changed);
    }
    bool mayPostInput() override;
    bool mayWatchInput() override;
    void postButton(std::int64_t button, bool down) override;
    void postKey(std::uint16_t evdevKey, bool down) override;
    void desktopAction(std::int32_t which, std::function<void(std::int32_t)> done) override;
    LetterKeys letterKeys() override { return letters; }
    bool sensorStart(QBClient sensorClient) override;
    void sensorStop() override {
        ++sensorStops;
        output.emplace_back("sensor stop");
    }
    std::string sensorStatus() override { return status; }
    std::int32_t sensorStatusError() override { return statusError; }
    void readSensorBattery(std::function<void(std::optional<BatteryState>)> done) override;
    bool grabEnable(GrabHandler grabHandler) override;
    void grabDisable() override;
    bool grabReleaseButton(std::int64_t button) override;
    bool isMouseSender(std::uint64_t sender) override;
    FocusExtensionState focusExtension() override { return extension; }
    bool enableFocusExtension() override {
        ++extensionEnables;
        if (extensionEnableSucceeds) {
            extension.kind = FocusExtensionState::Kind::on;
        }
        return extensionEnableSucceeds;
    }
    AccessRepair accessRepair() override { return repair; }
    void runAccessHelper(bool install, std::function<void(HelperOutcome, int)> done) override;
    bool trayAvailable() override { return tray; }
    void openUrl(const QUrl& url) override { opened.push_back(url); }

private:
    struct Job {
        double due;
        std::uint64_t order;
        std::function<void()> run;
    };
    std::vector<Job> jobs_;
    std::uint64_t nextOrder_ = 0;
};

} // namespace qb::test
