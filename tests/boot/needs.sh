# shellcheck shell=bash
# Sourced by the boot suite's shell tests: what a test needs before it can
# run, each check ending the test as skipped (status 77) when it is missing.

# Every program named, on PATH.
needs_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# FreeDOS's kernel, shell and boot sector in the folder ZELKA_FREEDOS names.
# A test that needs them makes a FreeDOS disk of its own: the image in
# ZELKA_BOOT_DISK, which serves the rest of the boot suite, cannot replace
# them, and the reason says so, so that a user with only an image of a DOS
# knows what is left to provide.
needs_freedos() {
  local f missing=""
  for f in KERNEL.SYS COMMAND.COM FAT12BOOT.BIN; do
    [ -n "${ZELKA_FREEDOS:-}" ] && [ -r "$ZELKA_FREEDOS/$f" ] || missing="$missing $f"
  done
  [ -z "$missing" ] && return 0
  local what="set ZELKA_FREEDOS to a folder with them"
  if [ -n "${ZELKA_FREEDOS:-}" ]; then
    what="ZELKA_FREEDOS=$ZELKA_FREEDOS"
    # CTest runs each test in its build folder, not where ctest was started.
    [ "${ZELKA_FREEDOS:0:1}" = / ] || what="$what (seen from $PWD: give an absolute path)"
    what="$what lacks$missing"
  fi
  echo "skipped: needs FreeDOS's KERNEL.SYS, COMMAND.COM and FAT12BOOT.BIN to make a FreeDOS disk of its own" \
    "(a ZELKA_BOOT_DISK image cannot replace them): $what" \
    "(bash scripts/freedos-files.sh FLOPPY.IMG DIR takes them out of a FreeDOS boot floppy)"
  exit 77
}
