#!/usr/bin/env bash
# Ctrl-C typed in DOSBox's window during the wait, the way a user stops it:
# ZELKA ends with status 99 at once, and the pair it had installed stays.
# /NOBOOT, as DOSBox's own DOS refuses a restart. A real key goes through DOSBox's keyboard
# emulation and the BIOS, which only a window (Xvfb) and xdotool can give.
#   ctrl_c_test.sh ZELKA.COM
set -u
com=$1
for tool in Xvfb xdotool dosbox; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

root=$(mktemp -d /tmp/zelka-keys-XXXXXX)
xvfb_pid="" dosbox_pid=""
cleanup() {
  [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${ZELKA_KEEP_DOSBOX:-}" ] || rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; [ -f "$root/dosbox.log" ] && cat "$root/dosbox.log"; exit 1; }
crlf() { printf '%s\r\n' "$@"; }

# The wait is long, so that the host's clock, on which the key is typed and
# the end is awaited, needs no precision: DOSBox's time, which the wait
# counts, never runs ahead of the host's (a busy host only makes it fall
# behind), so a run that missed the key cannot end within the allowance
# below, half the wait.
wait_ms=60000 allowance_s=30
mkdir -p "$root/c/ZELKA"
crlf '@ECHO OFF' 'REM the old pair' > "$root/c/AUTOEXEC.BAT"
crlf 'FILES=20' > "$root/c/CONFIG.SYS"
crlf '@ECHO OFF' 'REM the new pair' > "$root/c/ZELKA/NEW.BAT"
crlf 'FILES=30' > "$root/c/ZELKA/NEW.SYS"
cp "$com" "$root/c/ZELKA.COM"
crlf '@ECHO OFF' "ZELKA NEW /NOBOOT /DELAY=$wait_ms" 'IF ERRORLEVEL 100 GOTO OTHER' 'IF ERRORLEVEL 99 GOTO STOPPED' \
     'ECHO below 99>C:\RC.TXT' 'EXIT' ':STOPPED' 'ECHO 99>C:\RC.TXT' 'EXIT' ':OTHER' 'ECHO above 99>C:\RC.TXT' \
     'EXIT' > "$root/c/RUN.BAT"
printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\nmount c %s/c/\nc:\nRUN.BAT\n' \
  "$root" > "$root/dosbox.conf"

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$root/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$root/display" ] && break; sleep 0.1; done
[ -s "$root/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$root/display")"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# DOSBox now and then cannot open a display that has just come up: it ends
# at once, and is started again. Otherwise its window is there.
window=""
for _ in 1 2 3; do
  HOME="$root" SDL_AUDIODRIVER=dummy dosbox -conf "$root/dosbox.conf" >"$root/dosbox.log" 2>&1 &
  dosbox_pid=$!
  for _ in $(seq 300); do
    window=$(xdotool search --pid "$dosbox_pid" 2>/dev/null | tail -1)
    [ -n "$window" ] && break
    kill -0 "$dosbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] && break
  wait "$dosbox_pid" 2>/dev/null
  dosbox_pid=""
done
[ -n "$dosbox_pid" ] || fail "DOSBox could not open the display: $(cat "$root/dosbox.log")"
[ -n "$window" ] || fail "no DOSBox window within 30 s"
# Both copies done: ZELKA is at or in its wait (a key just before it is a
# break after the copies, which ends the run alike; the time below tells the
# wait cut short).
for _ in $(seq 400); do cmp -s "$root/c/CONFIG.SYS" "$root/c/ZELKA/NEW.SYS" && break; sleep 0.1; done
cmp -s "$root/c/CONFIG.SYS" "$root/c/ZELKA/NEW.SYS" || fail "the pair was not installed within 40 s"
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key ctrl+c
# The key ends the wait at once, and DOSBox soon after: a loaded machine can
# take seconds to close it, so it is given the allowance. A key the wait
# missed would end the run with status 0 after the whole wait.
for _ in $(seq $((allowance_s * 10))); do kill -0 "$dosbox_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$dosbox_pid" 2>/dev/null && fail "the wait went on for $allowance_s s after the key"
dosbox_pid=""

[ -f "$root/c/RC.TXT" ] || fail "ZELKA did not come back to the batch file"
status=$(tr -d '\r\n ' < "$root/c/RC.TXT")
[ "$status" = 99 ] || fail "exit status $status, not 99"
cmp -s "$root/c/AUTOEXEC.BAT" "$root/c/ZELKA/NEW.BAT" || fail "AUTOEXEC.BAT is not the new pair's"
echo "PASSED: Ctrl-C during the wait: status 99 at once, the pair installed"
