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
# The start-up notice of the device's mode (a box of the same title): answered with OK.
sleep 2
xdotool windowactivate --sync "$(window_id burnbox)" key Return 2>/dev/null || true
sleep 2
burnbox_window="$(window_id burnbox)"

stop="$work/stop"
started="$(date +%s.%N)"
mark() {  # an event, at its time since the probes started
  awk -v now="$(date +%s.%N)" -v t0="$started" -v what="$1" \
    'BEGIN { printf "== %s at %.1f s\n", what, now - t0 }'
}
/usr/bin/python3 "$probe" "$burnbox_window" --duration 600 --stop-file "$stop" \
  --out "$work/burnbox.csv" --label burnbox >"$work/burnbox.pings" &
probe_pids=($!)
/usr/bin/python3 "$probe" "$bare_window" --duration 600 --stop-file "$stop" \
  --out "$work/bare.csv" --label "bare window" >"$work/bare.pings" &
probe_pids+=($!)
sleep 1

# Update, at the button's place in the window.
xdotool mousemove --window "$burnbox_window" 306 213 click 1
mark "update started"
# The window holds the device's lock through the update: the update has ended once the lock
# has been free for two seconds (a shared try, as short as can be, so the window rarely meets it).
lock="$work/sim/.lock"
for _ in $(seq 300); do
  flock -n -s "$lock" true 2>/dev/null || break
  sleep 0.05
done
free_since=""
for _ in $(seq 3000); do
  if flock -n -s "$lock" true 2>/dev/null; then
    free_since="${free_since:-$SECONDS}"
    (( SECONDS - free_since >= 2 )) && break
  else
    free_since=""
  fi
  sleep 0.2
done
mark "update ended"
sleep 2
mark unplugged
"$cli" "${sim[@]}" unplug >/dev/null
sleep 2
"$cli" "${sim[@]}" plug >/dev/null
mark "plugged in again"
sleep 6  # the arrival notice's wait and the refresh that follows
touch "$stop"
wait "${probe_pids[@]}"
cat "$work/burnbox.pings" "$work/bare.pings"
for csv in burnbox bare; do
  echo "== the slowest round trips of $csv (seconds since the probe started, ms)"
  grep -v lost "$work/$csv.csv" | tail -n +2 | sort -t, -k3 -g -r | head -n 5 |
    awk -F, '{printf "  %6.1f s  %5.1f ms\n", $2, $3}'
done
