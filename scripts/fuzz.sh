#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, "fuzz" preset) and runs each on its corpus in
# fuzz/corpus/TARGET, side by side, one target per core. "short" (the default, part of
# scripts/test.sh --full): 15 seconds each. "long": up to 10^7 executions each (at most
# LONG_FUZZ_SECONDS, default 3600, per target).
# Prints each target's execution count; a finding makes the script fail, with the crash input
# kept in build/fuzz/findings. New inputs go to a scratch folder; the corpus in the tree is not
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-short}"
case "$mode" in
  short) limits=(-max_total_time="${SHORT_FUZZ_SECONDS:-15}") ;;
  long) limits=(-runs=10000000 -max_total_time="${LONG_FUZZ_SECONDS:-3600}") ;;
  *) echo "usage: $0 [short|long]" >&2; exit 64 ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets

findings=build/fuzz/findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

# One target on its corpus; its report goes to $scratch/TARGET.report, its status is the run's.
fuzz_one() {
  local target=$1 corpus=$2
  local program=build/fuzz/fuzz/$target log="$scratch/$target.log"
  mkdir -p "$scratch/$target"
  if "$program" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$scratch/$target" "$corpus" >"$log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "$target: ${runs:-?} executions, no finding" >"$scratch/$target.report"
  else
    { echo "$target: FINDING (input kept in $findings)"; tail -n 40 "$log"; } >"$scratch/$target.report"
    return 1
  fi
}

# Each target fuzzes on one core, as many at a time as the machine has cores.
targets=()
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  [ -x "build/fuzz/fuzz/$target" ] || continue  # a target whose code is not in this tree
  targets+=("$target")
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  fuzz_one "$target" "$corpus" &
done
wait
status=0
for target in "${targets[@]}"; do
  cat "$scratch/$target.report"
  grep -q FINDING "$scratch/$target.report" && status=1
done
exit $status
