// SPDX-License-Identifier: GPL-3.0-or-later
#include "linux_platform.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "access_helper.h"
#include "data_dir.h"
#include "desktop_entries.h"
#include "focus_tracker.h"
#include "frontmost_application.h"
#include "help_viewer.h"
#include "keyboard_layout.h"
#include "tray_host.h"
#include "virtual_input.h"
#include "xembed_tray.h"

namespace qb {

namespace {

std::vector<InputChange> clickChanges(std::int64_t button, int clicks) {
    std::vector<InputChange> changes;
    for (int click = 0; click < clicks; ++click) {
        for (const bool down : {true, false}) {
            changes.push_back(
                {InputChange::Kind::button, static_cast<std::uint16_t>(button), down});
        }
    }
    return changes;
}

std::vector<InputChange> comboChanges(std::uint16_t key,
                                      const std::vector<std::uint16_t>& modifiers) {
    std::vector<InputChange> changes;
    for (const std::uint16_t modifier : modifiers) {
        changes.push_back({InputChange::Kind::key, modifier, true});
    }
    changes.push_back({InputChange::Kind::key, key, true});
    changes.push_back({InputChange::Kind::key, key, false});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        changes.push_back({InputChange::Kind::key, *it, false});
    }
    return changes;
}

} // namespace

LinuxPlatform::LinuxPlatform()
    : sensor_(queue_),
      battery_([this](std::function<void()> job) { return queue_.post(std::move(job)); }) {
    if (queue_.fd() >= 0) {
        queueNotifier_ = std::make_unique<QSocketNotifier>(queue_.fd(), QSocketNotifier::Read);
        QObject::connect(queueNotifier_.get(), &QSocketNotifier::activated, queueNotifier_.get(),
                         [this] { queue_.drain(); });
    }
}

LinuxPlatform::~LinuxPlatform() {
    // The reader stops first, so nothing is queued once the queue's watcher is gone.
    sensor_.stop();
}

double LinuxPlatform::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void LinuxPlatform::schedule(double delaySeconds, std::function<void()> job) {
    // An absolute deadline from now: the 80 ms tap delay is meant to be 80 ms, not 80 ms plus
    // the time to the next millisecond and the loop's rounding.
    timer_.at(now() + std::max(0.0, delaySeconds), std::move(job));
}

std::optional<std::int32_t> LinuxPlatform::frontmostPID() {
    // Asked twice for every gesture: on X11 the pid kept from the focus changes, without a
    // round trip to the server.
    if (focusWatcher_ && focusWatcher_->watching()) {
        return focusWatcher_->frontmostPid();
    }
    return QBFrontmostPID();
}

bool LinuxPlatform::applicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void LinuxPlatform::watchActivation(std::function<void(bool active)> changed) {
    // Called once the program knows it is the one copy: the compositor may report to it now.
    QBStartFocusTracking();
    // Qt reports Active, Inactive, Hidden and Suspended; only entering and leaving Active
    // matter, so a change between two inactive states is not passed on.
    auto wasActive = std::make_shared<bool>(applicationActive());
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                     [wasActive, changed = std::move(changed)](Qt::ApplicationState state) {
                         const bool active = state == Qt::ApplicationActive;
                         if (active != *wasActive) {
                             *wasActive = active;
                             changed(active);
                         }
                     });
}

std::optional<ApplicationIdentity> LinuxPlatform::frontmostApplication() {
    return QBFrontmostApplication();
}

void LinuxPlatform::watchFrontmost(std::function<void()> changed) {
    // X11 tells every client of focus changes; on Wayland only the compositor's reports do.
    QBWatchFocusReports(changed);
    focusWatcher_ = std::make_unique<X11FocusWatcher>(std::move(changed));
}

std::vector<ApplicationChoice> LinuxPlatform::applicationChoices() {
    std::vector<ApplicationChoice> choices;
    std::set<std::string> seen;
    const auto& entries = installedDesktopEntries();
    const auto iconOf = [&](const std::string& desktopId) {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return e.id == desktopId; });
        return entry != entries.end() ? entry->icon : std::string();
    };
    for (const ApplicationIdentity& running : QBRunningApplications()) {
        if (running.bindingKey().empty() || !seen.insert(running.bindingKey()).second) {
            continue;
        }
        choices.push_back(ApplicationChoice{running, iconOf(running.desktopId), true});
    }
    for (const DesktopEntry& entry : entries) {
        if (!entry.listed || !seen.insert(entry.id).second) {
            continue;
        }
        choices.push_back(ApplicationChoice{
            ApplicationIdentity{std::nullopt, entry.id, "", entry.name}, entry.icon, false});
    }
    return choices;
}

bool LinuxPlatform::mayPostInput() {
    const bool may = permissions_.mayPostInput();
    if (may && !devicesClosed_ && !output_.ready()) {
        // The permission came after the start: the device is made now, before an action needs
        // it, so that the desktop has noticed it by then.
        output_.open();
    }
    return may;
}
bool LinuxPlatform::mayWatchInput() {
    return permissions_.mayWatchInput(sensor_.knownNode());
}

void LinuxPlatform::postButton(std::int64_t button, bool down) {
    if (!devicesClosed_ && output_.open()) {
        output_.postButton(button, down);
    }
}

void LinuxPlatform::postKey(std::uint16_t evdevKey, bool down) {
    if (!devicesClosed_ && output_.open()) {
        output_.postKey(evdevKey, down);
    }
}

