#!/usr/bin/env bash
# Measures the peak resident memory of a complete simulated update: synthetic images (an 8 MiB
# bridge flash image and an MCU image) are written into a fresh folder, then
#   burnbox-cli --simulate --sim-dir DIR --dir IMAGES --yes update
# runs under /usr/bin/time -v. Prints the peak resident set size and the update's exit status.
#
# Usage: scripts/measure-update-memory.sh [BUILD_DIR]
#   BUILD_DIR  the build folder that holds apps/burnbox-cli and apps/make-sim-images
#              (default: build/dev; a Release build gives the figure that users see)
# Exit status: 0 when the update passed and was measured, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build/dev}"
cli="$build_dir/apps/burnbox-cli/burnbox-cli"
make_images="$build_dir/apps/make-sim-images/make-sim-images"
for tool in "$cli" "$make_images" /usr/bin/time; do
  if [[ ! -x "$tool" ]]; then
    echo "measure-update-memory: $tool is missing (build burnbox-cli and make-sim-images first)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
"$make_images" "$work/images" >/dev/null

set +e
/usr/bin/time -v -o "$work/time.txt" \
  "$cli" --simulate --sim-dir "$work/sim" --dir "$work/images" --yes update >"$work/update.txt" 2>&1
status=$?
set -e

peak_kb="$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): *\([0-9]*\)$/\1/p' "$work/time.txt")"
image_bytes="$(stat -c %s "$work/images/firmware.hex")"
echo "image: $image_bytes bytes"
echo "update exit status: $status"
if [[ -z "$peak_kb" ]]; then
  echo "measure-update-memory: /usr/bin/time gave no peak resident size" >&2
  cat "$work/time.txt" >&2
  exit 1
fi
echo "peak resident set size: $peak_kb KiB ($((peak_kb / 1024)) MiB)"
if [[ "$status" -ne 0 ]]; then
  echo "measure-update-memory: the update did not pass; its output:" >&2
  cat "$work/update.txt" >&2
  exit 1
fi
