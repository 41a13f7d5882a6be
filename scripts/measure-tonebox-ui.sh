#!/usr/bin/env bash
# Measures the two speed figures of the tonebox window, on the simulated device:
#  1. the longest time its UI thread goes without turning the event loop (ui-stall-max-ms), in
#     real time, while the monitor runs, while the device is re-detected after an unplug and
#     after a re-plug, and while the device stops answering in time (every answer after the
#     library's time limits) and the user keeps moving sliders and pressing mute buttons;
#  2. the processor time of an idle tonebox with its monitor running on a present device, as a
#     share of one core, over SECONDS seconds.
#
# Usage: scripts/measure-tonebox-ui.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  the build folder that holds apps/tonebox and tests/ui/tonebox (default build/dev;
#              a Release build gives the figures that users see)
#   SECONDS    how long the idle program is watched (default 30)
# The window runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; its settings,
# lock file and simulated device live in a temporary folder.
# Exit status: 0 when both figures were measured, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build/dev}"
seconds="${2:-30}"
tonebox="$build_dir/apps/tonebox/tonebox"
probe="$build_dir/tests/ui/tonebox/tonebox_ui_stall_probe"
for tool in "$tonebox" "$probe"; do
  if [[ ! -x "$tool" ]]; then
    echo "measure-tonebox-ui: $tool is missing (build tonebox and tonebox_ui_stall_probe first)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf -- "$work"
}
trap cleanup EXIT
mkdir -p "$work/config" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

echo "== UI thread: longest time without an event-loop turn (target: at most 100 ms)"
"$probe"

echo "== idle processor time (target: at most 0.2% of one core)"
"$tonebox" --simulate=type0 --sim-dir "$work/sim" --dir "$work" >"$work/tonebox.log" 2>&1 &
pid=$!
sleep 5  # detection with its settle delays, the settings application, the first cycles
if ! kill -0 "$pid" 2>/dev/null; then
  echo "measure-tonebox-ui: tonebox did not stay up; its output:" >&2
  cat "$work/tonebox.log" >&2
  exit 1
fi
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz="$(getconf CLK_TCK)"
start_ticks="$(ticks)"
start_ns="$(date +%s%N)"
sleep "$seconds"
end_ticks="$(ticks)"
end_ns="$(date +%s%N)"
threads="$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")"
awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v ns="$((end_ns - start_ns))" -v th="$threads" \
  'BEGIN { s = ns / 1e9; printf "idle-cpu-percent %.3f  (%d ticks of 1/%d s in %.1f s; %d threads)\n", 100 * t / hz / s, t, hz, s, th }'
