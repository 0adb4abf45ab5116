// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace qb {

namespace {

constexpr int connectTimeoutMs = 500;
constexpr int writeTimeoutMs = 1000;
// A peer that has not sent its request by then is dropped.
constexpr int requestTimeoutMs = 2000;
// Longer than any request we understand; a peer sending more is not one of us.
constexpr qint64 requestLimit = 16;

// Whether the peer of a connected local socket runs as this user. The socket's permissions
// already keep other users out; this holds even where the runtime directory is shared.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QString name) : name_(name.isEmpty() ? defaultName() : name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty()) {
        directory = QDir::tempPath();
    }
    return directory + QStringLiteral("/quillbrook-%1.socket").arg(getuid());
}

bool SingleInstance::handOver() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    socket.write(showRequest, static_cast<qint64>(std::strlen(showRequest)));
    socket.waitForBytesWritten(writeTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(writeTimeoutMs);
    }
    return true;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (server_->listen(name_)) {
        return true;
    }
    // Nobody answered in handOver(), so whatever holds the name is left over from a copy that
    // ended without cleaning up.
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) {
            read(socket);
        }
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    const auto wanted = static_cast<qint64>(std::strlen(showRequest));
    const QByteArray pending = socket->peek(requestLimit);
    if (pending.size() < wanted && !pending.contains('\n')) {
        return; // the rest is still on its way (bounded by the timeout)
    }
    const QByteArray request = socket->read(requestLimit);
    socket->abort();
    if (request == QByteArray(showRequest)) {
        emit showRequested();
    }
}

} // namespace qb
