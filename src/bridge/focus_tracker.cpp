// SPDX-License-Identifier: GPL-3.0-or-later
#include "focus_tracker.h"

#include <algorithm>
#include <array>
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
const QString kwinWindowResource = QStringLiteral(":/quillbrook/kwin/quillbrook-window.js");
const QString raiseMethod = QStringLiteral("RaiseOwnWindow");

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
std::function<void()> workAreaWatcher;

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
    [[nodiscard]] const std::optional<QRect>& workArea() const { return workArea_; }

    QString introspect(const QString&) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"WindowActivated\">"
                   "<!-- Also taken with the pid alone, from reporters of earlier packages. -->"
                   "<arg name=\"pid\" type=\"i\" direction=\"in\"/>"
                   "<arg name=\"appId\" type=\"s\" direction=\"in\"/></method>"
                   "<method name=\"WorkArea\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                   "<arg name=\"y\" type=\"i\" direction=\"in\"/>"
                   "<arg name=\"width\" type=\"i\" direction=\"in\"/>"
                   "<arg name=\"height\" type=\"i\" direction=\"in\"/></method>"
                   "</interface>")
            .arg(QLatin1String(focusInterface));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(focusInterface)) {
            return false;
        }
        if (message.member() == QStringLiteral("WorkArea")) {
            takeWorkArea(message, connection);
            return true;
        }
        if (message.member() != QStringLiteral("WindowActivated")) {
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
    // The area windows may take on the active screen, from KWin only (numbers as a script
    // sends them); a change is passed on through the event loop.
    void takeWorkArea(const QDBusMessage& message, const QDBusConnection& connection) {
        const QVariantList arguments = message.arguments();
        std::array<int, 4> values{};
        bool valid = compositor_ == Compositor::kwin && arguments.size() == 4;
        for (std::size_t i = 0; valid && i < values.size(); ++i) {
            bool ok = false;
            const double value = arguments.at(static_cast<qsizetype>(i)).toDouble(&ok);
            valid = ok && value >= -1e6 && value <= 1e6;
            values[i] = static_cast<int>(value);
        }
        if (!valid || values[2] <= 0 || values[3] <= 0) {
            connection.send(message.createErrorReply(
                QDBusError::InvalidArgs, QStringLiteral("WorkArea(i x, i y, i width, i height)")));
            return;
        }
        const QRect area(values[0], values[1], values[2], values[3]);
        if (!ownerKnown_) {
            // The first report can come before the answer of who the compositor is.
            pendingArea_ = PendingArea{message.service(), area};
        } else if (message.service() != owner_ || owner_.isEmpty()) {
            connection.send(message.createErrorReply(
                QDBusError::AccessDenied, QStringLiteral("only the compositor reports the area")));
            return;
        } else {
            setWorkArea(area);
        }
        if (message.isReplyRequired()) {
            connection.send(message.createReply());
        }
    }

    void setWorkArea(std::optional<QRect> area) {
        if (workArea_ == area) {
            return;
        }
        workArea_ = area;
        if (workAreaWatcher && QCoreApplication::instance() != nullptr) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    if (workAreaWatcher) {
                        workAreaWatcher();
                    }
                },
                Qt::QueuedConnection);
        }
    }

    struct PendingArea {
        QString sender;
        QRect area;
    };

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
        setWorkArea(pendingArea_ && !owner_.isEmpty() && pendingArea_->sender == owner_
                        ? std::optional<QRect>(pendingArea_->area)
                        : std::nullopt);
        pendingArea_.reset();
        if (compositor_ == Compositor::kwin && !owner_.isEmpty()) {
            loadKWinScript();
        }
    }

public:
    void raiseOwnWindow(std::function<void(bool)> done) {
        if (owner_.isEmpty()) {
            done(false);
            return;
        }
        if (compositor_ == Compositor::kwin) {
            runWindowScript(true, std::move(done));
            return;
        }
        // The extension's object on the Shell's own connection; it checks who asks.
        QDBusMessage ask =
            QDBusMessage::createMethodCall(gnomeShellService, QLatin1String(focusPath),
                                           QLatin1String(focusInterface), raiseMethod);
        ask.setAutoStartService(false);
        auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask, 5000), this);
        QObject::connect(call, &QDBusPendingCallWatcher::finished, this,
                         [done](QDBusPendingCallWatcher* answered) {
                             answered->deleteLater();
                             const QDBusPendingReply<bool> reply = *answered;
                             done(reply.isValid() && reply.value());
                         });
    }

    // Under Plasma: keeps this program's windows inside the area their screen leaves.
    void keepOwnWindowInside() {
        if (compositor_ == Compositor::kwin && !owner_.isEmpty()) {
            runWindowScript(false, [](bool) {});
        }
    }

