// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance guard under attack: a flood of connections to a first copy limited to
// 1024 file descriptors, a socket put in place by another user, runtime directories that are
// not ours; and the activation tokens a later copy forwards.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "localization.h"
#include "single_instance.h"

namespace {

constexpr uid_t nobody = 65534;
using qb::LaunchTokens;
using qb::SingleInstance;

bool asRoot() {
    return ::geteuid() == 0;
}

// Runs the event loop until `done` or the deadline; false at the deadline.
template <class Done> bool spinUntil(Done done, int milliseconds = 10000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A connected client socket, or -1.
int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// --- the request and its tokens ---------------------------------------------------------

TEST(SingleInstanceRequest, CarriesWellFormedTokensOnly) {
    struct Case {
        const char* bytes;
        bool accepted;
        const char* activation;
        const char* startupId;
    };
    const std::string longest(SingleInstance::maxTokenLength, 'a');
    const std::string tooLong(SingleInstance::maxTokenLength + 1, 'a');
    const std::string longRequest = "show activation=" + longest + " startup-id=" + longest + "\n";
    const std::string overlong = "show activation=" + tooLong + "\n";
    const Case cases[] = {
        {"show\n", true, "", ""},
        {"show activation=kwin-4f2c.9_x:1\n", true, "kwin-4f2c.9_x:1", ""},
        {"show startup-id=openbox-1234-host_TIME5678\n", true, "", "openbox-1234-host_TIME5678"},
        {"show activation=a startup-id=b\n", true, "a", "b"},
        {longRequest.c_str(), true, longest.c_str(), longest.c_str()},
        {overlong.c_str(), false, "", ""},
        {"show startup-id=b activation=a\n", false, "", ""}, // order is fixed
        {"show activation=a activation=b\n", false, "", ""},
        {"show activation=\n", false, "", ""},
        {"show activation=a b\n", false, "", ""},
        {"show activation=a\"b\n", false, "", ""},
        {"show activation=a\\b\n", false, "", ""},
        {"show activation=\xc3\xa9\n", false, "", ""},
        {"show  activation=a\n", false, "", ""},
        {"show colour=blue\n", false, "", ""},
        {"show activation=a\r\n", false, "", ""},
        {"show activation=a\nshow\n", false, "", ""},
        {"show", false, "", ""},
        {"SHOW\n", false, "", ""},
        {"quit\n", false, "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.bytes);
        const auto parsed = SingleInstance::parseRequest(QByteArray(row.bytes));
        ASSERT_EQ(parsed.has_value(), row.accepted);
        if (parsed) {
            EXPECT_EQ(parsed->activation, QByteArray(row.activation));
            EXPECT_EQ(parsed->startupId, QByteArray(row.startupId));
            // What a later copy writes for these tokens reads back the same.
            EXPECT_EQ(SingleInstance::request(*parsed), QByteArray(row.bytes));
        }
    }
    // A malformed token in the environment is not forwarded at all.
    EXPECT_EQ(SingleInstance::request({"has space", "ok_TIME1"}), "show startup-id=ok_TIME1\n");
}

TEST(SingleInstanceRequest, TokensTravelFromTheLaterCopyToTheFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    QByteArray activation;
    QByteArray startupId;
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested,
                     [&](const QByteArray& token, const QByteArray& id) {
                         activation = token;
                         startupId = id;
                         ++shows;
                     });

    qputenv("XDG_ACTIVATION_TOKEN", "wayland-token_1");
    qputenv("DESKTOP_STARTUP_ID", "launcher-42_TIME1234");
    SingleInstance::setLaunchTokens(LaunchTokens::fromEnvironment());
    SingleInstance later(path);
    EXPECT_TRUE(later.handOver());
    ASSERT_TRUE(spinUntil([&] { return shows == 1; }));
    EXPECT_EQ(activation, "wayland-token_1");
    EXPECT_EQ(startupId, "launcher-42_TIME1234");

    // Without tokens (or with one that is not well formed) the plain request still works.
    qputenv("XDG_ACTIVATION_TOKEN", "bad token");
    qunsetenv("DESKTOP_STARTUP_ID");
    SingleInstance::setLaunchTokens(LaunchTokens::fromEnvironment());
    EXPECT_TRUE(SingleInstance(path).handOver());
    ASSERT_TRUE(spinUntil([&] { return shows == 2; }));
    EXPECT_EQ(activation, "");
    EXPECT_EQ(startupId, "");
    SingleInstance::setLaunchTokens({});
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

// --- connections: a cap, and no fault under descriptor exhaustion ------------------------

TEST(SingleInstanceGuard, KeepsAtMostItsCapOfConnectionsOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    SingleInstance first(path);
    ASSERT_TRUE(first.listen());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        const int fd = connectTo(path.toStdString());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
        QCoreApplication::processEvents();
        ASSERT_LE(first.openConnections(), SingleInstance::maxOpenConnections);
    }
    // A request behind the idle ones is still answered.
    EXPECT_TRUE(SingleInstance(path).handOver());
    EXPECT_TRUE(spinUntil([&] { return shows == 1; }));
    for (const int fd : idle) {
        ::close(fd);
    }
}

// The real program as the first copy, limited to 1024 descriptors as a desktop session
// limits it, takes 1,100 connections that stay open; a second start must still hand over and
// end, and so must one after the flood is gone.
TEST(SingleInstanceGuard, FloodOfConnectionsLeavesTheGuardStanding) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 1500) {
        GTEST_SKIP() << "this process may not open 1,100 connections (hard limit " << limit.rlim_max
                     << ")";
    }
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.warning=false"));
    const std::string socket =
        home.filePath(QStringLiteral("runtime/quillbrook-%1.socket").arg(::getuid())).toStdString();

