// SPDX-License-Identifier: GPL-3.0-or-later
// Which devices the sensor takes for a Magic Mouse, and reading the kernel's capability maps.
#include <linux/input.h>

#include <gtest/gtest.h>

#include "bridge.h"
#include "input_devices.h"
#include "sensor.h"

namespace {

// Checks how input devices are recognised from their descriptions, how capability bits are read
// from the kernel's text form, and what a Sensor reports before it is started. The device tests
// build a QBDeviceDescription, often from multitouchMouse(), change a few fields and ask
// mouseService() or QBHasSensorAxes(). The first decides whether a device counts as a Magic Mouse,
// the second whether it has the multitouch axes, and a device can pass the first without the
// second.
QBDeviceDescription multitouchMouse(std::string name) {
    QBDeviceDescription d;
    d.name = std::move(name);
    d.relX = d.relY = d.buttonLeft = true;
    d.mtPositionX = d.mtPositionY = d.mtSlot = d.mtTrackingId = true;
    return d;
}

TEST(MouseService, DeviceTable) {
    // Nothing but the name is set, so the name alone has to be enough, without axes or buttons.
    QBDeviceDescription plainNamed;
    plainNamed.name = "Quiet MAGIC mouse 2 of Ana";
    QBDeviceDescription trackpad = multitouchMouse("Apple Inc. Magic Trackpad");
    // The remaining flags equal those of the accepted "BT Mouse 0269", so without a matching name
    // the missing relative axes decide.
    trackpad.relX = trackpad.relY = false; // a touchpad reports absolute positions only
    QBDeviceDescription keyboard;
    keyboard.name = "AT Translated Set 2 keyboard";
    QBDeviceDescription plainMouse;
    plainMouse.name = "Logitech USB Optical Mouse";
    plainMouse.relX = plainMouse.relY = plainMouse.buttonLeft = true;
    QBDeviceDescription clone = multitouchMouse("Magic Mouse");
    clone.mtPositionX = clone.mtPositionY = false;
    // The name still matches exactly; the mark as the program's own device must win over it, or
    // the program would take its own clone as a source.
    clone.ours = true;
    // The USB-C model as the generic driver makes it (before Linux 6.16): a plain mouse,
    // with whatever name its owner gave it over Bluetooth; and a trackpad's ids.
    QBDeviceDescription usbCGeneric;
    usbCGeneric.name = "Ana's mouse";
    usbCGeneric.relX = usbCGeneric.relY = usbCGeneric.buttonLeft = true;
    // Bus 0x0005 is Bluetooth and 0x0003 is USB. The owner's name says nothing about the model, so
    // bus, vendor and product have to identify it together.
    usbCGeneric.bus = 0x0005;
    usbCGeneric.vendor = 0x004c;
    usbCGeneric.product = 0x0323;
    // Same product on the cable: bus and vendor change as a pair, because the vendor number
    // differs between the two buses.
    QBDeviceDescription usbCOnCable = usbCGeneric;
    usbCOnCable.bus = 0x0003;
    usbCOnCable.vendor = 0x05ac;
    QBDeviceDescription usbCWrongVendor = usbCGeneric;
    usbCWrongVendor.vendor = 0x05ac; // Apple's USB vendor over Bluetooth: no model has it
    QBDeviceDescription trackpadIds = usbCGeneric;
    // Only the product differs from the accepted mouse, so a matching bus and vendor must not be
    // enough.
    trackpadIds.product = 0x0324;
    QBDeviceDescription cloneWithIds = usbCGeneric;
    // The same rule as for the named clone, here against a match by ids.
    cloneWithIds.ours = true;
    QBDeviceDescription ownOutput;
    ownOutput.name = "Quillbrook virtual input";
    ownOutput.relX = ownOutput.relY = ownOutput.buttonLeft = true;
    ownOutput.ours = true;

    struct Case {
        const char* what;
        QBDeviceDescription device;
        bool magicMouse;
    };
    const Case cases[] = {
        {"named, any letter case, text around", plainNamed, true},
        {"exact name", multitouchMouse("Magic Mouse"), true},
        {"multitouch mouse without the name", multitouchMouse("BT Mouse 0269"), true},
        {"trackpad", trackpad, false},
        {"keyboard", keyboard, false},
        {"ordinary mouse", plainMouse, false},
        {"the program's clone, whatever its name", clone, false},
        {"the program's output device", ownOutput, false},
        {"USB-C model on the generic driver, Bluetooth", usbCGeneric, true},
        {"USB-C model on the generic driver, USB", usbCOnCable, true},
        {"USB-C product with a vendor of the other bus", usbCWrongVendor, false},
        {"USB-C trackpad's ids", trackpadIds, false},
        {"the program's clone of the USB-C model", cloneWithIds, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mouseService(c.device), c.magicMouse) << c.what;
    }
    // Two spaces between the words: the name must contain "Magic Mouse" with a single space, and
    // no other field is set that could make it match.
    QBDeviceDescription splitName;
    splitName.name = "Magic  Mouse";
    EXPECT_FALSE(mouseService(splitName));
}

TEST(MouseService, SensorAxes) {
    EXPECT_TRUE(QBHasSensorAxes(multitouchMouse("Magic Mouse")));
    QBDeviceDescription noSlots = multitouchMouse("Magic Mouse");
    // Positions and tracking id stay set, so the missing slot axis alone must make the answer
    // false.
    noSlots.mtSlot = false; // protocol A only
    EXPECT_FALSE(QBHasSensorAxes(noSlots));
    QBDeviceDescription named;
    // Recognised by name, yet without any multitouch axis: callers have to ask both questions.
    named.name = "Magic Mouse";
    EXPECT_TRUE(mouseService(named));
    EXPECT_FALSE(QBHasSensorAxes(named));
}

// The text holds hexadecimal words, highest first, so the last one carries bits 0 to 63. The
// strings assume 64-bit words. In keys, 70000 is the fifth word from the right and starts at bit
// 256; its bits 16 to 18 are therefore codes 272 to 274, BTN_LEFT to BTN_MIDDLE.
TEST(CapabilityBitmap, WordsOfTheKernelLong) {
    using qb::detail::capabilityBit;
    // A Magic Mouse: keys BTN_LEFT/RIGHT/MIDDLE, REL_X/Y/WHEEL/HWHEEL + hi-res, MT axes.
    const char* keys = "70000 0 0 0 0\n";
    // Hex 1943 sets bits 0, 1, 6, 8, 11 and 12; REL_Z is bit 2 and stays clear.
    const char* rels = "1943\n";
    // A single word with bits 47 to 49, 52 to 54 and 57 set. ABS_MT_SLOT is 47, the positions are
    // 53 and 54, and the tracking id is 57; ABS_MT_PRESSURE, 58, is just past the last one.
    const char* abs = "273800000000000\n";
    EXPECT_TRUE(capabilityBit(keys, BTN_LEFT));
    EXPECT_TRUE(capabilityBit(keys, BTN_MIDDLE));
    EXPECT_FALSE(capabilityBit(keys, BTN_SIDE));
    EXPECT_FALSE(capabilityBit(keys, KEY_A));
    EXPECT_TRUE(capabilityBit(rels, REL_X));
    EXPECT_TRUE(capabilityBit(rels, REL_Y));
    EXPECT_TRUE(capabilityBit(rels, REL_WHEEL_HI_RES));
    EXPECT_FALSE(capabilityBit(rels, REL_Z));
    EXPECT_TRUE(capabilityBit(abs, ABS_MT_SLOT));
    EXPECT_TRUE(capabilityBit(abs, ABS_MT_POSITION_X));
    EXPECT_TRUE(capabilityBit(abs, ABS_MT_POSITION_Y));
    EXPECT_TRUE(capabilityBit(abs, ABS_MT_TRACKING_ID));
    EXPECT_FALSE(capabilityBit(abs, ABS_X));
    EXPECT_FALSE(capabilityBit(abs, ABS_MT_PRESSURE));
    // A code beyond the words given, or text that is not hexadecimal, reads as a bit that is not
    // set.
    EXPECT_FALSE(capabilityBit("", BTN_LEFT));
    EXPECT_FALSE(capabilityBit("0", REL_X));
    EXPECT_FALSE(capabilityBit("zz", REL_X));
}

// The status is compared as text, so it must be readable before any start, and stop() must not
// replace it with another state.
TEST(Sensor, StatusBeforeAnyStart) {
    qb::Sensor sensor{qb::MainThreadPost{}};
    EXPECT_STREQ(sensor.status(), "sensor.not_started");
    EXPECT_EQ(sensor.statusError(), 0);
    sensor.stop(); // nothing connected: changes nothing
    EXPECT_STREQ(sensor.status(), "sensor.not_started");
    EXPECT_FALSE(sensor.grabEnabled());
    // There is no clone before a start, so users of cloneNode() have to expect null.
    EXPECT_EQ(sensor.cloneNode(), nullptr);
    EXPECT_EQ(QBIsMouseSender(0), 0);
}

} // namespace
