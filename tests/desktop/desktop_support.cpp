// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_support.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "shell_session.h"

namespace qb::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(scaledDeadline(deadline));
    while (!condition()) {
        if (timer.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

std::optional<QVariant> busProperty(const QString& service, const QString& path,
                                    const QString& interface, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<bool> showingDesktop() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<bool> showing;
    if (xcb_connection_has_error(c) == 0) {
        xcb_ewmh_connection_t ewmh{};
        if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) != 0) {
            std::uint32_t value = 0;
            if (xcb_ewmh_get_showing_desktop_reply(&ewmh, xcb_ewmh_get_showing_desktop(&ewmh, 0),
                                                   &value, nullptr) != 0) {
                showing = value != 0;
            }
            xcb_ewmh_connection_wipe(&ewmh);
        }
    }
    xcb_disconnect(c);
    return showing;
}

} // namespace qb::test
