#!/usr/bin/env bash
# fuzz.sh [SECONDS] — builds the fuzz targets (build-fuzz/, clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 12), starting from its committed seed
# corpus in fuzz/corpus/TARGET.  New inputs go to build-fuzz/corpus/TARGET, kept between runs; a crash,
# leak, hang or sanitizer report stops with the input that caused it in build-fuzz/.
# The test command runs it briefly; for a long run: scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # absolute paths: a target may change its directory
seconds=${1:-12}
scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRADULF6_FUZZ=ON \
  -DKRADULF6_TESTS=OFF -DKRADULF6_BENCH=OFF >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The software x87's targets hold it against the x87 itself: built where there is one.
x87_targets=()
if [[ $(uname -m) =~ ^(x86_64|i[3-6]86)$ ]]; then x87_targets=(soft_x87_arithmetic soft_x87_functions); fi
for target in texture_import texture_script texture_script_decoding card_search command_line terminal_encoder \
    terminal_input "${x87_targets[@]}"; do
  corpus=$root/build-fuzz/corpus/$target
  mkdir -p "$corpus"
  max_len=4096
  case $target in
    texture_import) max_len=200000 ;;  # texture files are read whatever their size: a little past a real one (196626)
    terminal_encoder) max_len=40000 ;;
    texture_script) max_len=8340 ;;    # 16 instructions (the most it runs) and a picture: 4 + 16 * 9 + 8192
    texture_script_decoding) max_len=20000 ;;  # 255 instructions and two pictures
    soft_x87_arithmetic) max_len=88 ;;  # four records of two operands
    soft_x87_functions) max_len=23 ;;   # one call: the function's byte and two arguments
  esac
  log=build-fuzz/$target.log
  if ! build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=$max_len -timeout=60 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$root/build-fuzz/$target-" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $target failed; the input is in build-fuzz/$target-*" >&2
    exit 1
  fi
  echo "fuzz: $target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds} s, no fault"
done
