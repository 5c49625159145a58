#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build and its unit and
# end-to-end tests, ZELKA.COM inside DOSBox and on FreeDOS booted in QEMU and
# Bochs, the same host tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh fuzz dist boot
jobs=$(nproc)

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Halting on the first report; the end-to-end tests run this build's zelka.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -DZELKA_DOS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash fuzz/run.sh 30
