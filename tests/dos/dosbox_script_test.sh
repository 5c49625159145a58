#!/usr/bin/env bash
# scripts/dosbox.sh as a user runs it, on what the build made: the fall-back
# to a headless run when DOSBox cannot open its window, and KEYS as the
# standard input of a /PROMPT run.
# Usage: dosbox_script_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
run() { NO_BUILD=1 BUILD_DIR="$build" bash "$src/scripts/dosbox.sh" "$@" 2>&1; }
# A here-string, not a pipe: grep -q ends at the match, and under pipefail
# the writer's SIGPIPE would then count as no match.
has_line() { grep -qxF -- "$2" <<< "$1" || bad "$3: no line '$2' in:"$'\n'"$1"; }

# A display that does not exist: no server has its socket or lock.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
out=$(HEADLESS= DISPLAY=:$n run DOS /NOBOOT /DELAY=0)
has_line "$out" "DOSBox could not open its window on DISPLAY=:$n: running headless instead" "no window"
has_line "$out" "--- ZELKA DOS /NOBOOT /DELAY=0 (inside DOSBox) ---" "no window"
has_line "$out" "Copy Completed.  Copied $(wc -c < "$src/samples/pc/C/ZELKA/DOS.SYS") bytes." "no window"
has_line "$out" "--- exit status 0 ---" "no window"
cmp -s "$build/dosbox-pc/C/AUTOEXEC.BAT" "$src/samples/pc/C/ZELKA/DOS.BAT" || bad "no window: DOS.BAT not installed"
# Nothing drawn into the terminal instead of a window.
[ "$(printf '%s' "$out" | LC_ALL=C tr -dc '\033' | wc -c)" = 0 ] || bad "no window: escape sequences in the output"

# KEYS answers the question; without it nobody can, and the script says so.
note="(headless, no KEYS: nobody can answer the /PROMPT question, so ZELKA ends with 99;"
for keys in y $'\e' -; do
  if [ "$keys" = - ]; then
    label="no KEYS"
    out=$(HEADLESS=1 run DOS /NOBOOT /prompt /DELAY=0)
    expected=99
    has_line "$out" "$note" "$label"
  else
    label="KEYS=$(printf '%q' "$keys")"
    out=$(HEADLESS=1 KEYS="$keys" run DOS /NOBOOT /prompt /DELAY=0)
    expected=$([ "$keys" = y ] && echo 0 || echo 99)
    grep -qxF -- "$note" <<< "$out" && bad "$label: says no key can be pressed"
  fi
  has_line "$out" "Hit [ESC] to ABORT BOOT, any other key to continue" "$label"
  has_line "$out" "--- exit status $expected ---" "$label"
done

# Without arguments: WIN with /NOBOOT, as DOSBox's own DOS refuses a restart;
# a restart asked for is refused, nothing changed.
out=$(HEADLESS=1 run)
has_line "$out" "--- ZELKA WIN /NOBOOT /DELAY=2000 (inside DOSBox) ---" "no arguments"
has_line "$out" "--- exit status 0 ---" "no arguments"
cmp -s "$build/dosbox-pc/C/AUTOEXEC.BAT" "$src/samples/pc/C/ZELKA/WIN.BAT" || bad "no arguments: WIN.BAT not installed"
out=$(HEADLESS=1 run DOS /DELAY=0)
has_line "$out" "** ERROR ** This DOS does not read the pair at its next start." "restart"
has_line "$out" "  /NOBOOT copies without a restart." "restart"
has_line "$out" "--- exit status 99 ---" "restart"
cmp -s "$build/dosbox-pc/C/AUTOEXEC.BAT" "$src/samples/pc/C/AUTOEXEC.BAT" || bad "restart: AUTOEXEC.BAT changed"

# In DOSBox's window (on a display of our own): once the window is closed the
# script reports the status and the AUTOEXEC.BAT left, as headless runs do,
# for a run that ends with 99 (closed by typing EXIT, as a user does).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  xdir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$xdir/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$xdir/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$xdir/display")"
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

  # In a process group of its own (job control): the run and its DOSBox can
  # be stopped together, by the pid of this fork alone.
  set -m
  HEADLESS= KEYS=$'\e' run DOS /NOBOOT /PROMPT /DELAY=0 > "$xdir/out" &
  script_pid=$!
  set +m
  # ZELKA has ended once DOSBox wrote its status files; then EXIT is typed.
  for _ in $(seq 300); do [ "$(ls "$build/dosbox-pc/tools" 2>/dev/null | grep -ci '^st[1-4]\.txt$')" = 4 ] && break; sleep 0.1; done
  window=$(xdotool search --classname dosbox 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" >/dev/null 2>&1
    xdotool type --delay 50 exit
    xdotool key Return
  fi
  for _ in $(seq 200); do kill -0 "$script_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$script_pid" 2>/dev/null; then
    bad "window: DOSBox still open after EXIT"
    [ "$script_pid" -gt 0 ] && kill -- -"$script_pid"
  fi
  wait "$script_pid"
  out=$(cat "$xdir/out")
  has_line "$out" "--- exit status 99 ---" "window, Escape"
  has_line "$out" "C:\\AUTOEXEC.BAT now:" "window, Escape"
  has_line "$out" "    REM MS-DOS 5+: mouse, disk cache, command-line tools." "window, Escape"

  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$xdir"
fi

exit $fail
