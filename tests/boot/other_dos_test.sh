#!/usr/bin/env bash
# The boot suite (ctest -L boot) with ZELKA_BOOT_DISK naming another DOS
# disk, made here by other_dos.sh, and without ZELKA_FREEDOS: every boot test
# must pass there, none may skip.
# Usage: other_dos_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
source "$src/tests/boot/needs.sh"
needs_tools mformat mcopy mattrib qemu-system-i386 bochs ctest
needs_freedos
work=$(mktemp -d /tmp/zelka-otherdos-XXXXXX)
trap 'rm -rf "$work"' EXIT
bash "$src/tests/boot/other_dos.sh" "$work/other.img" < /dev/null || { echo "FAIL: other_dos.sh"; exit 1; }

# A CTest tree of its own around the build's boot tests, so that this run's
# logs stay apart from those of the run it is part of. The FreeDOS sample
# PC of scripts/qemu.sh, the floppy extraction and DOSBox's boot of FreeDOS
# from a floppy (boot.dosbox.*) do not use the disk. FreeDOS's own startup
# files (boot.<emulator>.freedos_*) run on it: its DOS is FreeDOS.
mkdir "$work/ctest"
echo "subdirs(\"$build/tests/boot\")" > "$work/ctest/CTestTestfile.cmake"
env -u ZELKA_FREEDOS ZELKA_BOOT_DISK="$work/other.img" \
  ctest --test-dir "$work/ctest" -L boot -E 'boot\.qemu_script|boot\.freedos_files|boot\.dosbox\.' \
  -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --output-on-failure < /dev/null > "$work/log" 2>&1
status=$?
cat "$work/log"
fail=0
[ "$status" = 0 ] || { echo "FAIL: ctest -L boot ended with $status"; fail=1; }
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$work/log" || { echo "FAIL: not every boot test passed"; fail=1; }
if grep -q '(Skipped)' "$work/log"; then
  echo "FAIL: boot tests skipped on the other DOS disk"
  fail=1
fi
[ "$fail" = 0 ] && echo "the boot suite passed on the other DOS disk"
exit "$fail"
