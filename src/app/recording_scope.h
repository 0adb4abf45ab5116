// SPDX-License-Identifier: GPL-3.0-or-later
// What every dialog of the controller opens under: gestures off while it is open.
#pragma once

#include "controller.h"

namespace qb {

// Gestures stay off for exactly as long as a dialog is open, whichever way it ends.
class Controller::RecordingScope {
public:
    RecordingScope(Controller& owner, bool redrawAfter) : owner_(owner), redrawAfter_(redrawAfter) {
        owner_.recording = true;
    }
    ~RecordingScope() {
        owner_.recording = false;
        owner_.gesture.reset();
        if (redrawAfter_) {
            owner_.refreshProfileUI();
        }
    }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;

private:
    Controller& owner_;
    bool redrawAfter_;
};

} // namespace qb
