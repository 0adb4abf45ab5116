#!/usr/bin/env bash
# Runs one test command inside a throwaway qemu VM that boots Debian's own kernel, so input tests
# get the real hid-magicmouse, uhid, uinput and evdev drivers on machines that have none of them.
#
#   vm-run.sh [options] -- COMMAND [ARGS...]
#
# COMMAND is a host path: it goes into the VM at the same path, with every shared library ldd
# lists. The command's output and exit status come back through a second serial port; the
# kernel console goes to <log-dir>/<name>.console.log.
#
# Exit status: the command's own; 77 when the test was skipped (the reason is printed);
# 124 when the VM ran past --timeout; 125 when the VM ended without reporting a status.
set -euo pipefail

readonly SKIP=77
readonly SCRIPT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly CACHE_DIR=${QB_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillbrook-vm}
# Loaded when the kernel has them; a test that cannot do without one checks /sys/module itself
# (or is declared with --module, which skips it before boot when the module is missing).
readonly DEFAULT_MODULES=(hid uhid hid-magicmouse uinput evdev)
# uid/gid of the unprivileged account inside the VM (see --user).
readonly TEST_UID=1000

name=vm
log_dir=$PWD
timeout_s=${QB_VM_TIMEOUT:-120}
memory_mb=${QB_VM_MEMORY:-1024}
shell_mode=${QB_VM_SHELL:-0}
kernel_series=${QB_VM_KERNEL:-default}
as_user=0
with_qt=0
prepare_only=0
extra_files=()
required_modules=()
extra_env=()

usage() {
    cat <<'EOF'
usage: vm-run.sh [options] -- COMMAND [ARGS...]
       vm-run.sh --prepare

  --name NAME        name of the run: logs are <log-dir>/NAME.console.log and NAME.output.log
  --log-dir DIR      where logs and the VM image go (default: the current directory)
  --timeout S        kill the VM after S seconds of wall time (default 120, QB_VM_TIMEOUT),
                     stretched on machines with fewer than 4 cores or by QB_TIMEOUT_SCALE
  --memory MB        guest memory (default 1024, QB_VM_MEMORY)
  --file PATH[=DEST] put a file or directory into the VM at DEST (default: the same path);
                     an ELF file brings its shared libraries along
  --module NAME      a kernel module the test needs: loaded with its dependencies, and the
                     test is skipped before boot when the kernel has no such module
  --env VAR=VALUE    set a variable for the test command
  --qt               add Qt's offscreen platform plugin, image and icon plugins and fonts,
                     and set QT_QPA_PLATFORM=offscreen
  --user             run COMMAND as the unprivileged user qbtest (uid 1000) instead of root
  --shell            do not run COMMAND: open a shell on the console instead (QB_VM_SHELL=1);
                     inside, /qb/bin/run-test runs it; leave with exit (or Ctrl-A X)
  --kernel SERIES    boot the newest Debian kernel of SERIES (e.g. 6.12) instead of the one
                     linux-image-amd64 names ("default"; QB_VM_KERNEL)
  --prepare          fetch and unpack the kernel into the cache, then exit
EOF
}

note() { printf 'qb-vm: %s\n' "$*" >&2; }
die() { note "error: $*"; exit 1; }
skip() { printf 'SKIPPED: %s\n' "$*"; exit "$SKIP"; }

while (($#)); do
    case $1 in
    --name) name=$2; shift 2 ;;
    --log-dir) log_dir=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --memory) memory_mb=$2; shift 2 ;;
    --file) extra_files+=("$2"); shift 2 ;;
    --module) required_modules+=("$2"); shift 2 ;;
    --env) extra_env+=("$2"); shift 2 ;;
    --qt) with_qt=1; shift ;;
    --user) as_user=1; shift ;;
    --shell) shell_mode=1; shift ;;
    --kernel) kernel_series=$2; shift 2 ;;
    --prepare) prepare_only=1; shift ;;
    -h | --help) usage; exit 0 ;;
    --) shift; break ;;
    *) usage >&2; die "unknown option $1" ;;
    esac
