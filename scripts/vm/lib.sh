# Helpers of the scenarios that run in the virtual machine (sourced; POSIX sh).
# Each check prints "ok   NAME" or "FAIL NAME" with what it saw; `finish` ends the scenario
# with the number of failed checks as its status.
failed=0
log_dir="$SHARED/logs"
mkdir -p "$log_dir"

pass() { echo "ok   $1"; }
fail() {
  echo "FAIL $1"
  shift
  for file in "$@"; do
    [ -f "$file" ] && sed 's/^/     | /' "$file" | tail -n 30
  done
  failed=$((failed + 1))
}
finish() {
  [ -f "$log_dir/times" ] && echo "times (s): $(tr '\n' ' ' <"$log_dir/times")"
  echo "$failed failed"
  exit "$failed"
}

# Runs a command, its output in $log_dir/NAME.out and its status in $status.
# Its time in seconds goes to $log_dir/times, one "NAME SECONDS" line each.
run() {
  name=$1
  shift
  started=$(cut -d' ' -f1 /proc/uptime)
  "$@" >"$log_dir/$name.out" 2>&1
  status=$?
  out="$log_dir/$name.out"
  echo "$name $(awk "BEGIN { print $(cut -d' ' -f1 /proc/uptime) - $started }")" >>"$log_dir/times"
}

# Waits (at most 30 s, in udev's own settle) until PATH exists, or until it is gone with "!".
# The waits are the kernel's and udev's: a device takes its time to enumerate under emulation.
wait_node() {
  i=0
  while [ $i -lt 300 ]; do
    udevadm settle --timeout=10
    if [ "$1" = "!" ]; then [ -e "$2" ] || return 0; else [ -e "$1" ] && return 0; fi
    i=$((i + 1))
    sleep 0.1
  done
  return 1
}

# The simulated cable of the face whose state folder is DIR: the face disconnects or connects
# the device when its folder's plug state changes.
cable() {
  "$BUILD/apps/burnbox-cli/burnbox-cli" "$1" --simulate --sim-dir "$2" >/dev/null
}

# Pulls the cable of the face in DIR and plugs it in again, once the device has left.
replug() {
  cable unplug "$1"
  wait_node ! /dev/hidraw0 || return 1
  cable plug "$1"
  wait_node /dev/hidraw0
}

# Seconds since boot.
now() { cut -d' ' -f1 /proc/uptime | cut -d. -f1; }

# Starts a window program under the offscreen platform with its cable out (DIR), plugs the
# device in once the window runs, and waits (at most 90 s, by the kernel's usbmon text log)
# until the window has sent the device a class request: it saw the device arrive through udev
# and talked to it through the kernel. Then the window is ended (SIGTERM) and its recording must
# hold class requests too. NAME names the logs; the rest is the program and its options.
window_through_plug() {
  name=$1
  dir=$2
  shift 2
  recording="$SHARED/$name.pcapng"
  monitor="$log_dir/$name.usbmon"
  cat /sys/kernel/debug/usb/usbmon/0u >"$monitor" &
  monitor_pid=$!
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$@" --record "$recording" \
    >"$log_dir/$name.out" 2>&1 &
  window=$!
  deadline=$(($(now) + 90))
  until [ -e "$recording" ] || ! kill -0 $window 2>/dev/null || [ "$(now)" -ge $deadline ]; do
    sleep 0.1
  done
  cable plug "$dir"
  # GET_REPORT, SET_REPORT, and GET_CUR and SET_CUR of an extension unit (the driver's own
  # probe of the streaming interface at enumeration does not count).
  # A few of them: the window that only reads what the device holds records each read as it
  # ends, and the first may still be on its way when the capture shows it.
  until [ "$(grep -c -E " s (a1 01|21 09) | s (a1 81|21 01) [0-9a-f]{4} [0-9a-f]{2}00 " "$monitor")" -ge 3 ] ||
    ! kill -0 $window 2>/dev/null ||
    [ "$(now)" -ge $deadline ]; do
    sleep 0.2
  done
  kill -TERM $window 2>/dev/null
  until ! kill -0 $window 2>/dev/null || [ "$(now)" -ge $((deadline + 30)) ]; do sleep 0.1; done
  kill -KILL $window 2>/dev/null
  wait $window
  kill $monitor_pid 2>/dev/null
  wait $monitor_pid 2>/dev/null
  requests=$("$BUILD/apps/usb-face/usb-capture-compare" "$recording" "$recording" |
    sed -n 's/^the captures agree: \([0-9]*\) class requests$/\1/p')
  [ "${requests:-0}" -gt 0 ]
}
