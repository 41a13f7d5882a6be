#!/usr/bin/env bash
# Builds the Debian package as a distribution would: a RelWithDebInfo build with Debian's
# usual compiler and linker flags (hardening, _FORTIFY_SOURCE, stack protector, PIE, RELRO,
# BIND_NOW), warnings reported but not errors, installed under /usr, packed by CPack.
# Fails when our own code compiles with a warning. Without precompiled headers, as most
# distributions build, which also shows that every file includes what it uses.
#
# Usage: scripts/package.sh [BUILD_DIR]   (default build/package)
# The package is written to BUILD_DIR (capture-tools_VERSION_ARCH.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir="${1:-build/package}"

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCAPTOOLS_TESTS=OFF \
  -DCAPTOOLS_PCH=OFF \
  -DCAPTOOLS_LLD=OFF \
  -DCAPTOOLS_WERROR=OFF >/dev/null
log="$build_dir/build.log"
cmake --build "$build_dir" 2>&1 | tee "$log"
if grep -n "warning:" "$log"; then
  echo "package: the build above has compiler warnings" >&2
  exit 1
fi
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/*.deb
