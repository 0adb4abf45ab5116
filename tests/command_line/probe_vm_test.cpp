// SPDX-License-Identifier: GPL-3.0-or-later
// `quillbrook --probe` in the VM: no mouse, each of the three mice the driver binds, the USB-C
// model that hid-generic binds on these kernels, and a mouse whose node an ordinary user may
// not open. The expected texts come from the program's English
// translations, so a reworded message does not break the test.
#include <chrono>
#include <cstdio>
#include <string>

#include <QString>
#include <QTranslator>

#include <gtest/gtest.h>

#include "bridge.h"
#include "sensor.h"
#include "vmtest/uhid_mouse.h"
#include "vmtest/vm_gtest.h"

namespace qb::vmtest {
namespace {

std::string program;      // argv[1]: the quillbrook executable
std::string translations; // argv[2]: its English translations (.qm)

std::string text(const char* key, int number) {
    QTranslator table;
    if (!table.load(QString::fromStdString(translations))) {
        ADD_FAILURE() << "cannot load " << translations;
        return key;
    }
    QString translated = table.translate("Quillbrook", key);
    if (translated.isEmpty()) {
        translated = QString::fromLatin1(key);
    }
    return translated.replace(QStringLiteral("%1"), QString::number(number)).toStdString();
}

struct ProbeRun {
    std::string output;
    int status = -1;
    std::chrono::milliseconds took{};
};

ProbeRun probe() {
    ProbeRun run;
    const auto begin = Clock::now();
    const std::string command = "LANGUAGE=en LANG=C.UTF-8 '" + program + "' --probe";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    run.status = pclose(pipe);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
    return run;
}

class Probe : public testing::Test {
protected:
    void SetUp() override {
        QB_VM_REQUIRE_MAGIC_MOUSE();
        ASSERT_FALSE(program.empty());
    }
};

TEST_F(Probe, WithoutAMouse) {
    const ProbeRun run = probe();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Sensor: 0 · " + text("sensor.missing", 0) + "\n");
}

TEST_F(Probe, WithEachMouse) {
    for (const Model model : kAllModels) {
        auto mouse = MagicMouse::create(model);
        const std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));
        const ProbeRun run = probe();
        EXPECT_EQ(run.status, 0) << modelName(model);
        EXPECT_EQ(run.output, "Sensor: 1 · " + text("sensor.connected", 0) + " · " +
                                  text("drive.kernel", 0) + "\n")
            << modelName(model);
        // One line, no waiting for touches: the start itself is all it takes.
        EXPECT_LT(run.took, std::chrono::milliseconds(3000)) << modelName(model);
        mouse->destroy();
        ASSERT_TRUE(waitForPathGone(node, deadlineIn(kNodeWait)));
    }
}

// Before the reader takes the raw HID source, the USB-C model on the generic driver is found
// and said to be a plain mouse of that driver.
TEST_F(Probe, TheUsbCModelOnTheGenericDriver) {
    QB_VM_REQUIRE_MODULE("hid_generic");
    for (const Model model : kUsbCModels) {
        auto mouse = MagicMouse::create(model);
        const std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));
        const ProbeRun run = probe();
        EXPECT_EQ(run.status, 0) << modelName(model);
        EXPECT_EQ(run.output, "Sensor: 0 · " + text("sensor.incompatible", 0) + " · " +
                                  text("drive.plain", 0) + "\n")
            << modelName(model);
        mouse->destroy();
        ASSERT_TRUE(waitForPathGone(node, deadlineIn(kNodeWait)));
    }
}

TEST_F(Probe, ANodeTheUserMayNotOpenIsBlocked) {
    auto mouse = MagicMouse::create(Model::MagicMouse2Usb);
    mouse->waitForEventNode(deadlineIn(kNodeWait));
    // The bridge itself, as the test user: the errno of the refused open.
    const int bridgeStatus = runAsTestUser([] {
        Sensor sensor{MainThreadPost{}};
        const bool connected =
            sensor.start([](std::int32_t, const std::int32_t*, const float*, const float*) {});
        const bool ok = !connected && std::string(sensor.status()) == "sensor.blocked" &&
                        sensor.statusError() == 13;
        sensor.stop();
        return ok ? 0 : 1;
    });
    EXPECT_EQ(bridgeStatus, 0);
    const std::string expected = "Sensor: 0 · " + text("sensor.blocked", 13) + "\n";
    const int probeStatus = runAsTestUser([&] {
        const ProbeRun run = probe();
        if (run.output != expected) {
            std::fprintf(stderr, "probe printed: %s", run.output.c_str());
        }
        return run.status == 0 && run.output == expected ? 0 : 1;
    });
    EXPECT_EQ(probeStatus, 0);
}

} // namespace
} // namespace qb::vmtest

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qb::vmtest::insideVm()) {
        std::printf("SKIPPED: this test runs inside the test VM only (ctest -L vm)\n");
        return 77;
    }
    if (argc > 2) {
        qb::vmtest::program = argv[1];
        qb::vmtest::translations = argv[2];
    }
    return RUN_ALL_TESTS();
}
