// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts follow the program's language: the line edit's context menu and the names of
// modifier keys in shortcuts, from the qtbase translations of the system's Qt
// (qt6-translations-l10n), for every shipped language. Each case is a process of its own,
// since the language is chosen once per process.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QKeySequence>
#include <QString>

#include "localization.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: qt_translations_test TRANSLATIONS LANGUAGE CTRL UNDO\n");
        return 2;
    }
    qputenv("LANGUAGE", argv[2]);
    qputenv("LC_ALL", "C.UTF-8");
    const QString chosen = qb::loadLocalization(QString::fromLocal8Bit(argv[1]));
    // As the program does: the language is chosen before the application object exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString ctrl =
        QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText).section(u'+', 0, 0);
    const QString undo = QCoreApplication::translate("QLineEdit", "&Undo");
    std::printf("%s: %s, %s\n", chosen.toUtf8().constData(), ctrl.toUtf8().constData(),
                undo.toUtf8().constData());
    const bool ok = ctrl == QString::fromUtf8(argv[3]) && undo == QString::fromUtf8(argv[4]);
    if (!ok) {
        std::fprintf(stderr, "expected %s, %s\n", argv[3], argv[4]);
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
