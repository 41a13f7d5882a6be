# The firmware updater through the kernel, no --simulate: face 0 is the capture device at
# SuperSpeed, face 1 the same device at high speed, face 2 one that goes away at its sixth
# exchange (--sim-fault disconnect@6). Only face 2 is plugged in at first (a simulated device's
# faults hold for the device as it starts, not for one plugged in again).
. "$SOURCE/scripts/vm/lib.sh"
cli="$BUILD/apps/burnbox-cli/burnbox-cli"
sim=$SHARED/sim0
slow=$SHARED/sim1
faulty=$SHARED/sim2
images=$SHARED/images
newer=$SHARED/newer
"$BUILD/apps/make-sim-images/make-sim-images" "$images" >/dev/null
"$BUILD/apps/make-sim-images/make-sim-images" "$newer" --usb-version 1.0.4.0 \
  --mcu-version 01.07 >/dev/null
# A disconnect fault is a USB disconnect: the device leaves the bus mid-way through a command,
# its cable still in.
wait_node /dev/hidraw0 || fail "the faulty device enumerates"
run fault "$cli" info --dir "$images"
if wait_node ! /dev/hidraw0 && [ "$(cat "$faulty/plugged" 2>/dev/null || echo 1)" = 1 ]; then
  pass "a disconnect fault takes the device off the bus"
else fail "a disconnect fault takes the device off the bus (status $status)" "$out"; fi
cable unplug "$faulty"
cable plug "$sim"

wait_node /dev/hidraw0 || { fail "the device enumerates"; finish; }

run info "$cli" info --dir "$images"
if [ $status -eq 0 ] && grep -q "^USB port: superspeed" "$out" &&
  grep -q "Device #0: VID: 0x1E4E  PID: 0x7101" "$out" &&
  grep -q "USB firmware: device 1.0.2.5" "$out"; then
  pass "info through hidraw, at SuperSpeed"
else fail "info through hidraw, at SuperSpeed (status $status)" "$out"; fi

run update "$cli" --dir "$images" --yes update
if [ $status -eq 0 ] && grep -q "Re-plug the device" "$out"; then
  pass "update of the MCU and the bridge flash"
else fail "update of the MCU and the bridge flash (status $status)" "$out"; fi

replug "$sim" || fail "the device leaves and comes back with its cable"
run after "$cli" info --dir "$images"
if [ $status -eq 0 ] && grep -q "MCU firmware: device 01.06, file 01.06" "$out" &&
  grep -q "USB firmware: device 1.0.3.0, file 1.0.3.0" "$out"; then
  pass "after the re-plug the new firmware runs"
else fail "after the re-plug the new firmware runs (status $status)" "$out"; fi

run dump "$cli" dump "$SHARED/dump.bin"
if [ $status -eq 0 ] && cmp -s "$SHARED/dump.bin" "$sim/flash.bin"; then
  pass "dump equals the device's flash in its state folder"
else fail "dump equals the device's flash in its state folder (status $status)" "$out"; fi

run reg-write "$cli" reg write 3FF0004 12345678
run reg-read "$cli" reg read 3FF0004
run iic "$cli" iic read 1A A0
run gpio-dir "$cli" gpio set 3 out
run gpio-write "$cli" gpio write 3 1
run gpio-read "$cli" gpio read 3
run hdmi "$cli" hdmi-info
run flash-id "$cli" flash-id
if grep -qi "12345678" "$log_dir/reg-read.out" && grep -q "1" "$log_dir/gpio-read.out" &&
  grep -q "MX_25L6445E" "$log_dir/flash-id.out" && [ $status -eq 0 ]; then
  pass "engineering commands"
else fail "engineering commands" "$log_dir"/reg-*.out "$log_dir"/iic.out "$log_dir"/gpio-*.out \
  "$log_dir/hdmi.out" "$log_dir/flash-id.out"; fi

# --record beside the kernel's own capture of the same run (usbmon through dumpcap): both hold
# the same class requests, in the same order, with the same data. The device is on bus 2 (the
# SuperSpeed root hub).
dumpcap -i usbmon2 -w "$SHARED/kernel.pcapng" >"$log_dir/dumpcap.out" 2>&1 &
capture_pid=$!
until grep -q "Capturing on" "$log_dir/dumpcap.out" || ! kill -0 $capture_pid 2>/dev/null; do
  sleep 0.05
