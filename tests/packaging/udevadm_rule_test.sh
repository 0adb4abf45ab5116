#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the shipped udev rule through udev itself (`udevadm test`, which parses every rules file
# and evaluates them against a real device of this machine):
#   - udev reads the file and reports nothing about any of its lines;
#   - for every misc device, input event node and hidraw node this machine has, the rule adds
#     the uaccess tag only to /dev/uinput and to nodes of a Magic Mouse (HID device
#     BUS:VENDOR:PRODUCT one of the five ids), comparing the tags with and without the rule.
# Everything happens in a private mount namespace with /run/udev and /dev on scratch tmpfs, so
# the machine's udev database, device nodes and rules stay as they are.
#
#   udevadm_rule_test.sh RULES_FILE
# Exit status 77 (skipped) without root, unshare or udevadm.
set -euo pipefail
readonly SKIP=77
rule=$(realpath "$1")
name=$(basename "$rule")

command -v udevadm >/dev/null || { echo "SKIPPED: udevadm is not installed"; exit $SKIP; }
[[ $(id -u) -eq 0 ]] || { echo "SKIPPED: needs root for a private mount namespace"; exit $SKIP; }
unshare -m true 2>/dev/null || { echo "SKIPPED: cannot unshare a mount namespace"; exit $SKIP; }

if [[ ${QB_IN_NAMESPACE:-} != 1 ]]; then
    exec env QB_IN_NAMESPACE=1 unshare -m --propagation private bash "$0" "$@"
fi

# Inside the namespace from here on. udevadm test writes the device database under /run/udev
# and creates symbolic links under /dev: both go to scratch tmpfs here, with the few real nodes
# that the shell and udevadm need bound back in.
work=$(mktemp -d)
trap 'umount -l "$work/realdev" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/realdev"
mount --bind /dev "$work/realdev"
mount -t tmpfs qb-dev /dev
for node in null zero random urandom; do
    touch "/dev/$node" && mount --bind "$work/realdev/$node" "/dev/$node"
done
ln -s /proc/self/fd /dev/fd
mount -t tmpfs qb-run /run
mkdir -p /run/udev/rules.d

tags_of() { # device path -> the TAGS= value udevadm test reports
    # Tags stick to a device in its database entry: start each run without one.
    rm -rf /run/udev/data /run/udev/tags
    udevadm test --action=add "$1" 2>/dev/null | sed -n 's/^TAGS=//p' | tr ':' '\n' | sed '/^$/d' | sort
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 1. Parsing. Any message naming the file and a line number is a complaint about that line.
cp "$rule" "/run/udev/rules.d/$name"
probe_device=
for candidate in /sys/class/misc/* /sys/class/input/event* /sys/class/mem/null; do
    [[ -e $candidate ]] && { probe_device=$candidate; break; }
done
[[ -n $probe_device ]] || { echo "SKIPPED: no device in /sys to run udevadm test on"; exit $SKIP; }
udevadm test --action=add "$probe_device" >"$work/parse.log" 2>&1 || true
grep -q "Reading rules file: /run/udev/rules.d/$name" "$work/parse.log" ||
    fail "udevadm did not read the rule (see below)"
if grep -n "/run/udev/rules.d/$name:[0-9]" "$work/parse.log"; then
    fail "udevadm complains about the lines above"
fi

# 2. What the rule adds, device by device: with the file, and with it masked (an empty file of
# the same name also hides an installed copy in /usr/lib/udev/rules.d).
magic_mouse_ids='^(0005:05AC:030D|0005:004C:0269|0003:05AC:0269|0005:004C:0323|0003:05AC:0323)\.'
magic_mouse_event_node() { # sysfs device path of an input event node
    local hid
    hid=$(basename "$(realpath "$1/device/device" 2>/dev/null)" 2>/dev/null) || return 1
    [[ $hid =~ $magic_mouse_ids ]]
}
magic_mouse_hidraw_node() { # sysfs device path of a hidraw node
    local hid
    hid=$(basename "$(realpath "$1/device" 2>/dev/null)" 2>/dev/null) || return 1
    [[ $hid =~ $magic_mouse_ids ]]
}
checked=0
for device in /sys/class/misc/* /sys/class/input/event* /sys/class/hidraw/*; do
    [[ -e $device ]] || continue
    cp "$rule" "/run/udev/rules.d/$name"
    with=$(tags_of "$device")
    : >"/run/udev/rules.d/$name"
    without=$(tags_of "$device")
    added=$(comm -13 <(echo "$without") <(echo "$with") | paste -sd ' ')
    kernel=$(basename "$device")
    if [[ $kernel == uinput ]] || { [[ $kernel == event* ]] && magic_mouse_event_node "$device"; } ||
        { [[ $kernel == hidraw* ]] && magic_mouse_hidraw_node "$device"; }; then
        grep -qx uaccess <<<"$with" ||
            fail "$device: the rule should give it uaccess, it has tags: ${with//$'\n'/ }"
    elif [[ -n $added ]]; then
        fail "$device: the rule adds the tags $added"
    fi
    checked=$((checked + 1))
done
if [[ $failures -ne 0 ]]; then
    echo "--- udevadm test $probe_device, with the rule:"
    grep -v "^Reading rules file: /usr" "$work/parse.log" | tail -40
    exit 1
fi
echo "udevadm read $name without complaint; of the $checked misc, input event and hidraw" \
     "devices of this machine it tags only /dev/uinput and Magic Mouse nodes"
