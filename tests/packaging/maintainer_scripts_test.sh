#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package's postinst, case by case, with stand-ins for udevadm and modprobe that
# record how they were called: with a udev daemon present it loads uinput and applies the rule
# to the uinput and input event nodes; in a chroot or image build (no udev control socket), for
# another root (DPKG_ROOT) and for the actions that need nothing, it calls nothing, and it
# never fails. Runs in a private mount namespace whose /run is a scratch tmpfs, where the
# control socket is made or left out.
#
#   maintainer_scripts_test.sh DEBIAN_DIR   (the directory with postinst)
# Exit status 77 (skipped) without root or unshare.
set -euo pipefail
readonly SKIP=77
scripts=$(realpath "$1")

[[ $(id -u) -eq 0 ]] || { echo "SKIPPED: needs root for a private mount namespace"; exit $SKIP; }
unshare -m true 2>/dev/null || { echo "SKIPPED: cannot unshare a mount namespace"; exit $SKIP; }
if [[ ${QB_IN_NAMESPACE:-} != 1 ]]; then
    exec env QB_IN_NAMESPACE=1 unshare -m --propagation private bash "$0" "$@"
fi
mount -t tmpfs qb-run /run

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in udevadm modprobe; do
    cat >"$work/bin/$tool" <<EOF
#!/bin/sh
echo "$tool \$*" >>"$work/calls"
exit \${QB_FAKE_STATUS:-0}
EOF
    chmod +x "$work/bin/$tool"
done

with_udev() { [[ -S /run/udev/control ]] || { mkdir -p /run/udev && python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' /run/udev/control; }; }
without_udev() { rm -rf /run/udev; }

readonly APPLY="modprobe uinput
udevadm control --reload-rules
udevadm trigger --action=change --subsystem-match=misc --sysname-match=uinput
udevadm trigger --action=change --subsystem-match=input --sysname-match=event*"

failures=0
# script | its arguments | udev | DPKG_ROOT | exit status of the tools | the calls expected
cases=(
    "postinst|configure|with||0|$APPLY"
    "postinst|configure 0.2.0-1|with||0|$APPLY"
    "postinst|configure|with||1|$APPLY"
    "postinst|configure|without||0|"
    "postinst|configure|with|/srv/image|0|"
    "postinst|abort-upgrade 0.2.0-1|with||0|"
    "postinst|triggered|with||0|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r script arguments udev root tools _ <<<"$case"
    expected=${case##*|}
    "${udev}_udev"
    : >"$work/calls"
    status=0
    # shellcheck disable=SC2086 # the arguments are words
    env -i PATH="$work/bin:/usr/bin:/bin" QB_FAKE_STATUS="$tools" ${root:+DPKG_ROOT=$root} \
        sh "$scripts/$script" $arguments >"$work/out" 2>&1 || status=$?
    label="$script $arguments (udev: $udev${root:+, DPKG_ROOT=$root}, tools exit $tools)"
    if [[ $status -ne 0 ]]; then
        echo "FAIL: $label ended with status $status: $(cat "$work/out")"
        failures=$((failures + 1))
    elif [[ $(cat "$work/calls") != "$expected" ]]; then
        echo "FAIL: $label called:"
        sed 's/^/    /' "$work/calls"
        echo "  expected:"
        sed 's/^/    /' <<<"$expected"
        failures=$((failures + 1))
    fi
done
[[ $failures -eq 0 ]] || exit 1
echo "postinst: ${#cases[@]} cases hold"
