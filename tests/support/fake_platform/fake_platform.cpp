// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_platform.h"

#include <algorithm>

#include <QCoreApplication>

namespace qb::test {

void FakePlatform::advance(double seconds) {
    const double until = clock + seconds;
    for (;;) {
        // Jobs queued on the main thread (deferred presses) run like the event loop would.
        QCoreApplication::processEvents();
        const auto next =
            std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == jobs_.end() || next->due > until) {
            break;
        }
        clock = std::max(clock, next->due);
        std::function<void()> run = std::move(next->run);
        jobs_.erase(next);
        run();
    }
    clock = until;
    QCoreApplication::processEvents();
}

void FakePlatform::focus(const std::optional<ApplicationIdentity>& application) {
    frontmostApp = application;
    frontmost = application ? application->pid : std::nullopt;
    if (frontmostChanged) {
        frontmostChanged();
    }
}

void FakePlatform::schedule(double delaySeconds, std::function<void()> job) {
    jobs_.push_back(Job{clock + delaySeconds, nextOrder_++, std::move(job)});
}

bool FakePlatform::mayPostInput() {
    ++permissionQueries;
    return postAllowed;
}

bool FakePlatform::mayWatchInput() {
    ++permissionQueries;
    return watchAllowed;
}

void FakePlatform::postButton(std::int64_t button, bool down) {
    output.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
}

void FakePlatform::postKey(std::uint16_t evdevKey, bool down) {
    output.push_back("key " + std::to_string(evdevKey) + (down ? " down" : " up"));
}

void FakePlatform::desktopAction(std::int32_t which, std::function<void(std::int32_t)> done) {
    output.push_back("desktop " + std::to_string(which));
    if (desktopAnswersLater) {
        pendingDesktopAnswers.push_back(std::move(done));
    } else {
        done(desktopResult);
    }
}

void FakePlatform::answerDesktop() {
    const auto answers = std::move(pendingDesktopAnswers);
    pendingDesktopAnswers.clear();
    for (const auto& done : answers) {
        done(desktopResult);
    }
}

void FakePlatform::readSensorBattery(std::function<void(std::optional<BatteryState>)> done) {
    if (batteryAnswersLater) {
        pendingBatteryReads.push_back(std::move(done));
    } else {
        done(battery);
    }
}

void FakePlatform::answerBattery() {
    if (pendingBatteryReads.empty()) {
        return;
    }
    const auto done = std::move(pendingBatteryReads.front());
    pendingBatteryReads.erase(pendingBatteryReads.begin());
    done(battery);
}

bool FakePlatform::sensorStart(QBClient sensorClient) {
    ++sensorStarts;
    client = sensorClient;
    return sensorConnects;
}

bool FakePlatform::grabEnable(GrabHandler grabHandler) {
    ++grabEnables;
    if (!grabSucceeds) {
        return false;
    }
    handler = std::move(grabHandler);
    cloneExists = true;
    grabOn = true;
    return true;
}

void FakePlatform::grabDisable() {
    ++grabDisables;
    grabOn = false;
}

bool FakePlatform::grabReleaseButton(std::int64_t button) {
    if (!cloneExists) {
        return false;
    }
    output.push_back("clone " + std::to_string(button) + " up");
    return true;
}

bool FakePlatform::isMouseSender(std::uint64_t sender) {
    ++senderLookups;
    return sender != 0 && mice.count(sender) != 0;
}

void FakePlatform::runAccessHelper(bool install, std::function<void(HelperOutcome, int)> done) {
    helperRuns.emplace_back(install ? "install" : "apply");
    if (helperOutcome == HelperOutcome::done && helperGrants) {
        postAllowed = true;
        watchAllowed = true;
        if (install) {
            repair.ruleInstalled = true;
        }
    }
    done(helperOutcome, helperStatus);
}

} // namespace qb::test
