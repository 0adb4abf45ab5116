// SPDX-License-Identifier: GPL-3.0-or-later
// The longest time the calling thread's event loop did not turn, from start() on: a 10 ms
// timer notes each turn. A test that waits on something slow (a late DBus answer, a device
// that answers late) asserts with it that the main loop kept going meanwhile.
#pragma once

#include <algorithm>

#include <QElapsedTimer>
#include <QTimer>

namespace qb::test {

class LoopGapMeter {
public:
    void start() {
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.elapsed() - lastTurn_);
            lastTurn_ = clock_.elapsed();
        });
        ticker_.setInterval(10);
        ticker_.start();
        clock_.start();
    }
    // In milliseconds.
    [[nodiscard]] qint64 longest() const { return longest_; }

private:
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 lastTurn_ = 0;
    qint64 longest_ = 0;
};

} // namespace qb::test
