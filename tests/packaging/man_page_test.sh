#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page renders without a warning from groff or man, and its OPTIONS name exactly the
# switches the program's command line knows (read from the source that chooses the mode).
#   man_page_test.sh MAN_PAGE COMMAND_LINE_SOURCE
set -euo pipefail
page=$1 source=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(groff -man -ww -b -z "$page" 2>&1) || fail "groff failed"
[[ -z $warnings ]] || fail "groff warns: $warnings"
if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
        fail "man failed"
    [[ -z $warnings ]] || fail "man warns: $warnings"
fi

# The switches: string literals "--name" in the source, and the .TP items of OPTIONS.
known=$(grep -oE '"--[a-z-]+"' "$source" | tr -d '"' | sort -u)
[[ -n $known ]] || fail "found no switch in $source"
documented=$(awk '/^\.SH OPTIONS/{on=1; next} /^\.SH/{on=0} on && prev ~ /^\.TP/ {print} {prev=$0}' "$page" |
    sed -n 's/^\.B \(\\-\\-[a-z\\-]*\).*/\1/p' | sed 's/\\-/-/g' | sort -u)
if [[ $known != "$documented" ]]; then
    fail "the program knows: $(echo $known); OPTIONS documents: $(echo $documented)"
fi
[[ $failures -eq 0 ]] || exit 1
echo "$(basename "$page") renders cleanly and documents $(echo $known)"
