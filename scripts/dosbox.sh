#!/usr/bin/env bash
# Runs ZELKA.COM inside DOSBox on a copy of the sample PC (build/dosbox-pc).
#   bash scripts/dosbox.sh [ARGS...]        default: WIN /DELAY=2000
# With a display, DOSBox opens its window and runs ZELKA there; the restart
# ends DOSBox. Without one (or with HEADLESS=1) it runs headless and prints
# what ZELKA wrote, captured by the test suite's runner.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(WIN /DELAY=2000)

root="$PWD/build/dosbox-pc"
rm -rf "$root"
mkdir -p "$root/tools"
cp -r samples/pc/C "$root/C"
cp build/ZELKA.COM "$root/tools/ZELKA.COM"

conf="$root/dosbox.conf"
printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\n' > "$conf"
echo "mount c $root/C/" >> "$conf"
echo "mount y $root/tools/" >> "$conf"

if [ -n "${DISPLAY:-}" ] && [ -z "${HEADLESS:-}" ]; then
  printf 'c:\nY:\\ZELKA.COM %s\n' "${args[*]}" >> "$conf"
  exec dosbox -conf "$conf"
fi

# Headless: RUNCAP points the program's handles 1 and 2 at one file.
cp build/tests/dos/RUNCAP.COM "$root/tools/RUNCAP.COM"
tail=""
for a in "${args[@]}"; do
  case "$a" in *" "*|*$'\t'*|"") tail+=" \"$a\"" ;; *) tail+=" $a" ;; esac
done
printf '%s' "$tail" > "$root/tools/R0.TL"
: > "$root/tools/R0.ENV"
: > "$root/tools/R0.IN"
printf 'y:\nRUNCAP Y:\\ZELKA.COM R0\nexit\n' >> "$conf"
echo "--- ZELKA${tail} (inside DOSBox) ---"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$root" \
  dosbox -conf "$conf" -noconsole -exit </dev/null > "$root/dosbox.log" 2>&1 || true
out=$(ls "$root/tools" | grep -i '^R0\.OUT$' || true)
[ -n "$out" ] && iconv -f CP437 -t UTF-8 < "$root/tools/$out" | tr -d '\r'
rc=$(ls "$root/tools" | grep -i '^R0\.RC$' || true)
if [ -n "$rc" ]; then
  echo "--- exit status $(cut -d' ' -f1 "$root/tools/$rc") ---"
else
  grep -m1 'Reboot requested' "$root/dosbox.log" | sed 's/^/--- DOSBox: /; s/$/ ---/' || echo "--- no status recorded ---"
fi
echo "C:\\AUTOEXEC.BAT now:"; sed 's/\r$//; s/^/    /' "$root/C/AUTOEXEC.BAT"
