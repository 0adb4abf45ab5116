// SPDX-License-Identifier: GPL-3.0-or-later
// The main function of a Qt Test case: the offscreen platform and the built translations,
// loaded before anything asks for a text.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTest>

#include "localization.h"

// Expands to a whole main function, so it is used once per test program. The platform variable is
// set before QApplication is constructed, because the constructor picks the platform plugin; a
// value already in the environment wins. Closing the last window does not quit the application, so
// a test can close one and carry on. The test object is declared after the application and is
// therefore destroyed before it.
#define QB_QT_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {                                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        }                                                                                          \
        qb::loadLocalization(                                                                      \
            QDir(QStringLiteral(QB_TEST_DATA_DIR)).filePath(QStringLiteral("translations")));      \
        QApplication application(argc, argv);                                                      \
        QApplication::setQuitOnLastWindowClosed(false);                                            \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
