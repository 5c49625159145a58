#!/usr/bin/env bash
# Builds the Linux build and runs it on a copy of the sample PC in build/demo-pc:
# ZELKA installs the WIN pair and ends with a warm restart of the simulated PC.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

rm -rf build/demo-pc
cp -r samples/pc build/demo-pc
echo "C:\\AUTOEXEC.BAT before:"; sed 's/\r$//; s/^/    /' build/demo-pc/C/AUTOEXEC.BAT
echo "--- ZELKA WIN /DELAY=2000 ---"
# The program writes code page 437 (its panel has 0xFE squares); show it in UTF-8.
set +o pipefail
ZELKA_PC="$PWD/build/demo-pc" build/zelka WIN /DELAY=2000 "$@" 2>&1 | iconv -f CP437 -t UTF-8
status=${PIPESTATUS[0]}
set -o pipefail
echo "--- exit status $status ---"
echo "C:\\AUTOEXEC.BAT after:"; sed 's/\r$//; s/^/    /' build/demo-pc/C/AUTOEXEC.BAT
if [ -f build/demo-pc/BDA.BIN ]; then
  printf 'reset-flag word at 0040:0072: 0x%s\n' "$(od -An -tx2 -j 114 -N 2 build/demo-pc/BDA.BIN | tr -d ' ')"
fi
