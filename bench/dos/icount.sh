#!/usr/bin/env bash
# Instruction counts of ZELKA.COM on FreeDOS in Bochs, each beside its goal:
# a small pair over existing startup files, the help screen and a pair of
# 200 KiB files, against a floor that writes the same console bytes and makes
# the same two copies with nothing else (floor.asm -DCONSOLE) and against the
# copies alone (floor.asm).
#
#   bench/dos/icount.sh ZELKA.COM LINUX_ZELKA [ROUNDS]
#
# One boot runs everything: ICOUNT.COM is the shell and runs the programs of
# C:\ICOUNT.TXT in turn, each between two magic breakpoints; Bochs's
# debugger prints its tick count at each, and with a fixed ips and the clock
# unsynced a tick is one instruction. A count covers the EXEC (loading the
# program), the program and its end. Timer interrupts that fall into a run
# add their few dozen instructions: the spread of the rounds shows them.
# The console bytes of the floors are what the Linux build writes for the
# same run (the two builds write the same bytes). The FreeDOS files come
# from $ZELKA_FREEDOS (default ../shared/freedos beside the source tree).
# Never fails on a missed goal; prints "skipped" without bochs, nasm or
# mtools.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
com="$(realpath "$1")"
linux="$(realpath "$2")"
rounds="${3:-5}"
freedos="${ZELKA_FREEDOS:-$repo/../shared/freedos}"
for tool in bochs nasm mformat strace; do
  if ! command -v "$tool" >/dev/null; then
    echo "Bochs instruction counts skipped: $tool is missing (bash scripts/deps.sh boot bench)"
    exit 0
  fi
done
if [ ! -f "$freedos/KERNEL.SYS" ]; then
  echo "Bochs instruction counts skipped: no FreeDOS at $freedos (set ZELKA_FREEDOS)"
  exit 0
fi

work="$(mktemp -d /tmp/zelka-icount-XXXXXX)"
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/ZELKA" "$work/pc/C/ZELKA"

# Startup-file text of $1 bytes: short lines of commands starting with $2.
startup_text() {
  local size=$1 start=$2
  awk -v start="$start" -v size="$size" 'BEGIN {
    for (i = 0; length(t) < size; ++i) t = t sprintf("%s%d C:\\DOS\\UTIL\\PROGRAM%d.EXE /X\r\n", start, i, i % 7)
    printf "%s", substr(t, 1, size) }'
}
startup_text 2048 "REM " > "$tree/ZELKA/DOS.BAT"
startup_text 1434 "DEVICE=" > "$tree/ZELKA/DOS.SYS"
startup_text 204800 "REM " > "$tree/ZELKA/BIG.BAT"
startup_text 204800 "DEVICE=" > "$tree/ZELKA/BIG.SYS"
cp "$tree/ZELKA/"* "$work/pc/C/ZELKA/"
cp "$tree/ZELKA/DOS.BAT" "$tree/AUTOEXEC.BAT"
printf 'SHELL=C:\\ICOUNT.COM\r\n' > "$tree/CONFIG.SYS"
cp "$com" "$tree/ZELKA.COM"

