#!/usr/bin/env bash
# Measures from outside how long the burnbox window's UI thread goes without answering, through
# a whole simulated update, its end and a re-plug of the device, beside an empty Qt window
# probed the same way at the same time (the machine and the X server add delays of their own).
# Each window is pinged every 10 ms by ../shared/tools/ui_ping_probe.py (the window manager's
# _NET_WM_PING, which Qt answers on the UI thread); the script prints each window's longest
# round trip, 99th percentile and median. Target: the window's 99th percentile within 16 ms
# (one frame) and its longest no longer than the empty window's.
#
# Usage: scripts/measure-ui-pings.sh [BUILD_DIR]
#   BUILD_DIR  a build with apps/burnbox, apps/burnbox-cli, apps/make-sim-images and
#              bench/bare_window (default build/release:
#              cmake --build --preset release --target burnbox burnbox-cli make-sim-images bare_window)
# Needs Xvfb, openbox, xdotool and python3-xlib (Debian: xvfb openbox xdotool python3-xlib).
# Everything runs on a private X display; the simulated device and settings live in a
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build/release}"
probe="$(cd .. && pwd)/shared/tools/ui_ping_probe.py"
burnbox="$build_dir/apps/burnbox/burnbox"
cli="$build_dir/apps/burnbox-cli/burnbox-cli"
images_tool="$build_dir/apps/make-sim-images/make-sim-images"
bare="$build_dir/bench/bare_window"
for tool in "$burnbox" "$cli" "$images_tool" "$bare" "$probe"; do
  [[ -e "$tool" ]] || { echo "measure-ui-pings: $tool is missing" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "measure-ui-pings: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
mkdir -p "$work/config" "$work/runtime" "$work/sim" "$work/images"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM

display=":$((50 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The images of a complete update: an MCU image and a USB image newer than the device's.
"$images_tool" "$work/images" >/dev/null
sim=(--simulate --sim-dir "$work/sim")

window_id() {  # the visible window whose title is exactly $1
  for _ in $(seq 100); do
    local id
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)" || true
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "measure-ui-pings: no window '$1'" >&2
  return 1
}

"$bare" >/dev/null 2>&1 &
pids+=($!)
bare_window="$(window_id 'bare window')"
"$burnbox" "${sim[@]}" --dir "$work/images" >"$work/burnbox.out" 2>&1 &
pids+=($!)
burnbox_window="$(window_id burnbox)"
# The start-up notice of the device's mode: answered with OK.
sleep 2
xdotool windowactivate --sync "$burnbox_window" key Return 2>/dev/null || true
sleep 2

stop="$work/stop"
/usr/bin/python3 "$probe" "$burnbox_window" --duration 600 --stop-file "$stop" \
  --label burnbox >"$work/burnbox.pings" &
probe_pids=($!)
/usr/bin/python3 "$probe" "$bare_window" --duration 600 --stop-file "$stop" \
  --label "bare window" >"$work/bare.pings" &
probe_pids+=($!)
sleep 1

# Update, at the button's place in the window.
xdotool mousemove --window "$burnbox_window" 306 213 click 1
echo "== update started"
# The window holds the device for the whole update; the lock file says so.
for _ in $(seq 1200); do
  grep -q "burnbox long" "$work/sim/.lock" 2>/dev/null && break
  sleep 0.05
done
while grep -q "burnbox long" "$work/sim/.lock" 2>/dev/null; do sleep 0.2; done
echo "== update ended"
sleep 2
"$cli" "${sim[@]}" unplug >/dev/null
sleep 2
"$cli" "${sim[@]}" plug >/dev/null
echo "== re-plugged"
sleep 6  # the arrival notice's wait and the refresh that follows
touch "$stop"
wait "${probe_pids[@]}"
cat "$work/burnbox.pings" "$work/bare.pings"
