#!/usr/bin/env bash
# Runs ZELKA.COM inside DOSBox on a copy of the sample PC (build/dosbox-pc).
#   bash scripts/dosbox.sh [ARGS...]        default: WIN /NOBOOT /DELAY=2000
# DOSBox's own DOS never reads C:'s startup files when it starts again, so
# ZELKA refuses to restart it (status 99) and /NOBOOT copies the pair
# (scripts/qemu.sh shows a real restart, on FreeDOS).
# With a display, DOSBox opens its window and runs ZELKA there; you type
# EXIT once ZELKA has ended (a restart would end DOSBox); then the script prints
# ZELKA's exit status and the resulting AUTOEXEC.BAT. Without one, with
# HEADLESS=1, or when DOSBox cannot open its window there, it runs headless
# and prints what ZELKA wrote, captured by the test suite's runner, its exit
# status and the resulting AUTOEXEC.BAT.
#
#   KEYS=...     what ZELKA reads as its standard input, for /PROMPT: a key
#                to go on (KEYS=y) or Escape to abort (KEYS=$'\e'). Headless
#                without KEYS nobody can press a key: the question reads the
#                end of its input and ZELKA ends with 99.
#   BUILD_DIR=.. the build tree to use (default build); NO_BUILD=1 takes what
#                is built there as it is (the tests of this script do).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
if [ -z "${NO_BUILD:-}" ]; then
  bash scripts/deps.sh
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(WIN /NOBOOT /DELAY=2000)
keys_given=${KEYS+set}

root="$(cd "$build" && pwd)/dosbox-pc"
rm -rf "$root"
mkdir -p "$root/tools"
cp -r samples/pc/C "$root/C"
cp "$build/ZELKA.COM" "$root/tools/ZELKA.COM"
echo "C:\\AUTOEXEC.BAT before:"; sed 's/\r$//; s/^/    /' "$root/C/AUTOEXEC.BAT"

# The command tail as DOS passes it: quotes around an argument with blanks.
tail=""
for a in "${args[@]}"; do
  case "$a" in *" "*|*$'\t'*|"") tail+=" \"$a\"" ;; *) tail+=" $a" ;; esac
done

settings() {
  printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\n'
  echo "mount c $root/C/"
  echo "mount y $root/tools/"
}

if [ -n "${DISPLAY:-}" ] && [ -z "${HEADLESS:-}" ]; then
  conf="$root/window.conf"
  settings > "$conf"
  if [ -n "$keys_given" ]; then
    printf '%s' "${KEYS}" > "$root/tools/KEYS.IN"
    printf 'c:\nY:\\ZELKA.COM%s < Y:\\KEYS.IN\n' "$tail" >> "$conf"
  else
    printf 'c:\nY:\\ZELKA.COM%s\n' "$tail" >> "$conf"
  fi
  # The status, for the report once the window is closed: ZELKA ends with 0
  # or 99; the batch language only tells "at least N". Each test has a file
  # of its own, since DOSBox opens a line's redirection even when its IF fails.
  printf '%s\n' 'IF ERRORLEVEL 100 ECHO 100 or more>Y:\ST1.TXT' \
    'IF ERRORLEVEL 99 IF NOT ERRORLEVEL 100 ECHO 99>Y:\ST2.TXT' \
    'IF ERRORLEVEL 1 IF NOT ERRORLEVEL 99 ECHO 1 to 98>Y:\ST3.TXT' \
    'IF NOT ERRORLEVEL 1 ECHO 0>Y:\ST4.TXT' >> "$conf"
  echo "--- ZELKA${tail} in DOSBox's window; when it has ended, type EXIT there to close it ---"
  # SDL would fall back to drawing DOSBox into this terminal (libcaca); the
  # X11 driver alone fails cleanly when the display cannot be opened.
  SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11} dosbox -conf "$conf" > "$root/window.log" 2>&1 || true
  if ! grep -q "Can't init SDL" "$root/window.log"; then
    status=$(cat "$root"/tools/[Ss][Tt][1-4].[Tt][Xx][Tt] 2>/dev/null | tr -d '\r\n' || true)
    if [ -n "$status" ]; then
      echo "--- exit status $status ---"
    else
      grep -m1 'Reboot requested' "$root/window.log" | sed 's/^ */--- DOSBox: /; s/$/ ---/' ||
        echo "--- no status recorded (DOSBox was closed before ZELKA ended) ---"
    fi
    echo "C:\\AUTOEXEC.BAT now:"; sed 's/\r$//; s/^/    /' "$root/C/AUTOEXEC.BAT"
    exit 0
  fi
  echo "DOSBox could not open its window on DISPLAY=$DISPLAY: running headless instead"
fi

# Headless: RUNCAP points the program's handles 1 and 2 at one file.
conf="$root/dosbox.conf"
settings > "$conf"
cp "$build/tests/guest/RUNCAP.COM" "$root/tools/RUNCAP.COM"
printf '%s' "$tail" > "$root/tools/R0.TL"
: > "$root/tools/R0.ENV"
printf '%s' "${KEYS:-}" > "$root/tools/R0.IN"
printf 'y:\nRUNCAP Y:\\ZELKA.COM R0\nexit\n' >> "$conf"
prompt=0
for a in "${args[@]}"; do
  [ "$(printf '%s' "$a" | tr -d ' \t' | tr a-z A-Z)" = /PROMPT ] && prompt=1
done
if [ "$prompt" = 1 ] && [ -z "$keys_given" ]; then
  echo "(headless, no KEYS: nobody can answer the /PROMPT question, so ZELKA ends with 99;"
  echo " KEYS=y goes on, KEYS=\$'\\e' aborts)"
fi
echo "--- ZELKA${tail} (inside DOSBox) ---"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$root" \
  dosbox -conf "$conf" -noconsole -exit </dev/null > "$root/dosbox.log" 2>&1 || true
out=$(ls "$root/tools" | grep -i '^R0\.OUT$' || true)
[ -n "$out" ] && iconv -f CP437 -t UTF-8 < "$root/tools/$out" | tr -d '\r'
rc=$(ls "$root/tools" | grep -i '^R0\.RC$' || true)
if [ -n "$rc" ]; then
  echo "--- exit status $(cut -d' ' -f1 "$root/tools/$rc") ---"
else
  grep -m1 'Reboot requested' "$root/dosbox.log" | sed 's/^ */--- DOSBox: /; s/$/ ---/' || echo "--- no status recorded ---"
fi
echo "C:\\AUTOEXEC.BAT now:"; sed 's/\r$//; s/^/    /' "$root/C/AUTOEXEC.BAT"
