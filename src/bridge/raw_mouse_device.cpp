// SPDX-License-Identifier: GPL-3.0-or-later
#include "raw_mouse_device.h"

#include <libevdev/libevdev.h>

namespace qb::detail {

// Builds an in-memory libevdev device from an identity and the driver's code tables, then keeps
// its state current as events are applied to it. No file descriptor is involved, so the device
// knows only what these functions set.
void LibevdevDeleter::operator()(libevdev* dev) const noexcept {
    libevdev_free(dev);
}

LibevdevPtr makeRawMouseDevice(const RawMouseIdentity& identity,
                               const DriverParameters& parameters) {
    LibevdevPtr dev(libevdev_new());
    if (!dev) {
        return dev;
    }
    libevdev_set_name(dev.get(), identity.name.c_str());
    libevdev_set_id_bustype(dev.get(), identity.bus);
    libevdev_set_id_vendor(dev.get(), identity.vendor);
    libevdev_set_id_product(dev.get(), identity.product);
    libevdev_set_id_version(dev.get(), identity.version);
    bool ok = true;
    // Once one code is refused, `ok` stays false and short-circuits every later enable call, in
    // this loop and the ones below.
    for (const std::uint16_t code : magicMouseKeys(parameters)) {
        ok = ok && libevdev_enable_event_code(dev.get(), EV_KEY, code, nullptr) == 0;
    }
    for (const std::uint16_t code : magicMouseRels(parameters)) {
        ok = ok && libevdev_enable_event_code(dev.get(), EV_REL, code, nullptr) == 0;
    }
    for (const std::uint16_t code : magicMouseMscs(parameters)) {
        ok = ok && libevdev_enable_event_code(dev.get(), EV_MSC, code, nullptr) == 0;
    }
    // libevdev needs an `input_absinfo` to enable an EV_ABS code; the fields not set here stay
    // zero.
    for (const AbsAxis& axis : magicMouseAbsAxes()) {
        input_absinfo info{};
        info.minimum = axis.minimum;
        info.maximum = axis.maximum;
        info.fuzz = axis.fuzz;
        info.resolution = axis.resolution;
        ok = ok && libevdev_enable_event_code(dev.get(), EV_ABS, axis.code, &info) == 0;
    }
    if (!ok) {
        // Returning early frees the half-built device through `dev`'s deleter.
        return nullptr;
    }
    // Runs after the axes are enabled, since the slot count comes from ABS_MT_SLOT's range. Zero
    // is a valid tracking id, so a free slot needs -1.
    for (int slot = 0; slot < libevdev_get_num_slots(dev.get()); ++slot) {
        libevdev_set_slot_value(dev.get(), static_cast<unsigned>(slot), ABS_MT_TRACKING_ID, -1);
    }
    libevdev_set_event_value(dev.get(), EV_ABS, ABS_MT_SLOT, 0);
    return dev;
}

void applyEvents(libevdev* device, std::span<const input_event> events) {
    for (const input_event& event : events) {
        // SYN events only delimit packets and hold no value to store. Codes the device lacks are
        // refused by libevdev, and the remaining events still apply.
        if (event.type != EV_SYN) {
            libevdev_set_event_value(device, event.type, event.code, event.value);
        }
    }
}

} // namespace qb::detail
