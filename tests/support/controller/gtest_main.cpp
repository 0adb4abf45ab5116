// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest with a Qt application on the offscreen platform and the built translations.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include "localization.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qb::loadLocalization(
        QDir(QStringLiteral(QB_TEST_DATA_DIR)).filePath(QStringLiteral("translations")));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