private:
    // The script names this process's id: it places (and raises) this program's windows and
    // no others.
    void runWindowScript(bool raise, std::function<void(bool)> done) {
        QFile source(kwinWindowResource);
        if (!source.open(QIODevice::ReadOnly)) {
            done(false);
            return;
        }
        const QByteArray text =
            source.readAll()
                .replace("QB_OWN_PID", QByteArray::number(QCoreApplication::applicationPid()))
                .replace("QB_RAISE", raise ? "true" : "false");
        const QString name =
            raise ? QStringLiteral("quillbrook-raise") : QStringLiteral("quillbrook-place");
        loadKWinScript(name, text, [this, name, done](bool loaded) {
            // It ran at the start; unloaded, so that the next request can load it again.
            bus_.asyncCall(kwinScripting(QStringLiteral("unloadScript"), {name}));
            done(loaded);
        });
    }

    // KWin takes scripts by file: the scripts travel inside the program, so they always match
    // it, and are written to the user's private runtime directory to be loaded.
    void loadKWinScript() {
        QFile source(kwinScriptResource);
        if (!source.open(QIODevice::ReadOnly)) {
            return;
        }
        loadKWinScript(kwinScriptName, source.readAll(),
                       [this](bool loaded) { scriptLoaded_ = scriptLoaded_ || loaded; });
    }

    void loadKWinScript(const QString& name, const QByteArray& text,
                        std::function<void(bool)> started) {
        const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QString path = QDir(directory).filePath(name + QStringLiteral(".js"));
        QSaveFile file(path);
        if (directory.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) < 0 ||
            !file.commit()) {
            started(false);
            return;
        }
        // A copy that ended without unloading left its script behind under the same name,
        // and KWin refuses to load a name twice.
        auto* unload = new QDBusPendingCallWatcher(
            bus_.asyncCall(kwinScripting(QStringLiteral("unloadScript"), {name})), this);
        QObject::connect(
            unload, &QDBusPendingCallWatcher::finished, this,
            [this, path, name, started](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                auto* load = new QDBusPendingCallWatcher(
                    bus_.asyncCall(kwinScripting(QStringLiteral("loadScript"), {path, name})),
                    this);
                QObject::connect(load, &QDBusPendingCallWatcher::finished, this,
                                 [this, started](QDBusPendingCallWatcher* loaded) {
                                     loaded->deleteLater();
                                     const QDBusPendingReply<int> reply = *loaded;
                                     if (!reply.isValid() || reply.value() < 0) {
                                         started(false);
                                         return;
                                     }
                                     // start() runs the scripts loaded since.
                                     auto* run = new QDBusPendingCallWatcher(
                                         bus_.asyncCall(kwinScripting(QStringLiteral("start"), {})),
                                         this);
                                     QObject::connect(run, &QDBusPendingCallWatcher::finished, this,
                                                      [started](QDBusPendingCallWatcher* ran) {
                                                          ran->deleteLater();
                                                          started(!ran->isError());
                                                      });
                                 });
            });
    }

    Compositor compositor_;
    QDBusConnection bus_;
    QDBusServiceWatcher ownerWatch_;
    bool ownerKnown_ = false;
    QString owner_;
    std::optional<Pending> pending_;
    FocusReport report_;
    std::optional<QRect> workArea_;
    std::optional<PendingArea> pendingArea_;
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

std::optional<QRect> QBCompositorWorkArea() {
    return receiver ? receiver->workArea() : std::nullopt;
}

void QBWatchCompositorWorkArea(std::function<void()> changed) {
    workAreaWatcher = std::move(changed);
}

void QBKeepOwnWindowInWorkArea() {
    if (receiver) {
        receiver->keepOwnWindowInside();
    }
}

void QBRaiseOwnWindow(std::function<void(bool raised)> done) {
    if (!receiver) {
        done(false);
        return;
    }
    receiver->raiseOwnWindow(std::move(done));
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
