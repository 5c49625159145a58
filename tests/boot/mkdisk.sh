#!/usr/bin/env bash
# Makes a bootable DOS hard-disk image for QEMU and Bochs.
#
#   mkdisk.sh IMAGE TREE [FREE_BYTES]
#
# IMAGE  the disk to write. With ZELKA_BOOT_DISK set, a copy of that image
#        (a hard disk with DOS installed): its DOS partition is the active
#        FAT entry of its MBR, else the first FAT one, and its own
#        AUTOEXEC.BAT and CONFIG.SYS (FDCONFIG.SYS, DCONFIG.SYS) give way
#        to TREE's. Otherwise a FreeDOS
#        disk made from the files in ZELKA_FREEDOS (KERNEL.SYS, COMMAND.COM,
#        FAT12BOOT.BIN): 32 cylinders x 16 heads x 63 sectors (15.75 MiB), an
#        MBR with one active FAT12 partition from LBA 63, 4 KB clusters.
# TREE   a folder whose files and subfolders are added to drive C: (names are
#        taken as they are: give them in upper case). Files named in
#        TREE/.READONLY (one C: path a line, e.g. CONFIG.SYS) get the
#        read-only attribute.
# FREE_BYTES  optional: a file C:\FILLER.BIN takes up the space until just
#        this much is free.
#
# On its own disks the kernel is patched not to wait for F5/F8 at boot
# (SkipConfigSeconds).
set -euo pipefail
freedos="${ZELKA_FREEDOS:-}"
base="${ZELKA_BOOT_DISK:-}"
mbr="${ZELKA_MBR:-/usr/lib/syslinux/mbr/mbr.bin}"
image="$1"
tree="$2"
free_bytes="${3:-}"

export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

le32() {  # a 32-bit number as 4 little-endian bytes, printf-escaped
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
dword_at() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# The byte offset of the DOS partition: the active FAT entry, else the first FAT one.
partition_offset() {
  local pass i entry type
  for pass in active any; do
    for i in 0 1 2 3; do
      entry=$((446 + 16 * i))
      type=$(byte_at "$1" $((entry + 4)))
      case $type in 1 | 4 | 6 | 11 | 12 | 14) ;; *) continue ;; esac
      if [ $pass = any ] || [ "$(byte_at "$1" $entry)" = 128 ]; then
        echo $(($(dword_at "$1" $((entry + 8))) * 512))
        return
      fi
    done
  done
  echo "mkdisk.sh: $1 has no FAT partition in its MBR" >&2
  return 1
}

# FreeDOS's files on a disk of our own.
freedos_disk() {
  local f
  if [ -z "$freedos" ]; then
    echo "mkdisk.sh: set ZELKA_FREEDOS to a folder with FreeDOS's KERNEL.SYS, COMMAND.COM and FAT12BOOT.BIN" >&2
    exit 1
  fi
  for f in KERNEL.SYS COMMAND.COM FAT12BOOT.BIN; do
    [ -r "$freedos/$f" ] || { echo "mkdisk.sh: no $f in ZELKA_FREEDOS=$freedos" >&2; exit 1; }
  done
  local cylinders=32 heads=16 sectors=63 first=63
  local total=$((cylinders * heads * sectors))
  local count=$((total - first))
  part="$image@@$((first * 512))"

  rm -f "$image"
  truncate -s $((total * 512)) "$image"
  dd if="$mbr" of="$image" conv=notrunc status=none
  # Partition 1: active, CHS 0/1/1 to 31/15/63, type 01 (FAT12), LBA 63.
  printf "\x80\x01\x01\x00\x01\x0f\x3f\x1f$(le32 $first)$(le32 $count)" |
    dd of="$image" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none

  mformat -i "$part" -T "$count" -h "$heads" -s "$sectors" -H "$first" -c 8 \
    -B "$freedos/FAT12BOOT.BIN" -v FREEDOS -N 20261222 ::
  # The boot sector loads the kernel from the BPB's drive: the first hard disk.
  printf '\x80' | dd of="$image" bs=1 seek=$((first * 512 + 0x24)) conv=notrunc status=none

  # The CONFIG block sits uncompressed at the kernel's start: "CONFIG", a
  # length word, then DLASortByDriveNo, InitDiskShowDriveAssignment and
  # SkipConfigSeconds, the F5/F8 wait.
  cp "$freedos/KERNEL.SYS" "$work/KERNEL.SYS"
  chmod u+w "$work/KERNEL.SYS"
  if [ "$(dd if="$work/KERNEL.SYS" bs=1 skip=2 count=6 status=none)" != CONFIG ]; then
    echo "mkdisk.sh: no CONFIG block at the start of KERNEL.SYS" >&2
    exit 1
  fi
  printf '\x00' | dd of="$work/KERNEL.SYS" bs=1 seek=12 conv=notrunc status=none
  mcopy -i "$part" "$work/KERNEL.SYS" "$freedos/COMMAND.COM" ::/
}

# A copy of the user's disk, without its own startup files.
user_disk() {
  local f
  [ -r "$base" ] || { echo "mkdisk.sh: ZELKA_BOOT_DISK=$base cannot be read" >&2; exit 1; }
  rm -f "$image"
  cp "$base" "$image"
  chmod u+w "$image"
  part="$image@@$(partition_offset "$image")"
  # FreeDOS reads FDCONFIG.SYS and DR-DOS DCONFIG.SYS in place of CONFIG.SYS.
  for f in AUTOEXEC.BAT CONFIG.SYS FDCONFIG.SYS DCONFIG.SYS; do
    if mdir -a -i "$part" "::/$f" >/dev/null 2>&1; then
      mattrib -i "$part" -r -h -s "::/$f"
      mdel -i "$part" "::/$f"
    fi
  done
}

if [ -n "$base" ]; then user_disk; else freedos_disk; fi

(cd "$tree" && find . -mindepth 1 -type d | LC_ALL=C sort) | while read -r d; do
  mdir -a -i "$part" "::/${d#./}" >/dev/null 2>&1 || mmd -i "$part" "::/${d#./}"
done
(cd "$tree" && find . -type f ! -name .READONLY | LC_ALL=C sort) | while read -r f; do
  mcopy -D o -i "$part" "$tree/${f#./}" "::/${f#./}"
done
if [ -f "$tree/.READONLY" ]; then
  while read -r f; do
    [ -n "$f" ] && mattrib -i "$part" +r "::/$f"
  done < "$tree/.READONLY"
fi

if [ -n "$free_bytes" ]; then
  # "16 318 464 bytes free": thousands kept apart by blanks.
  free=$(mdir -i "$part" :: | sed -n 's/ bytes free.*//p' | tr -dc 0-9)
  fill=$((free - free_bytes))
  if [ "$fill" -lt 0 ]; then
    echo "mkdisk.sh: only $free bytes free" >&2
    exit 1
  fi
  truncate -s "$fill" "$work/FILLER.BIN"
  mcopy -i "$part" "$work/FILLER.BIN" ::/
fi
