// SPDX-License-Identifier: GPL-3.0-or-later
// Deadlines for waits on other processes (a server starting, a window manager taking over, a
// program answering), stretched to the machine: what takes a second on a developer's machine
// can take several on two shared cores under the sanitizers.
#pragma once

#include <chrono>

namespace qb::test {

// QB_TIMEOUT_SCALE when it is set to a positive number; otherwise 1 with four or more cores
// this process may run on, 2 with two or three, 4 with one, and twice that in a build with
// AddressSanitizer.
[[nodiscard]] double timeoutScale();

// `wait` stretched by timeoutScale().
[[nodiscard]] std::chrono::milliseconds scaled(std::chrono::milliseconds wait);

} // namespace qb::test
