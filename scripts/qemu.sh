#!/usr/bin/env bash
# Boots the sample PC on FreeDOS in QEMU and runs ZELKA there: a real restart
# into another configuration.
#   bash scripts/qemu.sh [ARGS...]        default: WIN /DELAY=2000
# Drive C: is samples/pc/C with FreeDOS and ZELKA.COM in C:\DOS, which every
# sample pair keeps on the PATH; FreeDOS's KERNEL.SYS, COMMAND.COM and FAT12
# boot sector come from the folder ZELKA_FREEDOS names (scripts/freedos-files.sh
# takes them out of a FreeDOS boot floppy); the first boot's
# AUTOEXEC.BAT ends with "ZELKA ARGS". With a display, QEMU's window shows the
# boots and the restart, and the PC stays on for you to try more (ZELKA DOS,
# ZELKA GAMES /COLD, ...). Without one (or with HEADLESS=1) it runs headless
# and prints the screen at each restart and the last one, once the shell has
# waited at its prompt for 3 seconds.
# The image is build/qemu-pc/disk.img.
#   BUILD_DIR=.. the build tree to use (default build); NO_BUILD=1 takes what
#                is built there as it is (the test of this script does).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
for f in KERNEL.SYS COMMAND.COM FAT12BOOT.BIN; do
  if [ -z "${ZELKA_FREEDOS:-}" ] || [ ! -r "$ZELKA_FREEDOS/$f" ]; then
    echo "qemu.sh: set ZELKA_FREEDOS to a folder with FreeDOS's KERNEL.SYS, COMMAND.COM and FAT12BOOT.BIN" \
      "(bash scripts/freedos-files.sh FLOPPY.IMG DIR takes them out of a FreeDOS boot floppy)" >&2
    exit 1
  fi
done
ZELKA_FREEDOS=$(cd "$ZELKA_FREEDOS" && pwd)
export ZELKA_FREEDOS
if [ -z "${NO_BUILD:-}" ]; then
  bash scripts/deps.sh boot
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target zelka_com boot_demo >/dev/null
fi

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(WIN /DELAY=2000)

root="$(cd "$build" && pwd)/qemu-pc"
rm -rf "$root"
mkdir -p "$root/c/DOS"
cp -r samples/pc/C/. "$root/c/"
cp "$build/ZELKA.COM" "$root/c/DOS/ZELKA.COM"
# The sample's AUTOEXEC.BAT, then ZELKA with the arguments (CR LF lines).
printf 'ZELKA %s\r\n' "${args[*]}" >> "$root/c/AUTOEXEC.BAT"
# Always a FreeDOS disk of its own, whatever ZELKA_BOOT_DISK names.
ZELKA_BOOT_DISK= bash tests/boot/mkdisk.sh "$root/disk.img" "$root/c"

if [ -n "${DISPLAY:-}" ] && [ -z "${HEADLESS:-}" ]; then
  echo "--- FreeDOS in QEMU's window; the first boot runs ZELKA ${args[*]} ---"
  exec qemu-system-i386 -m 16 -drive "file=$root/disk.img,format=raw,if=ide" -boot c -name "ZELKA on FreeDOS"
fi

echo "--- FreeDOS in QEMU, headless; the first boot runs ZELKA ${args[*]} ---"
status=0
"$build/tests/boot/boot_demo" "$root/disk.img" 3 | iconv -f CP437 -t UTF-8 | sed 's/ *$//' || status=$?
export MTOOLS_SKIP_CHECK=1
echo "--- C:\\AUTOEXEC.BAT now ---"
mtype -i "$root/disk.img@@32256" ::AUTOEXEC.BAT | sed 's/\r$//; s/^/    /'
echo "--- C:\\CONFIG.SYS now ---"
mtype -i "$root/disk.img@@32256" ::CONFIG.SYS | sed 's/\r$//; s/^/    /'
exit "$status"
