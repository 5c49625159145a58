#!/usr/bin/env bash
# Runs a DOSBox-X test command, or reports it skipped (status 77) in one line
# when DOSBox-X is not installed. shim/ comes first on the PATH: its dosbox
# runs DOSBox-X.
#   run.sh MODULES_DIR COMMAND...
modules=$1
shift
if ! command -v node >/dev/null 2>&1 || [ ! -f "$modules/node_modules/emulators/dist/wdosbox-x.wasm" ]; then
  echo "DOSBox-X is not installed in $modules: run bash scripts/deps.sh (it needs node and npm)"
  exit 77
fi
export ZELKA_DOSBOXX_MODULES=$modules
PATH="$(cd "$(dirname "$0")" && pwd)/shim:$PATH"
export PATH
exec "$@"
