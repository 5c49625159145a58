#!/usr/bin/env bash
# Packs the release: ZELKA.ZIP laid out as DOS packages are, and ZELKA.IMG, a
# 1.44 MB floppy. Usage: dist.sh ZELKA.COM OUTDIR
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
com="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
stage="$out/stage"

to_dos() { sed 's/$/\r/' "$1" > "$2"; }   # CR LF line ends

# The same sources give the same bytes, whoever builds them where and when:
# every date is the release date in UTC (zip stores local time, mtools
# stamps the volume label and the directories it makes with the time of
# SOURCE_DATE_EPOCH), and the modes zip records do not follow the umask.
export TZ=UTC LC_ALL=C
release_date='2026-12-22 12:00:00 UTC'
SOURCE_DATE_EPOCH=$(date -d "$release_date" +%s)
export SOURCE_DATE_EPOCH

rm -rf "$stage" "$out/ZELKA.ZIP" "$out/ZELKA.IMG"
mkdir -p "$stage/BIN" "$stage/DOC/ZELKA" "$stage/APPINFO" "$stage/SAMPLES/ZELKA"
cp "$com" "$stage/BIN/ZELKA.COM"
to_dos "$here/dist/README.TXT.in" "$stage/DOC/ZELKA/README.TXT"
# The MIT notice travels with every copy.
to_dos "$here/LICENSE" "$stage/DOC/ZELKA/LICENSE.TXT"
to_dos "$here/dist/ZELKA.LSM.in" "$stage/APPINFO/ZELKA.LSM"
cp "$here"/samples/pc/C/ZELKA/*.BAT "$here"/samples/pc/C/ZELKA/*.SYS "$stage/SAMPLES/ZELKA/"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -d "$release_date" {} +
(cd "$stage" && find BIN DOC APPINFO SAMPLES -type f | sort | zip -X -q -D "$out/ZELKA.ZIP" -@)

img="$out/ZELKA.IMG"
export MTOOLS_SKIP_CHECK=1
mformat -C -i "$img" -f 1440 -v ZELKA -N 20261222 ::
mcopy -i "$img" -m "$stage/BIN/ZELKA.COM" "$stage/DOC/ZELKA/README.TXT" "$stage/DOC/ZELKA/LICENSE.TXT" ::/
mmd -i "$img" ::/ZELKA
mcopy -i "$img" -m "$stage"/SAMPLES/ZELKA/* ::/ZELKA/
rm -rf "$stage"
echo "$out/ZELKA.ZIP"
echo "$out/ZELKA.IMG"
