#!/usr/bin/env bash
# A disk image's own startup files, saved as a pair beside ZELKA's others
# and put back, with mtools and no partition offset to work out by hand.
#
#   bash scripts/own-startup.sh save IMAGE FOLDER [NAME]
#   bash scripts/own-startup.sh back IMAGE
#
# save  copies the startup files of the image's drive C: into FOLDER as the
#       pair NAME (MINE unless given): CONFIG.SYS as NAME.SYS, AUTOEXEC.BAT as
#       NAME.BAT. Where the DOS reads a file of its own ahead of CONFIG.SYS
#       (FreeDOS 1.2 and later: C:\FDCONFIG.SYS, beside KERNEL.SYS; the
#       DR-DOS family: C:\DCONFIG.SYS, beside DRBIO.SYS), that file is saved
#       as NAME.SYS and the batch file its SHELL line starts (/P=, FDAUTO.BAT
#       as FreeDOS installs it) as NAME.BAT, then the file is renamed to .OFF
#       so that every pair ZELKA installs takes effect. A missing file is
#       saved as the one line the manual makes for it. A pair NAME already
#       in FOLDER is never overwritten. `zelka NAME` afterwards puts the
#       files back as C:\CONFIG.SYS and C:\AUTOEXEC.BAT.
# back  renames FDCONFIG.OFF (DCONFIG.OFF) back: the DOS starts from its own
#       file again, as it was installed.
#
# The drive C: of a hard-disk image is its MBR's active FAT partition, else
# its first FAT one; a floppy image has its boot sector at byte 0: the same
# drive the Linux zelka takes. An image of another format (qcow2, dynamic
# VHD, VDI, VMDK, ..., told from its header, never its name) is opened as
# zelka opens it: QEMU's qemu-storage-daemon exports it for the run as a
# raw FUSE file, in a private temporary folder, stopped at every exit.
set -euo pipefail
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 LC_ALL=C
me=own-startup.sh

usage() {
  echo "usage: bash scripts/$me save IMAGE FOLDER [NAME] | back IMAGE" >&2
  exit 2
}
fail() {
  echo "$me: $*" >&2
  exit 1
}

byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
word() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
dword() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
power_of_two() { [ "$1" -gt 0 ] && [ $(($1 & ($1 - 1))) = 0 ]; }

# Whether the sector at byte $2 of image $1 is a FAT boot sector.
fat_boot_sector() {
  local jump bps spc fats
  jump=$(byte "$1" "$2")
  [ "$jump" = 235 ] || [ "$jump" = 233 ] || return 1
  bps=$(word "$1" $(($2 + 11)))
  spc=$(byte "$1" $(($2 + 13)))
  fats=$(byte "$1" $(($2 + 16)))
  [ -n "$bps" ] && [ "$bps" -ge 512 ] && [ "$bps" -le 4096 ] && power_of_two "$bps" && power_of_two "$spc" || return 1
  [ "$(word "$1" $(($2 + 14)))" != 0 ] && [ "$fats" -ge 1 ] && [ "$fats" -le 4 ] || return 1
  [ "$(word "$1" $(($2 + 19)))" != 0 ] || [ "$(dword "$1" $(($2 + 32)))" != 0 ]
}

# The byte offset of drive C: in image $1.
volume_offset() {
  local i entry type lba chosen=
  if fat_boot_sector "$1" 0; then
    echo 0
    return
  fi
  if [ "$(byte "$1" 510)" = 85 ] && [ "$(byte "$1" 511)" = 170 ]; then
    for i in 0 1 2 3; do
      entry=$((446 + 16 * i))
      type=$(($(byte "$1" $((entry + 4))) & 0xEF))
      case $type in 1 | 4 | 6 | 11 | 12 | 14) ;; *) continue ;; esac
      lba=$(dword "$1" $((entry + 8)))
      [ "$lba" != 0 ] || continue
      if [ "$(byte "$1" $entry)" = 128 ]; then
        chosen=$lba
        break
      fi
      [ -n "$chosen" ] || chosen=$lba
    done
  fi
  if [ -z "$chosen" ] || ! fat_boot_sector "$1" $((chosen * 512)); then
    [ -z "$driver" ] || fail "the $format image $image has no FAT drive C:"
    fail "$image has no FAT drive C: (a raw disk image is needed: qemu-img convert -O raw $image $image.raw)"
  fi
  echo $((chosen * 512))
}

