// SPDX-License-Identifier: GPL-3.0-or-later
// One copy per user: a second start hands over to the first, which shows its window; what
// else arrives on the socket is ignored.
#include <chrono>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "controller_fixture.h"
#include "qt_test_main.h"
#include "single_instance.h"
#include "timeouts.h"

using qb::test::ControllerFixture;

namespace {

// A later copy's end of the socket, as plain as the program's own: connect, send, hang up.
class Client {
public:
    // The descriptor is opened in the initializer list and the connect happens in the body. A
    // failure at either step is not reported here, so a test has to check connected() before it
    // sends.
    explicit Client(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        // Only the path's own bytes are copied, without a terminator. The NUL after them comes
        // from the zeroed address.
        std::memcpy(address.sun_path, encoded.constData(),
                    static_cast<std::size_t>(encoded.size()));
        // The descriptor is tested first, so a failed socket() never reaches connect().
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { hangUp(); }
    // A copy would close the same descriptor a second time.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] bool connected() const { return connected_; }
    // True only when one call took all the bytes; a short write counts as failure. MSG_NOSIGNAL
    // turns a send to a closed peer into an error return, where SIGPIPE would end the whole test
    // program.
    bool send(const QByteArray& bytes) {
        return ::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                      MSG_NOSIGNAL) == bytes.size();
    }
    void hangUp() {
        if (fd_ >= 0) {
            ::close(fd_);
            // Makes a second call do nothing. The tests hang up by hand and the destructor does it
            // again; by then the number could belong to another descriptor of this process, which
            // also runs the server.
            fd_ = -1;
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondCopyBringsTheFirstWindowForward();
    void onlyTheShowRequestCounts();
    void socketLeftByACrashIsReplaced();
    void secondProcessEndsAtOnce();
};

// Both copies live in this one process and have only the socket path in common. The first window
// is closed beforehand, so seeing it again later can only come from the second copy's start.
void SingleInstanceTest::secondCopyBringsTheFirstWindowForward() {
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(QStringLiteral("quillbrook.socket"));
    ControllerFixture first(false, socket);
    QVERIFY(first.c().applicationDidFinishLaunching());
    first.view().window()->close();
    QVERIFY(!first.view().window()->isVisible());

    ControllerFixture second(false, socket);
    // False means the launch was handed over. The null window, status item and timer and the zero
    // sensor starts show that this copy stopped before it set up anything a user could notice.
    QVERIFY(!second.c().applicationDidFinishLaunching());
    QVERIFY(second.view().window() == nullptr);
    QVERIFY(second.view().statusItem() == nullptr);
    QVERIFY(second.view().timer() == nullptr);
    QCOMPARE(second.platform.sensorStarts, 0);

    // The macro runs the event loop while it polls, which lets the first copy handle the request
    // in this same thread.
    QTRY_VERIFY(first.view().window()->isVisible());
}

void SingleInstanceTest::onlyTheShowRequestCounts() {
    QTemporaryDir runtime;
    qb::SingleInstance server(runtime.filePath(QStringLiteral("s")));
    QVERIFY(server.listen());
    QSignalSpy shown(&server, &qb::SingleInstance::showRequested);

    // The third entry begins with a complete valid request, so it is ignored only if the server
    // judges everything it received and not just the first line.
    for (const QByteArray& junk : {QByteArray("hello there, first copy\n"), QByteArray("SHOW\n"),
                                   QByteArray("show\nshow\n")}) {
        Client client(server.name());
        QVERIFY(client.connected());
        QVERIFY(client.send(junk));
        // Gives the event loop time to accept and read while the client is still connected.
        QTest::qWait(50);
        client.hangUp();
    }
    QCOMPARE(shown.count(), 0);

    // The request may come in pieces.
    Client client(server.name());
    QVERIFY(client.connected());
    QVERIFY(client.send("sh"));
    // Lets the server read the first two letters on their own; without the pause both pieces could
    // arrive in a single read. The client stays connected during the check below, so the answer
    // must not depend on its hanging up.
    QTest::qWait(20);
    QVERIFY(client.send("ow\n"));
    QTRY_COMPARE(shown.count(), 1);
}

void SingleInstanceTest::socketLeftByACrashIsReplaced() {
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("stale"));
    // A bound socket whose owner is gone: the file stays, nobody answers.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(path));

    qb::SingleInstance instance(path);
    // Nobody listens behind the file, so there is no copy to hand over to and this start must
    // become the first. listen() then has to get past the existing file, since binding to a path
    // that exists fails.
    QVERIFY(!instance.handOver());
    QVERIFY(instance.listen());
    qb::SingleInstance later(path);
    // Shows that the path now leads to a live listener and not to the old file.
    QVERIFY(later.handOver());
}

void SingleInstanceTest::secondProcessEndsAtOnce() {
    // The program starting, handing over or ending: 10 s here, more on a small machine.
    const int kProgramWait = static_cast<int>(qb::test::scaled(std::chrono::seconds(10)).count());
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    // mkpath leaves the mode to the umask, while a runtime directory is meant to be open to its
    // owner only (0700).
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(QB_PROGRAM));
    QVERIFY(first.waitForStarted());
    const QString socket =
        home.filePath(QStringLiteral("runtime/quillbrook-%1.socket").arg(getuid()));
    // The socket file is the sign that the first program has taken its role. Starting the second
    // one earlier would let the two race for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), kProgramWait);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(QB_PROGRAM));
    QVERIFY(second.waitForFinished(kProgramWait));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // SIGTERM ends the first copy the orderly way.
    first.terminate();
    QVERIFY(first.waitForFinished(kProgramWait));
    // A process killed by an unhandled SIGTERM is reported as CrashExit, so NormalExit with code 0
    // proves that the program caught the signal and left by itself.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

QB_QT_TEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