done
command_line=("$@")
if ((!prepare_only && ${#command_line[@]} == 0)); then
    usage >&2
    die "no command given"
fi
[[ $timeout_s =~ ^[0-9]+$ ]] || die "--timeout wants whole seconds, not '$timeout_s'"
# The timeout is what the run may take on a machine with four or more cores to spare; with
# fewer (or QB_TIMEOUT_SCALE set) it is stretched, as the tests' own waits are
# (tests/support/timeouts.h): 2 for two or three cores, 4 for one.
timeout_scale=${QB_TIMEOUT_SCALE:-}
if [[ -z $timeout_scale ]]; then
    cores=$(nproc 2>/dev/null || echo 1)
    timeout_scale=4
    ((cores >= 2)) && timeout_scale=2
    ((cores >= 4)) && timeout_scale=1
fi
[[ $timeout_scale =~ ^[0-9]+([.][0-9]+)?$ ]] || die "QB_TIMEOUT_SCALE wants a number, not '$timeout_scale'"
timeout_s=$(awk -v t="$timeout_s" -v s="$timeout_scale" 'BEGIN { v = t * s; printf "%d", (v == int(v)) ? v : int(v) + 1 }')
[[ $kernel_series == default || $kernel_series =~ ^[0-9]+\.[0-9]+$ ]] ||
    die "--kernel wants a series such as 6.12, or default, not '$kernel_series'"

# --- host tools --------------------------------------------------------------------------------

qemu=$(command -v "${QB_VM_QEMU:-qemu-system-x86_64}" || true)
[[ -n $qemu ]] || skip "${QB_VM_QEMU:-qemu-system-x86_64} is not installed (run tests/vm/setup-host.sh)"
busybox=$(command -v busybox || true)
[[ -n $busybox ]] || skip "busybox is not installed (run tests/vm/setup-host.sh)"
for tool in apt-get apt-cache dpkg-deb flock; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (run tests/vm/setup-host.sh)"
done

# --- the kernel --------------------------------------------------------------------------------
# Fetched once per machine into the cache (never into /boot): the image package that
# linux-image-amd64 names, unpacked with dpkg-deb. Kept there: vmlinuz, vmlinux (the same kernel
# uncompressed, so qemu can enter it directly through its PVH note and skip firmware and
# decompression: about 3 s less per boot under TCG), the module tree and an index of it.

extract_vmlinux() { # bzImage -> ELF vmlinux; Debian compresses its kernel with xz (6.1) or zstd (6.12)
    local bz=$1 out=$2 offset
    offset=$(LC_ALL=C grep -abo $'\xfd7zXZ\x00' "$bz" | head -n1 | cut -d: -f1)
    if [[ -n $offset ]] && command -v xz >/dev/null; then
        tail -c +$((offset + 1)) "$bz" | xz -dc --single-stream >"$out" 2>/dev/null || true
    else
        # zstd decompresses the first frame, then stops at the bzImage's trailer with an error
        offset=$(LC_ALL=C grep -abo $'\x28\xb5\x2f\xfd' "$bz" | head -n1 | cut -d: -f1)
        [[ -n $offset ]] && command -v zstd >/dev/null || return 1
        tail -c +$((offset + 1)) "$bz" | zstd -dc >"$out" 2>/dev/null || true
    fi
    # Only an ELF file with a PVH entry note can be booted this way: owner "Xen", type 18
    # (XEN_ELFNOTE_PHYS32_ENTRY), as namesz, descsz, type and name in the .notes section.
    [[ $(head -c 4 "$out" | od -An -c | tr -d ' ') == 177ELF ]] || return 1
    LC_ALL=C grep -qaP '\x04\x00\x00\x00[\x04\x08]\x00\x00\x00\x12\x00\x00\x00Xen\x00' "$out"
}

fetch_kernel() {
    local package=$1 dest=$2 tmp release
    tmp=$(mktemp -d "$CACHE_DIR/fetch.XXXXXX")
    note "fetching $package into $CACHE_DIR (once per machine)"
    download() { (cd "$tmp" && apt-get download "$package" >/dev/null 2>"$tmp/apt.log"); }
    # Stale package lists name a version the archive no longer has: root can refresh them.
    if ! download && ! { ((EUID == 0)) && apt-get update -qq >&2 && download; }; then
        cat "$tmp/apt.log" >&2
        rm -rf "$tmp"
        die "apt-get download $package failed"
    fi
    dpkg-deb -x "$tmp"/*.deb "$tmp/root"
    local modules_dir=$tmp/root/lib/modules # newer packages use /usr/lib/modules
    [[ -d $modules_dir ]] || modules_dir=$tmp/root/usr/lib/modules
    [[ -d $modules_dir ]] || die "$package holds no lib/modules"
    release=$(ls "$modules_dir" | head -n1)
    [[ -f $tmp/root/boot/vmlinuz-$release ]] || die "$package holds no boot/vmlinuz-$release"
    rm -rf "$dest"
    mkdir -p "$dest"
    mv "$tmp/root/boot/vmlinuz-$release" "$dest/vmlinuz"
    mv "$modules_dir/$release" "$dest/modules"
    echo "$release" >"$dest/release"
    if extract_vmlinux "$dest/vmlinuz" "$dest/vmlinux.tmp"; then
        mv "$dest/vmlinux.tmp" "$dest/vmlinux"
    else
        rm -f "$dest/vmlinux.tmp"
        note "no PVH-bootable vmlinux from $package (are xz-utils and zstd installed?): booting vmlinuz through the firmware, about 3 s slower"
    fi
    # name path, one line a module, names as the kernel spells them (dashes become underscores)
    (cd "$dest/modules" && find kernel -name '*.ko*' | while read -r path; do
        local base=${path##*/}
        base=${base%%.ko*}
        printf '%s %s\n' "${base//-/_}" "$path"
    done) >"$dest/modules.index"
    touch "$dest/ready"
    rm -rf "$tmp"
}

# The newest kernel of a series (e.g. 6.12) that the package lists offer: among the packages
# named linux-image-<series>.<patch>+deb<N>-amd64-unsigned (so neither rt nor cloud, and the
# image without a signature wrapper), the one of highest version that has a candidate.
newest_of_series() {
    local series=$1 pattern
    pattern="^linux-image-${series//./\\.}\\.[0-9]+\\+deb[0-9]+-amd64-unsigned:\$"
    apt-cache policy "linux-image-$series.*-amd64-unsigned" 2>/dev/null | awk -v p="$pattern" '
        $0 ~ p { name = substr($0, 1, length($0) - 1); next }
        name != "" && $1 == "Candidate:" { if ($2 != "(none)") print name; name = "" }' |
        sort -V | tail -n1
}

# The default kernel is pinned by `current`; a series by `current-<series>`, beside it. A pin is
# kept until its kernel is deleted from the cache, so no package list is read again.
prepare_kernel() {
    mkdir -p "$CACHE_DIR"
    exec 9>"$CACHE_DIR/lock"
    flock 9
    local pin current package
    pin=$CACHE_DIR/current
    [[ $kernel_series == default ]] || pin=$CACHE_DIR/current-$kernel_series
    current=$(cat "$pin" 2>/dev/null || true)
    if [[ -z ${QB_VM_KERNEL_PACKAGE:-} && -n $current && -f $CACHE_DIR/$current/ready ]]; then
        package=$current
    else
        if [[ -n ${QB_VM_KERNEL_PACKAGE:-} ]]; then
            package=$QB_VM_KERNEL_PACKAGE
        elif [[ $kernel_series == default ]]; then
            package=$(apt-cache depends linux-image-amd64 2>/dev/null |
                awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
            [[ -n $package ]] || die "apt-cache depends linux-image-amd64 names no kernel package (run apt-get update)"
        else
            package=$(newest_of_series "$kernel_series")
            if [[ -z $package ]] && ((EUID == 0)); then
                apt-get update -qq >&2 || true
                package=$(newest_of_series "$kernel_series")
            fi
            [[ -n $package ]] || die "the package lists offer no linux-image-$kernel_series.*-amd64-unsigned (run apt-get update; Debian 12 has them in bookworm and bookworm-backports)"
        fi
        [[ -f $CACHE_DIR/$package/ready ]] || fetch_kernel "$package" "$CACHE_DIR/$package"
        echo "$package" >"$pin.tmp"
        mv "$pin.tmp" "$pin"
    fi
    # A kernel unpacked before its compression could be undone (zstd missing then): once more.
    if [[ ! -f $CACHE_DIR/$package/vmlinux ]] &&
        extract_vmlinux "$CACHE_DIR/$package/vmlinuz" "$CACHE_DIR/$package/vmlinux.tmp"; then
        mv "$CACHE_DIR/$package/vmlinux.tmp" "$CACHE_DIR/$package/vmlinux"
    fi
    rm -f "$CACHE_DIR/$package/vmlinux.tmp"
    flock -u 9
    exec 9>&-
    kernel_dir=$CACHE_DIR/$package
    kernel_release=$(cat "$kernel_dir/release")
}

prepare_kernel
if ((prepare_only)); then
    note "kernel $kernel_release ready in $kernel_dir"
    exit 0
fi

# --- modules -----------------------------------------------------------------------------------

module_path() { # name -> path under the module tree, empty when the kernel has no such module
    awk -v n="${1//-/_}" '$1 == n { print $2; exit }' "$kernel_dir/modules.index"
}

is_builtin() {
    local n=${1//-/_}
    [[ -f $kernel_dir/modules/modules.builtin ]] &&
        sed 's|.*/||; s|\.ko$||; s|-|_|g' "$kernel_dir/modules/modules.builtin" | grep -qx "$n"
}

module_depends() { # the names a module file says it needs, comma separated
    local file=$1
    if command -v modinfo >/dev/null && modinfo -F depends "$file" 2>/dev/null; then
        return
    fi
    # Without kmod's modinfo: the same field, read from the module's .modinfo strings.
    decompress_module "$file" | tr '\0' '\n' | sed -n 's/^depends=//p' | head -n1
}

decompress_module() {
    case $1 in
    *.ko.xz) xz -dc "$1" ;;
    *.ko.zst) zstd -dc "$1" ;;
    *.ko.gz) gzip -dc "$1" ;;
    *) cat "$1" ;;
    esac
}

