#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build and its unit and
# end-to-end tests, ZELKA.COM inside DOSBox and on FreeDOS booted in QEMU and
# Bochs, the same host tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzz run.
# Ends with one line over all three stages, "N passed, N failed, N skipped",
# and a non-zero status when anything failed. Just before it, each skipped
# test is listed with its reason, and so is each suite that the configuration
# left out (a missing tool or compiler), counted as one skip; a reason shared
# by several is given once, with their count, then their names. With
# ZELKA_NO_SKIPS=1 or CI=true (CI has every tool) a skip or a left-out suite
# counts as a failure instead.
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
skipped=0
strict=0
if [ "${ZELKA_NO_SKIPS:-}" = 1 ] || [ "${CI:-}" = true ]; then strict=1; fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Counts one test ($3 test) or one left-out suite ($3 suite) of tree $1 that
# did not run, named $2, for reason $4; report_skips lists it.
count_skip() {
  if [ "$strict" = 1 ]; then failed=$((failed + 1)); else skipped=$((skipped + 1)); fi
  printf '%s\037%s\037%s\037%s\n' "$4" "$1" "$2" "$3" >> "$logs/skips"
}

# Every skip, by reason in the order first met: a reason of one test as
# "skipped: TREE: NAME: REASON"; one shared by several (a fresh clone without
# FreeDOS skips the whole boot suite for one reason) once, as "skipped (N
# tests): REASON", then their names, a line for each tree. Under strict mode
# "skipped, a failure here" in place of "skipped".
report_skips() {
  [ -s "$logs/skips" ] || return 0
  local head=skipped
  [ "$strict" = 1 ] && head="skipped, a failure here"
  awk -F '\037' -v head="$head" '
    !($1 in count) { reasons[++n] = $1; kind[$1] = $4 }
    { count[$1]++ }
    !(($1, $2) in names) { trees[$1] = trees[$1] SUBSEP $2; names[$1, $2] = $3; next }
    { names[$1, $2] = names[$1, $2] ", " $3 }
    END {
      for (i = 1; i <= n; i++) {
        r = reasons[i]
        k = split(substr(trees[r], 2), t, SUBSEP)
        if (count[r] == 1) { print head ": " t[1] ": " names[r, t[1]] ": " r; continue }
        print head " (" count[r] " " kind[r] "s): " r
        for (j = 1; j <= k; j++) print "  " t[j] ": " names[r, t[j]]
      }
    }' "$logs/skips"
}

# Why a test skipped, from its output in CTest's log of tree $1: gtest's
# line after "Skipped", else a script's "SKIPPED: why", else its last line;
# without a "skipped: " or "boot tests skipped: " of its own, as the report
# says that already.
skip_reason() {
  awk -v name="$2" '
    /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); current = $0; output = 0; next }
    current != name { next }
    /^Output:$/ { output = 1; next }
    /^<end of output>$/ { current = ""; next }
    !output || /^\[  SKIPPED \]/ || /^\[  PASSED  \]/ || /^\[==========\]/ || /^\[----------\]/ || /^-+$/ { next }
    after_gtest && reason == "" && NF { reason = $0; next }
    /: Skipped$/ { after_gtest = 1; next }
    /^SKIPPED: / && reason == "" { reason = substr($0, 10); next }
    NF { last = $0 }
    END {
      if (reason == "") reason = last
      sub(/^([A-Za-z]+ )*skipped: /, "", reason)
      print (reason != "" ? reason : "no reason given")
    }
  ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || echo "no reason given"
}

# Adds what CTest reported in log $2 of tree $1 ("97% tests passed, 3 tests
# failed out of 104", then "The following tests did not run:" and one line
# per skipped test); a run that reported nothing counts as one failure.
count_ctest() {
  local tree=$1 log=$2 line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  local bad total not_run=0 name
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  while read -r name; do
    [ -n "$name" ] || continue
    not_run=$((not_run + 1))
    count_skip "$tree" "$name" test "$(skip_reason "$tree" "$name")"
  done < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \((Skipped|Disabled)\)$/\1/p' "$log")
  passed=$((passed + total - bad - not_run))
  failed=$((failed + bad))
}

# The suites that configuring tree $1 left out, one "suite: why" a line.
count_dropped() {
  local suite
  [ -f "$1/dropped-suites.txt" ] || return 0
  while IFS= read -r suite; do
    [ -n "$suite" ] && count_skip "$1" "suite ${suite%%: *}" suite "left out: ${suite#*: }"
  done < "$1/dropped-suites.txt"
}

# Configures and builds tree $1 with the further cmake arguments, then runs its tests.
build_and_test() {
  local tree=$1
  shift
  if cmake -S . -B "$tree" "$@" >/dev/null && cmake --build "$tree" -j "$jobs"; then
    count_dropped "$tree"
    ctest --test-dir "$tree" --output-on-failure -j "$jobs" | tee "$logs/$tree.log"
    count_ctest "$tree" "$logs/$tree.log"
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

report_skips
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
