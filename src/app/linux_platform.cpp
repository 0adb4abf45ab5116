// SPDX-License-Identifier: GPL-3.0-or-later
#include "linux_platform.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "desktop.h"
#include "output.h"
#include "permissions.h"

namespace qb {

double LinuxPlatform::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void LinuxPlatform::schedule(double delaySeconds, std::function<void()> job) {
    // A coarse timer may fire up to 5 % late; the 80 ms tap delay is meant to be 80 ms.
    const auto ms = static_cast<int>(std::lround(std::max(0.0, delaySeconds) * 1000.0));
    QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), std::move(job));
}

std::optional<std::int32_t> LinuxPlatform::frontmostPID() {
    return QBFrontmostPID();
}

bool LinuxPlatform::applicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void LinuxPlatform::watchActivation(std::function<void(bool active)> changed) {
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

bool LinuxPlatform::mayPostInput() {
    return QBMayPostInput();
}
bool LinuxPlatform::mayWatchInput() {
    return QBMayWatchInput();
}

void LinuxPlatform::postButton(std::int64_t button, bool down) {
    if (QBOutputOpen()) {
        QBPostButton(button, down);
    }
}

void LinuxPlatform::postKey(std::uint16_t evdevKey, bool down) {
    if (QBOutputOpen()) {
        QBPostKey(evdevKey, down);
    }
}

std::int32_t LinuxPlatform::desktopAction(std::int32_t which) {
    return QBDesktopAction(which);
}

bool LinuxPlatform::sensorStart(QBClient client) {
    return QBStart(client) != 0;
}
void LinuxPlatform::sensorStop() {
    QBStop();
}
std::string LinuxPlatform::sensorStatus() {
    return QBStatus();
}
std::int32_t LinuxPlatform::sensorStatusError() {
    return QBStatusError();
}

bool LinuxPlatform::grabEnable(GrabHandler handler) {
    return QBGrabEnable(std::move(handler));
}
void LinuxPlatform::grabDisable() {
    QBGrabDisable();
}
bool LinuxPlatform::grabReleaseButton(std::int64_t button) {
    return QBGrabReleaseButton(button);
}
bool LinuxPlatform::isMouseSender(std::uint64_t sender) {
    return QBIsMouseSender(sender) != 0;
}

bool LinuxPlatform::trayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void LinuxPlatform::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace qb
