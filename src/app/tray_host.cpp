// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace qb {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int askTimeoutMs = 250;
// Asked without waiting, the answer may take its time: KDE's watcher is a module of kded5,
// whose name comes on the bus while kded is still loading its other modules (a second and
// more at login), and it never signals a host (it answers yes whenever it runs), so an answer
// given up on too early is never corrected.
constexpr int watchTimeoutMs = 20000;

QDBusMessage hostQuestion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running is no tray: do not have the bus start one.
    get.setAutoStartService(false);
    return get;
}

bool registeredIn(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && registeredIn(bus.call(hostQuestion(), QDBus::Block, askTimeoutMs));
}

TrayHostWatcher::TrayHostWatcher(bool registered, QObject* parent)
    : QObject(parent), registered_(registered) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    auto* service = new QDBusServiceWatcher(watcherService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(service, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatcher::ask);
    connect(service, &QDBusServiceWatcher::serviceUnregistered, this,
            &TrayHostWatcher::hostUnregisteredSignal);
    // A panel that restarts under a running watcher registers its host again.
    bus.connect(watcherService, watcherPath, watcherService,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegisteredSignal()));
    bus.connect(watcherService, watcherPath, watcherService,
                QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(ask()));
    ask();
}

void TrayHostWatcher::ask() {
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostQuestion(), watchTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answer(registeredIn(finished->reply()));
            });
}

void TrayHostWatcher::hostRegisteredSignal() {
    answer(true);
}

void TrayHostWatcher::hostUnregisteredSignal() {
    answer(false);
}

void TrayHostWatcher::answer(bool registered) {
    if (registered != registered_) {
        registered_ = registered;
        emit hostChanged(registered);
    }
}

} // namespace qb
