// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include "console_message.h"
#include "localization.h"
#include "window_activation.h"

namespace qb {

namespace {

// A later copy waits this long for a busy first copy to take its connection.
constexpr int connectTimeoutMs = 3000;
// A peer that has not sent its request by then is dropped.
constexpr int requestTimeoutMs = 2000;
// Longer than any request we understand (a control with a long profile name, percent-encoded);
// a peer sending more is not one of us.
constexpr qint64 requestLimit = 16384;
// A later start waits this long for the answer to its control: a switch-on waits for the
// grab, which answers within a second.
constexpr int answerTimeoutMs = 10000;
// Longer than any answer the running copy gives.
constexpr qsizetype answerLimit = 16384;
// How often the first copy checks that its socket is still there, and how soon it tries
// again to accept after running out of file descriptors.
constexpr int watchdogIntervalMs = 2000;
constexpr int acceptRetryMs = 100;
// Connections taken in one go before the event loop gets its turn again.
constexpr int acceptBatch = 64;

LaunchTokens launchTokens;

constexpr char activationField[] = "activation=";
constexpr char startupIdField[] = "startup-id=";

// The uid of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

// Whether the peer runs as this user. The socket's permissions already keep other users out;
// this holds even where they do not (a socket made by root, a permissive directory).
bool peerIsThisUser(int fd) {
    return peerUid(fd) == getuid();
}

std::optional<sockaddr_un> addressOf(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.isEmpty() || static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return address;
}

// A directory only this user can enter: a real directory (no symbolic link), owned by this
// user, with no access for group or others. With `narrow`, a directory of ours with a wider
// mode (our own one, left so by an older version or by hand) is made private first.
bool isPrivateDirectory(const QByteArray& path, bool narrow) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid()) {
        return false;
    }
    if ((info.st_mode & 077) == 0) {
        return true;
    }
    return narrow && ::chmod(path.constData(), 0700) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString name) : name_(name.isEmpty() ? defaultName() : name) {}

SingleInstance::~SingleInstance() {
    // A clean end leaves no socket behind, but never removes one another copy put there since.
    if (isListening() && nameIsOurs()) {
        ::unlink(QFile::encodeName(name_).constData());
    }
    closeListener();
}

namespace {

// A private directory of ours at `path`, made when missing; empty when there is none to be had
// there (another user's, a symbolic link, a file).
QString ownDirectory(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return isPrivateDirectory(encoded, /*narrow=*/true) ? path : QString();
}

// Nothing, or a socket, at the path: the guard's name can be bound there (a socket left
// behind is replaced). A directory or a file someone put there cannot, and is left alone.
bool freeForSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 ? errno == ENOENT
                                                                    : S_ISSOCK(info.st_mode);
}

} // namespace

QString SingleInstance::defaultName() {
    const QString socketName = QStringLiteral("quillbrook-%1.socket").arg(getuid());
    // Where the socket may live, best first: the runtime directory; without one (a session
    // started without logind, su, a container) a directory of our own in the shared temporary
    // directory, never the shared directory itself, where another user could put a socket of
    // theirs under our name first; and where another user took that directory's name, one in
    // our cache directory, which nobody else can write. Every copy of this user goes down the
    // same list and stops at the same place.
    const auto runtimePlace = [] {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(runtime)) &&
                       isPrivateDirectory(runtime, /*narrow=*/false)
                   ? QFile::decodeName(runtime)
                   : QString();
    };
    const auto temporaryPlace = [] {
        return ownDirectory(QDir::tempPath() + QStringLiteral("/quillbrook-%1").arg(getuid()));
    };
    const auto cachePlace = [] {
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        return !cache.isEmpty() && QDir().mkpath(cache)
                   ? ownDirectory(cache + QStringLiteral("/quillbrook"))
                   : QString();
    };
    QString inTheWay;
    for (const auto& placeOf : {+runtimePlace, +temporaryPlace, +cachePlace}) {
        const QString place = placeOf(); // made only when the ones before it would not do
        if (place.isEmpty()) {
            continue;
        }
        const QString path = place + QLatin1Char('/') + socketName;
        if (!freeForSocket(path)) {
            inTheWay = inTheWay.isEmpty() ? path : inTheWay;
            continue;
        }
        if (!inTheWay.isEmpty()) {
            sayOnStandardError(L("instance.elsewhere", inTheWay, path));
        }
        return path;
    }
    // Then there is no guard at all rather than one another user could answer for us.
    sayOnStandardError(L("instance.nowhere"));
    return {};
}

