// SPDX-License-Identifier: GPL-3.0-or-later
#include "quit_on_signal.h"

#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace qb {

namespace {

int signalPipe[2] = {-1, -1};
int stopPipe[2] = {-1, -1};
// Main thread only. A later call replaces them: the process has one program at a time.
std::function<void()> onStopping;
std::function<void()> onContinued;

// Only async-signal-safe work here: one byte into the pipe, read by the event loop.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void onStopSignal(int number) {
    const char byte = number == SIGTSTP ? 'T' : 'C';
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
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

void releaseOnStopSignals(std::function<void()> stopping, std::function<void()> continued) {
    onStopping = std::move(stopping);
    onContinued = std::move(continued);
    if (!makePipe(stopPipe)) {
        return; // installed before
    }
    auto* notifier =
        new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(stopPipe[0], &byte, 1) != 1) {
            return;
        }
        if (byte == 'T') {
            if (onStopping) {
                onStopping();
            }
            // Stops here; SIGCONT resumes right after this call, and its byte is on the way.
            ::raise(SIGSTOP);
        } else if (onContinued) {
            onContinued();
        }
    });
    install(SIGTSTP, onStopSignal);
    install(SIGCONT, onStopSignal);
}

} // namespace qb
