// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_watcher.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace qb {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// logind answers at once; a bus that does not must not hold up the launch.
constexpr int kCallTimeoutMs = 1000;

QString callForPath(QDBusConnection& bus, const QString& method, const QVariant& argument) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
    call << argument;
    const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.isValid() ? reply.value().path() : QString();
}

// The session the program runs in. A program started by the user's service manager is in no
// session of its own; XDG_SESSION_ID, which the session hands down, names the graphical one.
QString findSession(QDBusConnection& bus) {
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty()) {
        const QString path = callForPath(bus, QStringLiteral("GetSession"), id);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return callForPath(bus, QStringLiteral("GetSessionByPID"),
                       QVariant::fromValue(static_cast<uint>(::getpid())));
}

} // namespace

SessionWatcher::SessionWatcher() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    const QString path = findSession(bus);
    if (path.isEmpty()) {
        return;
    }
    // QtDBus matches a signal's arguments against the slot by its normalized signature, so
    // these connections need the slots' names.
    const bool properties =
        bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    bus.connect(kService, path, kSession, QStringLiteral("Lock"), this, SLOT(lock()));
    bus.connect(kService, path, kSession, QStringLiteral("Unlock"), this, SLOT(unlock()));
    if (!properties) {
        return;
    }
    sessionPath_ = path;
    readActive();
}

void SessionWatcher::readActive() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, sessionPath_, kProperties, QStringLiteral("Get"));
    call << kSession << QStringLiteral("Active");
    QDBusConnection bus = QDBusConnection::systemBus();
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.isValid()) {
        update(reply.value().variant().toBool(), locked_);
    }
}

void SessionWatcher::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated) {
    if (interface != kSession) {
        return;
    }
    bool locked = locked_;
    if (const auto hint = changed.constFind(QStringLiteral("LockedHint"));
        hint != changed.constEnd()) {
        locked = hint->toBool();
    }
    if (const auto active = changed.constFind(QStringLiteral("Active"));
        active != changed.constEnd()) {
        // Coming back to the session is the user at it again: a Lock whose Unlock the screen
        // locker never sent must not keep the program paused for good.
        const bool nowActive = active->toBool();
        if (nowActive && !active_ && !changed.contains(QStringLiteral("LockedHint"))) {
            locked = false;
        }
        update(nowActive, locked);
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        update(active_, locked);
        readActive();
    } else {
        update(active_, locked);
    }
}

void SessionWatcher::lock() {
    update(active_, true);
}

void SessionWatcher::unlock() {
    update(active_, false);
}

void SessionWatcher::update(bool active, bool locked) {
    const bool wasUsable = usable();
    active_ = active;
    locked_ = locked;
    if (usable() != wasUsable) {
        emit usableChanged(usable());
    }
}

} // namespace qb
