// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "xembed_tray.h"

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
    : QObject(parent), registered_(registered), statusNotifierHost_(registered) {
    watchXEmbedTray();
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

TrayHostWatcher::~TrayHostWatcher() = default;

void TrayHostWatcher::watchXEmbedTray() {
    // Qt docks a tray icon in an XEmbed tray only on its X11 platform; under Wayland an X11
    // tray on Xwayland is none for this program.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    xembed_ = std::make_unique<XEmbedTrayWatch>();
    if (xembed_->fd() < 0) {
        xembed_.reset();
        return;
    }
    xembedNotifier_ = new QSocketNotifier(xembed_->fd(), QSocketNotifier::Read, this);
    connect(xembedNotifier_, &QSocketNotifier::activated, this, &TrayHostWatcher::xembedTrayEvents);
    update();
}

void TrayHostWatcher::xembedTrayEvents() {
    const bool changed = xembed_->readEvents();
    if (!xembed_->connected()) {
        // The X server is gone: its descriptor would only report the end, again and again.
        delete xembedNotifier_;
        xembedNotifier_ = nullptr;
        xembed_.reset();
    }
    if (changed) {
        update();
    }
}

void TrayHostWatcher::answer(bool registered) {
    statusNotifierHost_ = registered;
    update();
}

void TrayHostWatcher::update() {
    const bool registered = statusNotifierHost_ || (xembed_ != nullptr && xembed_->present());
    if (registered != registered_) {
        registered_ = registered;
        emit hostChanged(registered);
    }
}

} // namespace qb
