#!/usr/bin/env bash
# Checks what the desktop shows of the two windows: the desktop entries in German too, the
# metainfo's home page and screenshots, the manual pages and --help on a second start (it
# brings the running window to the front), and --version naming the window's own version and
# the capture tools version it belongs to.
#
# Usage: scripts/check-desktop-texts.sh APPLICATIONS_DIR METAINFO_DIR MAN_DIR BURNBOX TONEBOX
#                                       VERSION
#   (the manual pages plain or gzipped; the programs as built or installed)
set -uo pipefail
applications=$1 metainfo=$2 man=$3 version=$6
declare -A program=([burnbox]=$4 [tonebox]=$5)
failures=0
fail() { echo "check-desktop-texts: $*" >&2; failures=$((failures + 1)); }
page() { if [[ -f "$man/$1.1.gz" ]]; then zcat "$man/$1.1.gz"; else cat "$man/$1.1"; fi; }

declare -A window_version=([burnbox]="Version 1.0.4.0" [tonebox]="v1.165")
for app in burnbox tonebox; do
  entry="$applications/io.captools.$app.desktop"
  for key in 'Name\[de\]' 'GenericName\[de\]' 'Comment\[de\]'; do
    grep -q "^$key=." "$entry" || fail "$entry has no ${key//\\/}"
  done
  info="$metainfo/io.captools.$app.metainfo.xml"
  grep -q '<url type="homepage">' "$info" || fail "$info has no home page"
  grep -q '<screenshot type="default">' "$info" || fail "$info has no screenshot"
  if page "$app" | grep -qi 'ends at once'; then
    fail "the manual page of $app says a second start ends at once"
  fi
  page "$app" | tr '\n' ' ' | sed 's/\\-/-/g' | grep -q 'to the front' ||
    fail "the manual page of $app does not say that a second start brings the window to the front"
  help="$(QT_QPA_PLATFORM=offscreen "${program[$app]}" --help 2>&1)"
  [[ "$help" != *"ends at once"* ]] || fail "$app --help says a second start ends at once"
  out="$(QT_QPA_PLATFORM=offscreen "${program[$app]}" --version 2>&1)"
  [[ "$out" == *"${window_version[$app]}"* && "$out" == *"capture tools $version"* ]] ||
    fail "$app --version says '$out', not its window's version with capture tools $version"
done
if [[ $failures -ne 0 ]]; then
  echo "check-desktop-texts: $failures problems" >&2
  exit 1
fi
echo "check-desktop-texts: the desktop texts are complete"
