#!/usr/bin/env bash
# Makes another DOS disk for the boot suite's ZELKA_BOOT_DISK: FreeDOS
# installed unlike mkdisk.sh's disks, as a user's machine might have it.
#
#   other_dos.sh IMAGE
#
# - 2 cylinders x 255 heads x 63 sectors (15.7 MiB), the geometry of modern
#   partitioning tools (Bochs gets 16 heads and translates); the MBR's first entry is
#   a Linux partition (type 83h, from LBA 63), the second the active FAT12
#   partition from LBA 2048 (6 MiB, 2 KB clusters), the rest unused;
# - KERNEL.SYS as it came, with its F5/F8 wait at each boot, hidden, system
#   and read-only like a DOS's own files; COMMAND.COM read-only;
# - the user's own CONFIG.SYS and AUTOEXEC.BAT, an FDCONFIG.SYS that FreeDOS
#   reads first and that runs FDAUTO.BAT instead, and a C:\FDOS folder.
# FreeDOS's files come from ZELKA_FREEDOS.
set -euo pipefail
freedos="${ZELKA_FREEDOS:?the folder with KERNEL.SYS, COMMAND.COM and FAT12BOOT.BIN}"
mbr="${ZELKA_MBR:-/usr/lib/syslinux/mbr/mbr.bin}"
image="$1"
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
heads=255 sectors=63 cylinders=2
total=$((cylinders * heads * sectors))
first=2048 count=12288
part="$image@@$((first * 512))"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

le32() {  # a 32-bit number as 4 little-endian bytes, printf-escaped
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
chs() {  # the 3 CHS bytes of sector LBA $1, printf-escaped
  local c=$(($1 / (heads * sectors))) h=$(($1 / sectors % heads)) s=$(($1 % sectors + 1))
  printf '\\x%02x\\x%02x\\x%02x' $h $((s | (c >> 8) << 6)) $((c & 255))
}
entry() {  # partition entry $1 (0-3): flag $2, type $3, from LBA $4, $5 sectors
  printf "\\x$2$(chs $4)\\x$3$(chs $(($4 + $5 - 1)))$(le32 $4)$(le32 $5)" |
    dd of="$image" bs=1 seek=$((446 + 16 * $1)) conv=notrunc status=none
}

rm -f "$image"
truncate -s $((total * 512)) "$image"
dd if="$mbr" of="$image" conv=notrunc status=none
entry 0 00 83 63 $((first - 63))
entry 1 80 01 $first $count
printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none

mformat -i "$part" -T "$count" -h "$heads" -s "$sectors" -H "$first" -c 4 \
  -B "$freedos/FAT12BOOT.BIN" -v OTHERDOS -N 20261224 ::
# The boot sector loads the kernel from the BPB's drive: the first hard disk.
printf '\x80' | dd of="$image" bs=1 seek=$((first * 512 + 0x24)) conv=notrunc status=none
mcopy -i "$part" "$freedos/KERNEL.SYS" "$freedos/COMMAND.COM" ::/
mattrib -i "$part" +h +s +r ::/KERNEL.SYS
mattrib -i "$part" +r ::/COMMAND.COM
printf 'FILES=20\r\nBUFFERS=20\r\nLASTDRIVE=Z\r\n' > "$work/CONFIG.SYS"
printf '@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\FDOS\r\n' > "$work/AUTOEXEC.BAT"
# FreeDOS reads FDCONFIG.SYS before CONFIG.SYS; this one starts FDAUTO.BAT
# in place of AUTOEXEC.BAT.
printf 'FILES=20\r\nSHELL=C:\\COMMAND.COM C:\\ /E:512 /P=C:\\FDAUTO.BAT\r\n' > "$work/FDCONFIG.SYS"
printf '@ECHO OFF\r\nPROMPT $P$G\r\n' > "$work/FDAUTO.BAT"
printf 'The user'"'"'s own programs.\r\n' > "$work/README.TXT"
mcopy -i "$part" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" "$work/FDCONFIG.SYS" "$work/FDAUTO.BAT" ::/
mmd -i "$part" ::/FDOS
mcopy -i "$part" "$work/README.TXT" ::/FDOS/
