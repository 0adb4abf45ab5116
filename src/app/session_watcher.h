// SPDX-License-Identifier: GPL-3.0-or-later
// Follows the program's login session through logind on the system bus: whether it is the
// active session of its seat (another user switched in, or the seat went to the greeter) and
// whether its screen is locked. The session is found by XDG_SESSION_ID, or else by the
// program's process id. Without a system bus, without logind, or outside any session it stays
// silent and reports the session as active, so the program behaves as before.
//
// Nothing here waits for logind: the session is looked up and its Active property read by
// asynchronous calls. Until they answer the session counts as active, and an answer that says
// otherwise comes as a change.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace qb {

class SessionWatcher : public QObject {
    Q_OBJECT

public:
    SessionWatcher();
    // Whether the session is still being looked up or its Active property read.
    [[nodiscard]] bool starting() const { return starting_; }
    // Whether a session was found and is being followed.
    [[nodiscard]] bool watching() const { return !sessionPath_.isEmpty(); }
    [[nodiscard]] const QString& sessionPath() const { return sessionPath_; }
    // The session is active and not locked: the user is at it, and input may go to it.
    [[nodiscard]] bool usable() const { return active_ && !locked_; }

signals:
    // usable() changed.
    void usableChanged(bool usable);

public slots:
    // org.freedesktop.DBus.Properties.PropertiesChanged of the session object.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    // org.freedesktop.login1.Session.Lock and Unlock.
    void lock();
    void unlock();

private:
    void askForSession(const QString& method, const QVariant& argument);
    void follow(const QString& path);
    void readActive();
    void update(bool active, bool locked);

    QString sessionPath_;
    bool active_ = true;
    bool locked_ = false;
    bool starting_ = false;
};

} // namespace qb
