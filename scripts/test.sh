#!/usr/bin/env bash
# Sets up, builds and runs every test: the debug build, then the sanitizer build; then builds
# the Debian package as a distribution would (Debian's flags, no warnings allowed) and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in dev asan; do
  echo "== $preset build"
  scripts/build.sh "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
echo "== package"
scripts/package.sh build/package
scripts/check-package.sh build/package
