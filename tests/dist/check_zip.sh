#!/usr/bin/env bash
# The release zip: exactly the expected 8.3 upper-case paths, the program
# inside identical to the built one, the sample pairs identical to the
# repository's, the licence with it, and a manual a DOS screen shows as is.
# Usage: check_zip.sh ZELKA.ZIP ZELKA.COM LICENSE SAMPLES_DIR
set -uo pipefail
zip=$1
com=$2
license=$3
samples=$4
fail=0
bad() { echo "FAIL: $*"; fail=1; }

expected="APPINFO/ZELKA.LSM
BIN/ZELKA.COM
DOC/ZELKA/LICENSE.TXT
DOC/ZELKA/README.TXT
SAMPLES/ZELKA/DOS.BAT
SAMPLES/ZELKA/DOS.SYS
SAMPLES/ZELKA/FREEDOS.BAT
SAMPLES/ZELKA/FREEDOS.SYS
SAMPLES/ZELKA/GAMES.BAT
SAMPLES/ZELKA/GAMES.SYS
SAMPLES/ZELKA/WIN.BAT
SAMPLES/ZELKA/WIN.SYS"
listed=$(zipinfo -1 "$zip" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || bad "listing differs:"$'\n'"$(diff <(echo "$expected") <(echo "$listed"))"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unzip -q "$zip" -d "$tmp"
cmp -s "$tmp/BIN/ZELKA.COM" "$com" || bad "BIN/ZELKA.COM differs from $com"
# The pairs go as they are: a line end or a byte changed would change a PC's start.
for f in "$tmp"/SAMPLES/ZELKA/*; do
  cmp -s "$f" "$samples/$(basename "$f")" || bad "SAMPLES/ZELKA/$(basename "$f") differs from $samples/$(basename "$f")"
done

cmp -s "$tmp/DOC/ZELKA/LICENSE.TXT" <(sed 's/$/\r/' "$license") ||
  bad "DOC/ZELKA/LICENSE.TXT is not $license with CR LF line ends"

# Every line of the text files ends in CR LF; each fits 78 columns and uses
# only printable code page 437 (ASCII here) besides CR LF.
for f in DOC/ZELKA/README.TXT DOC/ZELKA/LICENSE.TXT APPINFO/ZELKA.LSM; do
  t="$tmp/$f"
  [ "$(tail -c 2 "$t" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || bad "$f does not end with CR LF"
  n=$(LC_ALL=C grep -c -v $'\r$' "$t")
  [ "$n" = 0 ] || bad "$f: $n lines end without CR LF"
  n=$(sed 's/\r$//' "$t" | LC_ALL=C grep -c $'\r')
  [ "$n" = 0 ] || bad "$f: $n lines hold a bare CR"
  n=$(sed 's/\r$//' "$t" | LC_ALL=C awk 'length > 78' | wc -l)
  [ "$n" = 0 ] || bad "$f: $n lines over 78 columns"
  n=$(LC_ALL=C tr -d '\040-\176\r\n' < "$t" | wc -c)
  [ "$n" = 0 ] || bad "$f: $n bytes outside printable code page 437"
done
grep -q "80386" "$tmp/DOC/ZELKA/README.TXT" || bad "the manual does not state the 386 requirement"
# TYPE would scroll past all but the last page: the first screen says how to page.
grep -qF "MORE < A:\\README.TXT" <<< "$(head -n 24 "$tmp/DOC/ZELKA/README.TXT")" ||
  bad "the manual's first screen does not say how to read it page by page"
# It names the licence and the samples where this package and the floppy have them.
for place in 'DOC\ZELKA\LICENSE.TXT' 'A:\LICENSE.TXT' 'SAMPLES\ZELKA' 'A:\ZELKA'; do
  grep -qF "$place" "$tmp/DOC/ZELKA/README.TXT" || bad "the manual does not name $place"
done
grep -q "^Version:  *1.0a" "$tmp/APPINFO/ZELKA.LSM" || bad "the package description lacks version 1.0a"

exit $fail
