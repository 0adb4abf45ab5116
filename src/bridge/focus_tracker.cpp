// SPDX-License-Identifier: GPL-3.0-or-later
#include "focus_tracker.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "x11_session.h"

namespace qb {

namespace {

enum class Compositor { kwin, gnomeShell };

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString gnomeShellService = QStringLiteral("org.gnome.Shell");
const QString kwinScriptName = QStringLiteral("quillbrook-focus");
const QString kwinScriptResource = QStringLiteral(":/quillbrook/kwin/quillbrook-focus.js");

QDBusMessage kwinScripting(const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kwinService, QStringLiteral("/Scripting"),
                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(arguments);
    return call;
}

struct FocusReport {
    std::int32_t pid = 0;
    std::string desktopId;
};

// A report as a script engine may send it: the pid an int32 from KWin and GJS, but a number is
// a number; the application id, where the reporter sends one, a string.
std::optional<FocusReport> reportArguments(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty() || arguments.size() > 2) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong pid = arguments.first().toLongLong(&ok);
    if (!ok || pid < 0 || pid > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    FocusReport report{static_cast<std::int32_t>(pid), {}};
    if (arguments.size() == 2) {
        if (arguments.at(1).metaType() != QMetaType::fromType<QString>()) {
            return std::nullopt;
        }
        report.desktopId = reportedDesktopId(arguments.at(1).toString().toStdString());
    }
    return report;
}

// Receives the compositor's focus reports. Only the compositor's own connection may report:
// any other program of the session could otherwise pose as the focused application and let
// a gesture through that was meant for another window, or stop every gesture.
// Told of every change of the reported pid, through the event loop: the report's handler
// answers the compositor first.
std::function<void()> focusReportWatcher;

void reportFocusChange() {
    if (focusReportWatcher && QCoreApplication::instance() != nullptr) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (focusReportWatcher) {
                    focusReportWatcher();
                }
            },
            Qt::QueuedConnection);
    }
}

class FocusReceiver final : public QDBusVirtualObject {
public:
    explicit FocusReceiver(Compositor compositor)
        : compositor_(compositor), bus_(QDBusConnection::sessionBus()),
          ownerWatch_(compositorService(), bus_, QDBusServiceWatcher::WatchForOwnerChange) {
        QObject::connect(
            &ownerWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        ask.setArguments({compositorService()});
        auto* lookup = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
        QObject::connect(lookup, &QDBusPendingCallWatcher::finished, this,
                         [this](QDBusPendingCallWatcher* call) {
                             const QDBusPendingReply<QString> reply = *call;
                             // A change seen meanwhile is newer than this answer.
                             if (!ownerKnown_) {
                                 ownerChanged(reply.isValid() ? reply.value() : QString());
                             }
                             call->deleteLater();
                         });
    }

    bool publish() {
        if (!bus_.isConnected() || !bus_.registerVirtualObject(QLatin1String(focusPath), this,
                                                               QDBusConnection::SingleNode)) {
            return false;
        }
        // Without the name the reports go nowhere; the program then answers 0 as before.
        return bus_.registerService(QLatin1String(focusService));
    }

    [[nodiscard]] const FocusReport& report() const { return report_; }

    QString introspect(const QString&) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"WindowActivated\">"
                   "<!-- Also taken with the pid alone, from reporters of earlier packages. -->"
                   "<arg name=\"pid\" type=\"i\" direction=\"in\"/>"
                   "<arg name=\"appId\" type=\"s\" direction=\"in\"/></method>"
                   "</interface>")
            .arg(QLatin1String(focusInterface));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(focusInterface) ||
            message.member() != QStringLiteral("WindowActivated")) {
            return false;
        }
        std::optional<FocusReport> report = reportArguments(message);
        if (!report) {
            connection.send(message.createErrorReply(
                QDBusError::InvalidArgs, QStringLiteral("WindowActivated(i pid, s appId)")));
            return true;
        }
        if (!ownerKnown_) {
            // The first report can come before the answer of who the compositor is.
            pending_ = Pending{message.service(), std::move(*report)};
        } else if (message.service() != owner_ || owner_.isEmpty()) {
            connection.send(message.createErrorReply(
                QDBusError::AccessDenied, QStringLiteral("only the compositor reports focus")));
            return true;
        } else if (report_.pid != report->pid || report_.desktopId != report->desktopId) {
            report_ = std::move(*report);
            reportFocusChange();
        }
        if (message.isReplyRequired()) {
            connection.send(message.createReply());
        }
        return true;
    }

    void stop() {
        if (compositor_ == Compositor::kwin && scriptLoaded_) {
            // At exit, so a short wait; a script left behind would only call a name nobody owns.
            bus_.call(kwinScripting(QStringLiteral("unloadScript"), {kwinScriptName}), QDBus::Block,
                      500);
            scriptLoaded_ = false;
        }
        bus_.unregisterService(QLatin1String(focusService));
        bus_.unregisterObject(QLatin1String(focusPath));
    }

