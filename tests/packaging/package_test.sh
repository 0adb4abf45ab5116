#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built from the build tree with CPack and checked as a user's machine gets
# it. One step a call, so that each shows as a test of its own:
#
#   package_test.sh build   BUILD_DIR WORK_DIR   cpack -G DEB, then unpack into WORK_DIR/root
#   package_test.sh lintian WORK_DIR             no lintian errors (warnings are listed)
#   package_test.sh layout  WORK_DIR SOURCE_DIR  the files a desktop program needs, valid
#   package_test.sh run     WORK_DIR SOURCE_DIR  the unpacked program finds its data and passes
#                                                --self-test and --check-localization
#   package_test.sh dpkg    WORK_DIR             dpkg installs, removes and purges it in a fresh
#                                                root, running the maintainer scripts
set -euo pipefail
readonly SKIP=77
step=$1
shift

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
    [[ $failures -eq 0 ]] || exit 1
    echo "$*"
}
the_deb() {
    local debs=("$1"/pkg/quillbrook_*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: no single .deb in $1/pkg"; exit 1; }
    echo "${debs[0]}"
}

case $step in
build)
    build_dir=$1 work=$2
    [[ -x $build_dir/bin/quillbrook ]] || { echo "FAIL: build the program first"; exit 1; }
    rm -rf "$work" && mkdir -p "$work"
    (cd "$build_dir" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
    deb=$(the_deb "$work")
    dpkg-deb -x "$deb" "$work/root"
    dpkg-deb -e "$deb" "$work/control"
    echo "built $(basename "$deb"), unpacked into $work/root"
    ;;

lintian)
    work=$1
    deb=$(the_deb "$work")
    command -v lintian >/dev/null || { echo "FAIL: lintian is not installed"; exit 1; }
    # Tags of error level fail; warnings and the rest are shown. Exit status 1 is "tags at
    # the fail-on level", anything else but 0 is lintian itself failing.
    status=0
    lintian --fail-on error --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1 || status=$?
    grep -v "running with root privileges" "$work/lintian.log" || true
    case $status in
    0) ;;
    1) fail "lintian reports errors" ;;
    *) fail "lintian did not run (status $status)" ;;
    esac
    finish "lintian: no errors"
    ;;

