#!/usr/bin/env bash
# Takes the files the boot tests and scripts/qemu.sh need out of a FreeDOS
# boot floppy image (as the FreeDOS project offers it for download):
#
#   bash scripts/freedos-files.sh FLOPPY.IMG DIR
#
# writes DIR/KERNEL.SYS and DIR/COMMAND.COM (from the floppy's root, or else
# the first found below it) and DIR/FAT12BOOT.BIN, the floppy's boot sector
# (its first 512 bytes), whose code loads KERNEL.SYS. Then
# `export ZELKA_FREEDOS=DIR`. Needs mtools (bash scripts/deps.sh boot).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: bash scripts/freedos-files.sh FLOPPY.IMG DIR" >&2
  exit 2
fi
floppy=$1
dir=$2
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
fail() { echo "freedos-files.sh: $*" >&2; exit 1; }

[ -r "$floppy" ] || fail "cannot read $floppy"
[ "$(od -An -tx1 -j 510 -N 2 "$floppy" | tr -d ' ')" = 55aa ] || fail "$floppy has no boot sector (no 55AA at byte 510)"
listing=$(mdir -/ -a -b -i "$floppy" :: 2>/dev/null) || fail "$floppy holds no FAT file system mtools can read"

# The DOS path of NAME on the floppy: mdir lists a folder's own entries
# before those of its subfolders, so one in the root comes first.
where() {
  local found
  found=$(printf '%s\n' "$listing" | grep -iE "^::(/[^/]+)*/$1\$" | head -n 1)
  [ -n "$found" ] || fail "no $1 on $floppy"
  printf '%s\n' "$found"
}
kernel=$(where KERNEL.SYS)
shell=$(where COMMAND.COM)

mkdir -p "$dir"
mcopy -n -i "$floppy" "$kernel" "$dir/KERNEL.SYS"
mcopy -n -i "$floppy" "$shell" "$dir/COMMAND.COM"
dd if="$floppy" of="$dir/FAT12BOOT.BIN" bs=512 count=1 status=none
echo "$dir: KERNEL.SYS (${kernel#::}), COMMAND.COM (${shell#::}) and FAT12BOOT.BIN from $floppy"