private:
    struct Pending {
        QString sender;
        FocusReport report;
    };

    [[nodiscard]] QString compositorService() const {
        return compositor_ == Compositor::kwin ? kwinService : gnomeShellService;
    }

    void ownerChanged(const QString& owner) {
        ownerKnown_ = true;
        owner_ = owner;
        // What a compositor that went away reported no longer holds.
        report_ = {};
        if (pending_ && !owner_.isEmpty() && pending_->sender == owner_) {
            report_ = pending_->report;
        }
        pending_.reset();
        reportFocusChange();
        if (compositor_ == Compositor::kwin && !owner_.isEmpty()) {
            loadKWinScript();
        }
    }

    // KWin takes scripts by file: the script travels inside the program, so it always
    // matches it, and is written to the user's private runtime directory to be loaded.
    void loadKWinScript() {
        const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QFile source(kwinScriptResource);
        if (directory.isEmpty() || !source.open(QIODevice::ReadOnly)) {
            return;
        }
        const QString path = QDir(directory).filePath(QStringLiteral("quillbrook-focus.js"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source.readAll()) < 0 ||
            !file.commit()) {
            return;
        }
        // A copy that ended without unloading left its script behind under the same name,
        // and KWin refuses to load a name twice.
        auto* unload = new QDBusPendingCallWatcher(
            bus_.asyncCall(kwinScripting(QStringLiteral("unloadScript"), {kwinScriptName})), this);
        QObject::connect(unload, &QDBusPendingCallWatcher::finished, this,
                         [this, path](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             auto* load = new QDBusPendingCallWatcher(
                                 bus_.asyncCall(kwinScripting(QStringLiteral("loadScript"),
                                                              {path, kwinScriptName})),
                                 this);
                             QObject::connect(load, &QDBusPendingCallWatcher::finished, this,
                                              [this](QDBusPendingCallWatcher* loaded) {
                                                  loaded->deleteLater();
                                                  scriptLoaded(*loaded);
                                              });
                         });
    }

    void scriptLoaded(const QDBusPendingReply<int>& reply) {
        if (!reply.isValid() || reply.value() < 0) {
            return;
        }
        scriptLoaded_ = true;
        // start() runs the scripts loaded since; the script then reports the active window.
        bus_.asyncCall(kwinScripting(QStringLiteral("start"), {}));
    }

    Compositor compositor_;
    QDBusConnection bus_;
    QDBusServiceWatcher ownerWatch_;
    bool ownerKnown_ = false;
    QString owner_;
    std::optional<Pending> pending_;
    FocusReport report_;
    bool scriptLoaded_ = false;
};

std::unique_ptr<FocusReceiver> receiver;
bool started = false;

std::optional<std::int32_t> x11FrontmostPID() {
    detail::X11Session* x11 = detail::x11Session();
    if (x11 == nullptr) {
        return 0;
    }
    // No active window (the bare desktop) and a window that names no pid (old X clients)
    // are present states too: 0, as on Wayland, so that gestures still run there.
    xcb_window_t active = XCB_WINDOW_NONE;
    if (xcb_ewmh_get_active_window_reply(&x11->ewmh,
                                         xcb_ewmh_get_active_window(&x11->ewmh, x11->screen),
                                         &active, nullptr) == 0 ||
        active == XCB_WINDOW_NONE) {
        return 0;
    }
    std::uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(&x11->ewmh, xcb_ewmh_get_wm_pid(&x11->ewmh, active), &pid,
                                  nullptr) == 0 ||
        pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(pid);
}

} // namespace

void QBStartFocusTracking() {
    if (started || !detail::waylandSession() || QCoreApplication::instance() == nullptr) {
        return;
    }
    started = true;
    std::optional<Compositor> compositor;
    if (detail::currentDesktopIs("KDE")) {
        compositor = Compositor::kwin;
    } else if (detail::currentDesktopIs("GNOME")) {
        compositor = Compositor::gnomeShell;
    }
    if (!compositor) {
        return;
    }
    auto candidate = std::make_unique<FocusReceiver>(*compositor);
    if (!candidate->publish()) {
        return;
    }
    receiver = std::move(candidate);
    // The receiver is a QObject of the bus: it must go before the application does.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(), [] { QBStopFocusTracking(); });
}

void QBWatchFocusReports(std::function<void()> changed) {
    focusReportWatcher = std::move(changed);
}

void QBStopFocusTracking() {
    if (receiver) {
        receiver->stop();
        receiver.reset();
    }
}

std::optional<std::int32_t> QBFrontmostPID() {
    if (detail::waylandSession()) {
        // XWayland knows only its own clients, so only the compositor can say.
        return receiver ? receiver->report().pid : 0;
    }
    return x11FrontmostPID();
}

std::string QBFrontmostDesktopId() {
    return detail::waylandSession() && receiver ? receiver->report().desktopId : std::string();
}

std::string reportedDesktopId(std::string_view appId) {
    constexpr std::size_t longest = 255;
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    };
    if (appId.empty() || appId.size() > longest || appId.front() == '.' ||
        !std::all_of(appId.begin(), appId.end(), allowed)) {
        return {};
    }
    constexpr std::string_view suffix = ".desktop";
    std::string id(appId);
    if (!id.ends_with(suffix)) {
        id += suffix;
    }
    return id;
}

} // namespace qb