void SingleInstance::setLaunchTokens(const LaunchTokens& tokens) {
    launchTokens = tokens;
}

QByteArray SingleInstance::request(const LaunchTokens& tokens) {
    QByteArray line("show");
    if (LaunchTokens::isValidToken(tokens.activation)) {
        line += ' ' + QByteArray(activationField) + tokens.activation;
    }
    if (LaunchTokens::isValidToken(tokens.startupId)) {
        line += ' ' + QByteArray(startupIdField) + tokens.startupId;
    }
    return line + '\n';
}

std::optional<LaunchTokens> SingleInstance::parseRequest(const QByteArray& bytes) {
    if (bytes.size() > requestLimit || !bytes.endsWith('\n') || bytes.count('\n') != 1) {
        return std::nullopt;
    }
    const QList<QByteArray> words = bytes.chopped(1).split(' ');
    if (words.isEmpty() || words.front() != "show" || words.size() > 3) {
        return std::nullopt;
    }
    LaunchTokens tokens;
    qsizetype next = 1;
    if (next < words.size() && words[next].startsWith(activationField)) {
        tokens.activation = words[next].mid(qsizetype(std::strlen(activationField)));
        if (!LaunchTokens::isValidToken(tokens.activation)) {
            return std::nullopt;
        }
        ++next;
    }
    if (next < words.size() && words[next].startsWith(startupIdField)) {
        tokens.startupId = words[next].mid(qsizetype(std::strlen(startupIdField)));
        if (!LaunchTokens::isValidToken(tokens.startupId)) {
            return std::nullopt;
        }
        ++next;
    }
    if (next != words.size()) {
        return std::nullopt;
    }
    return tokens;
}

namespace {

// Who answers on a socket: nobody (no socket, or a socket nobody listens on), a server too
// busy to take the connection in time, a server of another user, or one of this user (then
// with the connected descriptor).
struct Answer {
    enum class From { nobody, busy, anotherUser, thisUser } from = From::nobody;
    int fd = -1;
};

// With `waitMs` 0 it does not wait at all (the first copy's own checks on the main thread).
Answer whoAnswers(const QString& name, int waitMs) {
    const auto address = addressOf(name);
    if (!address) {
        return {};
    }
    const int fd =
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (waitMs == 0 ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) {
        return {};
    }
    // A blocking connect waits while the server's queue of connections is full, up to the
    // send timeout; the same timeout bounds the write.
    if (waitMs > 0) {
        const timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int error = errno;
        ::close(fd);
        const bool queued =
            error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == ETIMEDOUT;
        return {queued ? Answer::From::busy : Answer::From::nobody, -1};
    }
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return {Answer::From::anotherUser, -1};
    }
    return {Answer::From::thisUser, fd};
}

// Sends all of `bytes`; false when the peer hung up first.
bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const auto n = ::send(fd, bytes.constData() + sent,
                              static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

// One line from a blocking descriptor whose receive timeout is set; empty when none came
// whole before the peer hung up, the time ran out or the line grew too long.
QByteArray receiveLine(int fd) {
    QByteArray line;
    std::array<char, 512> chunk{};
    while (line.size() <= answerLimit) {
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return {};
        }
        line.append(chunk.data(), n);
        if (const qsizetype end = line.indexOf('\n'); end >= 0) {
            return line.left(end + 1);
        }
    }
    return {};
}

} // namespace

