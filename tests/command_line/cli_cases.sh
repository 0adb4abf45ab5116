#!/usr/bin/env bash
# Runs one case against the built executable and compares its output with the expected text.
# Usage: cli_cases.sh <case> <quillbrook> <data dir> <expected dir> <test icons dir> <build dir>
set -uo pipefail

case_name=$1 exe=$2 data=$3 expected=$4 test_icons=$5 build_dir=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A config home of the case's own: nothing here may read or write the user's settings.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run <label> [VAR=value ...] -- <args...>: runs the program in a clean locale environment
# (English unless told otherwise); leaves out.txt, err.txt and status.
run() {
    local label=$1; shift
    local vars=()
    while [[ $1 != -- ]]; do vars+=("$1"); shift; done
    shift
    [[ ${#vars[@]} -eq 0 ]] && vars=(LANGUAGE=en LC_ALL=C.UTF-8)
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "${vars[@]}" "$program" "$@" \
        >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    last_label=$label
}

expect_status() { # 0 or "nonzero"
    if [[ $1 == 0 && $status -ne 0 ]] || [[ $1 == nonzero && $status -eq 0 ]]; then
        fail "$last_label: exit status $status, wanted $1"; cat "$work/err.txt" >&2
    fi
}
expect_output() { # <file with the exact expected standard output>
    if ! diff -u "$1" "$work/out.txt" >&2; then fail "$last_label: standard output differs"; fi
}
expect_stderr_has() {
    if ! grep -qF -- "$1" "$work/err.txt"; then
        fail "$last_label: standard error lacks \"$1\""; cat "$work/err.txt" >&2
    fi
}

# A tree laid out like an installation: bin/quillbrook beside share/quillbrook, holding only
# what the case gives it.
make_tree() { # <with translations: yes|no>
    tree=$work/tree
    mkdir -p "$tree/bin" "$tree/share/quillbrook"
    cp "$exe" "$tree/bin/quillbrook"
    [[ $1 == yes ]] && cp -r "$data/translations" "$tree/share/quillbrook/"
    program=$tree/bin/quillbrook
}

# Everything under the config home with its contents, to see that a run changed nothing.
snapshot() {
    (cd "$XDG_CONFIG_HOME" && find . -type d | sort && find . -type f -exec md5sum {} + | sort)
}

program=$exe
case $case_name in
self_test_twice)
    # Once in an empty config home, once beside an existing standard domain that must stay
    # as it is; no test suite file may be left behind.
    for round in empty existing; do
        if [[ $round == existing ]]; then
            mkdir -p "$XDG_CONFIG_HOME/Quillbrook"
            printf '[General]\nactiveWorkProfile=keep-me\ngesture.2=13\n' \
                >"$XDG_CONFIG_HOME/Quillbrook/Quillbrook.conf"
        fi
        before=$(snapshot)
        for run_number in 1 2; do
            run "self-test $round #$run_number" -- --self-test
            expect_status 0
            expect_output "$expected/self-test.txt"
        done
        after=$(snapshot)
        [[ "$before" == "$after" ]] ||
            fail "config home changed ($round):"$'\n'"$before"$'\n--\n'"$after"
        if find "$XDG_CONFIG_HOME" -name 'Quillbrook.tests.*' | grep -q .; then
            fail "a test suite was left behind ($round)"
        fi
    done
    ;;
self_test_precedence)
    for args in "--probe --self-test" "--self-test --probe" \
                "--check-localization --self-test --probe"; do
        # shellcheck disable=SC2086
        run "$args" -- $args
        expect_status 0
        expect_output "$expected/self-test.txt"
    done
    ;;
localization_precedence)
    for args in "--probe --check-localization" "--check-localization --probe" \
                "x --probe y --check-localization"; do
        # shellcheck disable=SC2086
        run "$args" -- $args
        expect_status 0
        expect_output "$expected/localization-en.txt"
    done
    ;;
localization_en)
    run "English" LANGUAGE=en LC_ALL=C.UTF-8 -- --check-localization
    expect_status 0
    expect_output "$expected/localization-en.txt"
    ;;
localization_pt_BR)
    # QLocale reads the locale variables itself, so this needs no installed glibc locale.
    run "Brazilian Portuguese" LANG=pt_BR.UTF-8 -- --check-localization
    expect_status 0
    expect_output "$expected/localization-pt_BR.txt"
    ;;
