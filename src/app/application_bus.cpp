// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_bus.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>

#include "app_id.h"

namespace qb {

namespace {

// Answers D-Bus calls on a virtual object by hand and passes them on to the three handlers.
// handleMessage() checks the caller, then routes by interface name to one of three answer methods,
// which match member and signature. Property values are taken afresh from the state handler on
// each read, while published_ holds the state last announced, so that publish() can signal just
// the differences. start() has to come first: it sets the connection, the exported_ flag and the
// state that publish() compares with.
constexpr char propertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char introspectableInterface[] = "org.freedesktop.DBus.Introspectable";
// Callers remembered at most; the bus never gives a unique name twice, so a forgotten one
// is only asked again.
constexpr qsizetype rememberedCallers = 64;
// DBUS_NAME_FLAG_DO_NOT_QUEUE: a second program under the name is not waited for.
constexpr uint doNotQueue = 4;

// Written by hand, so a change to a method, a signature or a property here has to be made in the
// answer methods and properties() as well. The opening and closing node tags keep a line of their
// own because introspect() cuts them out together with their newline.
const char* const introspection = R"(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate">
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/>
      <arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
  <interface name="io.github.quillbrook.Quillbrook.Control">
    <method name="SetGestures">
      <arg type="b" name="on" direction="in"/>
    </method>
    <method name="SelectProfile">
      <arg type="s" name="name" direction="in"/>
    </method>
    <property name="GesturesOn" type="b" access="read"/>
    <property name="ActiveProfile" type="s" access="read"/>
    <property name="Profiles" type="as" access="read"/>
    <property name="BatteryLevel" type="i" access="read"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg type="s" name="interface_name" direction="in"/>
      <arg type="s" name="property_name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="GetAll">
      <arg type="s" name="interface_name" direction="in"/>
      <arg type="a{sv}" name="properties" direction="out"/>
    </method>
    <method name="Set">
      <arg type="s" name="interface_name" direction="in"/>
      <arg type="s" name="property_name" direction="in"/>
      <arg type="v" name="value" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg type="s" name="interface_name"/>
      <arg type="a{sv}" name="changed_properties"/>
      <arg type="as" name="invalidated_properties"/>
    </signal>
  </interface>
</node>
)";

// The desktop entry's actions, by the names its [Desktop Action ...] groups have.
std::optional<ControlCommand> actionCommand(const QString& name) {
    if (name == QLatin1String("GesturesOn")) {
        return ControlCommand{ControlCommand::Kind::gesturesOn, {}};
    }
    if (name == QLatin1String("GesturesOff")) {
        return ControlCommand{ControlCommand::Kind::gesturesOff, {}};
    }
    if (name == QLatin1String("Quit")) {
        return ControlCommand{ControlCommand::Kind::quit, {}};
    }
    // Open does not get this far, as answerApplication() handles it first. An unknown name ends as
    // an InvalidArgs error there.
    return std::nullopt;
}

// A map nested in a received message is still packed as a QDBusArgument and has to be unpacked
// with qdbus_cast; a variant that already holds a map converts directly.
QVariantMap mapArgument(const QVariant& argument) {
    return argument.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(argument)
                                                : argument.toMap();
}

void send(const QDBusConnection& connection, const QDBusMessage& message,
          const QDBusMessage& reply) {
    // A caller that asked for no reply gets none for a success, but an error is sent even then.
    if (message.isReplyRequired() || reply.type() == QDBusMessage::ErrorMessage) {
        connection.send(reply);
    }
}

} // namespace

LaunchTokens tokensFromPlatformData(const QVariantMap& platformData) {
    LaunchTokens tokens;
    const QByteArray activation =
        platformData.value(QStringLiteral("activation-token")).toString().toUtf8();
    const QByteArray startupId =
        platformData.value(QStringLiteral("desktop-startup-id")).toString().toUtf8();
    // The two tokens are checked separately, so a malformed one does not cost the other.
    if (LaunchTokens::isValidToken(activation)) {
        tokens.activation = activation;
    }
    if (LaunchTokens::isValidToken(startupId)) {
        tokens.startupId = startupId;
    }
    return tokens;
}

// Nothing reaches the bus before start(); until then publish() returns at once.
ApplicationBus::ApplicationBus(Handlers handlers, QObject* parent)
    : QDBusVirtualObject(parent), handlers_(std::move(handlers)) {}

ApplicationBus::~ApplicationBus() {
    // After a failed start() the path may belong to another object, so only a registration of our
    // own is taken back.
    if (exported_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
    }
}

bool ApplicationBus::start(const QDBusConnection& bus) {
    bus_ = bus;
    // The object is registered before the name is requested: a caller that finds the name then
    // finds the object too.
    if (!bus_.isConnected() || !bus_.registerVirtualObject(QString::fromLatin1(objectPath), this)) {
        return false;
    }
    exported_ = true;
    // What holds at the start is the baseline, so the first publish() does not announce it as a
    // change.
    published_ = handlers_.state();
    // The name is asked for without waiting: the start-up need not wait for the bus.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(appId) << doNotQueue;
    // The answer is not looked at: true from this method means that the object is exported, not
    // that the name was obtained.
    bus_.asyncCall(request);
    return true;
}

// Keys and value types have to agree with the introspection text: bool is b, QString is s,
// QStringList is as and int is i. All four values come from one state, so they fit together.
QVariantMap ApplicationBus::properties() const {
    const State state = handlers_.state();
    return {{QStringLiteral("GesturesOn"), state.gesturesOn},
            {QStringLiteral("ActiveProfile"), state.activeProfile},
            {QStringLiteral("Profiles"), state.profiles},
            {QStringLiteral("BatteryLevel"), state.batteryLevel}};
}

void ApplicationBus::publish() {
    if (!exported_) {
        return;
    }
    const State now = handlers_.state();
    // Calling this without a change costs no bus traffic. If only the battery went from 80 to 79,
    // the signal carries a map with the single entry BatteryLevel = 79.
    if (now == published_) {
        return;
    }
    QVariantMap changed;
    if (now.gesturesOn != published_.gesturesOn) {
        changed.insert(QStringLiteral("GesturesOn"), now.gesturesOn);
    }
    if (now.activeProfile != published_.activeProfile) {
        changed.insert(QStringLiteral("ActiveProfile"), now.activeProfile);
    }
    if (now.profiles != published_.profiles) {
        changed.insert(QStringLiteral("Profiles"), now.profiles);
    }
    if (now.batteryLevel != published_.batteryLevel) {
        changed.insert(QStringLiteral("BatteryLevel"), now.batteryLevel);
    }
    published_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QString::fromLatin1(propertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The order is fixed by the signal's signature sa{sv}as. The last list names properties sent
    // without their value; it is empty because each changed value is in the map.
    signal << QString::fromLatin1(controlInterface) << changed << QStringList();
    bus_.send(signal);
}

// The object is registered as a single node without children, so the text does not depend on the
// path.
QString ApplicationBus::introspect(const QString& path) const {
    (void)path;
    // The node's own interfaces; QtDBus wraps them into the document it sends.
    QString text = QString::fromLatin1(introspection);
    text.remove(QStringLiteral("<node>\n"));
    text.remove(QStringLiteral("</node>\n"));
    return text;
}

bool ApplicationBus::callerIsThisUser(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    const QString caller = message.service();
    // Refusals are remembered as well as admissions, so a known caller of either kind costs no
    // further question to the bus.
    if (const auto known = callers_.constFind(caller); known != callers_.constEnd()) {
        return *known;
    }
    // This waits for the bus daemon's answer, which is why the result is kept.
    const QDBusReply<uint> uid = connection.interface()->serviceUid(caller);
    // A lookup that fails counts as another user, so the caller is refused.
    const bool same = uid.isValid() && uid.value() == ::getuid();
    // The whole table is dropped instead of single entries: the 65th different caller finds 64
    // entries, clears them and is then the only one in it.
    if (callers_.size() >= rememberedCallers) {
        callers_.clear();
    }
    callers_.insert(caller, same);
    return same;
}

// The result tells QtDBus whether the message was dealt with. True is returned once a method below
// has taken care of the reply; after false QtDBus handles the message itself.
bool ApplicationBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    const QString interface = message.interface();
    // D-Bus lets a caller leave the interface out, so a bare Introspect is recognised by its
    // member name.
    if (interface == QLatin1String(introspectableInterface) ||
        (interface.isEmpty() && message.member() == QLatin1String("Introspect"))) {
        return false; // QtDBus answers it from introspect()
    }
    // This stands before the routing so that no handler runs for another user's call.
    if (!callerIsThisUser(message, connection)) {
        send(connection, message,
             message.createErrorReply(QDBusError::AccessDenied,
                                      QStringLiteral("only this user's programs may call")));
        return true;
    }
    if (interface == QLatin1String(applicationInterface)) {
        answerApplication(message, connection);
    } else if (interface == QLatin1String(controlInterface)) {
        answerControl(message, connection);
    } else if (interface == QLatin1String(propertiesInterface)) {
        answerProperties(message, connection);
    } else {
        // A call without an interface ends here too, since an empty string equals none of the
        // names above.
        send(connection, message,
             message.createErrorReply(QDBusError::UnknownInterface,
                                      QStringLiteral("no interface %1 here").arg(interface)));
    }
    return true;
}

QDBusMessage ApplicationBus::replyTo(const QDBusMessage& message, const ControlAnswer& answer) {
    if (answer.done) {
        return message.createReply();
    }
    return message.createErrorReply(QString::fromLatin1(refusedError), answer.reason);
}

void ApplicationBus::answerApplication(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    // The signature promises exactly one map, which at(0) relies on. A call with other arguments
    // falls through to the UnknownMethod error at the end.
    if (member == QLatin1String("Activate") && message.signature() == QLatin1String("a{sv}")) {
        handlers_.activate(tokensFromPlatformData(mapArgument(arguments.at(0))));
        send(connection, message, message.createReply());
        return;
    }
    // The signature gives three arguments: the action's name, its parameters and the platform
    // data. The parameters are not used, as none of the actions takes one.
    if (member == QLatin1String("ActivateAction") &&
        message.signature() == QLatin1String("sava{sv}")) {
        const QString name = arguments.at(0).toString();
        // Open carries launch tokens and goes to `activate`, which returns nothing that could be
        // refused; the other actions become commands for `control`.
        if (name == QLatin1String("Open")) {
            handlers_.activate(tokensFromPlatformData(mapArgument(arguments.at(2))));
            send(connection, message, message.createReply());
            return;
        }
        const std::optional<ControlCommand> command = actionCommand(name);
        if (!command) {
            send(connection, message,
                 message.createErrorReply(QDBusError::InvalidArgs,
                                          QStringLiteral("no action %1").arg(name)));
            return;
        }
        send(connection, message, replyTo(message, handlers_.control(*command)));
        return;
    }
    send(connection, message,
         message.createErrorReply(
             QDBusError::UnknownMethod,
             QStringLiteral("no method %1(%2) in %3")
                 .arg(member, message.signature(), QString::fromLatin1(applicationInterface))));
}

void ApplicationBus::answerControl(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    std::optional<ControlCommand> command;
    if (member == QLatin1String("SetGestures") && message.signature() == QLatin1String("b")) {
        command = ControlCommand{arguments.at(0).toBool() ? ControlCommand::Kind::gesturesOn
                                                          : ControlCommand::Kind::gesturesOff,
                                 {}};
    } else if (member == QLatin1String("SelectProfile") &&
               message.signature() == QLatin1String("s")) {
        const QString name = arguments.at(0).toString();
        // Answered here as a bad argument, so `control` is not asked to select a profile without a
        // name.
        if (name.isEmpty()) {
            send(connection, message,
                 message.createErrorReply(QDBusError::InvalidArgs,
                                          QStringLiteral("the name is empty")));
            return;
        }
        command = ControlCommand{ControlCommand::Kind::profile, name.toStdString()};
    }
    // A known method with the wrong argument type arrives here as well: SetGestures called with a
    // string is reported as "no method SetGestures(s)".
    if (!command) {
        send(connection, message,
             message.createErrorReply(
                 QDBusError::UnknownMethod,
                 QStringLiteral("no method %1(%2) in %3")
                     .arg(member, message.signature(), QString::fromLatin1(controlInterface))));
        return;
    }
    // The caller gets its reply before the change signal goes out. A refused command that changed
    // nothing causes no signal, because publish() compares states first.
    send(connection, message, replyTo(message, handlers_.control(*command)));
    publish(); // the change shows at once, not with the next refresh
}

void ApplicationBus::answerProperties(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    // The signature is not checked yet at this point: value(0) gives an empty name for a call
    // without arguments, where at(0) would read out of range.
    const QString interface = arguments.value(0).toString();
    const bool ours = interface == QLatin1String(controlInterface);
    const bool application = interface == QLatin1String(applicationInterface);
    // The application interface has no properties of its own, so it is answered with an empty map
    // instead of an error.
    if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s") &&
        (ours || application)) {
        send(connection, message,
             message.createReply(QVariant::fromValue(ours ? properties() : QVariantMap())));
        return;
    }
    if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
        // For another interface the map stays empty, so the lookup below fails and the caller gets
        // UnknownProperty.
        const QVariantMap all = ours ? properties() : QVariantMap();
        const auto found = all.constFind(arguments.at(1).toString());
        if (found == all.constEnd()) {
            send(connection, message,
                 message.createErrorReply(QDBusError::UnknownProperty,
                                          QStringLiteral("no property %1 in %2")
                                              .arg(arguments.at(1).toString(), interface)));
            return;
        }
        // Get is declared to return a variant. Without the QDBusVariant wrapper the bare value
        // would go out, for instance as b instead of v.
        send(connection, message, message.createReply(QVariant::fromValue(QDBusVariant(*found))));
        return;
    }
    // Refused whatever interface or property is named, with a pointer to the methods that do make
    // changes.
    if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
        send(connection, message,
             message.createErrorReply(QDBusError::PropertyReadOnly,
                                      QStringLiteral("the properties are read-only: use "
                                                     "SetGestures and SelectProfile")));
        return;
    }
    // Besides unknown members this catches wrong signatures and a GetAll for an interface that is
    // not served here.
    send(connection, message,
         message.createErrorReply(
             QDBusError::InvalidArgs,
             QStringLiteral("no %1(%2) for %3").arg(member, message.signature(), interface)));
}

} // namespace qb
