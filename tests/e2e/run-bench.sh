#!/usr/bin/env bash
# Runs the end-to-end benchmarks and prints their figures:
#   tests/e2e/run-bench.sh [BUILD_DIR]        (default: build-e2e beside this tree)
# 1. On the host, under callgrind: instructions per four-finger frame (with the event loop's
#    floors) and per grabbed packet, and of the idle refresh; then natively, the process's CPU
#    idle and under a 125 Hz frame stream, each beside its floor (4 x QB_BENCH_SECONDS), and
#    how late the tap delay ends, timerfd against Qt's timer (about 35 s), and the VM's
#    calibration lines on the host; then start-up and resident memory of the program as
#    installed (into a prefix of the run), on an Xvfb and buses of its own with a minimal tray,
#    beside a Qt hello window with a tray icon (QB_BENCH_STARTS rounds, 20; about 30 s).
# 2. In the test VM (one virtual CPU, TCG; about 10 minutes): a calibration of the boot, the
#    pass-through of four mice in turn (read directly, through the program's clone, through
#    interception-tools, through the smallest forwarder), tap-to-action with the frontmost
#    question answered by an X server (Xvfb) beside its floor and without a display, CPU idle
#    with the window hidden and under a 125 Hz touch stream, each beside its floor, resident
#    memory of the program's window beside a bare window of the same size.
# Needs valgrind, interception-tools and xvfb (scripts/packages-test.txt). QB_BENCH_SECONDS sets
# the CPU windows (30 s each in the VM, 20 s each on the host); QB_BENCH_SAMPLES and
# QB_BENCH_TAPS the VM's pass-through rounds and taps (2,000 each).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-e2e}" && pwd)
out=$build/tests/e2e/bench
mkdir -p "$out"
cmake --build "$build" --target qb_e2e_bench >/dev/null

echo "## host: callgrind"
rm -f "$out"/callgrind.out.*
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/callgrind.out.%p" "$build/bin/qb_e2e_bench_host" \
    >"$out/host.log" 2>&1
iterations=$(awk '/^iterations/ { print $2 }' "$out/host.log")
for f in "$out"/callgrind.out.*; do
    part=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    [[ -n $part ]] || continue
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$f")
    per=$((total / iterations))
    [[ $part == click ]] && per=$((total / iterations / 2))
    echo "BENCH instructions_per_${part} $per Ir"
done
QT_QPA_PLATFORM=offscreen "$build/bin/qb_e2e_bench_host" --timers 2>/dev/null | grep '^BENCH'
QT_QPA_PLATFORM=offscreen "$build/bin/qb_e2e_bench_host" --cpu 2>/dev/null | grep '^BENCH'
# The VM's calibration lines, on the host, to set beside the boot's.
"$build/bin/qb_e2e_bench_vm" --calibrate | sed -n 's/^BENCH /BENCH host_/p'
echo "## host: start-up and memory"
rm -rf "$out/prefix"
cmake --install "$build" --prefix "$out/prefix" >/dev/null
"$build/bin/qb_e2e_bench_startup" "$out/prefix/bin/quillbrook" | grep '^BENCH'

echo "## VM"
env_args=(--env LANGUAGE=en --env LC_ALL=C.UTF-8)
for setting in QB_BENCH_SECONDS QB_BENCH_SAMPLES QB_BENCH_TAPS; do
    [[ -n ${!setting:-} ]] && env_args+=(--env "$setting=${!setting}")
done
x_files=()
[[ -x /usr/bin/Xvfb ]] && x_files=(--file /usr/bin/Xvfb --file /usr/bin/xkbcomp --file /usr/share/X11/xkb)
"$root/tests/vm/vm-run.sh" --name e2e.bench --log-dir "$out" --timeout 1800 --qt \
    --module hid-magicmouse --module uinput --module uhid --module evdev \
    --file "$build/bin/qb_e2e_holder" --file "$build/bin/qb_e2e_bare_window" \
    --file "$build/bin/quillbrook" --file "$build/share/quillbrook" \
    --file /usr/bin/interception --file /usr/bin/uinput "${x_files[@]}" "${env_args[@]}" \
    -- "$build/bin/qb_e2e_bench_vm" | grep -E '^(BENCH|benchmark|SKIPPED)'
