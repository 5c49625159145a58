#!/usr/bin/env bash
# scripts/own-startup.sh on the images a user has: FreeDOS as installed
# (its own file, a SHELL line naming another batch file), DR-DOS, a classic
# pair, neither file; a floppy, and a hard disk whose second partition is
# the active one, and a qcow2 (through the export, which no exit or signal
# leaves running). Each case: what save leaves in the folder and the image,
# what back puts back, and a second round after the way back; a pair that
# holds other bytes is never overwritten and the image is then untouched.
# Usage: own_startup_sh_test.sh SOURCE_DIR
. "$(dirname "$0")/frame.sh"
for tool in mformat mcopy mkfs.fat; do
  command -v $tool >/dev/null || [ -x /usr/sbin/$tool ] || [ -x /sbin/$tool ] ||
    { echo "SKIP: $tool is missing (bash scripts/deps.sh)"; exit 77; }
done
export PATH=$PATH:/usr/sbin:/sbin MTOOLS_SKIP_CHECK=1
script=$src/scripts/own-startup.sh

le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# A 16 MiB hard disk: two FAT12 partitions, from LBA 63 and 16384; the second active.
hard_disk() {
  truncate -s 16M "$1"
  mkfs.fat -F 12 --offset 63 "$1" 4000 >/dev/null
  mkfs.fat -F 12 --offset 16384 "$1" 4000 >/dev/null
  printf "\x00\x01\x01\x00\x01\x0f\x3f\x0f$(le32 63)$(le32 8000)\x80\x01\x01\x00\x01\x0f\x3f\x1f$(le32 16384)$(le32 8000)" |
    dd of="$1" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$1" bs=1 seek=510 conv=notrunc status=none
  echo $((16384 * 512))
}
floppy() {
  mformat -C -f 1440 -i "$1" ::
  echo 0
}
put() { printf "$3" >"$work/put" && mcopy -o -i "$1" "$work/put" "::/$2"; }
has() { mdir -b -i "$1" "::/$2" >/dev/null 2>&1; }
same() { mtype -i "$1" "::/$2" | cmp -s - <(printf "$3"); }
run() { bash "$script" "$@" >"$work/out" 2>&1; }

FDCONFIG='!FILES=40\r\n!SHELL=C:\\FREEDOS\\BIN\\COMMAND.COM C:\\FREEDOS\\BIN /E:1024 /P=C:\\MYAUTO.BAT\r\n'
MYAUTO='@ECHO OFF\r\nECHO mine\r\n'
DCONFIG='FILES=30\r\n'
CLASSIC_BAT='@ECHO OFF\r\nPATH C:\\DOS\r\n'
CLASSIC_SYS='FILES=20\r\n'

# case: label, disk kind, the files of C: (name=bytes ...), then what MINE holds and the file moved aside.
check() {
  local label=$1 kind=$2 mine_sys=$3 mine_bat=$4 own=$5
  shift 5
  local image=$work/$label.img folder=$work/$label
  rm -rf "$image" "$folder" && mkdir -p "$folder"
  # Made under a plain name; mtools then reaches it by this shell's descriptor 4.
  local offset vol
  offset=$($kind "$work/plain.img")
  mv "$work/plain.img" "$image"
  exec 4<>"$image"
  vol=/proc/self/fd/4@@$offset
  for f in "$@"; do put "$vol" "${f%%=*}" "${f#*=}"; done
  run save "$image" "$folder" || { bad "$label: save failed: $(cat "$work/out")"; return; }
  cmp -s "$folder/MINE.SYS" <(printf "$mine_sys") || bad "$label: MINE.SYS is $(od -c "$folder/MINE.SYS" | head -3)"
  cmp -s "$folder/MINE.BAT" <(printf "$mine_bat") || bad "$label: MINE.BAT is $(od -c "$folder/MINE.BAT" | head -3)"
  if [ -n "$own" ]; then
    ! has "$vol" "$own" && has "$vol" "${own%.SYS}.OFF" || bad "$label: save did not move $own aside"
    run back "$image" || bad "$label: back failed: $(cat "$work/out")"
    has "$vol" "$own" && ! has "$vol" "${own%.SYS}.OFF" || bad "$label: back did not put $own back"
    same "$vol" "$own" "$mine_sys" || bad "$label: $own came back changed"
    # A second round, after the way back: the same pair is kept, the file moved again.
    run save "$image" "$folder" || bad "$label: a second save failed: $(cat "$work/out")"
    ! has "$vol" "$own" || bad "$label: a second save did not move $own aside"
    run back "$image"
  else
    run back "$image" || bad "$label: back failed where there is nothing to put back"
    grep -q 'nothing to put back' "$work/out" || bad "$label: back said $(cat "$work/out")"
    # A second save: the pair holds these very files (or lines) already, and is kept.
    run save "$image" "$folder" || bad "$label: a second save failed: $(cat "$work/out")"
  fi
  # A pair of that name with other bytes: refused, the image as it was.
  printf 'other\r\n' >"$folder/MINE.BAT"
  cp "$image" "$work/before.img"
  run save "$image" "$folder" && bad "$label: save overwrote a MINE.BAT of other bytes"
  cmp -s "$image" "$work/before.img" || bad "$label: a refused save changed the image"
  [ "$(cat "$folder/MINE.BAT")" = $'other\r' ] || bad "$label: a refused save changed MINE.BAT"
}

check freedos_floppy floppy "$FDCONFIG" "$MYAUTO" FDCONFIG.SYS \
  "KERNEL.SYS=kernel" "FDCONFIG.SYS=$FDCONFIG" "MYAUTO.BAT=$MYAUTO" "AUTOEXEC.BAT=unread\r\n"
