#!/usr/bin/env bash
# Builds the Linux program alone and runs it on a copy of the sample PC:
# ZELKA installs the WIN pair over the PC's own startup files and ends with a
# warm restart of the simulated PC. Needs CMake, g++ and make, nothing else.
#   bash scripts/demo.sh [ARGS...]      further arguments after WIN /DELAY=2000
#   BUILD_DIR=..  the build tree (default build-demo; the PC is its demo-pc)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-demo}
bash scripts/deps.sh demo
# The program alone: neither the tests nor ZELKA.COM, so nothing else is needed.
cmake -S . -B "$build" -DZELKA_TESTS=OFF -DZELKA_DOS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zelka >/dev/null

pc="$(cd "$build" && pwd)/demo-pc"
rm -rf "$pc"
cp -r samples/pc "$pc"
echo "C:\\AUTOEXEC.BAT before:"; sed 's/\r$//; s/^/    /' "$pc/C/AUTOEXEC.BAT"
echo "--- ZELKA WIN /DELAY=2000${*:+ $*} ---"
# The program writes code page 437 (its panel has 0xFE squares); show it in UTF-8.
set +o pipefail
ZELKA_PC="$pc" "$build/zelka" WIN /DELAY=2000 "$@" 2>&1 | iconv -f CP437 -t UTF-8
status=${PIPESTATUS[0]}
set -o pipefail
echo "--- exit status $status ---"
echo "C:\\AUTOEXEC.BAT after:"; sed 's/\r$//; s/^/    /' "$pc/C/AUTOEXEC.BAT"
if [ -f "$pc/BDA.BIN" ]; then
  printf 'reset-flag word at 0040:0072: 0x%s\n' "$(od -An -tx2 -j 114 -N 2 "$pc/BDA.BIN" | tr -d ' ')"
fi
