#!/usr/bin/env bash
# The boot tests that make a FreeDOS disk of their own (boot.qemu_script,
# boot.freedos_files, userdisk.other_dos) skip, when FreeDOS's files are not
# to hand, with a reason that names those files, says that a ZELKA_BOOT_DISK
# image cannot replace them, and says what is wrong with ZELKA_FREEDOS. Every
# tool they need is a stand-in that fails if it is ever run.
# Usage: boot_skips_test.sh SOURCE_DIR
. "$(dirname "$0")/frame.sh"

mkdir -p "$work/bin" "$work/fd" "$work/build"
for tool in qemu-system-i386 bochs mformat mcopy mmd mattrib mtype iconv ctest; do
  printf '#!/bin/sh\necho "%s ran"\nexit 1\n' "$tool" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
: > "$work/fd/KERNEL.SYS"
: > "$work/fd/COMMAND.COM"
printf 'not a disk' > "$work/disk.img"

files="FreeDOS's KERNEL.SYS, COMMAND.COM and FAT12BOOT.BIN to make a FreeDOS disk of its own (a ZELKA_BOOT_DISK image cannot replace them)"
extract="(bash scripts/freedos-files.sh FLOPPY.IMG DIR takes them out of a FreeDOS boot floppy)"
# label | ZELKA_FREEDOS (unset when empty) | ZELKA_BOOT_DISK (unset when empty) | what the reason says of ZELKA_FREEDOS
cases=(
  "a disk image and no FreeDOS||$work/disk.img|set ZELKA_FREEDOS to a folder with them"
  "neither|||set ZELKA_FREEDOS to a folder with them"
  "a folder that lacks the boot sector|$work/fd||ZELKA_FREEDOS=$work/fd lacks FAT12BOOT.BIN"
  "a folder that is not there, and a disk image|$work/none|$work/disk.img|ZELKA_FREEDOS=$work/none lacks KERNEL.SYS COMMAND.COM FAT12BOOT.BIN"
  "a relative folder|fd||ZELKA_FREEDOS=fd (seen from $work/build: give an absolute path) lacks KERNEL.SYS COMMAND.COM FAT12BOOT.BIN"
)
for c in "${cases[@]}"; do
  IFS='|' read -r label freedos disk says <<< "$c"
  expected="skipped: needs $files: $says $extract"
  for t in qemu_script_test.sh freedos_files_test.sh other_dos_test.sh; do
    out=$(cd "$work/build" && env -u ZELKA_FREEDOS -u ZELKA_BOOT_DISK PATH="$work/bin:$PATH" \
          ${freedos:+ZELKA_FREEDOS="$freedos"} ${disk:+ZELKA_BOOT_DISK="$disk"} \
          bash "$src/tests/boot/$t" "$src" "$work/build" 2>&1)
    rc=$?
    [ "$rc" = 77 ] || bad "$label: $t: status $rc, not 77 (skipped)"
    [ "$out" = "$expected" ] || bad "$label: $t: says"$'\n'"$out"$'\n'"not"$'\n'"$expected"
  done
done
exit $fail
