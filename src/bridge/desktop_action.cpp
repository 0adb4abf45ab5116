// SPDX-License-Identifier: GPL-3.0-or-later
// Overview and show desktop through the facilities of the session that really runs, tried in
// this order until one works:
//  1. KWin's global shortcuts on kglobalaccel (both actions), only while KWin's component
//     there is active: kglobalaccel is started by the libraries of any KDE application, also
//     under GNOME or Xfce, where it answers calls for KWin's shortcuts without KWin to act.
//  2. GNOME Shell's OverviewActive property (the overview, toggled: read, then set the
//     opposite). GNOME Shell has no show-desktop call.
//  3. The window manager's EWMH show-desktop mode on X11 (show desktop), also through
//     Xwayland: GNOME's mutter and KWin honour it for the X11 and the Wayland windows alike.
// Every DBus call is asynchronous and never starts a service (a service that is not running
// is not the session's); the answer comes back through the event loop.
#include "desktop_action.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "bridge.h"
#include "x11_session.h"

namespace {

// A desktop that does not answer within this time counts as failed. Nothing waits for it:
// the main thread goes on, and the next facility is tried when the time is up.
constexpr int callTimeoutMs = 2000;

const QString kdeService = QStringLiteral("org.kde.kglobalaccel");
const QString kwinComponent = QStringLiteral("/component/kwin");
const QString kdeComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString gnomeService = QStringLiteral("org.gnome.Shell");
const QString gnomePath = QStringLiteral("/org/gnome/Shell");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

using Reply = std::function<void(const QDBusMessage&)>;
using Done = std::function<void(std::int32_t)>;

// Sends `call` without waiting; `then` gets the reply or the error (a timeout is an error).
void send(QDBusMessage call, Reply then) {
    call.setAutoStartService(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         then(finished->reply());
                     });
}

bool isReply(const QDBusMessage& message) {
    return message.type() == QDBusMessage::ReplyMessage;
}

// The outcome of one facility: done, absent from this session, or present and failed.
struct Outcome {
    enum Kind { done, absent, failed } kind;
    std::int32_t error = 0;
};
using Next = std::function<void(Outcome)>;

void kdeShortcut(bool showDesktop, Next next) {
    // Active: KWin runs and registered its shortcuts in this session. A component kept from
    // an earlier Plasma session in kglobalaccel's settings is there, but inactive.
    QDBusMessage isActive = QDBusMessage::createMethodCall(
        kdeService, kwinComponent, kdeComponentInterface, QStringLiteral("isActive"));
    send(isActive, [showDesktop, next = std::move(next)](const QDBusMessage& active) {
        if (!isReply(active) || active.arguments().isEmpty() ||
            !active.arguments().first().toBool()) {
            next({Outcome::absent});
            return;
        }
        QDBusMessage invoke = QDBusMessage::createMethodCall(
            kdeService, kwinComponent, kdeComponentInterface, QStringLiteral("invokeShortcut"));
        invoke << (showDesktop ? QStringLiteral("Show Desktop") : QStringLiteral("Overview"));
        send(invoke, [next](const QDBusMessage& invoked) {
            next(isReply(invoked) ? Outcome{Outcome::done}
                                  : Outcome{Outcome::failed, qb::desktopError::kdeShortcutFailed});
        });
    });
}

void gnomeOverview(Next next) {
    QDBusMessage get = QDBusMessage::createMethodCall(gnomeService, gnomePath, propertiesInterface,
                                                      QStringLiteral("Get"));
    get << gnomeService << QStringLiteral("OverviewActive");
    send(get, [next = std::move(next)](const QDBusMessage& current) {
        if (!isReply(current)) {
            // Not running: not this session. Running but refusing: a failure.
            const bool absent =
                current.errorName() ==
                    QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
                current.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
            next(absent ? Outcome{Outcome::absent}
                        : Outcome{Outcome::failed, qb::desktopError::gnomeOverviewFailed});
            return;
        }
        const bool active = !current.arguments().isEmpty() &&
                            current.arguments().first().value<QDBusVariant>().variant().toBool();
        QDBusMessage set = QDBusMessage::createMethodCall(
            gnomeService, gnomePath, propertiesInterface, QStringLiteral("Set"));
        set << gnomeService << QStringLiteral("OverviewActive")
            << QVariant::fromValue(QDBusVariant(!active));
        send(set, [next](const QDBusMessage& done) {
            next(isReply(done) ? Outcome{Outcome::done}
                               : Outcome{Outcome::failed, qb::desktopError::gnomeOverviewFailed});
        });
    });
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

// The local X server answers at once; absent without an X11 window manager that supports
// the show-desktop mode.
Outcome x11ToggleShowingDesktop() {
    qb::detail::X11Session* x11 = qb::detail::x11Session();
    if (x11 == nullptr || !supportsShowingDesktop(*x11)) {
        return {Outcome::absent};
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
        return {Outcome::failed, qb::desktopError::x11RequestFailed};
    }
    return {Outcome::done};
}

// Tries the facilities from `step` on; `firstError` is the first failure so far (0: none).
void tryFrom(int step, bool showDesktop, std::int32_t firstError, Done done) {
    auto next = [step, showDesktop, firstError, done](Outcome outcome) {
        if (outcome.kind == Outcome::done) {
            done(0);
            return;
        }
        const std::int32_t error =
            firstError == 0 && outcome.kind == Outcome::failed ? outcome.error : firstError;
        tryFrom(step + 1, showDesktop, error, done);
    };
    switch (step) {
    case 0:
        if (!QDBusConnection::sessionBus().isConnected()) {
            tryFrom(2, showDesktop, firstError, std::move(done));
            return;
        }
        kdeShortcut(showDesktop, next);
        return;
    case 1:
        if (showDesktop) {
            next({Outcome::absent});
        } else {
            gnomeOverview(next);
        }
        return;
    case 2:
        next(showDesktop ? x11ToggleShowingDesktop() : Outcome{Outcome::absent});
        return;
    default:
        done(firstError != 0 ? firstError : -1);
        return;
    }
}

} // namespace

void QBDesktopAction(std::int32_t which, std::function<void(std::int32_t)> done) {
    // The answer always comes through the event loop, also when no DBus call is made, so a
    // caller sees one behaviour.
    auto deliver = [done = std::move(done)](std::int32_t result) {
        QTimer::singleShot(0, [done, result] { done(result); });
    };
    tryFrom(0, which != 0, 0, std::move(deliver));
}

std::int32_t QBDesktopAction(std::int32_t which) {
    std::int32_t result = -1;
    QEventLoop loop;
    QBDesktopAction(which, [&](std::int32_t answer) {
        result = answer;
        loop.quit();
    });
    loop.exec();
    return result;
}
