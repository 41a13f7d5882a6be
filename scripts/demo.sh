#!/usr/bin/env bash
# Sets up, builds and runs burnbox-cli against the simulated capture device.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh dev
build/dev/apps/burnbox-cli/burnbox-cli --simulate info
