// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_watcher.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace qb {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

SessionWatcher::SessionWatcher() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    // A program started by the user's service manager is in no session of its own;
    // XDG_SESSION_ID, which the session hands down, names the graphical one.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    starting_ = true;
    if (!id.isEmpty()) {
        askForSession(QStringLiteral("GetSession"), id);
    } else {
        askForSession(QStringLiteral("GetSessionByPID"),
                      QVariant::fromValue(static_cast<uint>(::getpid())));
    }
}

void SessionWatcher::askForSession(const QString& method, const QVariant& argument) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
    call << argument;
    // Nothing waits for the answer: a slow logind only makes it come later.
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isValid() && !reply.value().path().isEmpty()) {
                    follow(reply.value().path());
                } else if (method == QStringLiteral("GetSession")) {
                    // An id logind does not know: the process's own session, if it has one.
                    askForSession(QStringLiteral("GetSessionByPID"),
                                  QVariant::fromValue(static_cast<uint>(::getpid())));
                } else {
                    starting_ = false;
                }
            });
}

void SessionWatcher::follow(const QString& path) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // QtDBus matches a signal's arguments against the slot by its normalized signature, so
    // these connections need the slots' names.
    const bool properties =
        bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    bus.connect(kService, path, kSession, QStringLiteral("Lock"), this, SLOT(lock()));
    bus.connect(kService, path, kSession, QStringLiteral("Unlock"), this, SLOT(unlock()));
    if (!properties) {
        starting_ = false;
        return;
    }
    sessionPath_ = path;
    readActive();
}

void SessionWatcher::readActive() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, sessionPath_, kProperties, QStringLiteral("Get"));
    call << kSession << QStringLiteral("Active");
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                starting_ = false;
                // logind answers in the order it sends its signals, so a change announced
                // before this answer is already in it, and one after it comes after.
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (reply.isValid()) {
                    update(reply.value().variant().toBool(), locked_);
                }
            });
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
