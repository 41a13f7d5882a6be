#!/usr/bin/env bash
# Sets up, checks the formatting of every C++ source, then builds and runs every test once, in
# one debug build with the address and undefined-behaviour sanitizers (the asan preset, in
# build/asan).
#
# With --full (what CI runs), then also: the thread sanitizer build and its tests (the suite
# without the desktop programs, and without the long fault tables and the recorded update's
# replay, which run the terminal tools as processes hundreds of times and run in the asan build), a short run of each fuzz target on its corpus, and the Debian
# package, built as a distribution would (Debian's flags, no warnings allowed) and checked; and
# the kernel scenarios (scripts/kernel-test.sh): the programs drive the simulated device through
# the Linux kernel's USB, HID and UVC drivers in a virtual machine.
#
# Usage: scripts/test.sh [--full]
set -euo pipefail
cd "$(dirname "$0")/.."
full=no
case "${1:-}" in
  "") ;;
  --full) full=yes ;;
  *) echo "usage: $0 [--full]" >&2; exit 64 ;;
esac
jobs="$(nproc)"
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }

step "checking the packages the build needs"
scripts/setup.sh
step "formatting"
scripts/check-format.sh
presets=(asan)
if [[ "$full" == yes ]]; then presets+=(tsan); fi
for preset in "${presets[@]}"; do
  step "$preset build (build/$preset)"
  scripts/build.sh "$preset"
  step "$preset tests"
  ctest --preset "$preset" --parallel "$jobs"
done
if [[ "$full" == yes ]]; then
  step "kernel scenarios (a virtual machine with the simulated device on its USB bus)"
  scripts/kernel-test.sh build/asan
  step "fuzz targets (short runs)"
  scripts/fuzz.sh short
  step "package"
  scripts/package.sh build/package
  scripts/check-package.sh build/package
fi
if [[ "$full" != yes ]]; then
  echo "The kernel scenarios were left out: scripts/kernel-test.sh runs them (so does --full)."
fi
step "all passed"
