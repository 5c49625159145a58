#!/usr/bin/env bash
# scripts/test.sh's verdict over its three stages, with each stage replaced by
# a stand-in that reports what a case asks: the last line is "N passed, N
# failed, N skipped" alone, a skip is no pass and is listed once with its
# reason, just before that line, a reason shared by several is given once with
# their count and then their names, a suite left out at configure time is
# listed and counted, both are failures under ZELKA_NO_SKIPS=1 or CI=true, a
# red run stays red, and a failing stage stops no later one.
# Usage: test_sh_test.sh SOURCE_DIR
. "$(dirname "$0")/frame.sh"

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
# cmake: --build of the tree named in BUILD_FAILS fails; configuring a tree
# leaves out the suites of DROPPED ("tree:suite=why,...") as CMake lists them.
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --build ] && [ "$2" = "${BUILD_FAILS:-}" ]; then echo "make: *** error"; exit 2; fi
if [ "$1" = -S ]; then
  mkdir -p "$4"
  : > "$4/dropped-suites.txt"
  IFS=, read -ra drops <<< "${DROPPED:-}"
  for d in "${drops[@]}"; do
    [ "${d%%:*}" = "$4" ] || continue
    d=${d#*:}
    echo "${d%%=*}: ${d#*=}" >> "$4/dropped-suites.txt"
  done
fi
exit 0
STUB
# ctest: the tree's counts from CTEST_<tree> ("failed total"), and its skipped
# tests from SKIPS ("tree:name=gtest|script|plain:why,..."): listed as CTest
# lists them, each one's output in CTest's log as gtest writes it, or a script
# with "SKIPPED: why" or with just why as its last line.
cat > "$work/bin/ctest" <<'STUB'
#!/usr/bin/env bash
tree=$2
echo "$tree" >> "$STAGES"
var=CTEST_${tree//-/_}
read -r bad total <<< "${!var}"
mkdir -p "$tree/Testing/Temporary"
log=$tree/Testing/Temporary/LastTest.log
echo "Start testing: Dec 24 10:12 UTC" > "$log"
IFS=, read -ra skips <<< "${SKIPS:-}"
names=()
i=0
for s in "${skips[@]}"; do
  [ "${s%%:*}" = "$tree" ] || continue
  s=${s#*:}
  name=${s%%=*} kind=${s#*=}
  why=${kind#*:} kind=${kind%%:*}
  i=$((i + 1))
  names+=("$name")
  printf '%s/%s Testing: %s\n%s/%s Test: %s\nOutput:\n----------\n' "$i" "$total" "$name" "$i" "$total" "$name" >> "$log"
  if [ "$kind" = gtest ]; then
    printf '[==========] Running 1 test from 1 test suite.\n[ RUN      ] A.B\nt.cpp:9: Skipped\n%s\n[  SKIPPED ] A.B (0 ms)\n[  PASSED  ] 0 tests.\n' "$why" >> "$log"
  elif [ "$kind" = script ]; then
    printf 'setting up\nSKIPPED: %s\n' "$why" >> "$log"
  else
    printf 'setting up\n%s\n' "$why" >> "$log"
  fi
  printf '<end of output>\nTest time =   0.00 sec\n' >> "$log"
done
echo "$(( (total - bad) * 100 / total ))% tests passed, $bad tests failed out of $total"
if [ ${#names[@]} -gt 0 ]; then
  echo "The following tests did not run:"
  n=0
  for name in "${names[@]}"; do n=$((n + 1)); printf '\t%3d - %s (Skipped)\n' "$n" "$name"; done
fi
[ "$bad" = 0 ]
STUB
chmod +x "$work/bin/cmake" "$work/bin/ctest"

# label | tree to break | build counts | asan counts | fuzz lines | fuzz status | skips | dropped suites | strict | last line | status | skip report (";" between lines)
cases=(
  "all green||0 104|0 80|a:ok b:ok whole_run:ok|0||||187 passed, 0 failed, 0 skipped|0|"
  "failing tests and a failing target||2 104|1 80|a:ok b:FAILED|1||||182 passed, 4 failed, 0 skipped|1|"
  "the sanitizer build breaks|build-asan|0 104|0 80|a:ok|0||||105 passed, 1 failed, 0 skipped|1|"
  "the fuzz build breaks||0 10|0 10||1||||20 passed, 1 failed, 0 skipped|1|"
  "skipped tests are no passes||0 104|0 80|a:ok|0|build:boot.bochs.switch=gtest:no FreeDOS files in ZELKA_FREEDOS,build:dos_keys.CtrlC=script:xdotool is not installed|build:boot=nasm is missing||183 passed, 0 failed, 3 skipped|0|skipped: build: suite boot: left out: nasm is missing;skipped: build: boot.bochs.switch: no FreeDOS files in ZELKA_FREEDOS;skipped: build: dos_keys.CtrlC: xdotool is not installed"
  "skips fail under ZELKA_NO_SKIPS=1||0 104|0 80|a:ok|0|build-asan:x.y=gtest:why not|build:dist=ZELKA.COM is not built|ZELKA_NO_SKIPS=1|184 passed, 2 failed, 0 skipped|1|skipped, a failure here: build: suite dist: left out: ZELKA.COM is not built;skipped, a failure here: build-asan: x.y: why not"
  "skips fail under CI=true||1 104|0 80|a:ok|0|build:x.y=script:no display||CI=true|183 passed, 2 failed, 0 skipped|1|skipped, a failure here: build: x.y: no display"
  "CI=true with nothing skipped stays green||0 104|0 80|a:ok|0|||CI=true|185 passed, 0 failed, 0 skipped|0|"
  "a reason shared by several is given once||0 104|0 80|a:ok|0|build:boot.q.a=gtest:no FreeDOS,build:boot.q.b=gtest:no FreeDOS,build:other.sh=script:no xdotool,build:boot.b.a=script:no FreeDOS,build-asan:keys.x=gtest:no xdotool|||180 passed, 0 failed, 5 skipped|0|skipped (3 tests): no FreeDOS;  build: boot.q.a, boot.q.b, boot.b.a;skipped (2 tests): no xdotool;  build: other.sh;  build-asan: keys.x"
  "a shared reason under CI=true: each skip a failure||0 104|0 80|a:ok|0|build:boot.q.a=gtest:no FreeDOS,build:boot.q.b=script:no FreeDOS,build:boot.b.a=gtest:no FreeDOS,build:one.x=gtest:alone||CI=true|181 passed, 4 failed, 0 skipped|1|skipped, a failure here (3 tests): no FreeDOS;  build: boot.q.a, boot.q.b, boot.b.a;skipped, a failure here: build: one.x: alone"
  "a reason's own \"skipped: \" is not repeated||0 104|0 80|a:ok|0|build:boot.q.a=gtest:boot tests skipped: no FreeDOS,build:boot.q.b=gtest:boot tests skipped: no FreeDOS,build:a.sh=plain:skipped: no xdotool,build:b.sh=plain:no display left|||181 passed, 0 failed, 4 skipped|0|skipped (2 tests): no FreeDOS;  build: boot.q.a, boot.q.b;skipped: build: a.sh: no xdotool;skipped: build: b.sh: no display left"
  "suites left out for one reason||0 104|0 80|a:ok|0|build-asan:x.y=script:no display|build:dos=ZELKA.COM is not built,build:dist=ZELKA.COM is not built,build:boot=ZELKA.COM is not built||184 passed, 0 failed, 4 skipped|0|skipped (3 suites): left out: ZELKA.COM is not built;  build: suite dos, suite dist, suite boot;skipped: build-asan: x.y: no display"
)
for c in "${cases[@]}"; do
  IFS='|' read -r label breaks build asan fuzz fuzz_status skips dropped strict last status skip_lines <<< "$c"
  stages="$work/stages"
  : > "$stages"
  rm -rf "$work/repo/build" "$work/repo/build-asan"
  out=$(cd "$work/repo" && env -u CI -u ZELKA_NO_SKIPS PATH="$work/bin:$PATH" STAGES="$stages" BUILD_FAILS="$breaks" \
        CTEST_build="$build" CTEST_build_asan="$asan" FUZZ="$fuzz" FUZZ_STATUS="$fuzz_status" \
        SKIPS="$skips" DROPPED="$dropped" ${strict:+"$strict"} bash scripts/test.sh 2>&1)
  rc=$?
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "$last" ] || bad "$label: last line is '$(printf '%s\n' "$out" | tail -n 1)', not '$last'"
  [ "$(printf '%s\n' "$out" | grep -cE '^[0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$')" = 1 ] || bad "$label: not one summary line"
  if [ "$status" = 0 ]; then [ "$rc" = 0 ] || bad "$label: status $rc"; else [ "$rc" != 0 ] || bad "$label: status 0"; fi
  # Each skip once, in the report just before the last line, from its first
  # "skipped" line on; no line before it speaks of one.
  expected_report=""
  [ -n "$skip_lines" ] && expected_report=$(printf '%s\n' "$skip_lines" | tr ';' '\n')
  report=$(printf '%s\n' "$out" | sed '$d' | sed -n '/^skipped/,$p')
  [ "$report" = "$expected_report" ] || bad "$label: skip report: $(printf '%s' "$report" | tr '\n' ';'), not $skip_lines"
  expected_stages=$'build\nbuild-asan\nfuzz'
  [ "$breaks" = build-asan ] && expected_stages=$'build\nfuzz'
  [ "$(cat "$stages")" = "$expected_stages" ] || bad "$label: stages run: $(tr '\n' ' ' < "$stages")"
done
exit $fail
