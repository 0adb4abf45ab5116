// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a process of its own, for what only a separate process can show: it launches
// as the normal run mode does (window, tray, connection), switches the gestures on (so it grabs
// the mouse), prints "window <own device node> <window width> <window height>", then
// "ready <clone node>", and runs until it is killed. For the kill -9 test, the open-nodes and
// reconnection tests and the benchmark.
// "failed <status>" when the switch did not stay on. Options:
//   --real-frontmost the frontmost application from the real platform (the display server where
//                   there is one) instead of the fixed stand-in; the program itself stays
//                   inactive, as when another application has the focus;
//   --tap-left      the active profile maps a one-finger tap to a left click (written to the
//                   temporary settings file as the window's menu does);
//   --hide          the window is hidden after the launch, as closing it does while a tray
//                   shows the program's icon.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QWidget>

#include "actions.h"
#include "grab_events.h"
#include "localization.h"
#include "program.h"
#include "quit_on_signal.h"

int main(int argc, char** argv) {
    qb::holdStopSignals(); // as the program does, before any thread
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const auto has = [&](std::string_view option) {
        return std::find(argv + 1, argv + argc, option) != argv + argc;
    };
    qb::loadLocalization(QDir(qb::e2e::buildDataDir()).filePath(QStringLiteral("translations")));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qb::e2e::Program program(qb::e2e::buildDataDir());
    if (has("--real-frontmost")) {
        program.platform().useRealFrontmost();
    }
    if (!program.launch()) {
        std::printf("failed launch\n");
        return 1;
    }
    if (has("--tap-left")) {
        constexpr std::int64_t oneFingerTap = 4;
        program.controller().profiles().setAction(qb::action::left, oneFingerTap);
    }
    if (!program.clickCheckbox()) {
        std::printf("failed %s\n", program.platform().sensorStatus().c_str());
        return 1;
    }
    QWidget* window = program.view().window();
    const QSize size = window->size();
    if (has("--hide")) {
        window->hide();
    }
    const char* own = program.platform().real().outputNode();
    std::printf("window %s %d %d\n", own != nullptr ? own : "-", size.width(), size.height());
    const char* clone = program.platform().real().cloneNode();
    std::printf("ready %s\n", clone != nullptr ? clone : "-");
    std::fflush(stdout);
    return QApplication::exec();
}
