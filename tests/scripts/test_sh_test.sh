#!/usr/bin/env bash
# scripts/test.sh's verdict over its three stages, with each stage replaced by
# a stand-in that reports what a case asks: the last line is "N passed, N
# failed" alone, a red run stays red, and a failing stage stops no later one.
# Usage: test_sh_test.sh SOURCE_DIR
set -uo pipefail
src=$1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/repo/scripts" "$work/repo/fuzz" "$work/bin"
cp "$src/scripts/test.sh" "$work/repo/scripts/test.sh"
echo 'exit 0' > "$work/repo/scripts/deps.sh"
# fuzz/run.sh: one line per target of FUZZ ("name:ok name:FAILED"), then
# FUZZ_STATUS; each stage notes in STAGES that it ran.
cat > "$work/repo/fuzz/run.sh" <<'STUB'
echo fuzz >> "$STAGES"
for t in $FUZZ; do printf 'fuzz %-10s %-6s %10s executions  cov: 1 ft: 1\n' "${t%%:*}" "${t#*:}" 100; done
exit "$FUZZ_STATUS"
STUB
# cmake: --build of the tree named in BUILD_FAILS fails.
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --build ] && [ "$2" = "${BUILD_FAILS:-}" ]; then echo "make: *** error"; exit 2; fi
exit 0
STUB
# ctest: the tree's counts from CTEST_<tree> ("failed total").
cat > "$work/bin/ctest" <<'STUB'
#!/usr/bin/env bash
tree=$2
echo "$tree" >> "$STAGES"
var=CTEST_${tree//-/_}
read -r bad total <<< "${!var}"
echo "$(( (total - bad) * 100 / total ))% tests passed, $bad tests failed out of $total"
[ "$bad" = 0 ]
STUB
chmod +x "$work/bin/cmake" "$work/bin/ctest"

# label | tree to break | build counts | asan counts | fuzz lines | fuzz status | last line | status
cases=(
  "all green||0 104|0 80|a:ok b:ok whole_run:ok|0|187 passed, 0 failed|0"
  "failing tests and a failing target||2 104|1 80|a:ok b:FAILED|1|182 passed, 4 failed|1"
  "the sanitizer build breaks|build-asan|0 104|0 80|a:ok|0|105 passed, 1 failed|1"
  "the fuzz build breaks||0 10|0 10||1|20 passed, 1 failed|1"
)
for c in "${cases[@]}"; do
  IFS='|' read -r label breaks build asan fuzz fuzz_status last status <<< "$c"
  stages="$work/stages"
  : > "$stages"
  out=$(PATH="$work/bin:$PATH" STAGES="$stages" BUILD_FAILS="$breaks" CTEST_build="$build" \
        CTEST_build_asan="$asan" FUZZ="$fuzz" FUZZ_STATUS="$fuzz_status" \
        bash "$work/repo/scripts/test.sh" 2>&1)
  rc=$?
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "$last" ] || bad "$label: last line is '$(printf '%s\n' "$out" | tail -n 1)', not '$last'"
  [ "$(printf '%s\n' "$out" | grep -cE '^[0-9]+ passed, [0-9]+ failed$')" = 1 ] || bad "$label: not one summary line"
  if [ "$status" = 0 ]; then [ "$rc" = 0 ] || bad "$label: status $rc"; else [ "$rc" != 0 ] || bad "$label: status 0"; fi
  expected_stages=$'build\nbuild-asan\nfuzz'
  [ "$breaks" = build-asan ] && expected_stages=$'build\nfuzz'
  [ "$(cat "$stages")" = "$expected_stages" ] || bad "$label: stages run: $(tr '\n' ' ' < "$stages")"
done
exit $fail
