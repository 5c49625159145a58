#!/usr/bin/env bash
# Two builds of the release give byte-identical ZELKA.ZIP and ZELKA.IMG: two
# packings of this build's ZELKA.COM made seconds apart, in time zones 14
# hours apart and under different umasks, and a second build from scratch in
# another tree, ZELKA.COM included. Nothing of the builder's clock, settings
# or paths gets in.
# Usage: repro_test.sh SOURCE_DIR ZELKA.COM
set -uo pipefail
src=$1
com=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(umask 022; TZ=UTC bash "$src/scripts/dist.sh" "$com" "$tmp/one" >/dev/null) || bad "first packing failed"
sleep 2  # FAT keeps times in 2-second steps
(umask 002; TZ=Pacific/Kiritimati bash "$src/scripts/dist.sh" "$com" "$tmp/two" >/dev/null) || bad "second packing failed"
for f in ZELKA.ZIP ZELKA.IMG; do
  [ -s "$tmp/one/$f" ] || { bad "$f not made"; continue; }
  cmp "$tmp/one/$f" "$tmp/two/$f" || bad "$f differs between the two packings"
done

# A whole second build, from configuring on, elsewhere.
(umask 002; export TZ=Pacific/Kiritimati
  cmake -S "$src" -B "$tmp/tree" -DZELKA_TESTS=OFF >/dev/null &&
  cmake --build "$tmp/tree" -j 4 --target dist >/dev/null) || bad "second build failed"
cmp "$tmp/tree/ZELKA.COM" "$com" || bad "ZELKA.COM differs between the two builds"
for f in ZELKA.ZIP ZELKA.IMG; do
  cmp "$tmp/one/$f" "$tmp/tree/dist/$f" || bad "$f differs between the two builds"
done

# Every entry of the floppy, its directory and the entries in it included,
# carries the release date.
export MTOOLS_SKIP_CHECK=1
dates=$( (mdir -a -i "$tmp/one/ZELKA.IMG" ::/; mdir -a -i "$tmp/one/ZELKA.IMG" ::/ZELKA) |
  grep -E '[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{2}:[0-9]{2}' | grep -oE '[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{2}:[0-9]{2}' | sort -u)
[ "$dates" = "2026-12-22  12:00" ] || bad "floppy entries with other dates:"$'\n'"$dates"
exit $fail