done
run record "$cli" --record "$SHARED/ours.pcapng" info --dir "$images"
kill -INT $capture_pid
wait $capture_pid
run compare "$BUILD/apps/usb-face/usb-capture-compare" "$SHARED/ours.pcapng" "$SHARED/kernel.pcapng"
if [ $status -eq 0 ]; then
  pass "--record and the kernel's usbmon capture hold the same transfers"
else fail "--record and the kernel's usbmon capture hold the same transfers" "$out" \
  "$log_dir/record.out" "$log_dir/dumpcap.out"; fi

# Two programs on one device: while a dump holds the device node's lock, a second program is
# told who has the device.
"$cli" dump "$SHARED/dump2.bin" >"$log_dir/long-dump.out" 2>&1 &
dump_pid=$!
until ! flock -n /dev/hidraw0 true 2>/dev/null || ! kill -0 $dump_pid 2>/dev/null; do :; done
run busy "$cli" reg read 3FF0004
wait $dump_pid
if [ $status -ne 0 ] && grep -q "is in use by" "$out"; then
  pass "a second program finds the device in use (the lock on /dev/hidraw0)"
else fail "a second program finds the device in use (status $status)" "$out"; fi

# The packaged rule, as udev would apply it to the attached device.
rule=$(ls "$BUILD"/packaging/70-capture-device.rules)
mkdir -p /run/udev/rules.d && cp "$rule" /run/udev/rules.d/
run udev-test udevadm test "/sys/class/hidraw/hidraw0"
if grep -q "70-capture-device.rules" "$out" && grep -q "uaccess" "$out"; then
  pass "the packaged udev rule tags the hidraw node for the seat's user"
else fail "the packaged udev rule tags the hidraw node for the seat's user" "$out"; fi

# An update whose device is unplugged half-way through its USB part fails with its failure
# text; plugged in again, the device runs the MCU firmware the update's first part wrote. The cable is pulled once the bridge's flash has begun to
# change (the face writes each change through to the state folder, each time a new file).
flash_file=$(stat -c %i "$sim/flash.bin")
"$cli" --dir "$newer" --yes update >"$log_dir/cut.out" 2>&1 &
update_pid=$!
while [ "$(stat -c %i "$sim/flash.bin")" = "$flash_file" ] && kill -0 $update_pid 2>/dev/null; do
  sleep 0.05
done
cable unplug "$sim"
wait $update_pid
status=$?
if [ $status -ne 0 ] && grep -q "is failed" "$log_dir/cut.out" &&
  ! grep -q "has been updated" "$log_dir/cut.out"; then
  pass "an unplug mid-update ends in the failure text"
else fail "an unplug mid-update ends in the failure text (status $status)" "$log_dir/cut.out"; fi
wait_node ! /dev/hidraw0
cable plug "$sim"
wait_node /dev/hidraw0
run retry "$cli" info --dir "$newer"
if [ $status -eq 0 ] && grep -q "MCU firmware: device 01.07" "$out"; then
  pass "plugged in again, the device answers with its new MCU firmware"
else fail "plugged in again, the device answers with its new MCU firmware (status $status)" "$out"; fi

# The same device on a high-speed port.
cable unplug "$sim"
wait_node ! /dev/hidraw0
cable plug "$slow"
wait_node /dev/hidraw0
run usb2 "$cli" info --dir "$images"
if grep -q "^USB port: not-superspeed" "$out"; then
  pass "at high speed the USB 3 check says so"
else fail "at high speed the USB 3 check says so (status $status)" "$out"; fi
cable unplug "$slow"
wait_node ! /dev/hidraw0

# The window, under the offscreen platform, started before the device is plugged in.
if window_through_plug burnbox-window "$sim" "$BUILD/apps/burnbox/burnbox" --dir "$images"; then
  pass "the burnbox window finds the device plugged in after it started"
else fail "the burnbox window finds the device plugged in after it started" \
  "$log_dir/burnbox-window.out"; fi

finish
