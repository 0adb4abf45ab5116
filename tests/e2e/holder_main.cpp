// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a process of its own, for what only a separate process can show: it launches
// as the normal run mode does (window, tray, connection), switches the gestures on (so it grabs
// the mouse), prints "ready <clone node>" and runs until it is killed. For the kill -9 test and
// for the benchmark's CPU and memory figures. "failed <status>" when the switch did not stay on.
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTimer>

#include "localization.h"
#include "mouse_grab.h"
#include "program.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qb::loadLocalization(QDir(qb::e2e::buildDataDir()).filePath(QStringLiteral("translations")));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qb::e2e::Program program(qb::e2e::buildDataDir());
    if (!program.launch()) {
        std::printf("failed launch\n");
        return 1;
    }
    if (!program.clickCheckbox()) {
        std::printf("failed %s\n", program.platform().sensorStatus().c_str());
        return 1;
    }
    const char* clone = program.platform().real().cloneNode();
    std::printf("ready %s\n", clone != nullptr ? clone : "-");
    std::fflush(stdout);
    return QApplication::exec();
}
