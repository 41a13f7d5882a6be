#!/usr/bin/env bash
# Runs a scenario script inside a virtual machine whose kernel drives the simulated capture
# device through its own USB (xHCI), HID and UVC drivers.
#
# The distribution's kernel boots under qemu-system-x86_64 (TCG, no KVM needed) from a small
# initramfs built here from installed packages (busybox-static, the kernel's virtio and 9p
# modules). The guest sees this machine's root file system read-only over virtio-9p, with tmpfs
# where it writes, and a shared folder (read-write, /shared in the guest) that holds the
# scenario, the simulated devices' state folders and whatever the scenario leaves there. Each
# --face starts one usb-face (the simulated device as a USB device over usbredir) and attaches
# it to the guest's xHCI controller.
#
# Usage: scripts/vm-test.sh [--build DIR] [--timeout SECONDS] [--face "USB-FACE OPTIONS"]...
#                           SCENARIO [ARGS...]
#   --build DIR    the build folder with the programs (default build/asan)
#   --timeout S    the virtual machine is killed after S seconds (default 240)
#   --face OPTS    options of one usb-face (--socket and --sim-dir are added: the state folder
#                  of face N is "simN" in the shared folder)
# In the guest the scenario runs as root in the shared folder (the same path as on this machine)
# with $SHARED, $BUILD (the build folder) and $SOURCE (the source folder) set; its exit status
# and output become this script's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/.." && pwd)"
build="$source_dir/build/asan"
timeout=240
faces=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --face) faces+=("$2"); shift 2 ;;
    --) shift; break ;;
    -*) echo "vm-test: unknown option $1" >&2; exit 64 ;;
    *) break ;;
  esac
