#!/bin/sh
# The guest's first process once the host's root is mounted (read-only): tmpfs where the guest
# writes, the shared folder, udev and the USB drivers; then the scenario, whose output and exit
# status go to the shared folder; then power-off.
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
for dir in /run /tmp /var/tmp /var/lib /root /var/log /home; do mount -t tmpfs tmpfs "$dir"; done
# The shared folder at the path it has on the host (under /tmp there too).
shared=$(sed -n 's/.*vm_shared=\([^ ]*\).*/\1/p' /proc/cmdline)
mkdir -p "$shared"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 shared "$shared"
mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
. "$shared/environment"

# When each stage ended (seconds since boot), for a slow run's post-mortem.
stage() { echo "$(cut -d' ' -f1 /proc/uptime) $*" >>"$shared/guest.log"; }
stage "shared folder mounted"
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
modprobe -a xhci_pci usbhid hid_generic uvcvideo usbmon
stage "drivers loaded"
udevadm trigger --action=add --subsystem-match=usb --subsystem-match=hid --subsystem-match=hidraw \
  --subsystem-match=video4linux --subsystem-match=usbmon >/dev/null 2>&1
udevadm settle --timeout=60
stage "udev settled"

cd "$shared"
eval "set -- $(cat scenario.args)"
sh scenario.sh "$@" >output 2>&1
echo $? >status.tmp
stage "scenario ended"
mv status.tmp status
sync
poweroff -f
