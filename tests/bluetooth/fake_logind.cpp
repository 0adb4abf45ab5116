// SPDX-License-Identifier: GPL-3.0-or-later
// A logind stand-in on a private system bus: org.freedesktop.login1 with the Manager's
// GetSession and GetSessionByPID, and one session whose Active property is read through
// org.freedesktop.DBus.Properties and announced with PropertiesChanged, as logind does. Lines
// on stdin drive it: "active 0", "active 1", "locked-hint 1", "lock", "unlock", and
// "delay <ms>", after which the Manager answers each call that long late (as a logind busy
// elsewhere would) while it goes on serving everything else. It prints "ready" once its name
// is on the bus and "ok <line>" after each command.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

class Session : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)

public:
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] bool lockedHint() const { return lockedHint_; }

    void setActive(bool active) {
        active_ = active;
        changed(QStringLiteral("Active"), active);
    }
    void setLockedHint(bool locked) {
        lockedHint_ = locked;
        changed(QStringLiteral("LockedHint"), locked);
    }
    static void emitSignal(const QString& name) {
        QDBusConnection::systemBus().send(
            QDBusMessage::createSignal(kSessionPath, kSessionInterface, name));
    }

private:
    static void changed(const QString& property, bool value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            kSessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << kSessionInterface << QVariantMap{{property, value}} << QStringList();
        QDBusConnection::systemBus().send(signal);
    }

    bool active_ = true;
    bool lockedHint_ = false;
};

class Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    int delayMs = 0;

public slots:
    QDBusObjectPath GetSession(const QString& id) {
        if (id != QStringLiteral("c7")) {
            answer(
                message().createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                           QStringLiteral("No session '%1' known").arg(id)));
        } else {
            answer(message().createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))));
        }
        return {};
    }
    QDBusObjectPath GetSessionByPID(uint pid) {
        if (pid == 0) {
            answer(message().createErrorReply(
                QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                QStringLiteral("PID 0 does not belong to any known session")));
        } else {
            answer(message().createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))));
        }
        return {};
    }

private:
    void answer(const QDBusMessage& reply) {
        setDelayedReply(true);
        QTimer::singleShot(delayMs, this, [bus = connection(), reply] { bus.send(reply); });
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    Session session;
    Manager manager;
    if (!bus.isConnected() ||
        !bus.registerObject(kSessionPath, &session, QDBusConnection::ExportAllProperties) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake logind: cannot register on the bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::thread input([&] {
        for (std::string line; std::getline(std::cin, line);) {
            QMetaObject::invokeMethod(
                &application,
                [&session, &manager, line] {
                    if (line.starts_with("delay ")) {
                        manager.delayMs = std::stoi(line.substr(6));
                    } else if (line == "active 0" || line == "active 1") {
                        session.setActive(line.back() == '1');
                    } else if (line == "locked-hint 0" || line == "locked-hint 1") {
                        session.setLockedHint(line.back() == '1');
                    } else if (line == "lock") {
                        Session::emitSignal(QStringLiteral("Lock"));
                    } else if (line == "unlock") {
                        Session::emitSignal(QStringLiteral("Unlock"));
                    }
                    std::printf("ok %s\n", line.c_str());
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    const int result = QCoreApplication::exec();
    input.detach(); // blocked in a read of a closed stdin at worst; the process ends
    return result;
}

#include "fake_logind.moc"
