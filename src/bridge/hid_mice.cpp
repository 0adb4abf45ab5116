// SPDX-License-Identifier: GPL-3.0-or-later
#include "hid_mice.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <libudev.h>

#include "udev_handles.h"

namespace qb::detail {

namespace {

// Needs exactly four hex digits, all consumed: "004C" gives 0x4c. On false `out` may still have
// been written, since "00G1" stores 0 before the check of the end fails.
bool hex16(std::string_view text, std::uint16_t& out) {
    if (text.size() != 4) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> readBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first child node of `subsystem` (and sysname prefix) below the HID device.
UdevDevice firstChild(udev* context, udev_device* parent, const char* subsystem,
                      const char* sysnamePattern) {
    // The conditions add up: a node has to be below the parent, in the subsystem and match the
    // name pattern. A failure at any step gives the same null as finding no node.
    const UdevEnumerate enumerate(udev_enumerate_new(context));
    if (!enumerate || udev_enumerate_add_match_parent(enumerate.get(), parent) < 0 ||
        udev_enumerate_add_match_subsystem(enumerate.get(), subsystem) < 0 ||
        udev_enumerate_add_match_sysname(enumerate.get(), sysnamePattern) < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return nullptr;
    }
    // The names belong to the enumeration and come in its order, so they are copied and sorted to
    // make the choice repeatable. The order is that of strings: event10 sorts before event9.
    std::vector<std::string> paths;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        paths.emplace_back(udev_list_entry_get_name(entry));
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        UdevDevice child(udev_device_new_from_syspath(context, path.c_str()));
        // A child may have gone since the scan, or have no device node; the next path is then
        // tried.
        if (child && udev_device_get_devnode(child.get()) != nullptr) {
            return child;
        }
    }
    return nullptr;
}

// The ids are checked first, so other HID devices are turned away before their children are
// searched or their descriptor is read. The strings are copied into the result, which can
// therefore outlive the udev handles. Missing nodes, driver or descriptor do not fail the call;
// they leave their members empty for driveOf to judge.
std::optional<HidMouse> describe(udev* context, udev_device* hid) {
    HidMouse mouse;
    mouse.sysname = udev_device_get_sysname(hid);
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    if (!parseHidSysname(mouse.sysname, bus, vendor, product)) {
        return std::nullopt;
    }
    const auto kind = magicMouseKind(bus, vendor, product);
    if (!kind) {
        return std::nullopt;
    }
    mouse.kind = *kind;
    mouse.syspath = udev_device_get_syspath(hid);
    // udev returns null while no driver is bound, and a std::string must not be built from null.
    const char* driver = udev_device_get_driver(hid);
    mouse.driver = driver != nullptr ? driver : "";
    const char* name = udev_device_get_property_value(hid, "HID_NAME");
    mouse.name = name != nullptr ? name : "";
    if (const auto raw = firstChild(context, hid, "hidraw", "hidraw*")) {
        mouse.hidrawNode = udev_device_get_devnode(raw.get());
    }
    // The path and the device number come from the same udev device, so they describe one node;
    // without a node the number stays 0.
    if (const auto event = firstChild(context, hid, "input", "event*")) {
        mouse.eventNode = udev_device_get_devnode(event.get());
        mouse.eventDevnum = udev_device_get_devnum(event.get());
    }
    const auto descriptor = readBinary(mouse.syspath + "/report_descriptor");
    // A descriptor that is unreadable or malformed leaves the list empty, so findReport finds no
    // touch report later.
    if (auto reports = parseReportDescriptor(descriptor)) {
        mouse.reports = std::move(*reports);
    }
    return mouse;
}

} // namespace

// "0005:004C:0323.0004" gives 0x0005, 0x004c and 0x0323; what follows the dot is not checked. The
// length test comes first because the separators are read by index. On false some of the outputs
// may already be set.
bool parseHidSysname(const std::string& sysname, std::uint16_t& bus, std::uint16_t& vendor,
                     std::uint16_t& product) noexcept {
    // BBBB:VVVV:PPPP.NNNN, in upper-case hex as the kernel names it.
    if (sysname.size() < 15 || sysname[4] != ':' || sysname[9] != ':' || sysname[14] != '.') {
        return false;
    }
    const std::string_view view(sysname);
    return hex16(view.substr(0, 4), bus) && hex16(view.substr(5, 4), vendor) &&
           hex16(view.substr(10, 4), product);
}

// An empty vector means that udev answered and no Magic Mouse is present, while nothing means that
// udev failed, so callers can tell the two apart.
std::optional<std::vector<HidMouse>> enumerateHidMice() {
    const Udev context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    const UdevEnumerate enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hid") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return std::nullopt;
    }
    std::vector<HidMouse> mice;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const UdevDevice hid(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!hid) {
            continue; // gone between the scan and now
        }
        if (auto mouse = describe(context.get(), hid.get())) {
            mice.push_back(std::move(*mouse));
        }
    }
    std::sort(mice.begin(), mice.end(),
              [](const HidMouse& a, const HidMouse& b) { return a.sysname < b.sysname; });
    return mice;
}

// A udev failure, a directory that is gone and a device with other ids all give the same empty
// result.
std::optional<HidMouse> describeHidMouse(const std::string& syspath) {
    const Udev context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    const UdevDevice hid(udev_device_new_from_syspath(context.get(), syspath.c_str()));
    if (!hid) {
        return std::nullopt;
    }
    return describe(context.get(), hid.get());
}

std::optional<HidMouse> hidMouseOfEventNode(const std::string& eventNode) {
    const Udev context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    // Keeps what follows the last slash: "/dev/input/event5" becomes "event5". Without a slash,
    // rfind gives npos, adding 1 wraps to 0, and the whole string is used.
    const UdevDevice event(udev_device_new_from_subsystem_sysname(
        context.get(), "input", eventNode.substr(eventNode.rfind('/') + 1).c_str()));
    if (!event) {
        return std::nullopt;
    }
    // The parent is borrowed from `event`, which has to stay alive through describe; it gets no
    // handle of its own, as that would release it twice.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(event.get(), "hid", nullptr);
    if (hid == nullptr) {
        return std::nullopt;
    }
    return describe(context.get(), hid);
}

// The kernel driver is tested first, so its mouse gets that answer even when its descriptor could
// not be read or a node is missing.
MouseDrive driveOf(const HidMouse& mouse) noexcept {
    if (mouse.driver == "magicmouse") {
        return MouseDrive::kernelDriver;
    }
    const bool declared =
        findReport(mouse.reports, HidReportType::input, mouse.kind.touchReport) != nullptr;
    // Raw driving needs all four: a bound driver, the declared touch report, the hidraw node to
    // read and the event node to grab. A node that has not appeared yet also gives plainOnly, so
    // the answer can change once the mouse is described again.
    if (mouse.driver.empty() || !declared || mouse.hidrawNode.empty() || mouse.eventNode.empty()) {
        return MouseDrive::plainOnly;
    }
    return MouseDrive::rawHid;
}

bool pointerSurvivesSwitchOn(const HidMouse& mouse) noexcept {
    if (mouse.kind.switchOn.empty()) {
        return true; // nothing is switched: the mouse reports as it did before
    }
    // A report that is not declared counts as a pointer that does not survive. An unreadable
    // descriptor ends here too, as its list of reports is empty.
    const HidReport* report =
        findReport(mouse.reports, HidReportType::input, mouse.kind.touchReport);
    return report != nullptr && genericPointerFromTouchReport(*report);
}

} // namespace qb::detail
