// SPDX-License-Identifier: GPL-3.0-or-later
// Tells when the machine has woken from sleep: logind's PrepareForSleep(false) on the system
// bus. Without a system bus (a container, a test) it stays silent.
#pragma once

#include <QObject>

namespace qb {

class SleepWatcher : public QObject {
    Q_OBJECT

public:
    SleepWatcher();
    // Whether the signal is being watched.
    [[nodiscard]] bool watching() const { return watching_; }

signals:
    void woke();

public slots:
    // logind sends true before the machine sleeps and false once it has resumed.
    void prepareForSleep(bool sleeping);

private:
    bool watching_ = false;
};

} // namespace qb
