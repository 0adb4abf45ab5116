// SPDX-License-Identifier: GPL-3.0-or-later
// What a uevent means to the program, and the battery attributes as the kernel writes them.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "battery.h"
#include "device_monitor.h"

namespace qb {
namespace {

// The smallest description that counts as the mouse: its name, relative motion, a left button and
// the four multitouch axes. The tests copy it and change one field at a time.
QBDeviceDescription magicMouse() {
    QBDeviceDescription d;
    d.name = "Magic Mouse";
    d.relX = d.relY = d.buttonLeft = true;
    d.mtPositionX = d.mtPositionY = d.mtSlot = d.mtTrackingId = true;
    return d;
}

struct UeventCase {
    const char* what;
    const char* action;
    const char* subsystem;
    const char* sysname;
    const char* devnode;
    QBDeviceDescription description;
    // Empty when the event is to be ignored.
    std::optional<DeviceChange::Kind> expected;
};

TEST(Uevents, AreClassifiedByWhatTheProgramDoesWithThem) {
    QBDeviceDescription clone = magicMouse();
    clone.ours = true; // the grab's clone carries the mouse's very name
    QBDeviceDescription noAxes = magicMouse();
    // One missing axis out of four is enough to be turned down, although the name still matches.
    noAxes.mtSlot = false;
    QBDeviceDescription keyboard;
    keyboard.name = "AT Translated Set 2 keyboard";
    // A removal comes with an empty description, so it is judged by its names alone and carries
    // the node for the receiver to compare. For input devices "change" is ignored, while a power
    // supply reports the same kind for add, change and remove. The inputN parent fits the mouse's
    // description but has no event node to open.
    const UeventCase cases[] = {
        {"a Magic Mouse's node appears", "add", "input", "event7", "/dev/input/event7",
         magicMouse(), DeviceChange::Kind::mouseAdded},
        {"the program's own clone appears", "add", "input", "event8", "/dev/input/event8", clone,
         std::nullopt},
        {"a mouse without the sensor's axes", "add", "input", "event7", "/dev/input/event7", noAxes,
         std::nullopt},
        {"a keyboard appears", "add", "input", "event3", "/dev/input/event3", keyboard,
         std::nullopt},
        {"the inputN parent appears", "add", "input", "input12", "", magicMouse(), std::nullopt},
        {"an event node goes",
         "remove",
         "input",
         "event7",
         "/dev/input/event7",
         {},
         DeviceChange::Kind::nodeRemoved},
        {"a node changes", "change", "input", "event7", "/dev/input/event7", magicMouse(),
         std::nullopt},
        {"a battery appears",
         "add",
         "power_supply",
         "hid-a4:83:e7:00:00:01-battery",
         "",
         {},
         DeviceChange::Kind::batteryChanged},
        {"a battery changes",
         "change",
         "power_supply",
         "hid-x-battery",
         "",
         {},
         DeviceChange::Kind::batteryChanged},
        {"a battery goes",
         "remove",
         "power_supply",
         "hid-x-battery",
         "",
         {},
         DeviceChange::Kind::batteryChanged},
        {"another subsystem", "add", "hid", "0005:004C:0269.0001", "", magicMouse(), std::nullopt},
    };
    for (const UeventCase& c : cases) {
        const std::optional<DeviceChange> change =
            classifyUevent(c.action, c.subsystem, c.sysname, c.devnode, c.description, true);
        // Stops the test on a mismatch, so that the expected kind below is read only when there is
        // one.
        ASSERT_EQ(change.has_value(), c.expected.has_value()) << c.what;
        if (change) {
            EXPECT_EQ(change->kind, *c.expected) << c.what;
            // The battery rows have no device node, so there is nothing to compare for them.
            if (change->kind != DeviceChange::Kind::batteryChanged) {
                EXPECT_EQ(change->devnode, c.devnode) << c.what;
            }
        }
    }
}

// The last argument is false here and true for the battery rows above, which use the same
// subsystem and actions.
TEST(Uevents, ALaptopsOwnBatteryIsNoConcernOfTheMouse) {
    EXPECT_FALSE(classifyUevent("change", "power_supply", "BAT0", "", {}, false).has_value());
    EXPECT_FALSE(classifyUevent("add", "power_supply", "AC", "", {}, false).has_value());
}

TEST(Battery, AttributesAreReadAsTheKernelWritesThem) {
    struct Case {
        const char* capacity;
        const char* status;
        std::optional<BatteryState> expected;
    };
    // The range is 0 to 100 with both ends included, and the newline is optional. Text that is not
    // wholly a number gives no battery at all: "8x" does not become 8, nor an empty text 0. "Full"
    // does not count as charging.
    const Case cases[] = {
        {"80\n", "Discharging\n", BatteryState{80, false}},
        {"7\n", "Charging\n", BatteryState{7, true}},
        {"100\n", "Full\n", BatteryState{100, false}},
        {"0", "Unknown", BatteryState{0, false}},
        {"", "Discharging", std::nullopt},
        {"101\n", "Discharging", std::nullopt},
        {"-1\n", "Discharging", std::nullopt},
        {"8x\n", "Discharging", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseBattery(c.capacity, c.status), c.expected) << c.capacity << c.status;
    }
}

// No root is passed, unlike in the tests that build their own tree, so these lookups use the
// default one. The last name has the right form but a number no machine is expected to reach.
TEST(Battery, NothingForANodeThatIsNoEventNode) {
    EXPECT_FALSE(readMouseBattery("").has_value());
    EXPECT_FALSE(readMouseBattery("/dev/null").has_value());
    EXPECT_FALSE(readMouseBattery("/dev/input/event999999").has_value());
}

} // namespace
} // namespace qb