hex() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }

# The image's format from its header, as zelka tells it: format (its name)
# and driver (QEMU's, empty for a raw image).
disk_format() {
  format=raw driver=
  [ "$(head -c 512 "$1" | wc -c)" = 512 ] || return 0
  case $(hex "$1" 0 24) in
    514649fb00000001*) format=QCOW driver=qcow ;;
    514649fb*) format=qcow2 driver=qcow2 ;;
    514544*) format=QED driver=qed ;;
    7668647866696c65*) format=VHDX driver=vhdx ;;
    4b444d56* | 434f5744* | 23204469736b2044657363726970746f7246696c65*) format=VMDK driver=vmdk ;;
    576974686f75744672656553706163* | 576974686f754672655370616345787*) format=Parallels driver=parallels ;;
    636f6e6563746978*)
      case $(hex "$1" 60 4) in
        00000003) format='dynamic VHD' driver=vpc ;;
        00000004) format='differencing VHD' driver=vpc ;;
      esac
      ;;
  esac
  if [ -z "$driver" ] && [ "$(hex "$1" 64 4)" = 7f10dabe ]; then format=VDI driver=vdi; fi
}

# Whether process $1 still runs: the daemon, no child of this shell, may stay
# a zombie until whoever adopted it reaps it.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Ends the export: mtools' descriptor closed, the daemon stopped (it writes
# the image's tables out as it ends), its mount and folder gone.
end_export() {
  local pid i
  # A signal now would end the shell in the midst of this, the daemon left.
  trap '' INT TERM HUP
  exec 3>&-
  [ -n "$private" ] || return 0
  pid=$(cat "$private/daemon" 2>/dev/null) || pid=
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
    for i in $(seq 100); do running "$pid" || break; sleep 0.05; done
    ! running "$pid" || kill -9 "$pid" 2>/dev/null || true
  fi
  if grep -qF " $private/disk " /proc/self/mounts; then
    fusermount3 -u -z "$private/disk" 2>/dev/null || umount -l "$private/disk" 2>/dev/null || true
  fi
  rm -rf "$private"
}

