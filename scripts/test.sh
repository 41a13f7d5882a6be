#!/usr/bin/env bash
# Sets up, checks the formatting of every C++ source, builds and runs every test: the debug build, the address/undefined sanitizer build
# and the thread sanitizer build, then a short run of each fuzz target on its corpus; then
# builds the Debian package as a distribution would (Debian's flags, no warnings allowed) and
# checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "== formatting"
scripts/check-format.sh
for preset in dev asan tsan; do
  echo "== $preset build"
  scripts/build.sh "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
echo "== fuzz targets (short runs)"
scripts/fuzz.sh short
echo "== package"
scripts/package.sh build/package
scripts/check-package.sh build/package
