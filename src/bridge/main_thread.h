// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the bridge's threads reach the main thread. Contact frames, the grab's packets
// and its notifications all go through the same post, so the main thread runs them in the
// order the reader posted them: that order is the device's.
#pragma once

#include <functional>

namespace qb {

// Queues `job` to run once on the main thread, after every job posted before it. False when
// there is no main thread to run it (the job is then dropped).
using MainThreadPost = std::function<bool(std::function<void()> job)>;

} // namespace qb
