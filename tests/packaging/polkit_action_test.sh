#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The polkit action the package ships, as polkit reads it: valid against polkit's own DTD, and
# loaded by a real polkitd (on a system bus of its own, with the action directory bound over
# /usr/share/polkit-1/actions in a mount namespace of its own) so that pkaction reports it:
# the user at the seat may run the helper without a password, everyone else needs an
# administrator, and only as "<helper> apply".
#   polkit_action_test.sh POLICY_TEMPLATE HELPER_PATH PROJECT_URL
# Exit 77 (skipped) where the machine lacks what the check needs; the DTD check runs wherever
# xmllint and polkit's DTD are.
set -uo pipefail
template=$1 helper=$2 url=$3
id=io.github.quillbrook.Quillbrook.apply-device-access
SKIP=77
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # polkitd drops to its own user, which must reach the bus
mkdir -p "$work/actions"
policy=$work/actions/io.github.quillbrook.Quillbrook.policy
sed -e "s#@QB_PROJECT_URL@#$url#" -e "s#@QB_DEVICE_ACCESS_HELPER@#$helper#" "$template" >"$policy"
grep -q '@' <(grep -v 'xml\|http' "$policy") && fail "a placeholder is left in the policy"

dtd=/usr/share/polkit-1/policyconfig-1.dtd
if ! command -v xmllint >/dev/null || [[ ! -f $dtd ]]; then
    echo "SKIPPED: xmllint (libxml2-utils) or polkit's DTD ($dtd, polkitd) is missing"
    exit $SKIP
fi
xmllint --noout --dtdvalid "$dtd" "$policy" || fail "the policy is not valid against $dtd"

polkitd=/usr/lib/polkit-1/polkitd
if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null || [[ ! -x $polkitd ]] ||
    ! command -v pkaction >/dev/null || ! command -v dbus-daemon >/dev/null; then
    [[ $failures -eq 0 ]] || exit 1
    echo "SKIPPED: polkitd, pkaction, dbus-daemon, unshare or root is missing for the pkaction check (the DTD check passed)"
    exit $SKIP
fi
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
cat >"$work/inside.sh" <<INSIDE
#!/usr/bin/env bash
mount --bind "$work/actions" /usr/share/polkit-1/actions || exit $SKIP
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile 2>/dev/null &
bus=\$!
trap 'kill \$polkit \$bus 2>/dev/null' EXIT
for _ in \$(seq 100); do [[ -S "$work/bus" ]] && break; sleep 0.05; done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
$polkitd --no-debug >"$work/polkitd.log" 2>&1 &
polkit=\$!
for _ in \$(seq 100); do
    pkaction --action-id $id --verbose >"$work/pkaction.txt" 2>&1 && exit 0
    sleep 0.1
done
exit 1
INSIDE
chmod +x "$work/inside.sh"
unshare --mount --propagation private "$work/inside.sh"
status=$?
if [[ $status -eq $SKIP ]]; then
    echo "SKIPPED: no mount namespace here (the DTD check passed)"
    exit $SKIP
fi
if [[ $status -ne 0 ]]; then
    fail "polkitd did not report the action; pkaction said: $(cat "$work/pkaction.txt")"
    tail -5 "$work/polkitd.log"
else
    report=$(cat "$work/pkaction.txt")
    for line in "implicit any: *auth_admin" "implicit inactive: *auth_admin" "implicit active: *yes" \
        "org.freedesktop.policykit.exec.path -> $helper" "org.freedesktop.policykit.exec.argv1 -> apply"; do
        grep -qE "$line" <<<"$report" || fail "pkaction does not report \"$line\": $report"
    done
fi
[[ $failures -eq 0 ]] || exit 1
echo "polkitd loads $id: no password at the seat, an administrator elsewhere, only for $helper apply"
