#!/usr/bin/env bash
# web.sh [--out DIR] [--serve [PORT]] [-DOPTION=VALUE...] — the show as a static web page: installs what is missing
# (scripts/setup.sh --web), compiles libxmp and zlib from Debian's sources for WebAssembly
# (scripts/web-libraries.sh, once), builds the program with Debian's emcc in build-wasm/ and puts the
# site in DIR (default build-web/): index.html, its script, style, audio worklet, service worker, manifest
# and icons, kradulf6.js and kradulf6.wasm beside them, and the node recorder kradulf6-record.js.  Any static web server serves DIR.
# --serve then serves it on 127.0.0.1:PORT (default 8080) with Python's http.server until Ctrl-C.
# Nothing is fetched but Debian's packages and source packages.  JOBS=N sets the build's parallelism;
# -D options go to CMake (the test command's -DKRADULF6_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-web
serve=false
port=8080
options=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out)
      [[ $# -ge 2 ]] || { echo "web.sh: --out needs a directory" >&2; exit 2; }
      out=$2
      shift 2
      ;;
    --serve)
      serve=true
      shift
      if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
        port=$1
        shift
      fi
      ;;
    -D*)
      options+=("$1")
      shift
      ;;
    *) echo "usage: scripts/web.sh [--out DIR] [--serve [PORT]] [-DOPTION=VALUE...]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh --web
export JOBS=${JOBS:-$(nproc)}
# Debian's emcc runs its JavaScript tools with the machine's node, which finds Debian's node modules
# (node-acorn) only through NODE_PATH when it is not Debian's own node.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

build=build-wasm
scripts/web-libraries.sh "$build/libraries"
prefix=$PWD/$build/libraries/prefix

# Emscripten's toolchain file calls the target "x86"; the build is told what it is.  The tools that make
# sources at build time run under node (the cross-compiling emulator), given here without the flags
# emcmake would add, which a newer node than Debian's refuses.  pkg-config and CMake's searches look in
# the WebAssembly libraries only.  The program's own code is compiled to bitcode and optimised across its
# files when linked (the software x87's operations inlined into the 3D work: a slow phone's frames 10 %
# shorter); the link itself is told -fno-lto, as Debian's emscripten has no LTO builds of its system
# libraries, and wasm-ld optimises the bitcode all the same.
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DEMSCRIPTEN_SYSTEM_PROCESSOR=wasm32 -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DKRADULF6_FPU=soft \
  -DCMAKE_C_FLAGS=-flto -DCMAKE_CXX_FLAGS=-flto -DCMAKE_EXE_LINKER_FLAGS=-fno-lto \
  -DKRADULF6_TESTS=OFF -DKRADULF6_BENCH=OFF "${options[@]}" >/dev/null
cmake --build "$build" -j "$JOBS" --target kradulf6-web kradulf6-record

mkdir -p "$out"
page=(index.html page.css page.js audio-worklet.js service-worker.js manifest.webmanifest)
icons=(kradulf6-48.png kradulf6-96.png kradulf6-192.png)
cp "${page[@]/#/web/page/}" "${icons[@]/#/packaging/icons/}" "$build/kradulf6.js" "$build/kradulf6.wasm" \
  "$build/kradulf6-record.js" "$out/"
# The size of what a browser loads: not the recorder.
echo "web.sh: the page is in $out/ ($(du -cb "${page[@]/#/$out/}" "${icons[@]/#/$out/}" "$out/kradulf6.js" "$out/kradulf6.wasm" | tail -n 1 | cut -f 1) bytes)"

if $serve; then
  echo "web.sh: serving $out/ on http://127.0.0.1:$port/ (Ctrl-C ends it)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi
