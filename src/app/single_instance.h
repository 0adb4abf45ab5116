// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user: the first copy listens on a per-user local socket; a later copy
// asks it to show its window, forwarding the launcher's activation token, and ends. A later
// start with a control (`--gestures on`, `--profile NAME`, `--quit`) sends that instead and
// waits for the answer.
//
// The show request is one line: "show", then optionally " activation=<token>" (the Wayland
// XDG_ACTIVATION_TOKEN) and " startup-id=<id>" (the X11 DESKTOP_STARTUP_ID), in that order,
// then a line feed. A token is 1 to 256 characters of [A-Za-z0-9] and "-_.:+=/@#%,~!". It gets
// no answer. A control is one line of instance_commands.h and is answered with one line there.
// Any other bytes, a longer request, or more than the one line, are ignored.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include <sys/types.h>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "instance_commands.h"
#include "launch_tokens.h"

class QSocketNotifier;
class QTimer;

namespace qb {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The request of a later copy that has no token to forward.
    static constexpr char showRequest[] = "show\n";
    static constexpr qsizetype maxTokenLength = LaunchTokens::maxLength;
    // Connections kept open at once; past it the oldest one is dropped. Each is kept until its
    // request arrived, or 2 s.
    static constexpr int maxOpenConnections = 16;

    // `name` is the socket: a full path, or empty for the per-user default.
    explicit SingleInstance(QString name = {});
    ~SingleInstance() override;

    // The default socket of this user, in XDG_RUNTIME_DIR, or without one in a directory of
    // this user's own under the temporary directory, or where another user took that one, in
    // the user's cache directory: the first of them that is a directory only this user can
    // enter (one that someone else owns is refused) and where nothing but a socket stands at
    // the socket's name (a directory put there is left alone; standard error says where the
    // guard went instead). Empty when there is none: then there is no guard at all rather than
    // one another user could answer for us, and standard error says so.
    static QString defaultName();

    // What a later copy forwards (taken from the environment before the toolkit starts, which
    // consumes DESKTOP_STARTUP_ID).
    static void setLaunchTokens(const LaunchTokens& tokens);
    static QByteArray request(const LaunchTokens& tokens);
    // The tokens of a well-formed request; nothing for anything else.
    static std::optional<LaunchTokens> parseRequest(const QByteArray& bytes);

    // True when another copy of this user answers on the socket (or listens there but is too
    // busy to accept now); it has been asked to show its window. A socket whose server runs as
    // another user is not ours: nothing is sent there, and false is returned.
    bool handOver();
    // What a later start's control gets: asked on the main thread, answered at once.
    using CommandHandler = std::function<ControlAnswer(const ControlCommand&)>;
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }

    // A later start's question to the running copy, as handOver() finds it: nobody runs (or
    // only another user's copy), it took no request or gave no answer in time, or its answer.
    struct Asked {
        enum class From { nobody, noAnswer, answered } from = From::nobody;
        QByteArray reply; // one line, when answered
    };
    Asked ask(const QByteArray& request);

    // Starts answering later copies; a socket left behind by a crashed copy is replaced. The
    // socket appears under its name only once it accepts connections.
    bool listen();
    [[nodiscard]] bool isListening() const { return listenFd_ >= 0; }
    [[nodiscard]] const QString& name() const { return name_; }
    [[nodiscard]] int openConnections() const { return static_cast<int>(open_.size()); }

signals:
    // A later copy asked to be shown, with the tokens it forwarded (empty when none). On
    // Wayland and X11 the tokens are already handed to the toolkit when this is emitted.
    void showRequested(const QByteArray& activationToken, const QByteArray& startupId);

private:
    void acceptPending();
    class Connection;
    void adopt(int fd);
    void drop(Connection* connection);
    void read(Connection* connection);
    void closeListener();
    // Listens again when the socket file is gone (removed by hand, or by a cleaner of the
    // temporary directory) or the listening socket failed.
    void checkListening();
    [[nodiscard]] bool nameIsOurs() const;

    QString name_;
    int listenFd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* watchdog_ = nullptr;
    std::deque<Connection*> open_; // oldest first
    CommandHandler commandHandler_;
    void answerCommand(Connection* connection, const ControlCommand& command);
};

} // namespace qb
