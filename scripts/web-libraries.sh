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
# shellcheck source=scripts/debian-source.sh
. "$(dirname "$0")/debian-source.sh"

# build NAME VERSION CONFIGURE... — builds and installs Debian's source of NAME at VERSION with
# emconfigure/emmake, unless DIR already holds that version.
build() {
  local name=$1 version=$2
  shift 2
  local stamp=$prefix/.$name-$version.built
  [[ -e $stamp ]] && return 0
  local start=$SECONDS
  : >"$dir/$name.log"
  local unpacked
  unpacked=$(fetch "$name" "$version" "$dir/src-$name")
  if [[ $unpacked == "$version" ]]; then
    echo "web-libraries: building $name $version for WebAssembly"
  else
    echo "web-libraries: building $name $unpacked for WebAssembly (the source of $version, installed here, is not served)"
  fi
  local tree
  tree=$(find "$dir/src-$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  (
    cd "$tree"
    emconfigure ./configure --prefix="$prefix" "$@"
    emmake make -j "$jobs"
    emmake make install
  ) >>"$dir/$name.log" 2>&1 || { echo "web-libraries: $name failed to build (see $dir/$name.log)" >&2; exit 1; }
  mkdir -p "$prefix"
  touch "$stamp"
  echo "web-libraries: $name built in $((SECONDS - start)) s"
}

# -O2 as Debian builds them.  Neither library needs more of the C library than emcc brings.
export CFLAGS="-O2"
build zlib "$(dpkg-query -W -f='${source:Version}' "zlib1g:$arch")" --static
build libxmp "$(dpkg-query -W -f='${source:Version}' "libxmp4:$arch")" --host=wasm32 --disable-shared --enable-static