localization_language_choice)
    # <environment> <language line>: the first shipped translation in preference order.
    while read -r line; do
        want=${line##* } vars=${line% *}
        # shellcheck disable=SC2086
        run "$vars" $vars -- --check-localization
        expect_status 0
        line=$(head -n 1 "$work/out.txt")
        [[ $line == "Language: $want" ]] || fail "$vars: got \"$line\", wanted \"Language: $want\""
    done <<'TABLE'
LANG=de_DE.UTF-8 de
LANG=de_AT.UTF-8 de
LANGUAGE=fr_CA:de LANG=de_DE.UTF-8 fr
LANGUAGE=ja:es:de LANG=ja_JP.UTF-8 es
LANG=es_MX.UTF-8 es
LANG=pt_PT.UTF-8 pt_BR
LANGUAGE=pt:en LANG=en_US.UTF-8 pt_BR
LANG=ja_JP.UTF-8 en
LC_ALL=C en
LC_MESSAGES=fr_FR.UTF-8 LANG=de_DE.UTF-8 fr
TABLE
    ;;
localization_without_translations)
    # The executable alone: the keys come back as themselves, and the check then fails.
    make_tree no
    run "without translations" -- --check-localization
    expect_status nonzero
    expect_output "$expected/localization-none.txt"
    expect_stderr_has "Assertion failed"
    ;;
self_test_without_icon)
    make_tree yes
    run "without icon" -- --self-test
    expect_status nonzero
    expect_output "$expected/self-test-first-three.txt"
    expect_stderr_has "Fatal error"
    expect_stderr_has "Missing app icon"
    ;;
self_test_undecodable_icon)
    make_tree yes
    head -c 4096 /dev/urandom >"$tree/share/quillbrook/Quillbrook.icns"
    run "undecodable icon" -- --self-test
    expect_status nonzero
    expect_output "$expected/self-test-first-three.txt"
    expect_stderr_has "Fatal error"
    expect_stderr_has "Missing app icon"
    ;;
self_test_icon_without_1024)
    make_tree yes
    cp "$test_icons/no-1024.icns" "$tree/share/quillbrook/Quillbrook.icns"
    run "icon without 1024" -- --self-test
    expect_status nonzero
    expect_output "$expected/self-test-first-three.txt"
    expect_stderr_has "Assertion failed"
    ;;
self_test_icon_with_extra_sizes)
    make_tree yes
    cp "$test_icons/extra-sizes.icns" "$tree/share/quillbrook/Quillbrook.icns"
    run "icon with 48 and 2048" -- --self-test
    expect_status 0
    expect_output "$expected/self-test.txt"
    ;;
no_display)
    # No display at all, or one that nobody answers: a plain message and status 1, never the
    # toolkit's abort (status 134, a core dump) with its advice to reinstall.
    for display in none :98765; do
        if [[ $display == none ]]; then unset_display=(-u DISPLAY); else unset_display=(DISPLAY=$display); fi
        env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
            "${unset_display[@]}" XDG_RUNTIME_DIR="$work" LANGUAGE=en LC_ALL=C.UTF-8 \
            "$program" >"$work/out.txt" 2>"$work/err.txt"
        status=$?
        last_label="display $display"
        [[ $status -eq 1 ]] || { fail "$last_label: exit status $status, wanted 1"; cat "$work/err.txt" >&2; }
        expect_stderr_has "No display found: Quillbrook runs in a desktop session"
        if grep -q "Reinstalling" "$work/err.txt"; then fail "$last_label: the toolkit's advice came"; fi
    done
    ;;
probe)
    # Without a Magic Mouse the line is exact; with one, any outcome is a single status line.
    run "probe" -- --probe
    expect_status 0
    if grep -qi 'magic mouse' /proc/bus/input/devices 2>/dev/null; then
        [[ $(wc -l <"$work/out.txt") -eq 1 ]] && grep -q '^Sensor: [01] · ' "$work/out.txt" ||
            fail "probe: not one status line"
    else
        expect_output "$expected/probe-without-mouse.txt"
    fi
    ;;
installed)
    # The installed layout (bin/ beside share/quillbrook/) finds its data by the same rule.
    # Staged under DESTDIR, as a package build does, so no install rule reaches the system.
    DESTDIR=$work/stage cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "install failed"; }
    program=$work/stage/usr/bin/quillbrook
    share=$work/stage/usr/share/quillbrook
    for file in Quillbrook.icns translations/quillbrook_en.qm translations/quillbrook_pt_BR.qm \
                icons/quillbrook.svg icons/hicolor/scalable/status/quillbrook-tray-active.svg \
                icons/hicolor/scalable/status/quillbrook-tray-paused-symbolic.svg \
                icons/hicolor/16x16/apps/quillbrook.png \
                icons/hicolor/512x512/apps/quillbrook.png; do
        [[ -f $share/$file ]] || fail "not installed: share/quillbrook/$file"
    done
    run "installed self-test" -- --self-test
    expect_status 0
    expect_output "$expected/self-test.txt"
    run "installed localization" LANG=pt_BR.UTF-8 -- --check-localization
    expect_status 0
    expect_output "$expected/localization-pt_BR.txt"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

[[ $failures -eq 0 ]] && echo "ok: $case_name"
exit $((failures > 0))
