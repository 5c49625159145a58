#!/usr/bin/env bash
# scripts/qemu.sh as a user runs it without a display, on what the build
# made: the screen at the warm restart shows ZELKA's run, the PC comes up
# again with the pair installed, and the script says so.
# Usage: qemu_script_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
source "$src/tests/boot/needs.sh"
needs_tools qemu-system-i386 mformat mtype iconv
needs_freedos
# A here-string, not a pipe: grep -q ends at the match, and under pipefail
# the writer's SIGPIPE would then count as no match.
has_line() { grep -qxF -- "$2" <<< "$1" || bad "no line '$2' in:"$'\n'"$1"; }

out=$(HEADLESS=1 NO_BUILD=1 BUILD_DIR="$build" bash "$src/scripts/qemu.sh" DOS /DELAY=0 2>&1)
status=$?
[ "$status" = 0 ] || bad "exit status $status"
has_line "$out" "--- FreeDOS in QEMU, headless; the first boot runs ZELKA DOS /DELAY=0 ---"
has_line "$out" "--- screen when the PC restarted (reset-flag word 0x1234, warm) ---"
has_line "$out" " ■■■ Zelka Info ■■■"
has_line "$out" "Copy Completed.  Copied $(wc -c < "$src/samples/pc/C/ZELKA/DOS.SYS") bytes."
has_line "$out" "WARM Booting"
has_line "$out" "--- screen after the restart, once nothing more happened for 3 s ---"
# The shell's prompt, after the restart, with DOS.BAT's PROMPT $P$G.
has_line "$out" "C:\\>"
has_line "$out" "--- C:\\AUTOEXEC.BAT now ---"
[ "$(printf '%s\n' "$out" | grep -c -- '--- screen when the PC restarted')" = 1 ] || bad "not exactly one restart"
image="$build/qemu-pc/disk.img"
MTOOLS_SKIP_CHECK=1 mtype -i "$image@@32256" ::AUTOEXEC.BAT | cmp -s - "$src/samples/pc/C/ZELKA/DOS.BAT" ||
  bad "DOS.BAT is not C:\\AUTOEXEC.BAT"
MTOOLS_SKIP_CHECK=1 mtype -i "$image@@32256" ::CONFIG.SYS | cmp -s - "$src/samples/pc/C/ZELKA/DOS.SYS" ||
  bad "DOS.SYS is not C:\\CONFIG.SYS"
[ "$fail" = 0 ] && echo "qemu.sh: all checks passed"
exit "$fail"
