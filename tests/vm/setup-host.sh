#!/usr/bin/env bash
# Prepares a Debian 12 machine for the kernel VM tests: installs the project's build packages
# and what the runner and the VM test binaries need (through sudo when not root), then fetches
# the kernel into the cache once. Usage: tests/vm/setup-host.sh
set -euo pipefail
cd "$(dirname "$0")"

# The whole project configures at once, so its build packages come first.
if [[ -x ../../scripts/install-deps && -f ../../scripts/packages-build.txt ]]; then
    ../../scripts/install-deps ../../scripts/packages-build.txt
fi

packages=(
    qemu-system-x86 # qemu-system-x86_64, run with TCG
    xz-utils        # unpacks the kernel image so qemu can enter it directly (6.1)
    zstd            # the same for kernels compressed with zstd (6.12)
    kmod            # modinfo, for module dependencies
    fonts-dejavu-core
    fontconfig-config # fonts for tests declared QT
    libinput-tools    # libinput debug-events, libinput's own view of a device (vm.libinput)
    cmake ninja-build g++ pkg-config libevdev-dev libgtest-dev qt6-base-dev # the test binaries
)
command -v busybox >/dev/null || packages+=(busybox-static) # any busybox does; static is simplest

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif ! apt-cache depends linux-image-amd64 2>/dev/null | grep -q 'Depends: linux-image-'; then
    "${sudo[@]}" apt-get update -qq # the kernel is found through the package lists
fi
./vm-run.sh --prepare
# The suite runs on a second kernel series too (tests/README.md): the newest of it.
exec ./vm-run.sh --kernel "${QB_VM_SECOND_KERNEL:-6.12}" --prepare
