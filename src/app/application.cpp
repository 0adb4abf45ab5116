// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <QApplication>

#include "app_id.h"
#include "controller.h"
#include "data_dir.h"
#include "linux_platform.h"
#include "quit_on_signal.h"
#include "settings_store.h"
#include "single_instance.h"

namespace qb {

int runApplication(int argc, char** argv, const CommandLine& line) {
    // A later copy forwards the launcher's activation token to the running one; taken before
    // the toolkit starts, whose X11 backend takes DESKTOP_STARTUP_ID out of the environment.
    SingleInstance::setLaunchTokens(LaunchTokens::fromEnvironment());
    QApplication application(argc, argv);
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
