// SPDX-License-Identifier: GPL-3.0-or-later
// The real platform: the monotonic clock, Qt's precise timers and application state, and the
// bridge's devices, permissions and desktop actions.
#pragma once

#include "platform.h"

namespace qb {

class LinuxPlatform final : public Platform {
public:
    double now() override;
    void schedule(double delaySeconds, std::function<void()> job) override;
    std::optional<std::int32_t> frontmostPID() override;
    bool applicationActive() override;
    void watchActivation(std::function<void(bool active)> changed) override;
    bool mayPostInput() override;
    bool mayWatchInput() override;
    void postButton(std::int64_t button, bool down) override;
    void postKey(std::uint16_t evdevKey, bool down) override;
    std::int32_t desktopAction(std::int32_t which) override;
    bool sensorStart(QBClient client) override;
    void sensorStop() override;
    std::string sensorStatus() override;
    std::int32_t sensorStatusError() override;
    bool grabEnable(GrabHandler handler) override;
    void grabDisable() override;
    bool grabReleaseButton(std::int64_t button) override;
    bool isMouseSender(std::uint64_t sender) override;
    bool trayAvailable() override;
    void openUrl(const QUrl& url) override;
};

} // namespace qb