layout)
    work=$1 source_dir=$2
    root=$work/root
    id=io.github.quillbrook.Quillbrook
    # What a desktop program ships, and where a Debian system looks for it.
    required=(
        usr/bin/quillbrook
        usr/libexec/quillbrook/quillbrook-keeper
        usr/share/quillbrook/Quillbrook.icns
        usr/share/quillbrook/help/index.html
        usr/share/quillbrook/icons/hicolor/scalable/status/quillbrook-tray-active-symbolic.svg
        usr/share/quillbrook/icons/hicolor/scalable/status/quillbrook-tray-paused-symbolic.svg
        "usr/share/applications/$id.desktop"
        "usr/share/metainfo/$id.metainfo.xml"
        "usr/share/icons/hicolor/scalable/apps/$id.svg"
        usr/share/icons/hicolor/scalable/status/quillbrook-tray-active.svg
        usr/share/icons/hicolor/scalable/status/quillbrook-tray-paused.svg
        usr/share/icons/hicolor/scalable/status/quillbrook-tray-active-symbolic.svg
        usr/share/icons/hicolor/scalable/status/quillbrook-tray-paused-symbolic.svg
        usr/share/man/man1/quillbrook.1.gz
        usr/lib/udev/rules.d/70-quillbrook.rules
        usr/lib/modules-load.d/quillbrook.conf
        usr/share/quillbrook/udev/70-quillbrook.rules
        usr/libexec/quillbrook/quillbrook-device-access
        "usr/share/polkit-1/actions/$id.policy"
        usr/share/doc/quillbrook/copyright
        usr/share/doc/quillbrook/changelog.Debian.gz
    )
    for size in 16 24 32 48 64 128 256 512; do
        required+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
    # One compiled translation for every translation source in the tree.
    for ts in "$source_dir"/resources/translations/quillbrook_*.ts; do
        name=$(basename "$ts" .ts)
        required+=("usr/share/quillbrook/translations/$name.qm")
    done
    for file in "${required[@]}"; do
        [[ -f $root/$file ]] || fail "the package lacks /$file"
    done
    # The PNGs are the sizes their directories claim (hicolor looks them up by directory).
    for size in 16 24 32 48 64 128 256 512; do
        png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
        [[ -f $png ]] || continue
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [[ $dims == "${size}x${size}" ]] || fail "$png is $dims"
    done
    # The desktop entry as installed: valid, its program and its icon are in the package.
    desktop=$root/usr/share/applications/$id.desktop
    if [[ -f $desktop ]]; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
        icon=$(sed -n 's/^Icon=//p' "$desktop" | head -1)
        [[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
            fail "Icon=$icon is not in the hicolor theme of the package"
        exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" | head -1)
        [[ -x $root/usr/bin/$exec_name ]] || fail "Exec=$exec_name is not /usr/bin/$exec_name"
    fi
    metainfo=$root/usr/share/metainfo/$id.metainfo.xml
    if [[ -f $metainfo ]]; then
        appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
            fail "the metainfo does not launch $id.desktop"
        # Its screenshots are in the package too (the published ones are the same files).
        shots=$(sed -n 's#.*<image[^>]*>[^<]*/\([^/<]*\.png\)</image>.*#\1#p' "$metainfo")
        [[ -n $shots ]] || fail "the metainfo shows no screenshot"
        for shot in $shots; do
            [[ -f $root/usr/share/quillbrook/screenshots/$shot ]] ||
                fail "the metainfo's screenshot $shot is not in /usr/share/quillbrook/screenshots"
        done
        grep -q '<url type="homepage">' "$metainfo" || fail "the metainfo has no homepage"
    fi
    # The polkit action names the helper as the package installs it, and grants no more than
    # "apply" (polkit_action_test.sh loads it into polkitd).
    policy=$root/usr/share/polkit-1/actions/$id.policy
    if [[ -f $policy ]]; then
        helper=$(sed -n 's#.*"org.freedesktop.policykit.exec.path">\([^<]*\)<.*#\1#p' "$policy")
        [[ $helper == /usr/libexec/quillbrook/quillbrook-device-access && -x $root$helper ]] ||
            fail "the polkit action names '$helper', which is not the package's helper"
        grep -q '"org.freedesktop.policykit.exec.argv1">apply<' "$policy" ||
            fail "the polkit action does not hold the helper to apply"
    fi
    # Every file of ours that the documentation names is where it says.
    docs=("$root"/usr/share/quillbrook/help/index.html "$root"/usr/share/quillbrook/help/*/index.html
          "$source_dir/README.md")
    [[ -f $source_dir/docs/INSTALL.md ]] && docs+=("$source_dir/docs/INSTALL.md")
    mentioned=$( (cat "${docs[@]}"; zcat "$root/usr/share/man/man1/quillbrook.1.gz" | sed 's/\\-/-/g') |
        grep -oE '/usr/(bin|lib|share)/[A-Za-z0-9._/-]*quillbrook[A-Za-z0-9._-]*' | sort -u)
    for path in $mentioned; do
        [[ -e $root$path ]] || fail "the documentation names $path, which the package lacks"
    done
    # The control data: dependencies that shlibdeps cannot see, and maintainer scripts.
    depends=$(sed -n 's/^Depends: //p' "$work/control/control")
    for needed in qt6-image-formats-plugins libqt6svg6 libqt6widgets6 libevdev2 libudev1; do
        [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
    done
    # Every dependency is a package of this Debian release: the machine that built and tested
    # the program has each one installed, at the version asked for.
    IFS=',' read -ra clauses <<<"$depends"
    for clause in "${clauses[@]}"; do
        satisfied=0
        IFS='|' read -ra alternatives <<<"$clause"
        for alternative in "${alternatives[@]}"; do
            read -r pkg relation version <<<"$(echo "$alternative" | tr -d '()')"
            installed=$(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null | head -1) || true
            [[ -n $installed ]] || continue
            if [[ -z ${relation:-} ]] || dpkg --compare-versions "$installed" "$relation" "$version"; then
                satisfied=1
            fi
        done
        [[ $satisfied -eq 1 ]] || fail "dependency '$clause' is not satisfied on this machine"
    done
    [[ -x $work/control/postinst ]] || fail "no executable postinst"
    [[ ! -x $work/control/postinst ]] || sh -n "$work/control/postinst" || fail "postinst is not valid sh"
    # A package with a postrm stays "rc" after a remove, until purged.
    for script in postrm prerm conffiles; do
        [[ ! -e $work/control/$script ]] || fail "the package has a $script"
    done
    finish "the package lays out bin, data, desktop entry, metainfo, icons, man page, udev rule and docs"
    ;;

run)
    work=$1 source_dir=$2
    program=$work/root/usr/bin/quillbrook
    [[ -x $program ]] || { echo "FAIL: no $program"; exit 1; }
    if ldd "$program" | grep "not found"; then
        fail "libraries the package depends on are missing"
    fi
    config=$(mktemp -d)
    trap 'rm -rf "$config"' EXIT
    # A clean environment: nothing from the build tree can help the program find its data.
    # Each check ends within 120 s even on a slow machine (timeout's status 124 then fails it).
    run() {
        timeout -k 5 120 env -i PATH=/usr/bin:/bin HOME="$config" XDG_CONFIG_HOME="$config" \
            QT_QPA_PLATFORM=offscreen "$@"
    }
    run LANGUAGE=en "$program" --self-test >"$config/self-test.out" 2>"$config/self-test.err" ||
        fail "--self-test ended with status $?: $(cat "$config/self-test.err")"
    diff -u "$source_dir/tests/command_line/expected/self-test.txt" "$config/self-test.out" ||
        fail "--self-test printed other lines than the four PASS lines"
    for language in en pt_BR; do
        out=$config/localization-$language.out
        run LANGUAGE=$language "$program" --check-localization >"$out" 2>"$config/l10n.err" ||
            fail "--check-localization ($language) ended with status $?: $(cat "$config/l10n.err")"
        expected=$source_dir/tests/command_line/expected/localization-$language.txt
        if [[ -f $expected ]]; then
            diff -u "$expected" "$out" || fail "--check-localization ($language) differs"
        else
            [[ $(head -1 "$out") == "Language: $language" ]] ||
                fail "--check-localization ($language) chose $(head -1 "$out")"
        fi
    done
    probe=$(run LANGUAGE=en "$program" --probe) || fail "--probe ended with status $?"
    [[ $(wc -l <<<"$probe") -eq 1 && $probe == "Sensor: "[01]" · "* ]] ||
        fail "--probe printed: $probe"
    # The profile checks write to a temporary domain only.
    leftovers=$(find "$config" -name '*.conf' | head -5)
    [[ -z $leftovers ]] || fail "the checks left settings behind: $leftovers"
    finish "the unpacked program passes --self-test and --check-localization (en, pt_BR)"
    ;;

dpkg)
    work=$1
    deb=$(the_deb "$work")
    [[ $(id -u) -eq 0 ]] || { echo "SKIPPED: dpkg --root needs root"; exit $SKIP; }
    target=$work/dpkg-root
    rm -rf "$target" && mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
    : >"$target/var/lib/dpkg/status"
    : >"$target/var/lib/dpkg/available"
    # The root has no shell to chroot into: the maintainer scripts run outside it with
    # DPKG_ROOT set, and must then leave the running system alone (they do nothing there).
    dpkg_root() {
        dpkg --root="$target" --log=/dev/null --force-depends --force-script-chrootless \
            --force-not-root --force-unsafe-io "$@"
    }
    dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
    status=$(dpkg-query --admindir="$target/var/lib/dpkg" -W -f='${Status}' quillbrook 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || fail "after dpkg -i the status is '$status'"
    [[ -x $target/usr/bin/quillbrook && -f $target/usr/lib/udev/rules.d/70-quillbrook.rules ]] ||
        fail "dpkg -i did not lay out the files"
    # Removed, it is gone altogether (no "rc" line in dpkg -l), as the README says: purge
    # has nothing left to do.
    dpkg_root -r quillbrook >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
    status=$(dpkg-query --admindir="$target/var/lib/dpkg" -W -f='${Status}' quillbrook 2>/dev/null || true)
    [[ -z $status || $status == "unknown ok not-installed" ]] ||
        fail "after dpkg -r the status is '$status'"
    left=$(find "$target" -path "$target/var" -prune -o ! -type d -print | head -5)
    [[ -z $left ]] || fail "files left after remove: $left"
    left=$(find "$target/var/lib/dpkg/info" -name 'quillbrook.*' | head -5)
    [[ -z $left ]] || fail "dpkg keeps files of the removed package: $left"
    dpkg_root -P quillbrook >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P failed"; }
    # Installed again and purged straight away, too.
    dpkg_root -i "$deb" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i again failed"; }
    dpkg_root -P quillbrook >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P failed"; }
    left=$(find "$target" -path "$target/var" -prune -o ! -type d -print | head -5)
    [[ -z $left ]] || fail "files left after purge: $left"
    finish "dpkg installs, removes (leaving nothing) and purges the package in a fresh root"
    ;;

*)
    echo "unknown step $step" >&2
    exit 2
    ;;
esac