    const auto start = [&](QProcess& copy) {
        copy.setProcessEnvironment(environment);
        copy.start(QStringLiteral("prlimit"), {QStringLiteral("--nofile=1024:1024"),
                                               QStringLiteral("--"), QStringLiteral(QB_PROGRAM)});
    };
    QProcess first;
    start(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(QString::fromStdString(socket)); }, 20000))
        << "the first copy never listened";

    std::vector<int> flood;
    for (int i = 0; i < 1100; ++i) {
        const int fd = connectTo(socket);
        if (fd < 0) {
            ADD_FAILURE() << "connection " << i << ": " << std::strerror(errno);
            break; // the guard fell: what follows shows what that costs
        }
        flood.push_back(fd);
    }
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy kept running beside the first";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(socket)));

    for (const int fd : flood) {
        ::close(fd);
    }
    QProcess third;
    start(third);
    ASSERT_TRUE(third.waitForFinished(20000)) << "after the flood a later copy kept running";
    EXPECT_EQ(third.exitCode(), 0);

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
}

// --- another user's socket and directories --------------------------------------------

// Another user listens under our socket's name (the directory let them in). A later copy
// must neither send it anything nor take it for a running copy; the first copy then takes the
// name over.
TEST(SingleInstanceGuard, SocketSquattedByAnotherUserIsRefused) {
    if (!asRoot()) {
        GTEST_SKIP() << "another user can only be played as root";
    }
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const std::string path = dir.filePath(QStringLiteral("quillbrook.socket")).toStdString();
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t squatter = ::fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        ::alarm(20); // a deadline for the squatter whatever happens
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(100);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.c_str(), 0777) != 0 || ::listen(fd, 8) != 0) {
            ::_exit(101);
        }
        (void)!::write(report[1], "r", 1);
        const int client = ::accept(fd, nullptr, nullptr);
        char buffer[256];
        std::size_t received = 0;
        for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;) {
            received += static_cast<std::size_t>(n);
        }
        const std::string count = std::to_string(received);
        (void)!::write(report[1], count.data(), count.size());
        ::_exit(0);
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);

    SingleInstance::setLaunchTokens({"secret-token", ""});
    SingleInstance later(QString::fromStdString(path));
    EXPECT_FALSE(later.handOver()) << "a socket of another user was taken for a running copy";
    SingleInstance::setLaunchTokens({});
    char received[32] = {};
    pollfd waiting{report[0], POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
    ASSERT_GT(::read(report[0], received, sizeof received - 1), 0);
    EXPECT_STREQ(received, "0") << "bytes went to another user's socket";
    int status = 0;
    ::waitpid(squatter, &status, 0);
    ::close(report[0]);

    // The name is taken over, and answers this user.
    ASSERT_TRUE(later.listen());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0U);
    int shows = 0;
    QObject::connect(&later, &SingleInstance::showRequested, [&] { ++shows; });
    EXPECT_TRUE(SingleInstance(QString::fromStdString(path)).handOver());
    EXPECT_TRUE(spinUntil([&] { return shows == 1; }));
}

