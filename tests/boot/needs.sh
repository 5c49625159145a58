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
needs_freedos() {
  local f
  for f in KERNEL.SYS COMMAND.COM FAT12BOOT.BIN; do
    if [ -z "${ZELKA_FREEDOS:-}" ] || [ ! -r "$ZELKA_FREEDOS/$f" ]; then
      echo "boot tests skipped: set ZELKA_FREEDOS to a folder with FreeDOS's KERNEL.SYS, COMMAND.COM and" \
        "FAT12BOOT.BIN (bash scripts/freedos-files.sh FLOPPY.IMG DIR takes them out of a FreeDOS boot floppy)," \
        "or ZELKA_BOOT_DISK to a bootable DOS hard-disk image"
      exit 77
    fi
  done
}
