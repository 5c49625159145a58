#!/usr/bin/env bash
# Fails when the gtest program BINARY holds a test that none of the filters
# selects: each CTest test runs the program with one filter, so such a test
# would be built and never run.
#   gtest_groups.sh BINARY FILTER[:FILTER...]
set -uo pipefail
binary=$1
filters=$2
[ -n "$filters" ] || { echo "FAILED: no filters for $binary"; exit 1; }
# gtest's own matching, with every filter negated: what is left runs nowhere.
listing=$("$binary" --gtest_list_tests "--gtest_filter=-$filters") || { echo "FAILED: $binary cannot list its tests"; exit 1; }
suite="" orphans=""
while IFS= read -r line; do
  case $line in
    "Running main()"*|"") ;;
    " "*) name=${line%%#*}; orphans+="$suite${name#"${name%%[! ]*}"}"$'\n' ;;
    *) suite=$line ;;
  esac
done <<< "$listing"
if [ -n "$orphans" ]; then
  echo "FAILED: tests that no CTest test runs (add a group for them):"
  printf '%s' "$orphans" | sed 's/ *$//; s/^/  /'
  exit 1
fi
echo "every test of $(basename "$binary") is in a group"
