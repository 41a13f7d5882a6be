#!/usr/bin/env bash
# Fails when a C++ source differs from .clang-format, naming the files; `--fix` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
report=$(clang-format --dry-run "${sources[@]}" 2>&1) || true
drifted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' <<<"$report" | cut -d: -f1 | sort -u || true)
if [ -n "$drifted" ]; then
  echo "These files differ from .clang-format (run scripts/check-format.sh --fix):" >&2
  sed 's/^/  /' <<<"$drifted" >&2
  exit 1
fi
echo "formatting: ${#sources[@]} files match .clang-format"
