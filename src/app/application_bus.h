// SPDX-License-Identifier: GPL-3.0-or-later
// The running program on the session bus, as desktops drive their applications: the name
// io.github.quillbrook.Quillbrook, and at /io/github/quillbrook/Quillbrook
//   org.freedesktop.Application          Activate, ActivateAction (the desktop entry's actions
//                                        Open, GesturesOn, GesturesOff, Quit)
//   io.github.quillbrook.Quillbrook.Control
//                                        SetGestures(b), SelectProfile(s); the read-only
//                                        properties GesturesOn, ActiveProfile, Profiles and
//                                        BatteryLevel (-1: none reported), with
//                                        PropertiesChanged
// Open is not offered: the program opens no files. Every call is answered only for a caller
// that runs as this user (the session bus lets only this user in; this holds even where a
// bus is shared); what the command line would refuse is refused with the error
// io.github.quillbrook.Quillbrook.Error.Refused and the reason as its message.
#pragma once

#include <functional>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>

#include "instance_commands.h"
#include "launch_tokens.h"

namespace qb {

class ApplicationBus : public QDBusVirtualObject {
    Q_OBJECT

public:
    static constexpr char objectPath[] = "/io/github/quillbrook/Quillbrook";
    static constexpr char applicationInterface[] = "org.freedesktop.Application";
    static constexpr char controlInterface[] = "io.github.quillbrook.Quillbrook.Control";
    static constexpr char refusedError[] = "io.github.quillbrook.Quillbrook.Error.Refused";

    // What the properties show.
    struct State {
        bool gesturesOn = false;
        QString activeProfile;
        QStringList profiles;
        int batteryLevel = -1;
        bool operator==(const State&) const = default;
    };
    // What the calls reach in the program, on the main thread.
    struct Handlers {
        std::function<ControlAnswer(const ControlCommand&)> control;
        std::function<void(const LaunchTokens&)> activate;
        std::function<State()> state;
    };

    explicit ApplicationBus(Handlers handlers, QObject* parent = nullptr);
    ~ApplicationBus() override;
    ApplicationBus(const ApplicationBus&) = delete;
    ApplicationBus& operator=(const ApplicationBus&) = delete;

    // Exports the object on `bus` and asks for the name, without waiting for the bus. False
    // when the bus is not there or the path is taken.
    bool start(const QDBusConnection& bus);
    // Emits PropertiesChanged for what changed since the last call (or since start()).
    void publish();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool callerIsThisUser(const QDBusMessage& message, const QDBusConnection& connection);
    void answerApplication(const QDBusMessage& message, const QDBusConnection& connection);
    void answerControl(const QDBusMessage& message, const QDBusConnection& connection);
    void answerProperties(const QDBusMessage& message, const QDBusConnection& connection);
    // The reply to a control: empty for done, else the Refused error.
    static QDBusMessage replyTo(const QDBusMessage& message, const ControlAnswer& answer);
    [[nodiscard]] QVariantMap properties() const;

    Handlers handlers_;
    QDBusConnection bus_{QString()};
    bool exported_ = false;
    State published_;
    QHash<QString, bool> callers_; // unique name of a caller: whether it runs as this user
};

// The tokens a launcher put into an org.freedesktop.Application call's platform data
// ("activation-token", "desktop-startup-id"); a malformed one is left out.
LaunchTokens tokensFromPlatformData(const QVariantMap& platformData);

} // namespace qb
