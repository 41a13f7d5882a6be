#!/usr/bin/env bash
# Measures the memory of the mixer's presence monitor over many cycles, in virtual time, on each
# simulated variant: the heap in use, the heap taken from the system and the anonymous memory of
# the process at the first and the last cycle. A leak shows as a heap that grows with the
# cycles; 3600 cycles stand for an hour of an idle window.
#
# Usage: scripts/measure-tonebox-memory.sh [BUILD_DIR] [CYCLES]
#   BUILD_DIR  the build folder that holds tests/ui/tonebox/tonebox_memory_probe (default
#              build/dev)
#   CYCLES     monitor cycles per variant (default 3600)
# Exit status: 0 when every variant was measured, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build/dev}"
cycles="${2:-3600}"
probe="$build_dir/tests/ui/tonebox/tonebox_memory_probe"
if [[ ! -x "$probe" ]]; then
  echo "measure-tonebox-memory: $probe is missing (build tonebox_memory_probe first)" >&2
  exit 1
fi
for type in 0 1 2 3 5 6; do
  echo "type $type:"
  "$probe" "$type" "$cycles" "$cycles" | sed -n '1p;$p'
done
