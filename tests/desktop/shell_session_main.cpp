// SPDX-License-Identifier: GPL-3.0-or-later
// qb-shell-session SHELL [-- COMMAND...]: starts SHELL (kwin, plasma, gnome, weston, openbox)
// headless on a private bus, as the desktop tests do, and runs COMMAND in it; without a command it
// prints the session's environment and waits for the end of standard input.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QProcess>

#include "shell_session.h"

// Turns the first argument into a shell, brings that session up, then either holds it open for a
// person or runs one command inside it. The session lives inside the try block, so returning or
// throwing from there destroys it, and the processes it started are stopped before main ends. The
// exit status tells the outcomes apart: 2 for a bad shell name, 1 for an exception, 127 for a
// command that cannot start, 128 for one that crashed, otherwise the command's own code.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString name = arguments.value(0);
    qb::test::Shell shell{};
    if (name == QStringLiteral("kwin")) {
        shell = qb::test::Shell::kwin;
    } else if (name == QStringLiteral("plasma")) {
        shell = qb::test::Shell::plasma;
    } else if (name == QStringLiteral("gnome")) {
        shell = qb::test::Shell::gnome;
    } else if (name == QStringLiteral("weston")) {
        shell = qb::test::Shell::weston;
    } else if (name == QStringLiteral("openbox")) {
        shell = qb::test::Shell::openbox;
    } else {
        std::fprintf(stderr,
                     "usage: qb-shell-session kwin|plasma|gnome|weston|openbox [-- COMMAND...]\n");
        return 2;
    }
    // With "kwin -- ls -l" the separator is at 1, so the command is "ls" with "-l"; a later "--"
    // stays with the command.
    const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
    const QStringList command = separator >= 0 ? arguments.mid(separator + 1) : QStringList{};
    try {
        qb::test::ShellSession session(shell);
        session.startShell();
        const QProcessEnvironment environment = session.environment();
        if (command.isEmpty()) {
            for (const char* key : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                                    "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP"}) {
                std::printf("%s=%s\n", key,
                            environment.value(QString::fromLatin1(key)).toLocal8Bit().constData());
            }
            std::printf("logs in %s; end with Ctrl-D\n",
                        session.directory().toLocal8Bit().constData());
            // Into a pipe stdout is fully buffered, so without this a reader would wait for the
            // addresses while the loop below blocks.
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setInputChannelMode(QProcess::ForwardedInputChannel);
        child.setProcessEnvironment(environment);
        child.start(command.first(), command.mid(1));
        if (!child.waitForStarted()) {
            std::fprintf(stderr, "cannot start %s\n", command.first().toLocal8Bit().constData());
            return 127;
        }
        // -1 lifts QProcess's default limit of 30 seconds, so the command may run as long as it
        // likes.
        child.waitForFinished(-1);
        // The exit code means something only after a normal exit.
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 128;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qb-shell-session: %s\n", error.what());
        return 1;
    }
}
