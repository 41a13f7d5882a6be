#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libudev-dev libumockdev-dev umockdev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins fonts-dejavu-core fonts-symbola
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n  # translations: lupdate, lrelease, Qt's own
  libxcb1-dev  # X11 start-up notification messages
  dpkg-dev file lintian desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format lld
  tshark  # reads the recordings in the tests (--record writes pcapng)
  # The kernel scenarios: a virtual machine boots the distribution kernel with the simulated
  # device on its USB bus (scripts/vm-test.sh).
  qemu-system-x86 linux-image-amd64 busybox-static cpio kmod udev libusbredirparser-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
# wireshark-common asks whether non-root users may capture: the default (no) is taken.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
