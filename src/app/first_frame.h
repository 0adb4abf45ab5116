// SPDX-License-Identifier: GPL-3.0-or-later
// Work that the window's first frame does not need, run once that frame is on the screen.
#pragma once

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace qb {

// Runs `work` from the event loop just after `window` (shown) was first exposed and painted,
// or after `latest` when no frame comes (a compositor that keeps a new window unexposed).
// Nothing runs once `owner` is gone.
void afterFirstFrame(QWidget& window, QObject& owner, std::function<void()> work,
                     std::chrono::milliseconds latest = std::chrono::seconds(1));

} // namespace qb