done
if [[ $# -lt 1 ]]; then
  echo "usage: $0 [--build DIR] [--timeout S] [--face OPTS]... SCENARIO [ARGS...]" >&2
  exit 64
fi
scenario="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift

fail() { echo "vm-test: $*" >&2; exit 1; }
# What the faces and QEMU said, when a run went wrong.
show_logs() {
  for log in "$shared"/face*.log "$work/qemu.log"; do
    [[ -s "$log" ]] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
  done
  for log in "$shared"/logs/*.out; do
    [[ -s "$log" ]] && { echo "--- $(basename "$log")"; tail -n 10 "$log"; } >&2
  done
  return 0
}

# What the machine must have, each missing piece in one sentence.
command -v qemu-system-x86_64 >/dev/null ||
  fail "qemu-system-x86_64 is not installed (package qemu-system-x86; run scripts/setup.sh)."
[[ -x /usr/bin/busybox ]] && file -L /usr/bin/busybox | grep -q 'statically linked' ||
  fail "a static busybox is not installed (package busybox-static; run scripts/setup.sh)."
kernel="$(ls -1 /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1 || true)"
[[ -n "$kernel" ]] || fail "no distribution kernel in /boot (package linux-image-amd64; run scripts/setup.sh)."
[[ -r "$kernel" ]] || fail "$kernel is readable by root only: run as root, or make it readable (chmod a+r)."
kver="${kernel#/boot/vmlinuz-}"
[[ -d "/lib/modules/$kver" ]] || fail "the modules of kernel $kver are missing from /lib/modules."
[[ -x /lib/systemd/systemd-udevd ]] || fail "systemd-udevd is not installed (package udev; run scripts/setup.sh)."
[[ -x "$build/apps/usb-face/usb-face" ]] || fail "$build/apps/usb-face/usb-face is not built."
[[ -f "$scenario" ]] || fail "no scenario $scenario."

work="$(mktemp -d /tmp/vm-test.XXXXXX)"
face_pids=()
cleanup() {
  for pid in "${face_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${face_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
shared="$work/shared"
mkdir -p "$shared"

# The initramfs: busybox, the modules that reach the root over virtio-9p, and an init that
# mounts it and hands over to the guest stage (scripts/vm/guest-init.sh, read from the root).
initramfs="$work/initramfs"
mkdir -p "$initramfs"/{bin,dev,proc,sys,newroot,modules}
cp /usr/bin/busybox "$initramfs/bin/busybox"
modules=()
for name in virtio_pci 9pnet_virtio 9p; do
  while read -r verb path _; do
    [[ "$verb" == insmod ]] || continue
    base="$(basename "$path")"
    [[ -f "$initramfs/modules/$base" ]] && continue
    cp "$path" "$initramfs/modules/$base"
    modules+=("$base")
  done < <(modprobe -S "$kver" --show-depends "$name")
done
{
  echo '#!/bin/busybox sh'
  echo '/bin/busybox mount -t proc proc /proc'
  echo '/bin/busybox mount -t sysfs sysfs /sys'
  echo '/bin/busybox mount -t devtmpfs devtmpfs /dev'
  for module in "${modules[@]}"; do echo "/bin/busybox insmod /modules/$module"; done
  echo 'if ! /bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=524288,cache=loose hostroot /newroot; then'
  echo '  echo "vm-test guest: the host root did not mount"; /bin/busybox poweroff -f; fi'
  echo '/bin/busybox umount /proc /sys /dev'
  echo "exec /bin/busybox switch_root /newroot /bin/sh $here/vm/guest-init.sh"
} >"$initramfs/init"
chmod +x "$initramfs/init"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

# The scenario and its environment, for the guest stage.
cp "$scenario" "$shared/scenario.sh"
printf '%q ' "$@" >"$shared/scenario.args"
rm -f "$shared/status" "$shared/output"

qemu_faces=()
for i in "${!faces[@]}"; do
  socket="$work/face$i.sock"
  log="$shared/face$i.log"
  # shellcheck disable=SC2206
  options=(${faces[$i]})
  dir="$shared/sim$i"
  mkdir -p "$dir"
  (cd "$shared" && exec "$build/apps/usb-face/usb-face" --socket "$socket" --sim-dir "$dir" \
    "${options[@]}") >"$log" 2>&1 &
  face_pids+=("$!")
  for _ in $(seq 100); do [[ -S "$socket" ]] && break; sleep 0.1; done
  [[ -S "$socket" ]] || { cat "$log" >&2; fail "usb-face ${faces[$i]} did not start."; }
  qemu_faces+=(-chardev "socket,id=face$i,path=$socket" -device "usb-redir,chardev=face$i,bus=xhci.0")
done
echo "export SHARED=$shared BUILD=$build SOURCE=$source_dir" >"$shared/environment"

set +e
timeout --signal=KILL "$timeout" qemu-system-x86_64 \
  -machine q35 -accel tcg -cpu qemu64 -smp 2 -m 1536 -nographic -no-reboot -nodefaults \
  -serial "file:$work/console.log" \
  -kernel "$kernel" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 panic=-1 ${VM_TEST_KERNEL_ARGS:-quiet loglevel=4} vm_shared=$shared" \
  -fsdev "local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap" \
  -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
  -fsdev "local,id=shared,path=$shared,security_model=none" \
  -device virtio-9p-pci,fsdev=shared,mount_tag=shared \
  -device qemu-xhci,id=xhci,p2=15,p3=15 "${qemu_faces[@]}" >"$work/qemu.log" 2>&1
qemu_status=$?
set -e
if [[ $qemu_status -eq 137 ]]; then
  show_logs
  [[ -s "$shared/output" ]] && { echo "--- the scenario's output so far"; cat "$shared/output"; } >&2
  tail -n 40 "$work/console.log" >&2 || true
  fail "the virtual machine did not finish within $timeout s and was killed."
fi
if [[ ! -f "$shared/status" ]]; then
  show_logs
  tail -n 60 "$work/console.log" >&2 || true
  fail "the scenario did not run to its end in the virtual machine (qemu status $qemu_status)."
fi
cat "$shared/output"
[[ -z "${VM_TEST_STAGES:-}" ]] || cat "$shared/guest.log" "$work/console.log" >&2
exit "$(cat "$shared/status")"
