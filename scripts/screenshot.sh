#!/usr/bin/env bash
# Makes docs/zelka-dosbox.png, the picture at the top of the README: ZELKA WIN
# /NOBOOT /PROMPT in DOSBox's window on a virtual display (Xvfb), at the
# question after both copies (DOSBox's own DOS is never restarted). Escape
# then ends the run and DOSBox is closed.
#   bash scripts/screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/zelka-dosbox.png}

bash scripts/deps.sh screenshot
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

# A display number nobody uses.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
run=""
finish() {
  [ -n "$run" ] && kill "$run" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
}
trap finish EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

NO_BUILD=1 bash scripts/dosbox.sh WIN /NOBOOT /PROMPT &
run=$!
window=$(timeout 30 xdotool search --sync --classname dosbox | head -n 1)

# The question is up once the window stops changing.
last=""
for _ in $(seq 60); do
  sleep 0.5
  now=$(import -window "$window" rgb:- | md5sum)
  [ "$now" = "$last" ] && break
  last=$now
done
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"

xdotool windowfocus --sync "$window"
xdotool key Escape
sleep 1
xdotool type --delay 50 "exit"
xdotool key Return
timeout 20 tail --pid="$run" -f /dev/null || true
run=""
echo "$out"
