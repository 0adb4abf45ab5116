#!/qb/bin/sh
# /init of the test VM: mounts the kernel's file systems, loads the modules the runner chose,
# runs the test command once (or opens a shell) and reports through the second serial port:
# the command's output, "QB-VM-TIMES ..." and last "QB-VM-EXIT=<status>". Then powers off.
export PATH=/qb/bin:/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
# The root is a RAM file system already, writable: /tmp and /run need no file system of their
# own, and one mounted there would hide test files whose host paths lie under /tmp.
chmod 1777 /tmp
chmod 755 /run

. /qb/config

if [ "$QB_SHELL" = 1 ]; then
    out=/dev/console
else
    out=/dev/ttyS1
    stty -F "$out" raw -echo 2>/dev/null
fi
say() { echo "qb-vm: $*" >/dev/console; }
tell() { echo "qb-vm: $*" >"$out"; [ "$out" = /dev/console ] || say "$*"; }

while read -r module file; do
    if ! err=$(insmod "$file" 2>&1); then
        tell "insmod $module failed: $err"
    fi
done </qb/modules.list

hostname qb-vm
ip link set lo up 2>/dev/null
mkdir -p /run/user/0 "/run/user/$QB_TEST_UID"
chmod 700 /run/user/0 "/run/user/$QB_TEST_UID"
chown "$QB_TEST_UID:$QB_TEST_UID" "/run/user/$QB_TEST_UID" /home/qbtest
export QB_VM=1 LANG=C.UTF-8 TMPDIR=/tmp HOME=/root USER=root LOGNAME=root
export XDG_RUNTIME_DIR=/run/user/0
export GTEST_COLOR=no # the output is a serial port, but it ends up in a log

if [ "$QB_SHELL" = 1 ]; then
    say "kernel $QB_KERNEL_RELEASE, test $QB_TEST_NAME"
    say "run-test runs the test command (as-user CMD runs CMD as uid $QB_TEST_UID); exit powers off"
    setsid cttyhack sh -l
    poweroff -f
fi

taint_before=$(cat /proc/sys/kernel/tainted)
started=$(cut -d' ' -f1 /proc/uptime)
if [ "$QB_GUEST_TIMEOUT" -gt 0 ]; then
    timeout -s KILL "$QB_GUEST_TIMEOUT" /qb/bin/run-test >"$out" 2>&1 </dev/null
    status=$?
else
    /qb/bin/run-test >"$out" 2>&1 </dev/null
    status=$?
fi
ended=$(cut -d' ' -f1 /proc/uptime)
elapsed=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')
if [ "$QB_GUEST_TIMEOUT" -gt 0 ] && [ "$status" -ge 128 ] &&
    awk -v e="$elapsed" -v t="$QB_GUEST_TIMEOUT" 'BEGIN { exit !(e >= t - 1) }'; then
    tell "TIMEOUT: the test was killed after $QB_GUEST_TIMEOUT s inside the VM"
    status=124
fi

# A warning or oops in the kernel during the test fails it, even when the command passed.
taint_after=$(cat /proc/sys/kernel/tainted)
if [ "$taint_after" != "$taint_before" ]; then
    tell "the kernel was tainted during the test ($taint_before -> $taint_after): see the console log"
    [ "$status" = 0 ] && status=1
fi

say "kernel log follows"
dmesg >/dev/console
echo "QB-VM-TIMES boot ${started} s, test ${elapsed} s" >"$out"
echo "QB-VM-EXIT=$status" >"$out"
say "exit status $status"
poweroff -f
