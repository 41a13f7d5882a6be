#!/usr/bin/env bash
# Sets up, builds, and runs a complete firmware update of the simulated capture device:
# synthetic images are written, burnbox-cli updates the MCU and the bridge flash, and the new
# versions are shown. The simulated device starts afresh each time (build/demo/sim).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh dev
demo=build/demo
rm -rf "$demo/sim"
build/dev/apps/make-sim-images/make-sim-images "$demo/images"
cli=(build/dev/apps/burnbox-cli/burnbox-cli --simulate --sim-dir "$demo/sim" --dir "$demo/images")
"${cli[@]}" update
echo
"${cli[@]}" info
