# The frame the script tests share, sourced with the test's own arguments:
# src, the source tree ($1); bad, which notes a failure and lets the test go
# on, so that one run shows them all; work, a folder of its own that is gone
# at the end. A test ends with `exit $fail`.
set -uo pipefail
src=$1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
