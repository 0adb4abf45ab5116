// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnome_extension.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "x11_session.h"

namespace qb {

namespace {

// GNOME Shell's ExtensionState: 1 enabled (active), 2 disabled (inactive), 3 error, 4 out of
// date, 5 downloading, 6 initialized, 7 disabling, 8 enabling, 99 uninstalled.
enum ShellState { enabled = 1, disabled = 2, initialized = 6, disabling = 7, enabling = 8 };
// The limit holds for each call, so asking about two extension ids can block the caller for up to
// 6 seconds.
constexpr int callTimeoutMs = 3000;

// Waits for the answer on the calling thread. An error or a timeout comes back as a message of
// another type than ReplyMessage, which the callers must test before reading arguments.
QDBusMessage extensionsCall(const char* method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QString::fromLatin1(method));
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
}

// The extension's state as the shell knows it; 0 when it knows none by that id.
int stateOf(const char* uuid) {
    const QDBusMessage reply = extensionsCall("GetExtensionInfo", {QString::fromLatin1(uuid)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return 0;
    }
    const QVariant argument = reply.arguments().first();
    // Qt hands over a nested map still marshalled as a QDBusArgument, which needs the cast; a
    // value that is already a map is taken as it is.
    const QVariantMap info =
        argument.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(argument) : argument.toMap();
    // The state is read as a floating-point number and cut to int; a missing key gives 0, like an
    // unknown extension.
    return info.isEmpty() ? 0 : static_cast<int>(info.value(QStringLiteral("state")).toDouble());
}

} // namespace

FocusExtensionState QBFocusExtensionState() {
    if (!detail::waylandSession() || !detail::currentDesktopIs("GNOME")) {
        return {};
    }
    FocusExtensionState found{FocusExtensionState::Kind::notFound, {}};
    // An extension that is on wins at once, whichever id it has. One that is off is only
    // remembered, the first found being kept: current id disabled and legacy id enabled gives on
    // with the legacy id.
    for (const char* uuid : {focusExtensionUuid, legacyFocusExtensionUuid}) {
        switch (stateOf(uuid)) {
        case enabled:
        case enabling:
            return {FocusExtensionState::Kind::on, uuid};
        case disabled:
        case initialized:
        case disabling:
            if (found.kind == FocusExtensionState::Kind::notFound) {
                found = {FocusExtensionState::Kind::off, uuid};
            }
            break;
        default:
            break; // unknown, or not the one this shell loads
        }
    }
    return found;
}

bool QBEnableFocusExtension(const std::string& uuid) {
    const QDBusMessage reply = extensionsCall("EnableExtension", {QString::fromStdString(uuid)});
    // The shell's own answer counts: an error, an empty reply or a false all give false.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

} // namespace qb
