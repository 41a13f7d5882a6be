#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made: the files it holds, its desktop
# entries and metainfo, lintian, and the packaged programs (unpacked into a temporary root): they
# answer --version and --help, and their manual pages list the options --help lists.
#
# Usage: scripts/check-package.sh [BUILD_DIR]   (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build/package}"
shopt -s nullglob
debs=("$build_dir"/*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
  echo "check-package: expected one .deb in $build_dir, found ${#debs[@]}" >&2
  exit 1
fi
deb="${debs[0]}"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }

programs=(burnbox burnbox-cli tonebox tonebox-cli)
expected=(
  ./lib/udev/rules.d/70-capture-device.rules
  ./usr/share/applications/io.captools.burnbox.desktop
  ./usr/share/applications/io.captools.tonebox.desktop
  ./usr/share/metainfo/io.captools.burnbox.metainfo.xml
  ./usr/share/metainfo/io.captools.tonebox.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/io.captools.burnbox.svg
  ./usr/share/icons/hicolor/scalable/apps/io.captools.tonebox.svg
  ./usr/share/doc/capture-tools/copyright
  ./usr/share/doc/capture-tools/changelog.Debian.gz
)
for p in "${programs[@]}"; do
  expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz")
done
for size in 16 24 32 48 64 128 256; do
  for app in burnbox tonebox; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/io.captools.$app.png")
  done
done

echo "== files in $deb"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt"
for f in "${expected[@]}"; do
  grep -qxF "$f" "$work/files.txt" || fail "the package lacks $f"
done

echo "== desktop entries and metainfo"
dpkg-deb -x "$deb" "$work/root"
for app in burnbox tonebox; do
  desktop-file-validate "$work/root/usr/share/applications/io.captools.$app.desktop" || fail "desktop entry of $app"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.captools.$app.metainfo.xml" || fail "metainfo of $app"
done

echo "== what the desktop shows"
version="$(sed -n 's/^project(capture_tools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
scripts/check-desktop-texts.sh "$work/root/usr/share/applications" "$work/root/usr/share/metainfo" \
  "$work/root/usr/share/man/man1" "$work/root/usr/bin/burnbox" "$work/root/usr/bin/tonebox" \
  "$version" || fail "the desktop texts"

echo "== lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

echo "== the packaged programs"
version="$(sed -n 's/^project(capture_tools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
for p in "${programs[@]}"; do
  bin="$work/root/usr/bin/$p"
  out="$(QT_QPA_PLATFORM=offscreen "$bin" --version)" || fail "$p --version failed"
  [[ "$out" == *"$version"* ]] || fail "$p --version says '$out', not $version"
  QT_QPA_PLATFORM=offscreen "$bin" --help >"$work/help-$p.txt" || fail "$p --help failed"
  # Every option the program lists is documented in its manual page, and the other way round.
  zcat "$work/root/usr/share/man/man1/$p.1.gz" | sed 's/\\-/-/g' >"$work/man-$p.txt"
  for opt in $(grep -o -- '--[a-z][a-z-]*' "$work/help-$p.txt" | sort -u); do
    grep -q -- "$opt" "$work/man-$p.txt" || fail "$p: $opt is in --help but not in the manual page"
  done
  for opt in $(grep -o -- '--[a-z][a-z-]*' "$work/man-$p.txt" | sort -u); do
    grep -q -- "$opt" "$work/help-$p.txt" || fail "$p: $opt is in the manual page but not in --help"
  done
done

if [[ $failures -ne 0 ]]; then
  echo "check-package: $failures problems" >&2
  exit 1
fi
echo "check-package: $deb is complete"