void LinuxPlatform::postClick(std::int64_t button, int clicks) {
    if (!devicesClosed_ && output_.open()) {
        output_.post(clickChanges(button, clicks));
    }
}

void LinuxPlatform::postKeyCombo(std::uint16_t evdevKey,
                                 const std::vector<std::uint16_t>& modifiers) {
    if (!devicesClosed_ && output_.open()) {
        output_.post(comboChanges(evdevKey, modifiers));
    }
}

void LinuxPlatform::desktopAction(std::int32_t which, std::function<void(std::int32_t)> done) {
    QBDesktopAction(which, std::move(done));
}

LetterKeys LinuxPlatform::letterKeys() {
    return QBActiveLetterKeys();
}

bool LinuxPlatform::sensorStart(QBClient client) {
    devicesClosed_ = false;
    // The program's launch connects the sensor (after the check for a running copy): the
    // virtual input device is made here at the latest, long before a gesture can run, because
    // a desktop needs a moment to notice a new device and open it. Made at the first action,
    // that action would reach nobody.
    output_.open();
    return sensor_.start(client);
}
void LinuxPlatform::sensorStop() {
    sensor_.stop();
}
std::string LinuxPlatform::sensorStatus() {
    return sensor_.status();
}
std::int32_t LinuxPlatform::sensorStatusError() {
    return sensor_.statusError();
}

bool LinuxPlatform::grabEnable(GrabHandler handler) {
    return sensor_.grabEnable(std::move(handler));
}
void LinuxPlatform::grabDisable() {
    sensor_.grabDisable();
}
bool LinuxPlatform::grabReleaseButton(std::int64_t button) {
    return sensor_.grabReleaseButton(button);
}
bool LinuxPlatform::isMouseSender(std::uint64_t sender) {
    return QBIsMouseSender(sender) != 0;
}

bool LinuxPlatform::watchDevices(std::function<void(const DeviceChange&)> changed) {
    deviceMonitor_ =
        DeviceMonitor::start([this, changed = std::move(changed)](const DeviceChange& change) {
            // udev's news and inotify's come on two descriptors in no set order: the
            // reconnect this may start asks the permissions afresh.
            permissions_.forgetAll();
            changed(change);
        });
    return deviceMonitor_ != nullptr;
}

std::string LinuxPlatform::sensorNode() {
    return sensor_.knownNode();
}

void LinuxPlatform::readSensorBattery(std::function<void(std::optional<BatteryState>)> done) {
    const std::string& node = sensor_.knownNode();
    if (node.empty()) {
        done(std::nullopt);
        return;
    }
    battery_.read(node, std::move(done));
}

void LinuxPlatform::closeDevices() {
    // Until the next start nothing makes them again, not even a permission query.
    devicesClosed_ = true;
    sensor_.stop();
    sensor_.closeClone();
    output_.close();
}

bool LinuxPlatform::trayAvailable() {
    // Not QSystemTrayIcon::isSystemTrayAvailable(): asked before the panel is up, it makes Qt
    // give up on DBus tray items for the rest of the process (tray_host.h). An XEmbed tray
    // takes Qt's tray icons on its X11 platform only.
    return statusNotifierHostRegistered() ||
           (QGuiApplication::platformName() == QLatin1String("xcb") && QBXEmbedTrayPresent());
}

void LinuxPlatform::openUrl(const QUrl& url) {
    // Where no browser or help viewer takes the page, the program shows it itself.
    if (!QDesktopServices::openUrl(url)) {
        showHelpWindow(url);
    }
}

FocusExtensionState LinuxPlatform::focusExtension() {
    FocusExtensionState state = QBFocusExtensionState();
    focusExtensionUuid_ = state.uuid;
    return state;
}

bool LinuxPlatform::enableFocusExtension() {
    return !focusExtensionUuid_.empty() && QBEnableFocusExtension(focusExtensionUuid_);
}

AccessRepair LinuxPlatform::accessRepair() {
    AccessRepair repair;
    // Where systemd's udev reads rules.
    for (const char* directory : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                  "/lib/udev/rules.d", "/usr/local/lib/udev/rules.d"}) {
        repair.ruleInstalled =
            repair.ruleInstalled || QFileInfo::exists(QString::fromLatin1(directory) +
                                                      QStringLiteral("/70-quillbrook.rules"));
    }
    repair.canElevate = QFileInfo(QStringLiteral("/usr/bin/pkexec")).isExecutable() &&
                        QFileInfo(deviceAccessHelper()).isExecutable();
    repair.uinputPresent = QFileInfo::exists(QStringLiteral("/dev/uinput"));
    repair.ruleFile =
        (dataDirectory(nullptr) + QStringLiteral("/udev/70-quillbrook.rules")).toStdString();
    return repair;
}

void LinuxPlatform::runAccessHelper(bool install, std::function<void(HelperOutcome, int)> done) {
    // pkexec asks polkit (the package's action: no password at the seat for "apply"; else an
    // administrator's) and runs the helper with a clean environment.
    runDeviceAccessHelper(install, [this, done](int status) {
        // The access may have changed without inotify's news yet.
        permissions_.forgetAll();
        if (status == 0) {
            done(HelperOutcome::done, 0);
        } else if (status == 126 || status == 127) {
            done(HelperOutcome::refused, status);
        } else {
            done(HelperOutcome::failed, status);
        }
    });
}

} // namespace qb
