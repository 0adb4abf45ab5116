// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_support.h"

#include <stdexcept>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include "shell_session.h"

namespace qb::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(scaledDeadline(deadline));
    // The condition is tested before the timer, so one that already holds succeeds whatever the
    // deadline, and one that came true in the last sleep still counts.
    while (!condition()) {
        if (timer.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending; the pause keeps the loop from
        // using a whole processor.
        QThread::msleep(10);
    }
    return true;
}

QString runKWinScript(const QString& directory, const QString& name, const QString& source) {
    const QString path = directory + QLatin1Char('/') + name + QStringLiteral(".js");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0) {
        return QStringLiteral("cannot write ") + path;
    }
    // KWin is given only the path and reads the file itself, so the text must be on disk before
    // the call.
    file.close();
    // loadScript has to succeed before start is sent; the first failure returns and skips the
    // rest.
    for (const auto& [method, arguments] :
         {std::pair{QStringLiteral("loadScript"), QVariantList{path, name}},
          std::pair{QStringLiteral("start"), QVariantList{}}}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), method);
        call.setArguments(arguments);
        // Sent without blocking, so that calls the script makes to this process are served during
        // the wait. Before scaling, the 5 s limit of the call is shorter than the 6 s wait, so a
        // silent KWin normally shows up as an error reply.
        const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 5000);
        if (!eventually([&] { return pending.isFinished(); }, std::chrono::milliseconds(6000))) {
            return QStringLiteral("no answer from KWin's ") + method;
        }
        if (pending.isError()) {
            return QStringLiteral("KWin's ") + method + QStringLiteral(": ") +
                   pending.error().message();
        }
    }
    return {};
}

std::optional<QVariant> busProperty(const QString& service, const QString& path,
                                    const QString& interface, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    // Blocks for up to 5 s without running the event loop, so the service asked must not need an
    // answer from this process first.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    // The second test guards first(), which must not be called on an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Get wraps the value in a variant; this returns the value inside it.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<bool> showingDesktop() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<bool> showing;
    // xcb_connect() never returns null: a failure is kept in the connection, which has to be
    // disconnected in either case.
    if (xcb_connection_has_error(c) == 0) {
        xcb_ewmh_connection_t ewmh{};
        // The EWMH atoms have to be fetched before any other EWMH request, as those use them.
        if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) != 0) {
            std::uint32_t value = 0;
            if (xcb_ewmh_get_showing_desktop_reply(&ewmh, xcb_ewmh_get_showing_desktop(&ewmh, 0),
                                                   &value, nullptr) != 0) {
                // Set only when the property could be read, so "not showing" (false) stays
                // distinct from "unknown" (nothing).
                showing = value != 0;
            }
            xcb_ewmh_connection_wipe(&ewmh);
        }
    }
    xcb_disconnect(c);
    return showing;
}

namespace {

// The managed windows of `pid` on $DISPLAY; `close` asks the window manager to close them.
int windowsOf(qint64 pid, bool close) {
    // Opens a connection for this one query. Every failure on the way leaves the count at 0, so no
    // display and no windows look the same to the caller.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    int count = 0;
    if (xcb_connection_has_error(c) == 0) {
        xcb_ewmh_connection_t ewmh{};
        if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) != 0) {
            xcb_ewmh_get_windows_reply_t clients{};
            if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &clients,
                                               nullptr) != 0) {
                for (std::uint32_t i = 0; i < clients.windows_len; ++i) {
                    std::uint32_t owner = 0;
                    // A window that does not state its process cannot be matched and is passed
                    // over, like one of another process.
                    if (xcb_ewmh_get_wm_pid_reply(&ewmh,
                                                  xcb_ewmh_get_wm_pid(&ewmh, clients.windows[i]),
                                                  &owner, nullptr) == 0 ||
                        owner != pid) {
                        continue;
                    }
                    ++count;
                    if (close) {
                        // Only a request to the window manager: the window may stay open for a
                        // while, and it is counted all the same.
                        xcb_ewmh_request_close_window(&ewmh, 0, clients.windows[i],
                                                      XCB_CURRENT_TIME,
                                                      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
                    }
                }
                // Frees the reply that holds the window list, so it has to come after the loop.
                xcb_ewmh_get_windows_reply_wipe(&clients);
            }
            // The close requests are only queued until now, and xcb_disconnect() does not send
            // them.
            xcb_flush(c);
            xcb_ewmh_connection_wipe(&ewmh);
        }
    }
    xcb_disconnect(c);
    return count;
}

} // namespace

int managedWindowsOf(qint64 pid) {
    return windowsOf(pid, false);
}

void closeWindowsOf(qint64 pid) {
    // Returns without waiting for the windows to go; a caller can poll managedWindowsOf() for
    // that.
    windowsOf(pid, true);
}

namespace {

QDBusMessage shellCall(const QString& interface, const QString& method,
                       const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"), interface, method);
    call.setArguments(arguments);
    // Blocks for up to 10 s and hands an error back as the reply, so that the callers below can
    // try again.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

} // namespace

void installFocusExtension(const ShellSession& session, const QString& extensionsDirectory) {
    const QString uuid = QString::fromLatin1(legacyFocusExtension);
    const QString source = extensionsDirectory + QLatin1Char('/') + uuid;
    const QString target =
        session.directory() + QStringLiteral("/data/gnome-shell/extensions/") + uuid;
    QDir().mkpath(target);
    for (const char* file : {"metadata.json", "extension.js"}) {
        const QString name = QString::fromLatin1(file);
        // QFile::copy() does not overwrite, so a file already in place is kept and a second call
        // does not fail on it.
        if (!QFile::exists(target + QLatin1Char('/') + name) &&
            !QFile::copy(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name)) {
            throw std::runtime_error("cannot install " +
                                     (source + QLatin1Char('/') + name).toStdString());
        }
    }
}

void enableShellExtension(const QString& uuid) {
    // GNOME Shell owns its name a moment before it exports its objects.
    QDBusMessage reply;
    // Repeats the call until the shell answers it with true; an error reply and the answer false
    // both lead to another try. `reply` lives outside the loop so that the last error can go into
    // the exception.
    const bool enabled = eventually(
        [&] {
            reply = shellCall(QStringLiteral("org.gnome.Shell.Extensions"),
                              QStringLiteral("EnableExtension"), {uuid});
            return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0) == true;
        },
        std::chrono::seconds(15));
    if (!enabled) {
        throw std::runtime_error("GNOME Shell did not enable " + uuid.toStdString() + ": " +
                                 reply.errorMessage().toStdString());
    }
}

void leaveOverview() {
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // Reads the property afresh each time; an error reply counts as not active.
    const auto overviewActive = [&] {
        const QDBusMessage reply =
            shellCall(properties, QStringLiteral("Get"),
                      {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")});
        return reply.type() == QDBusMessage::ReplyMessage &&
               qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
    };
    // The overview comes up a moment after the shell owns its name, at the end of its start-up
    // animation: left before, it comes up all the same and keeps every window from the focus.
    eventually(overviewActive, std::chrono::seconds(5));
    // Writes the property again on each round until it reads false, since one write may come too
    // early to take effect. The value is wrapped in a QDBusVariant because Set takes a variant.
    const bool left = eventually(
        [&] {
            shellCall(properties, QStringLiteral("Set"),
                      {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"),
                       QVariant::fromValue(QDBusVariant(false))});
            return !overviewActive();
        },
        std::chrono::seconds(15));
    if (!left) {
        throw std::runtime_error("GNOME Shell stayed in the overview");
    }
}

} // namespace qb::test
