#!/usr/bin/env bash
# scripts/freedos-files.sh on FreeDOS boot floppies made here from the files
# in ZELKA_FREEDOS (mformat with their boot sector's code, then mcopy): the
# kernel, the shell and the boot sector come out byte for byte, and a floppy
# without them is refused.
# Usage: freedos_files_test.sh SOURCE_DIR
set -uo pipefail
src=$1
source "$src/tests/boot/needs.sh"
needs_tools mformat mcopy mmd
needs_freedos
fd=$ZELKA_FREEDOS
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
work=$(mktemp -d /tmp/zelka-fdfiles-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# A 1.44 MB floppy with FreeDOS's boot sector; then "DOS path=host file" pairs.
floppy() {
  local img=$1 pair
  shift
  mformat -C -i "$img" -f 1440 -B "$fd/FAT12BOOT.BIN" -v FREEDOS ::
  for pair in "$@"; do
    local path=${pair%%=*} file=${pair#*=}
    local parent="" part
    if [[ $path == */* ]]; then
      for part in $(tr / ' ' <<< "${path%/*}"); do
        parent="$parent/$part"
        mmd -i "$img" "::$parent" 2>/dev/null || true
      done
    fi
    mcopy -i "$img" "$file" "::/$path"
  done
}
printf 'not the shell\r\n' > "$work/OTHER.COM"
printf 'SHELL=A:\\COMMAND.COM\r\n' > "$work/FDCONFIG.SYS"

# label | files on the floppy | where the shell must come from
good_cases=(
  "root|KERNEL.SYS=$fd/KERNEL.SYS COMMAND.COM=$fd/COMMAND.COM FDCONFIG.SYS=$work/FDCONFIG.SYS|$fd/COMMAND.COM"
  "shell below the root|KERNEL.SYS=$fd/KERNEL.SYS FREEDOS/BIN/COMMAND.COM=$fd/COMMAND.COM|$fd/COMMAND.COM"
  "the root's shell first|KERNEL.SYS=$fd/KERNEL.SYS FREEDOS/COMMAND.COM=$work/OTHER.COM COMMAND.COM=$fd/COMMAND.COM|$fd/COMMAND.COM"
)
n=0
for c in "${good_cases[@]}"; do
  IFS='|' read -r label files shell <<< "$c"
  n=$((n + 1))
  img="$work/good$n.img"
  out="$work/out$n"
  # shellcheck disable=SC2086
  floppy "$img" $files
  bash "$src/scripts/freedos-files.sh" "$img" "$out" > "$work/log" 2>&1 || bad "$label: status $?: $(cat "$work/log")"
  cmp -s "$out/KERNEL.SYS" "$fd/KERNEL.SYS" || bad "$label: KERNEL.SYS differs"
  cmp -s "$out/COMMAND.COM" "$shell" || bad "$label: COMMAND.COM differs"
  cmp -s "$out/FAT12BOOT.BIN" <(head -c 512 "$img") || bad "$label: FAT12BOOT.BIN is not the floppy's boot sector"
  # mformat wrote its own parameter block (bytes 3 to 61) around the code.
  cmp -s <(tail -c +63 "$out/FAT12BOOT.BIN") <(tail -c +63 "$fd/FAT12BOOT.BIN") ||
    bad "$label: the boot code differs from FreeDOS's"
done

# label | files on the floppy | the message
bad_cases=(
  "no kernel|COMMAND.COM=$fd/COMMAND.COM|no KERNEL.SYS on"
  "no shell|KERNEL.SYS=$fd/KERNEL.SYS|no COMMAND.COM on"
)
for c in "${bad_cases[@]}"; do
  IFS='|' read -r label files message <<< "$c"
  n=$((n + 1))
  img="$work/bad$n.img"
  # shellcheck disable=SC2086
  floppy "$img" $files
  if bash "$src/scripts/freedos-files.sh" "$img" "$work/bad$n" > "$work/log" 2>&1; then
    bad "$label: accepted"
  fi
  grep -qF "$message" "$work/log" || bad "$label: no '$message' in: $(cat "$work/log")"
  [ ! -e "$work/bad$n" ] || bad "$label: the folder was made"
done
head -c 4096 /dev/zero > "$work/zero.img"
if bash "$src/scripts/freedos-files.sh" "$work/zero.img" "$work/zero" > "$work/log" 2>&1; then
  bad "an image without a boot sector: accepted"
fi
grep -qF "has no boot sector" "$work/log" || bad "an image without a boot sector: $(cat "$work/log")"

[ "$fail" = 0 ] && echo "freedos-files.sh: all checks passed"
exit "$fail"
