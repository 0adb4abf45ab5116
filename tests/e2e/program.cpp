// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QDir>

#include "localization.h"

namespace qb::e2e {

void TestPlatform::watchActivation(std::function<void(bool active)> changed) {
    // Qt's own application state is not watched: offscreen, showing the window would make the
    // program active, and the tests decide that themselves.
    changed_ = std::move(changed);
}

void TestPlatform::watchFrontmost(std::function<void()> changed) {
    if (realFrontmost_) {
        real_.watchFrontmost(std::move(changed));
        return;
    }
    frontmostChanged_ = std::move(changed);
}

void TestPlatform::setActive(bool active) {
    if (active_.exchange(active) == active) {
        return;
    }
    if (changed_) {
        changed_(active);
    }
}

void TestPlatform::setFrontmost(std::optional<ApplicationIdentity> application) {
    frontmost_ = std::move(application);
    if (frontmostChanged_) {
        frontmostChanged_();
    }
}

Program::Program(const QString& dataDir)
    : settings_(std::make_unique<SettingsStore>(home_.filePath(QStringLiteral("Quillbrook.conf")))),
      controller_(std::make_unique<Controller>(platform_, *settings_, dataDir,
                                               home_.filePath(QStringLiteral("instance")))) {
    qb::controller() = controller_.get();
}

Program::~Program() {
    // What the end of the process does: pause (held buttons released, tap off), then the sensor
    // is stopped.
    controller_->applicationWillTerminate();
    controller_.reset();
}

bool Program::launch() {
    return controller_->applicationDidFinishLaunching();
}

QString Program::settingsPath() const {
    return settings_->path();
}

bool Program::clickCheckbox() {
    // A click on the checkbox: its state flips, then its action runs.
    QCheckBox* gesturesSwitch = view().gesturesSwitch();
    gesturesSwitch->setChecked(!gesturesSwitch->isChecked());
    controller_->toggle();
    return gesturesSwitch->isChecked();
}

bool Program::gesturesOn() const {
    return test::ControllerAccess(*controller_).gesturesSwitch()->isChecked();
}

int runBesideEventLoop(int argc, char** argv, const std::function<int(int, char**)>& body) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    loadLocalization(QDir(buildDataDir()).filePath(QStringLiteral("translations")));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int result = 1;
    std::thread tests([&] {
        result = body(argc, argv);
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    tests.join();
    return result;
}

QString buildDataDir() {
    return QStringLiteral(QB_E2E_DATA_DIR);
}

} // namespace qb::e2e
