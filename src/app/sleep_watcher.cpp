// SPDX-License-Identifier: GPL-3.0-or-later
#include "sleep_watcher.h"

#include <QDBusConnection>

namespace qb {

SleepWatcher::SleepWatcher() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        // QtDBus matches the signal's arguments against the slot by its normalized signature,
        // so this connection needs the slot's name.
        watching_ = bus.connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(prepareForSleep(bool)));
    }
}

void SleepWatcher::prepareForSleep(bool sleeping) {
    if (!sleeping) {
        emit woke();
    }
}

} // namespace qb
