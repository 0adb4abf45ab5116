// SPDX-License-Identifier: GPL-3.0-or-later
// The baselines the benchmark sets the program beside, in the same run:
//   bare_window WIDTH HEIGHT [LIBRARY...]
//                             a bare Qt window of that size holding 8 combo boxes (each with 15
//                             entries, as the program's action menus), shown, after loading
//                             each LIBRARY with dlopen (to weigh what libraries alone cost);
//                             prints "ready";
//   bare_window --timer MS    no window, a precise Qt timer every MS doing nothing; prints
//                             "ready";
//   bare_window --hello [WIDTH HEIGHT]
//                             a Qt Widgets hello window (a label, of that size when given) and
//                             a tray icon of a drawn picture, both shown at once: the least a
//                             tray program with a window does at start (the start-up
//                             benchmark's floor).
// All run until they are killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc == 3 && std::strcmp(argv[1], "--timer") == 0) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(std::atoi(argv[2]));
        QObject::connect(&timer, &QTimer::timeout, [] {});
        timer.start();
        std::printf("ready\n");
        std::fflush(stdout);
        return QApplication::exec();
    }
    if ((argc == 2 || argc == 4) && std::strcmp(argv[1], "--hello") == 0) {
        QLabel hello(QStringLiteral("Hello"));
        if (argc == 4) {
            hello.setFixedSize(std::atoi(argv[2]), std::atoi(argv[3]));
        }
        hello.show();
        QPixmap picture(64, 64);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setBrush(Qt::black);
        painter.drawEllipse(8, 8, 48, 48);
        painter.end();
        QSystemTrayIcon tray{QIcon(picture)};
        tray.show();
        return QApplication::exec();
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT | --timer MS | --hello [WIDTH HEIGHT]\n",
                     argv[0]);
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        if (dlopen(argv[i], RTLD_LAZY | RTLD_GLOBAL) == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
        }
    }
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    for (int box = 0; box < 8; ++box) {
        auto* combo = new QComboBox(&window);
        for (int entry = 0; entry < 15; ++entry) {
            combo->addItem(QStringLiteral("Action %1").arg(entry));
        }
        column->addWidget(combo);
    }
    window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    QTimer::singleShot(200, &application, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
