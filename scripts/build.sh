#!/usr/bin/env bash
# build.sh [DIR [cmake options...]] — configures and builds kradulf6 in DIR (default build/).  The cmake
# options (-DCMAKE_BUILD_TYPE=Release, -DKRADULF6_TESTS=OFF, ...) are passed on at every run, so one given
# later still counts; options given before stay in DIR's cache.  The build type defaults to RelWithDebInfo.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@"
cmake --build "$dir" -j "$(nproc)"
