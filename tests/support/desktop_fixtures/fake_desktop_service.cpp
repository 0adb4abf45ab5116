// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a desktop's own DBus service on a private session bus, under the desktop's
// real names, paths and interfaces: "kde" owns org.kde.kglobalaccel with KWin's shortcut
// component, "gnome" owns org.gnome.Shell with its OverviewActive property, "tray" owns
// org.kde.StatusNotifierWatcher with a host registered (for the kernel test VM, where no
// panel can run). "--fail" makes every call but isActive answer with an error. Prints
// "ready", then one line per call it received.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool failing = false;

} // namespace

class KWinComponent : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kglobalaccel.Component")
public:
    using QObject::QObject;
public slots:
    // KWin runs and has registered its shortcuts.
    Q_SCRIPTABLE bool isActive() { return true; }
    Q_SCRIPTABLE void invokeShortcut(const QString& name) {
        say(QStringLiteral("invokeShortcut ") + name);
        if (failing) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no such shortcut"));
        }
    }
};

class GnomeShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell")
    Q_PROPERTY(bool OverviewActive READ overviewActive WRITE setOverviewActive SCRIPTABLE true)
public:
    using QObject::QObject;
    [[nodiscard]] bool overviewActive() const { return active_; }
    void setOverviewActive(bool active) {
        say(QStringLiteral("OverviewActive ") +
            (active ? QStringLiteral("true") : QStringLiteral("false")));
        if (failing) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("read-only here"));
            return;
        }
        active_ = active;
    }

private:
    bool active_ = false;
};

class TrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered SCRIPTABLE true)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items SCRIPTABLE true)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion SCRIPTABLE true)
public:
    using QObject::QObject;
    [[nodiscard]] bool hostRegistered() const { return true; }
    [[nodiscard]] QStringList items() const { return items_; }
    [[nodiscard]] int protocolVersion() const { return 0; }
public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& item) {
        const QString entry = item.startsWith(u'/') ? message().service() + item : item;
        items_ << entry;
        say(QStringLiteral("item ") + entry);
        emit StatusNotifierItemRegistered(entry);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}
signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();
    Q_SCRIPTABLE void StatusNotifierHostUnregistered();

private:
    QStringList items_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    failing = args.contains(QStringLiteral("--fail"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    KWinComponent kwin;
    GnomeShell shell;
    TrayWatcher watcher;
    bool ok = false;
    if (args.contains(QStringLiteral("kde"))) {
        ok = bus.registerObject(QStringLiteral("/component/kwin"), &kwin,
                                QDBusConnection::ExportScriptableSlots) &&
             bus.registerService(QStringLiteral("org.kde.kglobalaccel"));
    } else if (args.contains(QStringLiteral("tray"))) {
        ok = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                QDBusConnection::ExportScriptableContents) &&
             bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    } else if (args.contains(QStringLiteral("gnome"))) {
        ok = bus.registerObject(QStringLiteral("/org/gnome/Shell"), &shell,
                                QDBusConnection::ExportScriptableProperties) &&
             bus.registerService(QStringLiteral("org.gnome.Shell"));
    }
    if (!ok) {
        std::fprintf(stderr, "cannot register: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "fake_desktop_service.moc"
