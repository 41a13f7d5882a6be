#!/usr/bin/env bash
# Configures and builds one CMake preset (dev by default), with as many jobs as Ninja takes for
# this machine's cores. Further arguments go to `cmake --build`, e.g. `--target burnbox-cli`.
#
# Usage: scripts/build.sh [PRESET [ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
shift || true
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "$@"
