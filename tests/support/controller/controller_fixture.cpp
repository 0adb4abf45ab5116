// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include "profile_store.h"
#include "timeouts.h"

namespace qb::test {

// Builds a controller over a fake platform and a settings file in a temporary directory, then
// drives it the way a user and the devices would. Contact frames go to the controller and the fake
// clock moves only when a helper advances it, so gesture timing does not depend on the machine.
// The settings store is made before the controller, which takes a reference to it, and the global
// controller pointer is set before the window is built.
ControllerFixture::ControllerFixture(bool withWindow, const QString& instanceName)
    : settings(std::make_unique<SettingsStore>(home.filePath(QStringLiteral("Quillbrook.conf")))),
      controller(std::make_unique<Controller>(platform, *settings, QStringLiteral(QB_TEST_DATA_DIR),
                                              instanceName.isEmpty()
                                                  ? home.filePath(QStringLiteral("instance.socket"))
                                                  : instanceName)) {
    qb::controller() = controller.get();
    if (withWindow) {
        controller->buildWindow();
    }
}

ControllerFixture::~ControllerFixture() = default;

// The callback being set is the sign that the launch is complete; it is tested here, not called.
bool ControllerFixture::finishLaunch() {
    QDeadlineTimer deadline(scaled(std::chrono::seconds(5)));
    while (!platform.frontmostChanged && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return static_cast<bool>(platform.frontmostChanged);
}

void ControllerFixture::switchOn() {
    controller->reconnect();
    clickCheckbox();
}

void ControllerFixture::clickCheckbox() {
    // What a click on the checkbox does: flip its state, then send its action.
    view().gesturesSwitch()->setChecked(!view().gesturesSwitch()->isChecked());
    controller->toggle();
}

void ControllerFixture::setSlot(int slot, std::int64_t code) {
    // The profile store takes the code first and the slot second, the reverse of this helper.
    controller->profiles().setAction(code, slot);
}

void ControllerFixture::frame(const std::vector<Finger>& fingers, double after) {
    controller->receive(fingers);
    // The clock moves after the frame is received, so `after` is the gap before the next frame.
    platform.advance(after);
}

void ControllerFixture::tap(int fingers) {
    frame(fingersAt(fingers), 0.1);
    frame({});
}

void ControllerFixture::rest(int fingers) {
    frame(fingersAt(fingers));
}

bool ControllerFixture::event(std::uint32_t type, std::int64_t button, std::uint64_t sender,
                              std::int64_t userData) {
    last = GrabEvent{type, button, sender, userData};
    return controller->handle(type, last);
}

StoredProfiles ControllerFixture::stored() const {
    // The directory must outlive both stores below, since they read the copy inside it.
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("copy.conf"));
    if (!QFile::copy(settings->path(), copy)) {
        return {};
    }
    SettingsStore again(copy);
    const ProfileStore reread(again, "unused");
    return StoredProfiles{reread.profiles(), reread.current()};
}

std::vector<Finger> fingersAt(int count) {
    std::vector<Finger> fingers;
    for (int i = 0; i < count; ++i) {
        // Identifiers start at 1 and x grows by 0.2: three fingers sit at 0.2, 0.4 and 0.6. A
        // count of 0 gives an empty frame.
        fingers.push_back(Finger{i + 1, 0.2 * (i + 1), 0.5});
    }
    return fingers;
}

} // namespace qb::test
