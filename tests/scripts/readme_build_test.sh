#!/usr/bin/env bash
# README.md's Build section, as it stands, in a fresh clone: its commands,
# taken from the page itself, run one by one in a git clone of the
# repository's committed tree, and leave the two programs and the release
# where the page says. The release's command alone, in a tree that has
# just been configured, builds both programs too.
# Usage: readme_build_test.sh SOURCE_DIR
. "$(dirname "$0")/frame.sh"
command -v git >/dev/null || { echo "SKIP: git is needed to clone the repository"; exit 77; }
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIP: $src is no git checkout"; exit 77; }

# The first fenced block of README.md's section "## Build", a command a line.
build_commands() {
  awk '/^## / { in_build = ($0 == "## Build") } in_build && /^```/ { if (code) exit; code = 1; next }
       in_build && code' "$1"
}

clone=${TMPDIR:-/tmp}/zelka-readme-$$
trap 'rm -rf "$work" "$clone"' EXIT
git clone -q "$src" "$clone" || { bad "git clone $src failed"; exit $fail; }
cd "$clone" || exit 1

commands=$(build_commands README.md)
[ -n "$commands" ] || bad "README.md has no Build section with a block of commands"
printf '%s\n' "$commands" | grep -q '^cmake -S \. -B build' || bad "the Build section never configures build/"
for target in zelka zelka_com dist; do
  printf '%s\n' "$commands" | grep -q -- "--target $target\b" || bad "the Build section never builds --target $target"
done

while IFS= read -r line; do
  [ -n "$line" ] || continue
  echo "+ $line"
  bash -c "$line" >"$work/out" 2>&1 || bad "\`$line\` failed:"$'\n'"$(tail -n 20 "$work/out")"
done <<<"$commands"

[ -x build/zelka ] || bad "no build/zelka"
[ -f build/ZELKA.COM ] || bad "no build/ZELKA.COM"
size=$(stat -c %s build/ZELKA.COM 2>/dev/null || echo 0)
[ "$size" -gt 0 ] && [ "$size" -le 8192 ] || bad "build/ZELKA.COM is $size bytes"
for f in ZELKA.ZIP ZELKA.IMG; do [ -s "build/dist/$f" ] || bad "no build/dist/$f"; done
# The Linux program runs: alone it shows the DOS program's help screen and ends with 99.
build/zelka >"$work/help" 2>&1
status=$?
[ "$status" = 99 ] || bad "build/zelka alone ended with $status, not 99"
grep -q 'ZELKA bootname' "$work/help" || bad "build/zelka alone showed no help screen"

# The release's line alone after the configure line: both programs with it.
rm -rf build
bash -c "$(printf '%s\n' "$commands" | grep '^cmake -S \. -B build')" >"$work/out" 2>&1 || bad "configure again failed"
bash -c "$(printf '%s\n' "$commands" | grep -- '--target dist\b')" >"$work/out" 2>&1 ||
  bad "the release's line alone failed:"$'\n'"$(tail -n 20 "$work/out")"
for f in build/zelka build/ZELKA.COM build/dist/ZELKA.ZIP build/dist/ZELKA.IMG; do
  [ -e "$f" ] || bad "--target dist alone left no $f"
done
exit $fail
