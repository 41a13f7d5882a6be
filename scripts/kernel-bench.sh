#!/usr/bin/env bash
# Figures for the README: exchanges per second with the capture device on the simulated device
# directly and through the Linux kernel (a virtual machine, scripts/vm-test.sh), and a full
# update's time through the kernel against the same update on the simulated device in virtual
# time (no waits at all) and in real time (the waits the device imposes).
#
# Usage: scripts/kernel-bench.sh [BUILD-DIR]   (default build/release, configured with
#        cmake --preset release; it builds what it needs there)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
[[ -f "$build/CMakeCache.txt" ]] || cmake --preset release >/dev/null
cmake --build "$build" --target kernel_exchange_bench usb-face burnbox-cli make-sim-images
work="$(mktemp -d /tmp/kernel-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

echo "-- on the simulated device directly (this machine)"
"$build/bench/kernel_exchange_bench" --count 100000
"$build/apps/make-sim-images/make-sim-images" "$work/images" >/dev/null
start=$(date +%s.%N)
"$build/apps/burnbox-cli/burnbox-cli" --simulate --sim-dir "$work/sim" --dir "$work/images" \
  --yes update >/dev/null
end=$(date +%s.%N)
echo "a full update on the simulated device, in virtual time: $(awk "BEGIN { printf \"%.1f\", $end - $start }") s"

echo "-- through the kernel (a virtual machine under TCG)"
scripts/vm-test.sh --build "$build" --timeout 300 --face "" --face "--mixer --simulate=type1" \
  scripts/vm/scenarios/bench.sh 1000
