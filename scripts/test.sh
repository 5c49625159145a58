#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build and its unit and
# end-to-end tests, and ZELKA.COM inside DOSBox.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
