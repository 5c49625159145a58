#!/usr/bin/env bash
# Builds the Linux program and the benchmark driver in build-bench and prints
# each timing against its goal; not part of the tests, and it never fails on
# a missed goal. About two minutes, most of it the 65535 ms wait.
#
#   bash scripts/bench.sh [--short]     (--short leaves out the 65535 ms wait)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -DZELKA_BENCH=ON -DZELKA_TESTS=OFF -DZELKA_DOS=OFF >/dev/null
cmake --build build-bench --target zelka zelka_bench -j "$(nproc)" >/dev/null
build-bench/zelka_bench "$PWD/build-bench/zelka" "$PWD/build/ZELKA.COM" "$@"