bool SingleInstance::handOver() {
    const Answer answer = whoAnswers(name_, connectTimeoutMs);
    switch (answer.from) {
    case Answer::From::nobody:
        return false;
    case Answer::From::anotherUser:
        // Not ours: it gets no token and no request, and this copy takes the name over.
        return false;
    case Answer::From::busy:
        // Still queued when the time was up: a first copy listens there, too busy to accept
        // (a flood of connections). Starting a second copy beside it would be the very fault
        // this guard exists against.
        return true;
    case Answer::From::thisUser:
        break;
    }
    // When it hangs up on us, it runs all the same.
    sendAll(answer.fd, request(launchTokens));
    ::close(answer.fd);
    return true;
}

SingleInstance::Asked SingleInstance::ask(const QByteArray& request) {
    const Answer answer = whoAnswers(name_, connectTimeoutMs);
    switch (answer.from) {
    case Answer::From::nobody:
    case Answer::From::anotherUser:
        return {};
    case Answer::From::busy:
        return {Asked::From::noAnswer, {}};
    case Answer::From::thisUser:
        break;
    }
    const timeval timeout{answerTimeoutMs / 1000, (answerTimeoutMs % 1000) * 1000};
    ::setsockopt(answer.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Asked asked{Asked::From::noAnswer, {}};
    if (sendAll(answer.fd, request)) {
        asked.reply = receiveLine(answer.fd);
        if (!asked.reply.isEmpty()) {
            asked.from = Asked::From::answered;
        }
    }
    ::close(answer.fd);
    return asked;
}

bool SingleInstance::listen() {
    closeListener();
    const auto address = addressOf(name_);
    // Bound under a name of its own first and moved into place once it listens, so that a
    // later copy never finds the socket file before connections are taken there, and a socket
    // left by a crashed copy is replaced in one step.
    const QString building = name_ + QStringLiteral(".%1.new").arg(getpid());
    const auto buildingAddress = addressOf(building);
    if (!address || !buildingAddress) {
        return false;
    }
    const QByteArray buildingPath = QFile::encodeName(building);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    ::unlink(buildingPath.constData());
    struct stat info {};
    const bool ready =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&*buildingAddress), sizeof *buildingAddress) ==
            0 &&
        ::chmod(buildingPath.constData(), 0600) == 0 && ::listen(fd, 64) == 0 &&
        ::rename(buildingPath.constData(), QFile::encodeName(name_).constData()) == 0 &&
        ::lstat(QFile::encodeName(name_).constData(), &info) == 0;
    if (!ready) {
        ::unlink(buildingPath.constData());
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    if (watchdog_ == nullptr) {
        watchdog_ = new QTimer(this);
        watchdog_->setInterval(watchdogIntervalMs);
        connect(watchdog_, &QTimer::timeout, this, &SingleInstance::checkListening);
    }
    watchdog_->start();
    return true;
}

void SingleInstance::closeListener() {
    delete notifier_;
    notifier_ = nullptr;
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

bool SingleInstance::nameIsOurs() const {
    struct stat info {};
    return ::lstat(QFile::encodeName(name_).constData(), &info) == 0 && info.st_dev == device_ &&
           info.st_ino == inode_;
}

void SingleInstance::checkListening() {
    if (isListening() && nameIsOurs()) {
        return;
    }
    // Another copy may have taken the name meanwhile (it found nobody there): leave it be.
    const Answer answer = whoAnswers(name_, 0);
    if (answer.fd >= 0) {
        ::close(answer.fd);
    }
    if (answer.from == Answer::From::nobody || answer.from == Answer::From::anotherUser) {
        listen();
    }
}

void SingleInstance::acceptPending() {
    for (int taken = 0; taken < acceptBatch; ++taken) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        switch (errno) {
        case EAGAIN:
        case EINTR:
        case ECONNABORTED:
            return;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // Out of descriptors: free one of ours and try again shortly. The connection
            // stays queued meanwhile; the socket keeps listening (QLocalServer closes itself
            // and deletes its socket file here, which is how a second copy came to run).
            if (!open_.empty()) {
                drop(open_.front());
            }
            notifier_->setEnabled(false);
            QTimer::singleShot(acceptRetryMs, this, [this] {
                if (notifier_ != nullptr) {
                    notifier_->setEnabled(true);
                }
            });
            return;
        default:
            // The listening socket itself failed: make a new one.
            closeListener();
            checkListening();
            return;
        }
    }
}

