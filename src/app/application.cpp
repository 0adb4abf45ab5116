// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <cstdlib>

#include <QApplication>

#include "app_id.h"
#include "console_message.h"
#include "controller.h"
#include "data_dir.h"
#include "linux_platform.h"
#include "localization.h"
#include "quit_on_signal.h"
#include "settings_store.h"
#include "single_instance.h"

namespace qb {

namespace {

// While the toolkit starts: a fatal message then means that no platform plugin could be
// started, for want of a display. Said plainly, and ended with status 1 instead of the abort
// (and its core dump) that would follow the message.
bool startingToolkit = false;
QtMessageHandler toolkitMessages = nullptr;

void onStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && startingToolkit) {
        sayOnStandardError(L("error.nodisplay"));
        std::_Exit(1);
    }
    if (toolkitMessages != nullptr) {
        toolkitMessages(type, context, text);
    }
}

} // namespace

int runApplication(int argc, char** argv, const CommandLine& line) {
    // Before the toolkit makes its threads: each of them then holds SIGTSTP back as well.
    holdStopSignals();
    // A later copy forwards the launcher's activation token to the running one; taken before
    // the toolkit starts, whose X11 backend takes DESKTOP_STARTUP_ID out of the environment.
    SingleInstance::setLaunchTokens(LaunchTokens::fromEnvironment());
    startingToolkit = true;
    toolkitMessages = qInstallMessageHandler(onStartMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(toolkitMessages);
    startingToolkit = false;
    QApplication::setApplicationName(QStringLiteral("Quillbrook"));
    QApplication::setApplicationVersion(QStringLiteral(QB_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(appId));
    // The program lives in the tray: closing the window only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    const std::unique_ptr<SettingsStore> settings = openStandardSettings();
    LinuxPlatform platform;
    Controller owner(platform, *settings, dataDirectory(argc > 0 ? argv[0] : nullptr));
    controller() = &owner;
    LaunchOptions options;
    options.trayOnly = line.trayOnly;
    options.onSessionBus = true;
    if (!owner.applicationDidFinishLaunching(options)) {
        return 0; // the running copy shows its window instead
    }
    return QApplication::exec();
}

} // namespace qb
