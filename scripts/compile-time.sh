#!/usr/bin/env bash
# Prints where a build's time went, from Ninja's log (BUILD_DIR/.ninja_log): the summed time of
# its compile steps (objects and precompiled headers), their number and median, the summed time
# of its link steps, and the slowest compile steps. A step run more than once counts with its
# last run, so after a full build from an empty folder the figures describe that whole build.
#
# The times are wall-clock times of each step: on a machine that runs other work meanwhile (or
# with more jobs than cores) each step takes longer than it would alone. Compare two builds made
# under the same load, with ccache off (CCACHE_DISABLE=1) or with an empty cache.
#
# Usage: scripts/compile-time.sh BUILD_DIR [SLOWEST]   (SLOWEST steps listed, default 10)
set -euo pipefail
build_dir="${1:?usage: $0 BUILD_DIR [SLOWEST]}"
slowest="${2:-10}"
log="$build_dir/.ninja_log"
if [[ ! -f "$log" ]]; then
  echo "compile-time: $log is missing (build $build_dir with Ninja first)" >&2
  exit 1
fi

# .ninja_log (version 5 and later): start-ms, end-ms, mtime, output, command hash; one line per
# output, so a step with several outputs appears several times with the same command hash.
awk -v slowest="$slowest" '
  /^#/ { next }
  { last[$4] = $0 }
  END {
    for (out in last) {
      split(last[out], f, "\t")
      key = f[1] "\t" f[2] "\t" f[5]
      if (key in seen) continue
      seen[key] = 1
      ms = f[2] - f[1]
      if (out ~ /\.(o|gch|pch)$/) {
        compile[++n] = ms; name[n] = out; compile_ms += ms
      } else if (out !~ /(\.d|\.cxx|\.hxx|\.stamp|timestamp)$/) {
        other_ms += ms; others++
      }
    }
    if (n == 0) { print "compile-time: no compile steps in the log"; exit 1 }
    # Sort the compile times (insertion sort keeps this portable across awk versions).
    for (i = 1; i <= n; i++) { order[i] = i }
    for (i = 2; i <= n; i++) {
      v = order[i]; j = i - 1
      while (j > 0 && compile[order[j]] < compile[v]) { order[j + 1] = order[j]; j-- }
      order[j + 1] = v
    }
    median = compile[order[int((n + 1) / 2)]]
    printf "compile steps: %d, summed %.1f s, median %.2f s\n", n, compile_ms / 1000, median / 1000
    printf "other steps (links, generators): %d, summed %.1f s\n", others, other_ms / 1000
    printf "slowest compile steps:\n"
    for (i = 1; i <= n && i <= slowest; i++) {
      printf "  %6.1f s  %s\n", compile[order[i]] / 1000, name[order[i]]
    }
  }
' "$log"
