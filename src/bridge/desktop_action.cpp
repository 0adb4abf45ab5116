// SPDX-License-Identifier: GPL-3.0-or-later
// Overview and show desktop through whatever the session offers, asked in this order: KDE's
// global shortcuts (both), GNOME Shell (overview only: it has no show-desktop call), and the
// window manager's EWMH show-desktop mode on X11.
#include "desktop_action.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

#include "bridge.h"
#include "x11_session.h"

namespace {

// A desktop that does not answer within this time counts as failed; the call blocks the
// main thread meanwhile.
constexpr int callTimeoutMs = 2000;

const QString kdeService = QStringLiteral("org.kde.kglobalaccel");
const QString gnomeService = QStringLiteral("org.gnome.Shell");

bool offered(const QDBusConnection& bus, const QString& service) {
    QDBusConnectionInterface* busInterface = bus.interface();
    return busInterface != nullptr && busInterface->isServiceRegistered(service).value();
}

std::int32_t kdeShortcut(QDBusConnection& bus, bool showDesktop) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kdeService, QStringLiteral("/component/kwin"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    call << (showDesktop ? QStringLiteral("Show Desktop") : QStringLiteral("Overview"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : qb::desktopError::kdeShortcutFailed;
}

std::int32_t gnomeOverview(QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        gnomeService, QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
         << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : qb::desktopError::gnomeOverviewFailed;
}

bool supportsShowingDesktop(qb::detail::X11Session& x11) {
    xcb_ewmh_get_atoms_reply_t supported{};
    if (xcb_ewmh_get_supported_reply(&x11.ewmh, xcb_ewmh_get_supported(&x11.ewmh, x11.screen),
                                     &supported, nullptr) == 0) {
        return false;
    }
    const xcb_atom_t* begin = supported.atoms;
    const xcb_atom_t* end = supported.atoms + supported.atoms_len;
    const bool found = std::find(begin, end, x11.ewmh._NET_SHOWING_DESKTOP) != end;
    xcb_ewmh_get_atoms_reply_wipe(&supported);
    return found;
}

// -1 when there is no X11 window manager that supports the show-desktop mode.
std::int32_t x11ToggleShowingDesktop() {
    qb::detail::X11Session* x11 = qb::detail::x11Session();
    if (x11 == nullptr || !supportsShowingDesktop(*x11)) {
        return -1;
    }
    std::uint32_t showing = 0; // a window manager that never set it is not showing the desktop
    if (xcb_ewmh_get_showing_desktop_reply(&x11->ewmh,
                                           xcb_ewmh_get_showing_desktop(&x11->ewmh, x11->screen),
                                           &showing, nullptr) == 0) {
        showing = 0;
    }
    // The message names the root window itself: xcb-ewmh's request helper sends it with
    // window None, which window managers such as openbox ignore.
    const xcb_window_t root = x11->ewmh.screens[x11->screen]->root;
    const std::uint32_t enter = showing != 0 ? 0U : 1U;
    xcb_ewmh_send_client_message(x11->connection, root, root, x11->ewmh._NET_SHOWING_DESKTOP,
                                 sizeof enter, &enter);
    if (xcb_flush(x11->connection) <= 0 || xcb_connection_has_error(x11->connection) != 0) {
        return qb::desktopError::x11RequestFailed;
    }
    return 0;
}

} // namespace

std::int32_t QBDesktopAction(std::int32_t which) {
    const bool showDesktop = which != 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        if (offered(bus, kdeService)) {
            return kdeShortcut(bus, showDesktop);
        }
        if (!showDesktop && offered(bus, gnomeService)) {
            return gnomeOverview(bus);
        }
    }
    return showDesktop ? x11ToggleShowingDesktop() : -1;
}
