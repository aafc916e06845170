#!/usr/bin/env bash
# windows.sh [--out DIR] [-DOPTION=VALUE...] — the show as a Windows program, built on Debian: compiles
# libxmp and SDL2 for Windows from Debian's sources (scripts/windows-libraries.sh, once, into
# build-windows-libraries/), builds kradulf6.exe with MinGW-w64 (cmake/x86_64-w64-mingw32.cmake) in DIR
# (default build-windows) and packs DIR/kradulf6-windows-x86_64.zip: kradulf6.exe, SDL2.dll, README.txt
# and the licences of everything linked.  Then unpacks the zip into a fresh Wine prefix and runs it from
# there: --version, and a second of the show recorded.  Needs what `scripts/setup.sh --tests --web`
# installs.  JOBS=N sets the parallelism; -D options go to CMake (the test command's
# -DKRADULF6_WERROR=ON, -DKRADULF6_FPU=soft).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-windows
options=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out)
      [[ $# -ge 2 ]] || { echo "windows.sh: --out needs a directory" >&2; exit 2; }
      out=$2
      shift 2
      ;;
    -D*)
      options+=("$1")
      shift
      ;;
    *) echo "usage: scripts/windows.sh [--out DIR] [-DOPTION=VALUE...]" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-$(nproc)}
fail() { echo "windows: $*" >&2; exit 1; }

JOBS=$jobs scripts/windows-libraries.sh build-windows-libraries
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DKRADULF6_WINDOWS_PREFIX="$PWD/build-windows-libraries/prefix" -DCMAKE_BUILD_TYPE=Release \
  -DKRADULF6_BENCH=OFF "${options[@]}" >/dev/null
cmake --build "$out" -j "$jobs"

version=$(sed -n 's/^project(kradulf6 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$PWD/$out/kradulf6-windows-x86_64.zip
stage=$out/zip/kradulf6-$version
rm -rf "$out/zip" "$zip"
mkdir -p "$stage/licences"
cp "$out/kradulf6.exe" "$out/SDL2.dll" "$stage/"
x86_64-w64-mingw32-strip "$stage/kradulf6.exe" "$stage/SDL2.dll"
sed "s/@PROJECT_VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"
# Debian's copyright files of the sources built in: the program's own, libxmp's and SDL2's (the source
# packages built from), zlib's for MinGW, and the MinGW-w64 runtime's and GCC's (libstdc++, libgcc,
# winpthreads), linked statically.
cp packaging/copyright "$stage/licences/kradulf6.txt"
for package in libxmp4:libxmp libsdl2-2.0-0:SDL2 libz-mingw-w64:zlib mingw-w64-common:mingw-w64-runtime \
               gcc-mingw-w64-base:gcc-runtime; do
  cp "/usr/share/doc/${package%%:*}/copyright" "$stage/licences/${package#*:}.txt"
done
(cd "$out/zip" && zip -q -r -X "$zip" "kradulf6-$version")
echo "windows: $zip ($(du -k "$zip" | cut -f1) KiB)"

# The zip as a user gets it: unpacked anywhere, in a Wine prefix nothing ran in before.
check=$(mktemp -d)
# The prefix's wineserver is ended before the prefix goes, or it complains that it cannot save it.
trap 'WINEPREFIX="$check/prefix" /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$check"' EXIT
(cd "$check" && unzip -q "$zip")
wine="$PWD/cmake/wine-run.sh $check/prefix"
program="$check/kradulf6-$version/kradulf6.exe"
[[ $($wine "$program" --version) == "kradulf6 $version" ]] || fail "the unpacked program does not say its version"
mkdir "$check/run"
(cd "$check/run" && $wine "$program" --record out --seconds 1 >/dev/null 2>&1) ||
  fail "the unpacked program cannot record"
[[ -e $check/run/out/frame-00059.png && -e $check/run/out/audio.wav ]] || fail "the unpacked program recorded nothing"
echo "windows: the unpacked zip runs in a fresh Wine prefix"