// Where the default socket lives: the runtime directory when it is ours and private, else a
// private directory of ours in the temporary directory, else one in our cache directory; one
// that someone else owns (or a symbolic link) is never used.
TEST(SingleInstanceGuard, DefaultSocketOnlyInADirectoryOfOurOwn) {
    QTemporaryDir scratch;
    const QString tmp = scratch.filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const QString socketName = QStringLiteral("quillbrook-%1.socket").arg(::getuid());
    const QString own = tmp + QStringLiteral("/quillbrook-%1").arg(::getuid());
    const QString cached = scratch.filePath(QStringLiteral("cache/quillbrook"));

    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(SingleInstance::defaultName(), runtime + QLatin1Char('/') + socketName);
    // Nothing else was made for it.
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(cached));

    // A runtime directory that others may enter is not used (and not changed).
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    EXPECT_EQ(SingleInstance::defaultName(), own + QLatin1Char('/') + socketName);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755U);

    // No runtime directory: our own, made private.
    qunsetenv("XDG_RUNTIME_DIR");
    QDir(own).removeRecursively();
    EXPECT_EQ(SingleInstance::defaultName(), own + QLatin1Char('/') + socketName);
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    EXPECT_EQ(info.st_uid, ::getuid());

    // A symbolic link in its place, even to a private directory of ours, is refused: the
    // cache directory's place is next.
    QDir(own).removeRecursively();
    ASSERT_EQ(::symlink(QFile::encodeName(runtime).constData(), QFile::encodeName(own).constData()),
              0);
    EXPECT_EQ(SingleInstance::defaultName(), cached + QLatin1Char('/') + socketName);
    ASSERT_EQ(::lstat(QFile::encodeName(cached).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    ::unlink(QFile::encodeName(own).constData());

    if (asRoot()) {
        // Made first by another user: refused, whatever its mode.
        QDir().mkpath(own);
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), nobody, nobody), 0);
        ::chmod(QFile::encodeName(own).constData(), 0700);
        EXPECT_EQ(SingleInstance::defaultName(), cached + QLatin1Char('/') + socketName);
        // So is a runtime directory of another user.
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), nobody, nobody), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(SingleInstance::defaultName(), cached + QLatin1Char('/') + socketName);
        // And with the cache directory's taken too, there is no place.
        ASSERT_EQ(::chown(QFile::encodeName(cached).constData(), nobody, nobody), 0);
        EXPECT_EQ(SingleInstance::defaultName(), QString());
    }
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("TMPDIR");
}

// Something other than a socket at the default name (a directory put there, or another user's
// directory where ours should be): every copy goes on to the same next place, says so, and one
// copy still runs; what was in the way is left alone.
TEST(SingleInstanceGuard, InTheWayOfTheSocketOneCopyStillRuns) {
    QTemporaryDir scratch;
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const QString planted = runtime + QStringLiteral("/quillbrook-%1.socket").arg(::getuid());
    ASSERT_TRUE(QDir().mkdir(planted));
    ASSERT_TRUE(QFile(planted + QStringLiteral("/keep")).open(QIODevice::WriteOnly));

    std::string said;
    const QString name = [&] {
        // What it says on standard error, where a start from a terminal shows it.
        std::fflush(stderr);
        FILE* capture = std::tmpfile();
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(capture), STDERR_FILENO);
        const QString found = SingleInstance::defaultName();
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        std::rewind(capture);
        for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
            said += static_cast<char>(c);
        }
        std::fclose(capture);
        return found;
    }();
    SingleInstance first(name);
    EXPECT_NE(said.find(planted.toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find(first.name().toStdString()), std::string::npos) << said;
    EXPECT_NE(first.name(), planted);
    ASSERT_FALSE(first.name().isEmpty());
    ASSERT_TRUE(first.listen());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    SingleInstance later;
    EXPECT_EQ(later.name(), first.name());
    EXPECT_TRUE(later.handOver()) << "a second copy would run beside the first";
    EXPECT_TRUE(spinUntil([&] { return shows == 1; }));
    EXPECT_TRUE(QFileInfo(planted + QStringLiteral("/keep")).exists());
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("TMPDIR");
}

} // namespace

int main(int argc, char** argv) {
    qb::loadLocalization(QStringLiteral(QB_DATA_DIR "/translations"));
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
