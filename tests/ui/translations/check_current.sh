#!/bin/sh
# Brings a copy of a translation file up to date with the code (lupdate, as the build's
# update_translations target does), then checks the copy with the translation test program.
# Usage: check_current.sh <file.ts> <copy.ts> <lupdate> <test program> <include folder>
#                         <source folder>...
set -eu
catalogue=$1 copy=$2 lupdate=$3 check=$4 include=$5
shift 5
cp "$catalogue" "$copy"
"$lupdate" -silent -no-obsolete -locations none -extensions cpp,h -I "$include" \
  -tr-function-alias translate+=Translate,QT_TRANSLATE_NOOP+=CAPTOOLS_WORDS "$@" -ts "$copy"
CAPTOOLS_CATALOGUE="$copy" exec "$check"