check freedos_second_partition hard_disk "$FDCONFIG" "$MYAUTO" FDCONFIG.SYS \
  "KERNEL.SYS=kernel" "FDCONFIG.SYS=$FDCONFIG" "MYAUTO.BAT=$MYAUTO"
check drdos floppy "$DCONFIG" "$CLASSIC_BAT" DCONFIG.SYS \
  "DRBIO.SYS=bio" "DCONFIG.SYS=$DCONFIG" "AUTOEXEC.BAT=$CLASSIC_BAT"
check classic hard_disk "$CLASSIC_SYS" "$CLASSIC_BAT" "" \
  "KERNEL.SYS=kernel" "CONFIG.SYS=$CLASSIC_SYS" "AUTOEXEC.BAT=$CLASSIC_BAT"
check neither floppy 'FILES=30\r\n' 'PATH C:\\DOS\r\n' "" "IO.SYS=io"
check 'a@@b' floppy "$CLASSIC_SYS" "$CLASSIC_BAT" "" "CONFIG.SYS=$CLASSIC_SYS" "AUTOEXEC.BAT=$CLASSIC_BAT"

# A qcow2 under a name that tells nothing: save and back through the export,
# read back through a raw copy; nothing left running or mounted after.
if command -v qemu-img >/dev/null && command -v qemu-storage-daemon >/dev/null && [ -r /dev/fuse ] && [ -w /dev/fuse ]; then
  export TMPDIR=$work/tmp && mkdir -p "$TMPDIR"
  floppy "$work/q.raw" >/dev/null
  for f in "KERNEL.SYS=kernel" "FDCONFIG.SYS=$FDCONFIG" "MYAUTO.BAT=$MYAUTO"; do put "$work/q.raw" "${f%%=*}" "${f#*=}"; done
  qemu-img convert -f raw -O qcow2 "$work/q.raw" "$work/q.img"
  mkdir -p "$work/qcow2"
  run save "$work/q.img" "$work/qcow2" || bad "qcow2: save failed: $(cat "$work/out")"
  cmp -s "$work/qcow2/MINE.SYS" <(printf "$FDCONFIG") && cmp -s "$work/qcow2/MINE.BAT" <(printf "$MYAUTO") ||
    bad "qcow2: the pair saved is not the image's files"
  [ "$(head -c 4 "$work/q.img")" = $'QFI\xfb' ] || bad "qcow2: save changed the image's format"
  qemu-img convert -f qcow2 -O raw "$work/q.img" "$work/q.raw"
  ! has "$work/q.raw" FDCONFIG.SYS && has "$work/q.raw" FDCONFIG.OFF || bad "qcow2: save did not move FDCONFIG.SYS aside"
  run back "$work/q.img" || bad "qcow2: back failed: $(cat "$work/out")"
  qemu-img convert -f qcow2 -O raw "$work/q.img" "$work/q.raw"
  same "$work/q.raw" FDCONFIG.SYS "$FDCONFIG" && ! has "$work/q.raw" FDCONFIG.OFF || bad "qcow2: back did not put FDCONFIG.SYS back"
  [ -z "$(ls -A "$TMPDIR")" ] || bad "qcow2: left in TMPDIR: $(ls -A "$TMPDIR")"
  ! grep -q "$TMPDIR" /proc/self/mounts || bad "qcow2: an export stays mounted"
  ! pgrep -f "filename=$work/q.img" >/dev/null || bad "qcow2: qemu-storage-daemon still runs"
  # Ended by a signal at any point of a run: nothing left running or mounted.
  for sig in TERM HUP; do
    for delay in 0.02 0.05 0.1 0.2; do
      bash "$script" save "$work/q.img" "$work/qcow2" SIGNAL >/dev/null 2>&1 &
      sleep $delay
      kill -$sig $! 2>/dev/null || true
      wait $! || true
      [ -z "$(ls -A "$TMPDIR")" ] && ! grep -q "$TMPDIR" /proc/self/mounts && ! pgrep -f "filename=$work/q.img" >/dev/null ||
        bad "qcow2: SIG$sig after ${delay}s left the export"
      rm -f "$work/qcow2"/SIGNAL.*
      bash "$script" back "$work/q.img" >/dev/null 2>&1 || true
    done
  done
  # Held by another QEMU process: the daemon's reason, nothing written.
  cp "$work/q.img" "$work/before.img"
  : >"$work/held"
  qemu-storage-daemon --blockdev "driver=file,node-name=f,filename=$work/q.img" --blockdev driver=qcow2,node-name=d,file=f \
    --export "type=fuse,id=x,node-name=d,mountpoint=$work/held" --daemonize --pidfile "$work/held.pid"
  run save "$work/q.img" "$work/qcow2" HELD && bad "qcow2: save took an image another process holds"
  grep -qF "own-startup.sh: qemu-storage-daemon cannot open the qcow2 image $work/q.img: Failed to get \"write\" lock" "$work/out" ||
    bad "qcow2 held: $(cat "$work/out")"
  kill "$(cat "$work/held.pid")"
  [ ! -e "$work/qcow2/HELD.SYS" ] || bad "qcow2 held: a pair was saved"
  unset TMPDIR
else
  echo "SKIP qcow2 row: qemu-img, qemu-storage-daemon or /dev/fuse is missing (bash scripts/deps.sh boot)"
fi

# No FAT drive: said so, nothing written.
head -c 65536 /dev/zero >"$work/zero.img"
run save "$work/zero.img" "$work" && bad "save took an image without a FAT drive"
grep -q 'qemu-img convert -O raw' "$work/out" || bad "no FAT drive: $(cat "$work/out")"
exit $fail