load_order=()
declare -A visited=()
add_module() { # depth first: a module's dependencies come before it
    local n=${1//-/_} path dep deps
    [[ -n ${visited[$n]:-} ]] && return 0
    visited[$n]=1
    is_builtin "$n" && return 0
    path=$(module_path "$n")
    [[ -n $path ]] || return 1
    deps=$(module_depends "$kernel_dir/modules/$path")
    for dep in ${deps//,/ }; do
        add_module "$dep" || die "module $n needs $dep, which kernel $kernel_release lacks"
    done
    load_order+=("$n $path")
}

for m in "${required_modules[@]}"; do
    add_module "$m" || skip "kernel $kernel_release has no module $m"
done
for m in "${DEFAULT_MODULES[@]}"; do
    add_module "$m" || note "kernel $kernel_release has no module $m: not loaded"
done

# --- the initramfs -----------------------------------------------------------------------------
# Host paths are mirrored: every file sits where it sits on the host, so binaries find their
# libraries, plugins and data the way they do outside. busybox and our own files live in /qb.

mkdir -p "$log_dir"
log_dir=$(cd "$log_dir" && pwd)
work=$log_dir/$name.vm
stage=$work/root
console_log=$log_dir/$name.console.log
output_log=$log_dir/$name.output.log
rm -rf "$work"
mkdir -p "$stage"

for d in bin sbin lib lib32 lib64 libx32; do # a merged /usr stays merged
    if [[ -L /$d ]]; then
        target=$(readlink "/$d")
        mkdir -p "$stage/${target#/}"
        ln -s "$target" "$stage/$d"
    fi
done
mkdir -p "$stage"/{qb/bin,qb/modules,dev,proc,sys,tmp,run,root,etc,home/qbtest,var/tmp,usr/bin,bin}

is_elf() { [[ -f $1 && $(head -c 4 "$1" | od -An -c | tr -d ' ') == 177ELF ]]; }

put() { # host file or directory -> the same (or the given) path in the VM
    local src=$1 dest=${2:-$1}
    [[ -e $stage$dest ]] && return 0
    mkdir -p "$stage$(dirname "$dest")"
    cp -rL --preserve=mode "$src" "$stage$dest"
}

put_elf() { # an ELF file and every shared library it loads, the dynamic loader included
    local file=$1 dest=${2:-$1} line lib
    put "$file" "$dest"
    local out
    out=$(ldd "$file" 2>&1) || return 0 # "not a dynamic executable"
    while read -r line; do
        case $line in
        *"=> not found"*) die "$file needs ${line%% *}, which is not installed" ;;
        *"=> /"*) lib=${line#*=> }; lib=${lib%% (*} ;;
        /*) lib=${line%% (*} ;;
        *) continue ;;
        esac
        put "$lib"
    done <<<"$out"
}

put_elf "$busybox" /qb/bin/busybox
for applet in $("$busybox" --list); do
    [[ -e $stage/qb/bin/$applet ]] || ln -s busybox "$stage/qb/bin/$applet"
done
cp "$SCRIPT_DIR/init.sh" "$stage/init"
chmod 755 "$stage/init"

[[ -x ${command_line[0]} ]] || die "${command_line[0]} is not an executable host path"
command_line[0]=$(realpath -s "${command_line[0]}")
if is_elf "${command_line[0]}"; then
    put_elf "${command_line[0]}"
else
    put "${command_line[0]}" # a script: its interpreter goes into the VM as well
    read -r shebang <"${command_line[0]}" || true
    if [[ $shebang == '#!'/* ]]; then
        read -r -a words <<<"${shebang#\#!}"
        for word in "${words[@]}"; do # "#!/usr/bin/env bash" needs env and bash
            [[ $word == /* ]] || word=$(command -v "$word" || true)
            [[ -n $word ]] && is_elf "$word" && put_elf "$word"
        done
    fi
fi
[[ -e $stage/bin/sh ]] || ln -s /qb/bin/busybox "$stage/bin/sh" # for system() and popen()

for entry in "${extra_files[@]}"; do
    src=${entry%%=*}
    dest=${entry#*=}
    [[ $entry == *=* ]] || dest=$src
    [[ -e $src ]] || die "--file $src does not exist"
    src=$(realpath "$src")
    if is_elf "$src"; then put_elf "$src" "$dest"; else put "$src" "$dest"; fi
done

if ((with_qt)); then
    qt_plugins=${QB_VM_QT_PLUGIN_DIR:-$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)}
    if [[ -z $qt_plugins ]]; then # Debian's layout, found from the Qt the test links
        qtcore=$(ldd "${command_line[0]}" | awk '/libQt6Core/ { print $3; exit }')
        [[ -n $qtcore ]] && qt_plugins=$(dirname "$qtcore")/qt6/plugins
    fi
    [[ -f $qt_plugins/platforms/libqoffscreen.so ]] ||
        skip "Qt's offscreen platform plugin is not installed (looked in '${qt_plugins:-nowhere}')"
    for plugin in "$qt_plugins"/platforms/libqoffscreen.so "$qt_plugins"/imageformats/*.so \
        "$qt_plugins"/iconengines/*.so; do
        [[ -f $plugin ]] && put_elf "$plugin"
    done
    [[ -d /etc/fonts ]] && put /etc/fonts
    fonts=(${QB_VM_FONTS:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
        /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
        /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf})
    found_font=0
    for font in "${fonts[@]}"; do
        [[ -f $font ]] && { put "$font"; found_font=1; }
    done
    ((found_font)) || skip "no fonts for Qt: install fonts-dejavu-core or set QB_VM_FONTS"
    extra_env=("QT_QPA_PLATFORM=offscreen" "QT_PLUGIN_PATH=$qt_plugins" "${extra_env[@]}")
fi

i=0
for entry in "${load_order[@]}"; do
    mod=${entry%% *}
    path=${entry#* }
    i=$((i + 1))
    file=$(printf '%02d-%s.ko' "$i" "$mod")
    decompress_module "$kernel_dir/modules/$path" >"$stage/qb/modules/$file"
    printf '%s /qb/modules/%s\n' "$mod" "$file" >>"$stage/qb/modules.list"
done
touch "$stage/qb/modules.list"

quote() { # one word for the guest's sh
    local s=$1
    printf "'%s'" "${s//\'/\'\\\'\'}"
}

{
    echo "#!/qb/bin/sh"
    echo "# The test command, as the runner was given it."
    echo 'cd "${QB_TEST_CWD:-/tmp}" || exit 1'
    printf 'exec'
    for word in "${command_line[@]}"; do printf ' %s' "$(quote "$word")"; done
    printf ' "$@"'
    echo
} >"$stage/qb/bin/run-test-command"
chmod 755 "$stage/qb/bin/run-test-command"
cp "$SCRIPT_DIR/run-test.sh" "$stage/qb/bin/run-test"
cp "$SCRIPT_DIR/as-user.sh" "$stage/qb/bin/as-user"
chmod 755 "$stage/qb/bin/run-test" "$stage/qb/bin/as-user"

guest_timeout=0 # the guest stops a hung test itself and still reports, a little before we would
((timeout_s > 20)) && guest_timeout=$((timeout_s - 10))
{
    echo "QB_TEST_NAME=$(quote "$name")"
    echo "QB_SHELL=$shell_mode"
    echo "QB_AS_USER=$as_user"
    echo "QB_TEST_UID=$TEST_UID"
    echo "QB_GUEST_TIMEOUT=$guest_timeout"
    echo "QB_KERNEL_RELEASE=$(quote "$kernel_release")"
    for kv in "${extra_env[@]}"; do
        [[ $kv == [A-Za-z_]*=* ]] || die "--env wants VAR=VALUE, not '$kv'"
        echo "export ${kv%%=*}=$(quote "${kv#*=}")"
    done
} >"$stage/qb/config"

cat >"$stage/etc/passwd" <<EOF
root:x:0:0:root:/root:/qb/bin/sh
qbtest:x:$TEST_UID:$TEST_UID:VM test user:/home/qbtest:/qb/bin/sh
EOF
cat >"$stage/etc/group" <<EOF
root:x:0:
input:x:101:
qbtest:x:$TEST_UID:
EOF
echo "root:*:19000:0:99999:7:::" >"$stage/etc/shadow"
chmod 600 "$stage/etc/shadow"

(cd "$stage" && find . -mindepth 1 | "$busybox" cpio -o -H newc -R 0:0 2>/dev/null) >"$work/initrd.cpio"
rm -rf "$stage"

# --- boot --------------------------------------------------------------------------------------

kernel=$kernel_dir/vmlinuz
[[ -f $kernel_dir/vmlinux ]] && kernel=$kernel_dir/vmlinux
qemu_args=(-accel tcg -M pc -cpu max -smp 1 -m "$memory_mb" -nodefaults -no-user-config
    -display none -no-reboot -kernel "$kernel" -initrd "$work/initrd.cpio"
    -append "console=ttyS0 quiet panic=-1 ${QB_VM_APPEND:-}")

if ((shell_mode)); then
    note "shell in the VM: /qb/bin/run-test runs the test; exit (or Ctrl-A X) powers off"
    "$qemu" "${qemu_args[@]}" -serial mon:stdio -serial "file:$output_log"
    exit 0
fi

: >"$output_log"
started=$(date +%s.%N)
set +e
timeout -k 5 "$timeout_s" "$qemu" "${qemu_args[@]}" \
    -serial "file:$console_log" -serial "file:$output_log" </dev/null
qemu_status=$?
set -e
wall=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

tr -d '\r' <"$output_log" >"$output_log.tmp" && mv "$output_log.tmp" "$output_log"
grep -v -e '^QB-VM-EXIT=' -e '^QB-VM-TIMES ' "$output_log" || true

status=$(sed -n 's/^QB-VM-EXIT=\([0-9]*\)$/\1/p' "$output_log" | tail -n1)
times=$(sed -n 's/^QB-VM-TIMES //p' "$output_log" | tail -n1)
if [[ $qemu_status == 124 || $qemu_status == 137 ]] && [[ -z $status ]]; then
    note "TIMEOUT: $name still running after ${timeout_s} s; the VM was killed"
    note "last lines of $console_log:"
    tail -n 20 "$console_log" >&2 || true
    exit 124
fi
if [[ -z $status ]]; then
    note "the VM ended (qemu status $qemu_status) without reporting the test's status"
    note "last lines of $console_log:"
    tail -n 20 "$console_log" >&2 || true
    exit 125
fi
[[ ${QB_VM_KEEP:-0} == 1 ]] || rm -rf "$work" # the image; QB_VM_KEEP=1 keeps it
note "$name: exit $status, ${times:+$times, }wall ${wall} s (console: $console_log)"
exit "$status"
