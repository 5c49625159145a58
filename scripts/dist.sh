#!/usr/bin/env bash
# Packs the release: ZELKA.ZIP laid out as DOS packages are, and ZELKA.IMG, a
# 1.44 MB floppy. Usage: dist.sh ZELKA.COM OUTDIR
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
com="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
stage="$out/stage"

to_dos() { sed 's/$/\r/' "$1" > "$2"; }   # CR LF line ends

rm -rf "$stage" "$out/ZELKA.ZIP" "$out/ZELKA.IMG"
mkdir -p "$stage/BIN" "$stage/DOC/ZELKA" "$stage/APPINFO" "$stage/SAMPLES/ZELKA"
cp "$com" "$stage/BIN/ZELKA.COM"
to_dos "$here/dist/README.TXT.in" "$stage/DOC/ZELKA/README.TXT"
# The MIT notice travels with every copy.
to_dos "$here/LICENSE" "$stage/DOC/ZELKA/LICENSE.TXT"
to_dos "$here/dist/ZELKA.LSM.in" "$stage/APPINFO/ZELKA.LSM"
cp "$here"/samples/pc/C/ZELKA/*.BAT "$here"/samples/pc/C/ZELKA/*.SYS "$stage/SAMPLES/ZELKA/"

# The same bytes give the same archive.
find "$stage" -exec touch -d '2026-12-22 12:00:00' {} +
(cd "$stage" && find BIN DOC APPINFO SAMPLES -type f | LC_ALL=C sort | zip -X -q -D "$out/ZELKA.ZIP" -@)

img="$out/ZELKA.IMG"
export MTOOLS_SKIP_CHECK=1
mformat -C -i "$img" -f 1440 -v ZELKA -N 20261222 ::
mcopy -i "$img" -m "$stage/BIN/ZELKA.COM" "$stage/DOC/ZELKA/README.TXT" "$stage/DOC/ZELKA/LICENSE.TXT" ::/
mmd -i "$img" ::/ZELKA
mcopy -i "$img" -m "$stage"/SAMPLES/ZELKA/* ::/ZELKA/
rm -rf "$stage"
echo "$out/ZELKA.ZIP"
echo "$out/ZELKA.IMG"
