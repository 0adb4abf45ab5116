#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the shipped udev rule: it may only tag nodes with "uaccess", and, evaluated the way
udev evaluates a rule line against a device and its parents, it tags exactly /dev/uinput, the
event nodes of the Magic Mouse models (the USB-C one's also under hid-generic) and the hidraw
nodes of the mice whose touch reports the program may switch on (the Bluetooth ones under
hid-magicmouse, the USB-C model under hid-generic), and none of the devices around them (the
mouse's other nodes, the trackpads that share its driver, look-alike virtual devices, uhid).

Usage: check_udev_rule.py RULES_FILE
"""

import fnmatch
import os
import re
import sys

# Keys the rule may use, and how. Matching keys are compared with "==" only; a negation or any
# other key (MODE, GROUP, OWNER, RUN, IMPORT, PROGRAM, ENV, GOTO, ATTRS, ...) fails the check,
# since it either grants more than the tag or is beyond what this evaluator models.
DEVICE_KEYS = {"SUBSYSTEM", "KERNEL"}
PARENT_KEYS = {"SUBSYSTEMS", "KERNELS", "DRIVERS"}
ALLOWED_ASSIGNMENTS = {("TAG", "+=", "uaccess"), ("OPTIONS", "+=", "static_node=uinput")}
LAST_RULES_FILE = "73-seat-late.rules"  # turns the uaccess tag into an ACL

TOKEN = re.compile(
    r'\s*(?P<key>[A-Z_]+)(?:\{(?P<attr>[^}]*)\})?\s*(?P<op>==|!=|\+=|-=|:=|=)\s*'
    r'"(?P<value>(?:[^"\\]|\\.)*)"\s*(?:,|$)')


class RuleError(Exception):
    pass


def parse(text):
    """The rule lines as lists of (key, op, value), with their line numbers."""
    lines, pending, start = [], "", 0
    for number, raw in enumerate(text.splitlines(), 1):
        if not pending:
            start = number
        stripped = raw.strip()
        if not pending and (not stripped or stripped.startswith("#")):
            continue
        if stripped.endswith("\\"):
            pending += stripped[:-1] + " "
            continue
        line, pending = pending + stripped, ""
        tokens, position = [], 0
        while position < len(line):
            match = TOKEN.match(line, position)
            if not match or match.end() == position:
                raise RuleError(f"line {start}: cannot read {line[position:]!r}")
            if match.group("attr") is not None:
                raise RuleError(f"line {start}: key {match.group('key')}{{...}} is not allowed")
            tokens.append((match.group("key"), match.group("op"), match.group("value")))
            position = match.end()
        lines.append((start, tokens))
    if pending:
        raise RuleError("the file ends inside a continued line")
    return lines


def check_keys(lines):
    for number, tokens in lines:
        assigns = [t for t in tokens if t[1] != "=="]
        if not assigns:
            raise RuleError(f"line {number}: matches without assigning anything")
        for key, op, value in tokens:
            if op == "==":
                if key not in DEVICE_KEYS | PARENT_KEYS:
                    raise RuleError(f"line {number}: match key {key} is not allowed")
            elif (key, op, value) not in ALLOWED_ASSIGNMENTS:
                raise RuleError(f'line {number}: {key}{op}"{value}" is not allowed')
        if not any(key == "SUBSYSTEM" for key, _, _ in tokens) or \
                not any(key == "KERNEL" for key, _, _ in tokens):
            raise RuleError(f"line {number}: must name both SUBSYSTEM and KERNEL")


def glob(pattern, text):
    # udev patterns: shell globs, "|" separating alternatives; case-sensitive.
    return text is not None and any(fnmatch.fnmatchcase(text, alt) for alt in pattern.split("|"))


def tags(lines, device):
    """The tags the rule gives `device`: a dict with subsystem, kernel and a chain of parents
    (each with subsystem, kernel and driver), nearest first. As in udev, all the parent keys of
    one line must hold for one and the same device of the chain, the device itself included."""
    result = set()
    chain = [device] + device.get("parents", [])
    for _, tokens in lines:
        matches = [t for t in tokens if t[1] == "=="]
        own = [t for t in matches if t[0] in DEVICE_KEYS]
        up = [t for t in matches if t[0] in PARENT_KEYS]
        field = {"SUBSYSTEM": "subsystem", "KERNEL": "kernel", "SUBSYSTEMS": "subsystem",
                 "KERNELS": "kernel", "DRIVERS": "driver"}
        if not all(glob(value, device.get(field[key])) for key, _, value in own):
            continue
        if up and not any(all(glob(value, parent.get(field[key])) for key, _, value in up)
                          for parent in chain):
            continue
        result |= {value for key, op, value in tokens if key == "TAG" and op == "+="}
    return result


def hid(bus, vendor, product, driver, instance=1):
    return {"subsystem": "hid", "kernel": f"{bus}:{vendor}:{product}.{instance:04X}",
            "driver": driver}


BT_HOST = [{"subsystem": "bluetooth", "kernel": "hci0:256"},
           {"subsystem": "bluetooth", "kernel": "hci0"},
           {"subsystem": "usb", "kernel": "1-1:1.0", "driver": "btusb"},
           {"subsystem": "usb", "kernel": "1-1", "driver": "usb"}]
USB_PORT = [{"subsystem": "usb", "kernel": "1-2:1.0", "driver": "usbhid"},
            {"subsystem": "usb", "kernel": "1-2", "driver": "usb"}]


def input_nodes(hid_device, host, number):
    """The nodes the input layer makes for one HID device: eventN, mouseN and the hidraw
    node, with their sysfs parents as the kernel lays them out."""
    input_dev = {"subsystem": "input", "kernel": f"input{number}"}
    parents = [input_dev, hid_device] + host
    return {
        "event": {"subsystem": "input", "kernel": f"event{number}", "parents": parents},
        "mouse": {"subsystem": "input", "kernel": f"mouse{number}", "parents": parents},
        "hidraw": {"subsystem": "hidraw", "kernel": f"hidraw{number}",
                   "parents": [hid_device] + host},
    }


def cases():
    """(description, device, whether it must get uaccess)."""
    table = []
    # (name, ids, host, drivers whose event node is granted, drivers whose hidraw node is)
    magic, generic = "magicmouse", "hid-generic"
    mice = [("Magic Mouse, Bluetooth", ("0005", "05AC", "030D"), BT_HOST, {magic}, {magic}),
            ("Magic Mouse 2, Bluetooth", ("0005", "004C", "0269"), BT_HOST, {magic}, {magic}),
            ("Magic Mouse 2, USB", ("0003", "05AC", "0269"), USB_PORT, {magic}, set()),
            ("USB-C Magic Mouse, Bluetooth", ("0005", "004C", "0323"), BT_HOST,
             {magic, generic}, {magic, generic}),
            ("USB-C Magic Mouse, USB", ("0003", "05AC", "0323"), USB_PORT,
             {magic, generic}, {generic})]
    for number, (name, ids, host, events, raws) in enumerate(mice, 10):
        for offset, driver in ((0, magic), (20, None), (40, generic)):
            bound = driver or "no driver"
            nodes = input_nodes(hid(*ids, driver, number + offset), host, number + offset)
            table.append((f"{name} on {bound}: event node", nodes["event"], driver in events))
            table.append((f"{name} on {bound}: legacy mouse node", nodes["mouse"], False))
            table.append((f"{name} on {bound}: hidraw node", nodes["hidraw"], driver in raws))
        # A uinput device that copies the mouse's name and ids (as a remapper's clone does)
        # has no HID parent.
        clone = {"subsystem": "input", "kernel": f"event{number + 60}",
                 "parents": [{"subsystem": "input", "kernel": f"input{number + 60}"}]}
        table.append((f"{name}: virtual look-alike", clone, False))
        # Another instance of the same mouse (a second mouse, or the same one reconnected).
        again = input_nodes(hid(*ids, magic, 0x1A3), host, number + 80)
        table.append((f"{name}, reconnected", again["event"], True))
    trackpads = [("Magic Trackpad, Bluetooth", ("0005", "05AC", "030E"), BT_HOST),
                 ("Magic Trackpad 2, USB", ("0003", "05AC", "0265"), USB_PORT),
                 ("Magic Trackpad 2, Bluetooth", ("0005", "004C", "0265"), BT_HOST),
                 ("Magic Trackpad 2 (0324), USB", ("0003", "05AC", "0324"), USB_PORT),
                 ("Magic Trackpad 2 (0324), Bluetooth", ("0005", "004C", "0324"), BT_HOST)]
    for number, (name, ids, host) in enumerate(trackpads, 100):
        for offset, driver in ((0, "magicmouse"), (20, "hid-generic")):
            nodes = input_nodes(hid(*ids, driver, number + offset), host, number + offset)
            table.append((f"{name} on {driver}: event node", nodes["event"], False))
            table.append((f"{name} on {driver}: hidraw node", nodes["hidraw"], False))
    others = [("Apple keyboard", ("0005", "05AC", "0250"), "apple", BT_HOST),
              ("Apple keyboard, USB", ("0003", "05AC", "0250"), "apple", USB_PORT),
              ("generic USB mouse", ("0003", "046D", "C077"), "hid-generic", USB_PORT),
              ("Magic Mouse ids on another bus", ("0006", "05AC", "030D"), "magicmouse", [])]
    for number, (name, ids, driver, host) in enumerate(others, 200):
        nodes = input_nodes(hid(*ids, driver, number), host, number)
        table.append((f"{name}: event node", nodes["event"], False))
        table.append((f"{name}: hidraw node", nodes["hidraw"], False))
    table.append(("AT keyboard", {"subsystem": "input", "kernel": "event0", "parents": [
        {"subsystem": "input", "kernel": "input0"},
        {"subsystem": "serio", "kernel": "serio0", "driver": "atkbd"}]}, False))
    virtual_misc = [{"subsystem": None, "kernel": "misc"}]
    table.append(("/dev/uinput", {"subsystem": "misc", "kernel": "uinput",
                                  "parents": virtual_misc}, True))
    for name in ("uhid", "fuse", "tun", "vhost-net", "userfaultfd", "kvm"):
        table.append((f"/dev/{name}", {"subsystem": "misc", "kernel": name,
                                       "parents": virtual_misc}, False))
    table.append(("a uinput-named input device", {"subsystem": "input", "kernel": "uinput"},
                  False))
    return table


def main():
    path = sys.argv[1]
    failures = []
    name = os.path.basename(path)
    if not name < LAST_RULES_FILE:
        failures.append(f"{name} does not sort before {LAST_RULES_FILE}: the tag would come "
                        "too late to become an ACL")
    try:
        with open(path, encoding="utf-8") as handle:
            lines = parse(handle.read())
        check_keys(lines)
    except RuleError as error:
        print(f"FAIL: {path}: {error}")
        return 1
    for description, device, granted in cases():
        got = "uaccess" in tags(lines, device)
        if got != granted:
            failures.append(f"{description}: {'tagged' if got else 'not tagged'}, expected "
                            f"{'uaccess' if granted else 'nothing'}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"{path}: only /dev/uinput and the Magic Mice's event and hidraw nodes get uaccess")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
