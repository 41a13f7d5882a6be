#!/usr/bin/env bash
# The kernel scenarios: the real programs, without --simulate, drive the simulated capture device
# through the Linux kernel's own xHCI, HID and UVC drivers and udev, in a virtual machine
# (scripts/vm-test.sh). Two machines: the firmware updater's device (at SuperSpeed, at high
# speed, and one that a fault disconnects), and the seven audio variants with the audio module,
# plugged in one after another.
#
# Usage: scripts/kernel-test.sh [BUILD-DIR]   (default build/asan, which must hold the programs)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan}"
for program in apps/usb-face/usb-face apps/burnbox-cli/burnbox-cli apps/tonebox-cli/tonebox-cli \
               apps/make-sim-images/make-sim-images; do
  if [[ ! -x "$build/$program" ]]; then
    echo "kernel-test: $build/$program is not built (cmake --build $build)." >&2
    exit 1
  fi
done
if [[ ! -f "$build/packaging/70-capture-device.rules" ]]; then
  echo "kernel-test: $build/packaging/70-capture-device.rules is missing (configure $build)." >&2
  exit 1
fi

failed=0
echo "-- the firmware updater through the kernel"
scripts/vm-test.sh --build "$build" --timeout 240 \
  --face "--unplugged" --face "--simulate=usb2 --unplugged" --face "--sim-fault disconnect@6" \
  scripts/vm/scenarios/updater.sh || failed=1

mixer_faces=()
for type in 0 1 2 3 4 5 6; do mixer_faces+=(--face "--mixer --simulate=type$type --unplugged"); done
mixer_faces+=(--face "--module --unplugged")
echo "-- the audio mixer through the kernel"
scripts/vm-test.sh --build "$build" --timeout 240 "${mixer_faces[@]}" \
  scripts/vm/scenarios/mixer.sh || failed=1

if [[ $failed -ne 0 ]]; then
  echo "kernel-test: a scenario failed (its lines above say which)." >&2
  exit 1
fi
