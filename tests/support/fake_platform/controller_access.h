// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' named view of a Controller's private widgets and state: what an assertion reads,
// and the one flag a test sets to stand for an open dialog without opening one. The program
// itself reaches none of this; it drives the controller through its operations.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "controller.h"

namespace qb::test {

class ControllerAccess {
public:
    explicit ControllerAccess(Controller& controller) : c_(controller) {}

    // Widgets.
    [[nodiscard]] QWidget* window() const { return c_.window.get(); }
    [[nodiscard]] QSystemTrayIcon* statusItem() const { return c_.statusItem; }
    [[nodiscard]] QLabel* status() const { return c_.status; }
    [[nodiscard]] QLabel* live() const { return c_.live; }
    [[nodiscard]] QLabel* permission() const { return c_.permission; }
    [[nodiscard]] QCheckBox* gesturesSwitch() const { return c_.gesturesSwitch; }
    [[nodiscard]] QComboBox* profileMenu() const { return c_.profileMenu; }
    [[nodiscard]] const std::vector<QComboBox*>& actionMenus() const { return c_.actionMenus; }
    [[nodiscard]] const std::vector<QPushButton*>& recordButtons() const {
        return c_.recordButtons;
    }
    [[nodiscard]] QTimer* timer() const { return c_.timer; }
    [[nodiscard]] QCheckBox* resumeOnReconnect() const { return c_.resumeOnReconnect; }
    [[nodiscard]] QLabel* batteryLine() const { return c_.batteryLine; }

    // State.
    [[nodiscard]] const GestureState& gesture() const { return c_.gesture; }
    [[nodiscard]] double lastFrame() const { return c_.lastFrame; }
    [[nodiscard]] double lastClick() const { return c_.lastClick; }
    [[nodiscard]] const QString& lastGesture() const { return c_.lastGesture; }
    [[nodiscard]] const QString& lastAction() const { return c_.lastAction; }
    [[nodiscard]] bool grabCreated() const { return c_.grabCreated; }
    [[nodiscard]] bool ready() const { return c_.ready; }
    [[nodiscard]] const ClickRemap& presses() const { return c_.presses; }
    [[nodiscard]] std::uint64_t lastSender() const { return c_.lastSender; }
    [[nodiscard]] bool senderIsMouse() const { return c_.senderIsMouse; }
    [[nodiscard]] bool recording() const { return c_.recording; }
    [[nodiscard]] std::int64_t actionGeneration() const { return c_.actionGeneration; }

    // As while a profile dialog is open: gestures cannot run, and nothing else changes (the
    // dialogs' own tests open the real ones).
    void setRecording(bool open) { c_.recording = open; }

private:
    Controller& c_;
};

} // namespace qb::test
