#!/usr/bin/env bash
# The runner brings back what happened in the VM: the command's output and exit status, a skip
# with its reason, the unprivileged user, extra files and variables, a script's interpreter,
# and a hung test stopped by the timeout. Usage: runner_test.sh RUNNER WORK_DIR
set -uo pipefail

runner=$1
work=$2
mkdir -p "$work"
passed=0
failed=0

check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok: $what"
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}

run() { # name, runner options and command; sets status and out
    local name=$1
    shift
    out=$work/$name.txt
    "$runner" --name "$name" --log-dir "$work" "$@" >"$out" 2>&1
    status=$?
    sed "s/^/  [$name] /" "$out"
}

"$runner" --prepare >/dev/null 2>&1
case $? in
0) ;;
77) "$runner" --prepare; exit 77 ;; # prints why (no qemu, no busybox)
*) echo "FAILED: the kernel could not be prepared"; exit 1 ;;
esac

data=$work/data.txt
echo "data for the VM" >"$data"
run status --user --file "$data=/tmp/qb/data.txt" --env QB_PROBE="two words" -- \
    /bin/sh -c 'echo "uid $(id -u)"; echo "probe $QB_PROBE"; cat /tmp/qb/data.txt;
                echo to-stderr >&2; exit 3'
check "the command's exit status comes back" test "$status" = 3
check "its output comes back" grep -qx 'to-stderr' "$out"
check "--user runs it as uid 1000" grep -qx 'uid 1000' "$out"
check "--env sets a variable, spaces and all" grep -qx 'probe two words' "$out"
check "--file puts a file at the given path, under /tmp too" grep -qx 'data for the VM' "$out"
check "the console log is kept beside the build" test -s "$work/status.console.log"

script=$work/skip.sh
printf '%s\n' '#!/usr/bin/env bash' 'echo "SKIPPED: nothing to test in bash $BASH_VERSION"' \
    'exit 77' >"$script"
chmod +x "$script"
run skip -- "$script"
check "exit 77 comes back as a skip" test "$status" = 77
check "with its reason" grep -q '^SKIPPED: nothing to test' "$out"
check "a script's interpreter comes along, through env too" grep -q 'in bash [0-9]' "$out"

run missing --module qb_no_such_module -- /bin/true
check "a module the kernel lacks skips the test before boot" test "$status" = 77
check "naming the module" grep -q 'no module qb_no_such_module' "$out"

QB_TIMEOUT_SCALE=1 run hang --timeout 6 -- /bin/sh -c 'echo started; sleep 600'
check "a hung test is killed at the timeout and fails" test "$status" = 124

echo "$passed passed, $failed failed"
((failed == 0))
