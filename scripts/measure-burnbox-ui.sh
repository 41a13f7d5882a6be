#!/usr/bin/env bash
# Measures the speed figure of the burnbox window on the simulated device: the longest time its
# UI thread goes without turning the event loop (ui-stall-max-ms) during a complete update (the
# MCU update, then the USB update of the whole 8 MiB flash with its compare), once in virtual
# time (the workers report as fast as they can) and once in real time (the device's waits, as
# `burnbox --simulate` runs them).
#
# Usage: scripts/measure-burnbox-ui.sh [BUILD_DIR]
#   BUILD_DIR  the build folder that holds tests/ui/burnbox/burnbox_ui_stall_probe (default
#              build/dev; a Release build gives the figures that users see)
# The window runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; its lock
# file, settings and simulated device live in a temporary folder.
# Exit status: 0 when both updates passed and were measured, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build/dev}"
probe="$build_dir/tests/ui/burnbox/burnbox_ui_stall_probe"
if [[ ! -x "$probe" ]]; then
  echo "measure-burnbox-ui: $probe is missing (cmake --build $build_dir --target burnbox_ui_stall_probe)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/config" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

echo "== UI thread: longest time without an event-loop turn during an update (target: at most 50 ms)"
"$probe"
