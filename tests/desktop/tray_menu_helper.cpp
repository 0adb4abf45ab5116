// SPDX-License-Identifier: GPL-3.0-or-later
// The real Controller with its real tray item and window, on the recording platform where a
// Magic Mouse is connected and both permissions are granted, so that the tray menu can be
// driven through both states (this machine has no mouse to switch the real program on with).
// Two profiles, "Default" (active) and "Evening". Prints "ready" once launched; the tray
// menu's Quit ends it.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app_id.h"
#include "controller.h"
#include "fake_platform.h"
#include "localization.h"
#include "settings_store.h"

int main(int argc, char** argv) {
    qb::loadLocalization(QStringLiteral(QB_DATA_DIR "/translations"));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(qb::appId));
    QTemporaryDir home;
    qb::SettingsStore settings(home.filePath(QStringLiteral("Quillbrook.conf")));
    qb::test::FakePlatform platform;
    qb::Controller controller(platform, settings, QStringLiteral(QB_DATA_DIR),
                              home.filePath(QStringLiteral("instance.socket")));
    qb::controller() = &controller;
    controller.profiles().add("Evening", false);
    controller.profiles().select(controller.profiles().profiles().front().id);
    if (!controller.applicationDidFinishLaunching()) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
