#!/usr/bin/env bash
# Makes docs/zelka-qemu.png, the boot cycle shown in tests/README.md: FreeDOS in
# QEMU runs ZELKA DOS, the PC restarts, and boots again with the DOS pair.
# The two text screens are those scripts/qemu.sh reads out of the guest's
# video memory at the restart and once the new boot has settled, drawn side
# by side in a PC-like font.
#   bash scripts/screenshot-qemu.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/zelka-qemu.png}

bash scripts/deps.sh screenshot
work=$(mktemp -d /tmp/zelka-shot-XXXXXX)
trap 'rm -rf "$work"' EXIT
HEADLESS=1 bash scripts/qemu.sh DOS /DELAY=1000 > "$work/run.txt"

# The 25 rows under each screen heading. ImageMagick reads backslash and
# percent escapes in the text: both are doubled.
screen() {
  awk -v head="$1" 'index($0, head) == 1 { on = 1; n = 0; next }
                    on && /^--- / { exit }
                    on && n < 25 { print; n++ }' "$work/run.txt"
}
draw() {
  screen "$1" > "$work/$2.txt"
  [ -s "$work/$2.txt" ] || { echo "no screen '$1' in the run" >&2; exit 1; }
  convert -background black -fill '#c0c0c0' -font DejaVu-Sans-Mono -pointsize 14 \
    -bordercolor black -border 12 label:"$(sed 's/\\/\\\\/g; s/%/%%/g' "$work/$2.txt")" \
    -gravity north -background '#303030' -fill white -splice 0x26 -annotate +0+5 "$3" "$work/$2.png"
}
draw "--- screen when the PC restarted" before "ZELKA DOS: the copies, then the warm restart"
draw "--- screen after the restart" after "FreeDOS boots again with the DOS pair"
mkdir -p "$(dirname "$out")"
convert "$work/before.png" "$work/after.png" -background black -gravity north +append "$out"
echo "$out"
