#!/usr/bin/env bash
# windows-libraries.sh DIR — builds the libraries the Windows program needs with Debian's MinGW-w64
# (cmake/x86_64-w64-mingw32.cmake) from Debian's own source packages, at the versions installed natively
# (so that the Windows build's sound is the native build's byte for byte): libxmp, linked into the
# program (static), and SDL2 as SDL2.dll, which the program loads itself when the window or the sound
# needs it.  zlib is Debian's libz-mingw-w64-dev; GoogleTest is built by the project from Debian's
# /usr/src/googletest.  Installs under DIR/prefix (bin/SDL2.dll, lib/, include/, lib/pkgconfig/).  A
# library already built at that version is left alone.  Needs what `scripts/setup.sh --tests --web`
# installs (--web adds the deb-src entry `apt-get source` needs).
set -euo pipefail
dir=${1:?usage: windows-libraries.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
jobs=${JOBS:-$(nproc)}
arch=$(dpkg --print-architecture)
host=x86_64-w64-mingw32

source_user=windows-libraries
source_target=Windows
# shellcheck source=scripts/debian-source.sh
. "$(dirname "$0")/debian-source.sh"

# compile CONFIGURE... — in the source tree: configures Debian's source for Windows, builds and installs it.
compile() {
  ./configure --host=$host --prefix="$prefix" "$@" && make -j "$jobs" && make install
}

export CC=$host-gcc-posix CXX=$host-g++-posix CFLAGS="-O2"
build libxmp "$(dpkg-query -W -f='${source:Version}' "libxmp4:$arch")" --disable-shared --enable-static
# SDL2.dll: Windows' own video (Direct3D, OpenGL), audio (WASAPI, DirectSound, winmm) and input; the
# program calls SDL_SetMainReady itself (SDL_MAIN_HANDLED), so SDL2main is not linked.
build libsdl2 "$(dpkg-query -W -f='${source:Version}' "libsdl2-2.0-0:$arch")" --enable-shared --disable-static
