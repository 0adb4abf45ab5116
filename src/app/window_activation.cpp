// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_activation.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "focus_tracker.h"
#include "single_instance.h"

namespace qb {

namespace {

bool onPlatform(const char* name) {
    return QGuiApplication::platformName() == QLatin1String(name);
}

// The launch time at the end of a startup id ("…_TIME12345"), as freedesktop.org's startup
// notification protocol has launchers write it.
std::optional<xcb_timestamp_t> launchTime(const QByteArray& startupId) {
    const auto at = startupId.lastIndexOf("_TIME");
    if (at < 0) {
        return std::nullopt;
    }
    bool ok = false;
    const auto time = startupId.mid(at + 5).toUInt(&ok);
    if (!ok || time == XCB_CURRENT_TIME) {
        return std::nullopt;
    }
    return time;
}

// The window a later start brings up: an open modal dialog, else the visible main window.
QWindow* windowToActivate() {
    if (QWindow* modal = QGuiApplication::modalWindow(); modal != nullptr && modal->isVisible()) {
        return modal;
    }
    const auto windows = QGuiApplication::topLevelWindows();
    const auto found = std::find_if(windows.begin(), windows.end(), [](const QWindow* window) {
        return window->isVisible() && window->type() == Qt::Window;
    });
    return found != windows.end() ? *found : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

// A startup notification message: broadcast to the root window in 20-byte pieces, the first
// of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, the text ending with its NUL.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, const QByteArray& text) {
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) {
        return;
    }
    const QByteArray message = text + '\0';
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        const auto piece = std::min<qsizetype>(20, message.size() - sent);
        std::memcpy(event.data.data8, message.constData() + sent, static_cast<std::size_t>(piece));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

} // namespace

void handActivationToToolkit(const LaunchTokens& tokens) {
    if (onPlatform("wayland") && LaunchTokens::isValidToken(tokens.activation)) {
        qputenv("XDG_ACTIVATION_TOKEN", tokens.activation);
    }
}

void activateShownWindow(const LaunchTokens& tokens) {
    if (!onPlatform("xcb") || !LaunchTokens::isValidToken(tokens.startupId)) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QWindow* window = windowToActivate();
    if (window != nullptr) {
        const auto id = static_cast<xcb_window_t>(window->winId());
        const auto time = launchTime(tokens.startupId);
        if (time) {
            // The user's last action in this window is the launch that asked for it.
            const xcb_atom_t userTime = atom(connection, "_NET_WM_USER_TIME");
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, userTime, XCB_ATOM_CARDINAL,
                                32, 1, &*time);
        }
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // from an application
        event.data.data32[1] = time.value_or(XCB_CURRENT_TIME);
        event.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // The token's characters need no quoting in the message (no blank, quote or backslash).
    sendStartupMessage(connection, root, QByteArrayLiteral("remove: ID=") + tokens.startupId);
    xcb_flush(connection);
}

bool activationTokenPending() {
    return onPlatform("wayland") && !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN");
}

void raiseWithoutToken(QWidget* window) {
    if (!onPlatform("wayland") || window == nullptr) {
        return;
    }
    QBRaiseOwnWindow([target = QPointer<QWidget>(window)](bool raised) {
        QWidget* shown = target.data();
        if (!raised && shown != nullptr && shown->isVisible()) {
            QApplication::alert(shown);
        }
    });
}

} // namespace qb
