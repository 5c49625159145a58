#!/usr/bin/env bash
# Whole-process timings of build/zelka and build/ZELKA.COM, each printed
# beside its goal: against a raw floor without a C library, a one-process C
# floor and two cp calls, standard output to /dev/null and to a pipe; the
# /DELAY= waits with and without CPU load; inside DOSBox against a floor .COM
# (ZELKA.COM's size, int 21h calls and help screen too); and instruction
# counts on FreeDOS in Bochs (bench/dos/icount.sh). Not part of the tests;
# it never fails on a missed goal. About 5 minutes, most of it the waits;
# --short leaves the longest out and takes fewer rounds.
#
#   bash scripts/bench.sh [--short]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build >/dev/null
cmake --build build --target zelka -j 4 >/dev/null
cmake --build build --target zelka_com -j 4 >/dev/null 2>&1 || true
cmake -S . -B build-bench -DZELKA_BENCH=ON -DZELKA_TESTS=OFF -DZELKA_DOS=OFF >/dev/null
cmake --build build-bench --target zelka_bench zelka_floor zelka_rawfloor -j 4 >/dev/null

dos=()
if [ -f build/ZELKA.COM ] && command -v nasm >/dev/null; then
  mkdir -p build-bench/dos
  nasm -i bench/dos/ -f bin -o build-bench/dos/BENCHRUN.COM bench/dos/benchrun.asm
  nasm -f bin -o build-bench/dos/FLOOR.COM bench/dos/floor.asm
  dos=(--benchrun "$PWD/build-bench/dos/BENCHRUN.COM" --dosfloor "$PWD/build-bench/dos/FLOOR.COM")
fi
com=()
[ -f build/ZELKA.COM ] && com=(--com "$PWD/build/ZELKA.COM")
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
build-bench/zelka_bench --zelka "$PWD/build/zelka" --floor "$PWD/build-bench/zelka_floor" \
  --rawfloor "$PWD/build-bench/zelka_rawfloor" \
  "${com[@]}" "${dos[@]}" "$@"

rounds=5
for a in "$@"; do [ "$a" = --short ] && rounds=3; done
if [ -f build/ZELKA.COM ]; then
  echo
  bash bench/dos/icount.sh build/ZELKA.COM build/zelka "$rounds"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
