#!/usr/bin/env bash
# run.sh — sets up what is missing, builds, and starts the presentation in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DKRADULF6_TESTS=OFF -DKRADULF6_BENCH=OFF >/dev/null
exec build/kradulf6 "$@"
