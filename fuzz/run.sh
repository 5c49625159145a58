#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang++, libFuzzer, ASan, UBSan) and
# runs them all at once for a bounded time each, from the seed corpus in
# fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/, a
# failing input to build-fuzz/artifacts/, each log to build-fuzz/logs/.
#
#   bash fuzz/run.sh [seconds]      (default 30)
#
# A failing input, once the fault is fixed, belongs in fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
out=build-fuzz

CXX=clang++ cmake -S . -B "$out" -DZELKA_FUZZ=ON -DZELKA_TESTS=OFF -DZELKA_DOS=OFF >/dev/null
# The targets as cmake/extras.cmake lists them.
read -ra targets <"$out/fuzz_targets.txt"
cmake --build "$out" --target fuzzers -j "$(nproc)" >/dev/null

rm -rf "$out/corpus" "$out/artifacts" "$out/logs"
mkdir -p "$out/artifacts" "$out/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  "$out/fuzz_$t" "$out/corpus/$t" "fuzz/corpus/$t" -dict=fuzz/zelka.dict \
    -max_len=4096 -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t-" >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$out/logs/$t.log
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; failed+=("$t"); fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  printf 'fuzz %-10s %-6s %10s executions  %s\n' "$t" "$result" "${execs:-?}" "${cov:-}"
done

if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "---- $out/logs/$t.log" >&2
    grep -v -E '^#[0-9]+' "$out/logs/$t.log" | tail -40 >&2
  done
  ls -l "$out/artifacts" >&2
  exit 1
fi