# The console output of each run as the Linux build makes it with standard
# output on a character device (/dev/null), where its stream writes each
# item at once as it does on the DOS console: the same calls with the same
# bytes, recorded by strace and written out as the floor's macros. The
# copies fall after the write that ends with the announcement of each.
console() {  # name, then the run's arguments
  local name=$1
  shift
  (cd / && env -u BOOTDIR ZELKA_PC="$work/pc" strace -qq -e trace=write -e signal=none -o "$work/$name.trace" \
    "$linux" "$@" > /dev/null 2>&1 || true)
  (cd / && env -u BOOTDIR ZELKA_PC="$work/pc" "$linux" "$@" > "$work/$name.1" 2> "$work/$name.2" || true)
  # Where the announcements of the two copies end in standard output.
  local a c
  a=$(grep -boa 'to file C:\\AUTOEXEC.BAT' "$work/$name.1" | head -n 1 | cut -d: -f1 || true)
  c=$(grep -boa 'to file C:\\CONFIG.SYS' "$work/$name.1" | head -n 1 | cut -d: -f1 || true)
  a=$(( ${a:--100} + 25 + 2 ))  # the text and CR LF
  c=$(( ${c:--100} + 23 + 2 ))
  awk -v out="$work/$name.1" -v err="$work/$name.2" -v a="$a" -v c="$c" '
    BEGIN { part = "before" }
    /^write\([12],/ {
      h = substr($0, 7, 1); n = $NF; at = (h == 1 ? at1 : at2) + 0
      k += 0
      w = w "        write " h ", w" k ", " n "\n"
      d = d "w" k ": incbin \"" (h == 1 ? out : err) "\", " at ", " n "\n"
      if (h == 1) at1 += n; else at2 += n
      k++
      if (h == 1 && (at1 == a || at1 == c)) {
        m[part] = w; w = ""; part = part == "before" ? "between" : "after"
      }
    }
    END {
      m[part] = m[part] w
      printf "%%macro writes_before 0\n%s%%endmacro\n", m["before"]
      printf "%%macro writes_between 0\n%s%%endmacro\n", m["between"]
      printf "%%macro writes_after 0\n%s%%endmacro\n", m["after"]
      printf "%%macro writes_data 0\n%s%%endmacro\n", d
    }' "$work/$name.trace" > "$work/$name.inc"
}
console small DOS /NOBOOT /DELAY=0
console big BIG /NOBOOT /DELAY=0
console help

nasm -i "$here/" -f bin -o "$tree/ICOUNT.COM" "$here/icount.asm"
nasm -f bin -o "$tree/FLOOR.COM" "$here/floor.asm"
nasm -f bin -DPAIR="'BIG'" -o "$tree/FLOORBIG.COM" "$here/floor.asm"
nasm -f bin -DWRITES="$work/small.inc" -o "$tree/OUTPUT.COM" "$here/floor.asm"
nasm -f bin -DWRITES="$work/big.inc" -DPAIR="'BIG'" -o "$tree/OUTBIG.COM" "$here/floor.asm"
nasm -f bin -DWRITES="$work/help.inc" -DNOCOPY -DEXIT=99 -o "$tree/OUTHELP.COM" "$here/floor.asm"

# The list: a first run of each pair that is not counted (it makes the
# startup files what every later round finds), then the rounds in turn.
labels=()
list=""
add() {  # label, command line
  labels+=("$1")
  list+="$2"$'\r\n'
}
add warm "C:\\ZELKA.COM DOS /NOBOOT /DELAY=0"
for ((i = 0; i < rounds; ++i)); do
  add small_zelka "C:\\ZELKA.COM DOS /NOBOOT /DELAY=0"
  add small_output "C:\\OUTPUT.COM"
  add small_floor "C:\\FLOOR.COM"
done
for ((i = 0; i < rounds; ++i)); do
  add help_zelka "C:\\ZELKA.COM"
  add help_output "C:\\OUTHELP.COM"
done
add warm "C:\\ZELKA.COM BIG /NOBOOT /DELAY=0"
for ((i = 0; i < rounds; ++i)); do
  add big_zelka "C:\\ZELKA.COM BIG /NOBOOT /DELAY=0"
  add big_output "C:\\OUTBIG.COM"
  add big_floor "C:\\FLOORBIG.COM"
done
printf '%s' "$list" > "$tree/ICOUNT.TXT"

env -u ZELKA_BOOT_DISK ZELKA_FREEDOS="$freedos" bash "$repo/tests/boot/mkdisk.sh" "$work/disk.img" "$tree" >/dev/null
cat > "$work/bochsrc" <<CONF
megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
cpu: model=pentium, count=1, ips=10000000
ata0-master: type=disk, path=$work/disk.img, mode=flat, cylinders=32, heads=16, spt=63, translation=none
boot: disk
display_library: sdl2
log: -
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
port_e9_hack: enabled=1
magic_break: enabled=1
clock: sync=none, time0=946684800
sound: waveoutdrv=dummy, waveindrv=dummy, midioutdrv=dummy
speaker: enabled=0
mouse: enabled=0
floppya: type=none
CONF
for ((i = 0; i < 2 * ${#labels[@]} + 4; ++i)); do echo c; done > "$work/bochs.rc"
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 \
  bochs -q -f "$work/bochsrc" -rc "$work/bochs.rc" < /dev/null > "$work/bochs.log" 2>&1) || true

# Tick counts at the breakpoints, two per run; each run's exit code.
mapfile -t ticks < <(grep -ao 'Next at t=[0-9]*' "$work/bochs.log" | sed 's/.*t=//')
mapfile -t statuses < <(tr -d '\r' < "$work/bochs.log" | grep -ao 'status [0-9E]*' | sed 's/status //')
# The debugger's first stop is at the start of the machine.
if [ "${#ticks[@]}" -gt 0 ] && [ $(( ${#ticks[@]} % 2 )) = 1 ]; then ticks=("${ticks[@]:1}"); fi
if [ "${#ticks[@]}" != $((2 * ${#labels[@]})) ] || [ "${#statuses[@]}" != "${#labels[@]}" ]; then
  echo "Bochs instruction counts: got ${#ticks[@]} breakpoints and ${#statuses[@]} exit codes for ${#labels[@]} runs: no figures"
  tail -n 20 "$work/bochs.log"
  exit 0
fi
for ((i = 0; i < ${#labels[@]}; ++i)); do
  echo "${labels[$i]} $((ticks[2 * i + 1] - ticks[2 * i])) ${statuses[$i]}"
done > "$work/counts.txt"
if [ -n "${ICOUNT_KEEP:-}" ]; then cp "$work/"*.inc "$work/counts.txt" "$ICOUNT_KEEP/"; fi

com_size=$(stat -c %s "$com")
awk -v rounds="$rounds" -v com_size="$com_size" '
  $1 != "warm" { n[$1]++; v[$1, n[$1]] = $2; if ($1 ~ /_zelka$/ && $3 != "0" && $3 != "99") bad = bad " " $1 "=" $3 }
  function sorted_median(name,   i, j, t, k, a) {
    k = n[name]
    for (i = 1; i <= k; ++i) a[i] = v[name, i]
    for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    lo[name] = a[1]; hi[name] = a[k]
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  function ratio_median(x, y,   i, j, t, k, a) {
    k = n[x]
    for (i = 1; i <= k; ++i) a[i] = v[x, i] / v[y, i]
    for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  function show(label, name,   m) {
    m = sorted_median(name)
    printf "  %-34s min %9d  median %9d  max %9d instructions\n", label, lo[name], m, hi[name]
  }
  function goal(label, x, y, g,   r) {
    r = ratio_median(x, y)
    if (g < 0) printf "  %-34s median of pair ratios %.3f  (no goal)\n", label, r
    else printf "  %-34s median of pair ratios %.3f  (goal <= %.2f: %s)\n", label, r, g, r <= g ? "met" : "MISSED"
    ratio[x, y] = r
  }
  END {
    printf "FreeDOS in Bochs, instructions from EXEC to the end of the program, %d rounds in turn:\n", rounds
    print "small pair, 2048 + 1434 bytes over the existing files:"
    show("ZELKA.COM DOS /NOBOOT /DELAY=0", "small_zelka")
    show("floor: same console bytes, copies", "small_output")
    show("floor: the copies alone", "small_floor")
    goal("ZELKA.COM / console-and-copies floor", "small_zelka", "small_output", 1.10)
    goal("ZELKA.COM / copies floor", "small_zelka", "small_floor", -1)
    print "help screen:"
    show("ZELKA.COM", "help_zelka")
    show("floor: same console bytes", "help_output")
    goal("ZELKA.COM / console floor", "help_zelka", "help_output", -1)
    print "pair of 2 x 204800 bytes over the existing files:"
    show("ZELKA.COM BIG /NOBOOT /DELAY=0", "big_zelka")
    show("floor: same console bytes, copies", "big_output")
    show("floor: the copies alone", "big_floor")
    goal("ZELKA.COM / console-and-copies floor", "big_zelka", "big_output", -1)
    goal("ZELKA.COM / copies floor", "big_zelka", "big_floor", -1)
    if (bad != "") print "  unexpected exit codes:" bad
    printf "summary: ZELKA.COM %d bytes; small pair %.3f x the console-and-copies floor (goal <= 1.10), help %.3f, 200 KiB pair %.3f\n",
      com_size, ratio["small_zelka", "small_output"], ratio["help_zelka", "help_output"], ratio["big_zelka", "big_output"]
  }' "$work/counts.txt"
