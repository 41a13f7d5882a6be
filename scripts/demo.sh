#!/usr/bin/env bash
# Sets up, builds, and runs a complete firmware update of the simulated capture device:
# synthetic images are written, burnbox-cli updates the MCU and the bridge flash, and the new
# versions are shown. The simulated device starts afresh each time (build/demo/sim).
# Only the two programs it runs are built (in build/dev), not the tests.
#
# Usage: scripts/demo.sh [--window]
#   --window  afterwards, also builds burnbox and opens its window on the updated simulated
#             device (needs a display)
set -euo pipefail
cd "$(dirname "$0")/.."
window=no
case "${1:-}" in
  "") ;;
  --window) window=yes ;;
  *) echo "usage: $0 [--window]" >&2; exit 64 ;;
esac

echo "== checking the packages the build needs (scripts/setup.sh)"
scripts/setup.sh
echo "== configuring the debug build in build/dev"
cmake --preset dev >/dev/null
echo "== building burnbox-cli and make-sim-images (the tests are not built)"
cmake --build --preset dev --target burnbox-cli make-sim-images

demo=build/demo
rm -rf "$demo/sim"
echo "== writing synthetic firmware images into $demo/images"
build/dev/apps/make-sim-images/make-sim-images "$demo/images"
cli=(build/dev/apps/burnbox-cli/burnbox-cli --simulate --sim-dir "$demo/sim" --dir "$demo/images")
echo "== updating the simulated device: ${cli[*]} update"
"${cli[@]}" update
echo
echo "== the device after the update: ${cli[*]} info"
"${cli[@]}" info

if [[ "$window" == yes ]]; then
  if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "demo: no display (DISPLAY, WAYLAND_DISPLAY), so no window" >&2
    exit 1
  fi
  echo "== building burnbox and opening its window on the same simulated device"
  cmake --build --preset dev --target burnbox
  build/dev/apps/burnbox/burnbox --simulate --sim-dir "$demo/sim" --dir "$demo/images"
fi