# Exports the image as the raw FUSE file $raw, for this run alone.
export_raw() {
  local missing= full
  if ! command -v qemu-storage-daemon >/dev/null; then
    missing='qemu-storage-daemon is not installed (Debian: qemu-system-common)'
  elif [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
    missing='FUSE is not available (no /dev/fuse that this user can open)'
  elif [ "$(id -u)" != 0 ] && ! command -v fusermount3 >/dev/null; then
    missing='fusermount3 is not installed (Debian: fuse3)'
  fi
  [ -z "$missing" ] ||
    fail "$image is a $format image, which this script opens through QEMU's qemu-storage-daemon as a FUSE file, and $missing; or make a raw image of it: qemu-img convert -f $driver -O raw $image $image.raw"
  full=$(realpath "$image")
  # The traps come first: a signal between making the folder and setting
  # them would leave the folder behind.
  private=
  trap end_export EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  private=$(mktemp -d "${TMPDIR:-/tmp}/own-startup.XXXXXX") || fail "cannot make a private folder in ${TMPDIR:-/tmp}"
  : >"$private/disk"
  # QEMU's options double a comma that is part of a value.
  qemu-storage-daemon --daemonize --pidfile "$private/daemon" \
    --blockdev "driver=file,node-name=file,filename=${full//,/,,}" \
    --blockdev "driver=$driver,node-name=disk,file=file" \
    --export "type=fuse,id=disk,node-name=disk,mountpoint=${private//,/,,}/disk,writable=on,allow-other=off" \
    2>"$private/log" </dev/null >/dev/null ||
    fail "qemu-storage-daemon cannot open the $format image $image: $(sed 's/^qemu-storage-daemon: //; s/^--blockdev [^ ]*: //' "$private/log" | tr '\n' ' ' | sed 's/ *$//')"
  raw=$private/disk
}

in_root() { mdir -b -i "$volume" "::/$1" >/dev/null 2>&1; }

# The DOS's own file read ahead of CONFIG.SYS, by the kernel in the root.
own_file() {
  if in_root KERNEL.SYS; then
    echo FDCONFIG.SYS
  elif in_root DRBIO.SYS; then
    echo DCONFIG.SYS
  fi
}

# The batch file the SHELL line of the image's file $1 starts (/P=C:\NAME), if any.
shell_batch() {
  mtype -i "$volume" "::/$1" | tr -d '\r' |
    sed -n 's/^[!?0-9]*[Ss][Hh][Ee][Ll][Ll][[:space:]]*=.*\/[Pp]=[Cc]:\\\([^[:space:]]*\).*/\1/p' | tail -n 1 |
    tr '\\' '/'
}

# What save_one would write for C:\$1 (or the line $2), on standard output.
saved_bytes() {
  if in_root "$1"; then mtype -i "$volume" "::/$1"; else printf '%s\r\n' "$2"; fi
}

# Copies the image's C:\$1 to host file $2, or the one line $3 where C: has no $1.
# A file $2 already there is kept when it holds those very bytes (saved before).
save_one() {
  if [ -e "$2" ]; then
    echo "$me: $2 holds C:\\$(echo "$1" | tr / '\\') already"
  elif in_root "$1"; then
    mcopy -n -i "$volume" "::/$1" "$2"
    echo "$me: saved C:\\$(echo "$1" | tr / '\\') as $2"
  else
    printf '%s\r\n' "$3" >"$2"
    echo "$me: C: has no $(echo "$1" | tr / '\\'): $2 is the line $3"
  fi
}

[ $# -ge 2 ] || usage
action=$1
image=$2
[ -f "$image" ] || [ -b "$image" ] || fail "no such file: $image"
[ -r "$image" ] && [ -w "$image" ] || fail "cannot open $image for writing"
disk_format "$image"
raw=$image
[ -z "$driver" ] || export_raw
# mtools gets the image as this shell's open descriptor, never by its name:
# a name holding "@@" (mtools' mark of the offset) or a leading "-" stays intact.
exec 3<>"$raw" || fail "cannot open $image for writing"
volume="/proc/self/fd/3@@$(volume_offset "$raw")"
own=$(own_file)
off=${own:+${own%.SYS}.OFF}

case $action in
  save)
    [ $# -ge 3 ] && [ $# -le 4 ] || usage
    folder=$3
    name=$(echo "${4:-MINE}" | tr '[:lower:]' '[:upper:]')
    [ ${#name} -le 8 ] || fail "a pair name has at most 8 characters: $name"
    [ -d "$folder" ] || fail "no such folder: $folder"
    if [ -n "$own" ] && in_root "$own"; then
      ! in_root "$off" || fail "C: holds both $own and $off: rename or delete one of them yourself"
      batch=$(shell_batch "$own")
      sys_from=$own bat_from=${batch:-AUTOEXEC.BAT}
    else
      sys_from=CONFIG.SYS bat_from=AUTOEXEC.BAT
    fi
    # A pair of that name is never overwritten: kept where it holds these
    # very files (saved before, as after a way back), else refused.
    for ext in BAT SYS; do
      [ -e "$folder/$name.$ext" ] || continue
      if [ $ext = BAT ]; then from=$bat_from line='PATH C:\DOS'; else from=$sys_from line=FILES=30; fi
      saved_bytes "$from" "$line" | cmp -s - "$folder/$name.$ext" ||
        fail "$folder/$name.$ext is there already, and C:\\$from is not what it holds: give another pair name"
    done
    if [ -n "$own" ] && in_root "$own"; then
      save_one "$own" "$folder/$name.SYS" FILES=30
      save_one "${batch:-AUTOEXEC.BAT}" "$folder/$name.BAT" 'PATH C:\DOS'
      mren -i "$volume" "::/$own" "$off"
      echo "$me: renamed C:\\$own to $off: the DOS now reads C:\\CONFIG.SYS, and each pair takes effect"
    else
      save_one CONFIG.SYS "$folder/$name.SYS" FILES=30
      save_one AUTOEXEC.BAT "$folder/$name.BAT" 'PATH C:\DOS'
    fi
    ;;
  back)
    [ $# = 2 ] || usage
    if [ -n "$own" ] && in_root "$off"; then
      ! in_root "$own" || fail "C: holds both $own and $off: rename or delete one of them yourself"
      mren -i "$volume" "::/$off" "$own"
      echo "$me: renamed C:\\$off to $own: the DOS starts from its own file again"
    else
      echo "$me: nothing to put back: C: has no ${off:-FDCONFIG.OFF}"
    fi
    ;;
  *) usage ;;
esac
