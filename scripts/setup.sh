#!/usr/bin/env bash
# setup.sh [--tests] — installs the Debian packages kradulf6 needs that are missing, and nothing else.
# With --tests also what the test suite uses.  Uses sudo when not run as root.
set -euo pipefail

packages=(g++ cmake make pkg-config libxmp-dev libsdl2-dev libpng-dev zlib1g-dev)
if [[ "${1:-}" == "--tests" ]]; then
  # groff-base, man-db, desktop-file-utils: the manual page and desktop entry checks;
  # dpkg-dev and file: cpack's Debian package with its library dependencies;
  # python3-numpy and openmpt123: the soundtrack checker and its second player;
  # xterm, kitty (on Mesa's software renderer), ffmpeg (screenshots), DejaVu fonts: the real-terminal tests;
  # ffmpeg also: --capture's encoder, and ffprobe to check what it wrote;
  # imagemagick, webp, sox, x11-apps (xwd) and kitty: scripts/pictures.sh;
  # clang-14 and libclang-rt-14-dev: libFuzzer for the fuzz targets (scripts/fuzz.sh);
  # libmpfr-dev: the oracle the software x87's sin, cos, atan2, log and exp are checked against.
  packages+=(clang clang-14 libclang-rt-14-dev libgtest-dev libbenchmark-dev tmux xvfb xdotool groff-base man-db
             desktop-file-utils dpkg-dev file python3-numpy openmpt123 xterm kitty libgl1-mesa-dri ffmpeg
             fonts-dejavu-core imagemagick webp sox x11-apps libmpfr-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
