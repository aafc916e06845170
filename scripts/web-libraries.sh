#!/usr/bin/env bash
# web-libraries.sh DIR — compiles the two libraries the program links, libxmp and zlib, to WebAssembly
# from Debian's own source packages (`apt-get source`, at the versions installed natively, so that the
# web build's sound and PNG files are the native build's byte for byte), with Debian's emcc.  Installs
# them under DIR/prefix (lib/, include/, lib/pkgconfig/).  A library already built at that version is
# left alone: a second run costs nothing.  Nothing but Debian's archive is asked for anything.
# Needs what `scripts/setup.sh --web` installs (it also adds the deb-src entry this needs).
set -euo pipefail
dir=${1:?usage: web-libraries.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
jobs=${JOBS:-$(nproc)}
arch=$(dpkg --print-architecture)
# Debian's emcc runs its JavaScript tools with the machine's node, which finds Debian's node modules
# (node-acorn) only here when it is not Debian's own node.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

source_user=web-libraries
source_target=WebAssembly
# shellcheck source=scripts/debian-source.sh
. "$(dirname "$0")/debian-source.sh"

# compile CONFIGURE... — in the source tree: configures, builds and installs with emconfigure/emmake.
compile() {
  emconfigure ./configure --prefix="$prefix" "$@" &&
    emmake make -j "$jobs" && emmake make install
}

# -O2 as Debian builds them.  Neither library needs more of the C library than emcc brings.
export CFLAGS="-O2"
build zlib "$(dpkg-query -W -f='${source:Version}' "zlib1g:$arch")" --static
build libxmp "$(dpkg-query -W -f='${source:Version}' "libxmp4:$arch")" --host=wasm32 --disable-shared --enable-static
