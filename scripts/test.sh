#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build and its unit and
# end-to-end tests, ZELKA.COM inside DOSBox and on FreeDOS booted in QEMU and
# Bochs, the same host tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzz run.
# Ends with one line over all three stages, "N passed, N failed", and a
# non-zero status when anything failed.
#
# A failing stage does not stop the later ones: each has its own build tree
# and a bounded time, so a red run shows every stage's failures at once
# instead of one stage per round trip. A build that fails counts as one
# failure (its tests cannot run).
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh fuzz dist boot || exit 1
jobs=$(nproc)
passed=0
failed=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Adds what CTest reported in log $1 ("97% tests passed, 3 tests failed out
# of 104"); a run that reported nothing counts as one failure.
count_ctest() {
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  local bad total
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

# Configures and builds tree $1 with the further cmake arguments, then runs its tests.
build_and_test() {
  local tree=$1
  shift
  if cmake -S . -B "$tree" "$@" >/dev/null && cmake --build "$tree" -j "$jobs"; then
    ctest --test-dir "$tree" --output-on-failure -j "$jobs" | tee "$logs/$tree.log"
    count_ctest "$logs/$tree.log"
  else
    echo "build of $tree FAILED"
    failed=$((failed + 1))
  fi
}

build_and_test build

# Halting on the first report; the end-to-end tests run this build's zelka.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
build_and_test build-asan -DZELKA_DOS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"

# One line per target from fuzz/run.sh: "fuzz NAME ok|FAILED ...".
bash fuzz/run.sh 30 | tee "$logs/fuzz.log"
fuzz_status=${PIPESTATUS[0]}
fuzz_ok=$(awk '$1 == "fuzz" && $3 == "ok"' "$logs/fuzz.log" | wc -l)
fuzz_bad=$(awk '$1 == "fuzz" && $3 == "FAILED"' "$logs/fuzz.log" | wc -l)
passed=$((passed + fuzz_ok))
failed=$((failed + fuzz_bad))
if [ "$fuzz_status" != 0 ] && [ "$fuzz_bad" = 0 ]; then
  failed=$((failed + 1))  # the fuzz build or run.sh itself failed
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