// A later copy's connection: its descriptor, watched on the main loop, and what it sent so
// far. The connection's own timer (the request's deadline) goes with it.
class SingleInstance::Connection : public QObject {
public:
    Connection(int fd, QObject* parent)
        : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {}
    ~Connection() override { hangUp(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] QSocketNotifier& notifier() { return notifier_; }
    // Closes the descriptor at once (it may be the one an accept is waiting for).
    void hangUp() {
        notifier_.setEnabled(false);
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    [[nodiscard]] const QByteArray& received() const { return received_; }
    // The answer to a control; the peer waits for it, so a few bytes fit its buffer at once.
    void reply(const QByteArray& bytes) {
        if (fd_ >= 0) {
            sendAll(fd_, bytes);
        }
    }
    // Takes what arrived, up to one byte past the longest request; true once the peer hung up
    // or the connection failed.
    bool receive() {
        std::array<char, requestLimit + 1> chunk{};
        for (;;) {
            const qsizetype room = requestLimit + 1 - received_.size();
            if (room <= 0) {
                return false;
            }
            const ssize_t n = ::recv(fd_, chunk.data(), static_cast<std::size_t>(room), 0);
            if (n > 0) {
                received_.append(chunk.data(), n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

private:
    int fd_;
    QSocketNotifier notifier_;
    QByteArray received_;
};

void SingleInstance::adopt(int fd) {
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return;
    }
    if (openConnections() >= maxOpenConnections) {
        drop(open_.front());
    }
    auto* connection = new Connection(fd, this);
    open_.push_back(connection);
    connect(&connection->notifier(), &QSocketNotifier::activated, this,
            [this, connection] { read(connection); });
    QTimer::singleShot(requestTimeoutMs, connection, [this, connection] { drop(connection); });
}

void SingleInstance::drop(Connection* connection) {
    const auto found = std::find(open_.begin(), open_.end(), connection);
    if (found == open_.end()) {
        return;
    }
    open_.erase(found);
    // Possibly inside its own notifier's signal: it hangs up now and goes later.
    connection->hangUp();
    connection->deleteLater();
}

void SingleInstance::read(Connection* connection) {
    const bool ended = connection->receive();
    const QByteArray& pending = connection->received();
    if (pending.size() <= requestLimit && !pending.contains('\n') && !ended) {
        return; // the rest is still on its way (bounded by the timeout)
    }
    const QByteArray bytes = pending;
    if (const std::optional<ControlCommand> command = parseCommand(bytes)) {
        answerCommand(connection, *command);
        return;
    }
    drop(connection);
    const auto tokens = parseRequest(bytes);
    if (!tokens) {
        return;
    }
    handActivationToToolkit(*tokens);
    emit showRequested(tokens->activation, tokens->startupId);
    activateShownWindow(*tokens);
}

void SingleInstance::answerCommand(Connection* connection, const ControlCommand& command) {
    // Taken out of the open connections first: the handler may run the event loop (a dialog,
    // the grab's answer), and the request's deadline must not drop the connection meanwhile.
    const auto found = std::find(open_.begin(), open_.end(), connection);
    if (found == open_.end()) {
        return;
    }
    open_.erase(found);
    connection->notifier().setEnabled(false);
    const ControlAnswer answer =
        commandHandler_ ? commandHandler_(command) : ControlAnswer{false, QString()};
    connection->reply(formatAnswer(answer));
    connection->hangUp();
    connection->deleteLater();
}

} // namespace qb
