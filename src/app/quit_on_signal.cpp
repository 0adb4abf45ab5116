// SPDX-License-Identifier: GPL-3.0-or-later
#include "quit_on_signal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace qb {

namespace {

int signalPipe[2] = {-1, -1};
int continuePipe[2] = {-1, -1};
int heldStops = -1; // a signalfd for SIGTSTP: readable while one is pending
// Main thread only. A later call replaces them: the process has one program at a time.
std::function<void()> onStopping;
std::function<void()> onContinued;

// For the stop by SIGSTOP: SIGCONTs counted as they come, and whether the main thread is past
// its last look for one. A SIGCONT in between has a timer send another one shortly after,
// which continues the process if it stopped after all.
std::atomic<unsigned> continues{0};
std::atomic<bool> committed{false};
timer_t rescue{};
bool rescueMade = false;
constexpr long rescueDelayNs = 50'000'000;
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used in a signal handler");

sigset_t only(int number) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    return set;
}

// Only async-signal-safe work here: one byte into the pipe, read by the event loop.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void onContinueSignal(int) {
    const int savedErrno = errno;
    continues.fetch_add(1);
    if (committed.load() && rescueMade) {
        itimerspec once{};
        once.it_value.tv_nsec = rescueDelayNs;
        ::timer_settime(rescue, 0, &once, nullptr);
    }
    const char byte = 'C';
    [[maybe_unused]] const auto written = ::write(continuePipe[1], &byte, 1);
    errno = savedErrno;
}

bool pending(int number) {
    sigset_t set;
    return sigpending(&set) == 0 && sigismember(&set, number) == 1;
}

struct ProcessIds {
    pid_t parent;
    pid_t group;
    pid_t session;
};

std::optional<ProcessIds> idsOf(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return std::nullopt;
    }
    char line[1024];
    const bool got = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // "pid (name) state ppid pgrp session ...": the name may hold anything but ends at the
    // last ')'.
    const char* end = got ? std::strrchr(line, ')') : nullptr;
    int parent = 0;
    int group = 0;
    int session = 0;
    if (end == nullptr || std::sscanf(end + 1, " %*c %d %d %d", &parent, &group, &session) != 3) {
        return std::nullopt;
    }
    return ProcessIds{parent, group, session};
}

// Whether the kernel stops this process group on SIGTSTP: it is not orphaned, that is one of
// its members has a parent in another group of the same session (the shell that runs the
// job), init aside.
bool groupStopsOnTstp() {
    const pid_t group = ::getpgrp();
    const pid_t session = ::getsid(0);
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return false;
    }
    bool stops = false;
    while (const dirent* entry = ::readdir(processes)) {
        char* rest = nullptr;
        const long pid = std::strtol(entry->d_name, &rest, 10);
        if (pid <= 0 || *rest != '\0') {
            continue;
        }
        const std::optional<ProcessIds> member = idsOf(static_cast<pid_t>(pid));
        if (!member || member->group != group || member->parent <= 1) {
            continue;
        }
        const std::optional<ProcessIds> parent = idsOf(member->parent);
        if (parent && parent->group != group && parent->session == session) {
            stops = true;
            break;
        }
    }
    ::closedir(processes);
    return stops;
}

// The main thread, with a SIGTSTP held: stops the process for it unless a SIGCONT came since.
void stopForHeldTstp() {
    if (!pending(SIGTSTP)) {
        return; // a SIGCONT after it took it away already
    }
    if (onStopping) {
        onStopping();
    }
    const sigset_t tstp = only(SIGTSTP);
    if (groupStopsOnTstp()) {
        // The kernel stops the process here if the SIGTSTP is still pending (a SIGCONT since
        // discarded it), and continues it on the next SIGCONT: both in the order they came.
        pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
        pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
    } else {
        const unsigned before = continues.load();
        const timespec now{};
        if (sigtimedwait(&tstp, nullptr, &now) == SIGTSTP) { // still pending: no SIGCONT yet
            committed.store(true);
            if (continues.load() == before && !pending(SIGCONT)) {
                ::raise(SIGSTOP); // returns once continued
            }
            committed.store(false);
            if (rescueMade) {
                const itimerspec off{};
                ::timer_settime(rescue, 0, &off, nullptr);
            }
        }
    }
    if (onContinued) {
        onContinued();
    }
}

void restoreStopsInChild() {
    const sigset_t tstp = only(SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
}

bool makePipe(int (&ends)[2]) {
    if (ends[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    return true;
}

void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

} // namespace

void quitOnTerminationSignals() {
    if (!makePipe(signalPipe)) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        install(number, onSignal);
    }
}

void holdStopSignals() {
    static const bool held = [] {
        const sigset_t tstp = only(SIGTSTP);
        ::signal(SIGTSTP, SIG_DFL);
        pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
        // Qt's processes get their mask reset anyway; plain fork()s of libraries too.
        pthread_atfork(nullptr, nullptr, restoreStopsInChild);
        return true;
    }();
    (void)held;
}

void releaseOnStopSignals(std::function<void()> stopping, std::function<void()> continued) {
    holdStopSignals(); // in this thread at least, where it was not called first
    onStopping = std::move(stopping);
    onContinued = std::move(continued);
    if (heldStops != -1 || !makePipe(continuePipe)) {
        return; // installed before
    }
    const sigset_t tstp = only(SIGTSTP);
    heldStops = ::signalfd(-1, &tstp, SFD_NONBLOCK | SFD_CLOEXEC);
    if (heldStops >= 0) {
        // Readable while a SIGTSTP waits; it is not read here, the kernel takes it.
        auto* stops =
            new QSocketNotifier(heldStops, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(stops, &QSocketNotifier::activated, stops, [] { stopForHeldTstp(); });
    }
    auto* continuesRead =
        new QSocketNotifier(continuePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(continuesRead, &QSocketNotifier::activated, continuesRead, [] {
        char byte = 0;
        if (::read(continuePipe[0], &byte, 1) == 1 && onContinued) {
            onContinued();
        }
    });
    sigevent toContinue{};
    toContinue.sigev_notify = SIGEV_SIGNAL;
    toContinue.sigev_signo = SIGCONT;
    rescueMade = ::timer_create(CLOCK_MONOTONIC, &toContinue, &rescue) == 0;
    install(SIGCONT, onContinueSignal);
}

} // namespace qb
