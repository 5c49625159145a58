#!/usr/bin/env bash
# scripts/demo.sh as a new user runs it on a machine with nothing but the
# compiler, CMake and make: no DOSBox, mtools, X tools or package manager on
# the PATH. It builds, shows the sample PC's own AUTOEXEC.BAT, installs WIN
# over it and restarts the simulated PC warm.
# Usage: demo_sh_test.sh SOURCE_DIR
. "$(dirname "$0")/frame.sh"

# A PATH of everything installed but the tools the demo must not need; a
# call to apt-get fails instead of installing them.
mkdir "$work/bin"
for dir in /usr/local/bin /usr/bin /bin; do
  for tool in "$dir"/*; do
    name=$(basename "$tool")
    case "$name" in
      dosbox*|mformat|mtools|mcopy|Xvfb|xdotool|qemu-*|bochs*|zip|unzip|nasm|apt-get|apt) continue ;;
    esac
    [ -e "$work/bin/$name" ] || ln -s "$tool" "$work/bin/$name"
  done
done

out=$(PATH="$work/bin" BUILD_DIR="$work/build" bash "$src/scripts/demo.sh" 2>&1)
status=$?
[ "$status" = 0 ] || bad "demo.sh ended with $status:"$'\n'"$out"
expected="C:\\AUTOEXEC.BAT before:
$(sed 's/\r$//; s/^/    /' "$src/samples/pc/C/AUTOEXEC.BAT")
--- ZELKA WIN /DELAY=2000 ---"
[ "$(printf '%s\n' "$out" | head -n "$(printf '%s\n' "$expected" | wc -l)")" = "$expected" ] ||
  bad "the demo does not begin with the PC's own AUTOEXEC.BAT:"$'\n'"$out"
tail_expected="--- exit status 0 ---
C:\\AUTOEXEC.BAT after:
$(sed 's/\r$//; s/^/    /' "$src/samples/pc/C/ZELKA/WIN.BAT")
reset-flag word at 0040:0072: 0x1234"
[ "$(printf '%s\n' "$out" | tail -n "$(printf '%s\n' "$tail_expected" | wc -l)")" = "$tail_expected" ] ||
  bad "the demo does not end with WIN.BAT installed and a warm restart:"$'\n'"$out"
printf '%s\n' "$out" | grep -qxF $'Copy Completed.  Copied '"$(wc -c < "$src/samples/pc/C/ZELKA/WIN.SYS")"$' bytes.\r' ||
  bad "no copy of WIN.SYS reported"
# Every demo, whichever pair it installs, shows a change: the sample PC
# starts with startup files of its own.
for pair in "$src"/samples/pc/C/ZELKA/*.BAT; do
  name=$(basename "$pair" .BAT)
  cmp -s "$src/samples/pc/C/AUTOEXEC.BAT" "$pair" && bad "the sample PC starts with $name.BAT"
  cmp -s "$src/samples/pc/C/CONFIG.SYS" "${pair%.BAT}.SYS" && bad "the sample PC starts with $name.SYS"
done
exit $fail
