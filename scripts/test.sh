#!/usr/bin/env bash
# test.sh — sets up what is missing, builds four configurations with warnings as errors and runs the
# whole test suite in each: g++ Release (-O3, where GCC's false positives show), g++ with the sanitizers
# (at the default RelWithDebInfo), clang++ Release, and g++ Release with the software x87
# (KRADULF6_FPU=soft), whose recording and textures must equal the x87 build's byte for byte; the web
# page (scripts/web.sh, in build-web/), whose tests run with the first build's: the page in headless
# Chromium with sound and muted, and its recorder under node against the native program; the aarch64
# build (cross-compiled, run under qemu-user), whose suite runs but for the live backends and whose
# recording and textures must equal the x87 build's too; the Windows program (MinGW-w64, under Wine),
# whose recordings must equal it as well; then each fuzz target for a few seconds.  First a plain build
# as a user makes it, with only the program's libraries (the test libraries and SDL2's headers hidden).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
jobs=$(nproc)
echo "== a plain build with GoogleTest, Google Benchmark, MPFR, libpng and SDL2 hidden, recording one frame"
plain=$(mktemp -d)
cmake -S . -B build-plain -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_MPFR=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON \
  >"$plain/configure.log"
grep "kradulf6 leaves out the tests.*, the window and the sound device (libsdl2-dev):" "$plain/configure.log" ||
  { echo "the plain build's configure did not say what it left out" >&2; exit 1; }
cmake --build build-plain -j "$jobs" >/dev/null
(cd "$plain" && "$OLDPWD/build-plain/kradulf6" --record frames --fps 1 --seconds 1 >/dev/null)
[[ -s $plain/frames/frame-00000.png && $(wc -l <"$plain/frames/frames.tsv") == 2 ]] ||
  { echo "the plain build's program did not record its frame" >&2; exit 1; }
# Without SDL2's headers the window's record is there and refuses --window in one line.
status=0
build-plain/kradulf6 --window >"$plain/window.out" 2>"$plain/window.err" </dev/null || status=$?
[[ $status == 2 && ! -s $plain/window.out && $(wc -l <"$plain/window.err") == 1 ]] &&
  grep -q "^kradulf6: --window .*libsdl2-dev" "$plain/window.err" ||
  { echo "the plain build did not refuse --window in one line with status 2: $(cat "$plain/window.err")" >&2; exit 1; }
rm -rf "$plain"
# Warnings are errors, and the tests are built or configure stops (a missing library does not leave them out).
checked=(-DKRADULF6_WERROR=ON -DKRADULF6_TESTS=ON)
scripts/build.sh build-test "${checked[@]}" -DCMAKE_BUILD_TYPE=Release
scripts/build.sh build-asan "${checked[@]}" -DKRADULF6_SANITIZE=ON -DKRADULF6_BENCH=OFF
scripts/build.sh build-clang "${checked[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release
scripts/build.sh build-soft "${checked[@]}" -DCMAKE_BUILD_TYPE=Release -DKRADULF6_FPU=soft -DKRADULF6_BENCH=OFF
scripts/build.sh build-arm64 "${checked[@]}" -DCMAKE_BUILD_TYPE=Release -DKRADULF6_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
echo "== the web page"
scripts/web.sh --out build-web -DKRADULF6_WERROR=ON
echo "== tests (the web page's too)"
ctest --test-dir build-test --output-on-failure -j "$jobs"
echo "== tests of the clang++ build"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -LE web
echo "== tests of the soft build"
ctest --test-dir build-soft --output-on-failure -j "$jobs" -LE web
echo "== the soft build's 100 s recording and textures against the x87 build's"
scripts/compare-builds.sh build-test build-soft
echo "== tests of the aarch64 build, under qemu"
# Not the live terminals (pseudo-terminals, tmux, X11), windows and browser: they test the backends, not the
# arithmetic, and are timed against the wall clock, which qemu slows; nor gtest's
# death tests (they re-execute the test program, which only qemu registered with the kernel could run), nor
# the pictures command (host tools) or the capture's failure cases (qemu-user cannot report a program
# posix_spawn did not find).
ctest --test-dir build-arm64 --output-on-failure -j "$jobs" -LE 'x11|tmux|web' \
  -E 'DeathTest|DocsPictures|Capture\.Failures|SlowTerminal|^Terminal\.'
echo "== the aarch64 build's 30 s recording at 10 frames a second and textures against the x87 build's"
scripts/compare-builds.sh build-test build-arm64 10 30
echo "== the Windows program (MinGW-w64, run under Wine): its zip from a fresh prefix, its tests, its live sound, the window's,"
echo "   and the x87 and soft builds' 100 s recordings and textures against the x87 build's"
JOBS=$jobs scripts/windows.sh --out build-windows -DKRADULF6_WERROR=ON -DKRADULF6_TESTS=ON
JOBS=$jobs scripts/windows.sh --out build-windows-soft -DKRADULF6_WERROR=ON -DKRADULF6_FPU=soft -DKRADULF6_TESTS=OFF
ctest --test-dir build-windows --output-on-failure -j "$jobs"
# A prefix of its own for the window: Wine's desktop process keeps the display of the program that started it.
KRADULF6_PROGRAM_UNDER_TEST="env -u SDL_VIDEODRIVER $PWD/cmake/wine-run.sh $PWD/build-windows/wine-window $PWD/build-windows/kradulf6.exe" \
  build-test/tests/kradulf6_tests --gtest_filter='Keys/WindowExit.*'
scripts/compare-builds.sh build-test build-windows
scripts/compare-builds.sh build-test build-windows-soft
echo "== the Debian package, unpacked and run"
scripts/package.sh build-test
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE web
echo "== fuzz targets, briefly (scripts/fuzz.sh 3600 for a long run)"
scripts/fuzz.sh 12
