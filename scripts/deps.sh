#!/usr/bin/env bash
# Installs what the build and the tests need, where it is missing (Debian, as root).
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# "deps.sh demo": the demo builds and runs the Linux program alone.
demo_only=
if [ "${1:-}" = demo ]; then demo_only=1; shift; fi

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
# The DOS wait's own machine code run on clock traces (tests/wait).
have_pkg libunicorn-dev || need+=(libunicorn-dev)
# The Linux build links statically against musl (static glibc without it).
have_pkg musl-tools || need+=(musl-tools)
have_cmd dosbox || need+=(dosbox)
# The DOSBox tests: FAT images as drive C:, a key typed into DOSBox's window.
have_cmd mformat || need+=(mtools)
# The Linux build on disk images: fsck.fat checks what its runs leave.
have_cmd fsck.fat || [ -x /usr/sbin/fsck.fat ] || [ -x /sbin/fsck.fat ] || need+=(dosfstools)
# Disk images of other formats than raw: qemu-storage-daemon exports them
# as a raw file on FUSE (fusermount3 mounts it for a user other than root);
# qemu-img makes and converts them.
have_cmd qemu-storage-daemon || need+=(qemu-system-common)
have_cmd qemu-img || need+=(qemu-utils)
have_cmd fusermount3 || need+=(fuse3)
have_cmd Xvfb || need+=(xvfb)
have_cmd xdotool || need+=(xdotool)
# DOSBox-X (the dosboxx tests) runs under Node; its npm package is below.
have_cmd node || need+=(nodejs)
have_cmd npm || need+=(npm)
have_cmd nasm || need+=(nasm)  # SCRDUMP.COM, 8086 code for the DOSBox-X tests
for extra in "$@"; do
  case "$extra" in
    fuzz) have_cmd clang++ || need+=(clang); have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev) ;;
    bench) have_cmd nasm || need+=(nasm); have_cmd strace || need+=(strace) ;;
    screenshot) have_cmd Xvfb || need+=(xvfb); have_cmd xdotool || need+=(xdotool)
      have_cmd import || need+=(imagemagick) ;;
    boot) have_cmd qemu-system-i386 || need+=(qemu-system-x86); have_cmd bochs || need+=(bochs)
      have_pkg bochsbios || need+=(bochsbios); have_pkg bochs-sdl || need+=(bochs-sdl)
      have_pkg vgabios || need+=(vgabios); have_cmd mformat || need+=(mtools)
      have_cmd nasm || need+=(nasm); have_pkg syslinux-common || need+=(syslinux-common) ;;
    dist) have_cmd mformat || need+=(mtools); have_cmd zip || need+=(zip); have_cmd unzip || need+=(unzip) ;;
  esac
done

if [ -n "$demo_only" ] && [ ${#need[@]} -gt 0 ]; then
  kept=()
  for pkg in "${need[@]}"; do case "$pkg" in cmake|g++|make) kept+=("$pkg") ;; esac; done
  need=(${kept[@]+"${kept[@]}"})
fi

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "missing: ${need[*]} (install them, or run this as root)" >&2
    exit 1
  fi
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

# DOSBox-X for the dosboxx tests: the npm package "emulators" at the version
# pinned in tests/dosboxx/package-lock.json, into a cache folder outside git
# (ZELKA_DOSBOXX_MODULES, default .cache/dosboxx). Without the registry the
# dosboxx tests are skipped, so a failed install only warns. The demo needs none of it.
dosboxx_lock="$(dirname "$0")/../tests/dosboxx/package-lock.json"
dosboxx_dir=${ZELKA_DOSBOXX_MODULES:-"$(cd "$(dirname "$0")/.." && pwd)/.cache/dosboxx"}
if [ -z "$demo_only" ] && { ! cmp -s "$dosboxx_lock" "$dosboxx_dir/package-lock.json" ||
  [ ! -f "$dosboxx_dir/node_modules/emulators/dist/wdosbox-x.wasm" ]; }; then
  echo "installing: DOSBox-X (npm emulators) into $dosboxx_dir"
  mkdir -p "$dosboxx_dir"
  cp "$(dirname "$dosboxx_lock")/package.json" "$dosboxx_lock" "$dosboxx_dir/"
  (cd "$dosboxx_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "warning: DOSBox-X could not be installed into $dosboxx_dir; the dosboxx tests will be skipped" >&2
fi
