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
  # clang-14 and libclang-rt-14-dev: libFuzzer for the fuzz targets (scripts/fuzz.sh).
  packages+=(clang clang-14 libclang-rt-14-dev libgtest-dev libbenchmark-dev tmux xvfb xdotool groff-base man-db
             desktop-file-utils dpkg-dev file python3-numpy openmpt123 xterm kitty libgl1-mesa-dri ffmpeg
             fonts-dejavu-core imagemagick webp sox x11-apps)
  # The aarch64 build, made by Debian's cross compiler and run under qemu-user: the arm64 libraries it
  # links (and SDL2's headers, which are per architecture) from Debian's multiarch, beside the host's.
  packages+=(g++-aarch64-linux-gnu qemu-user-static libxmp-dev:arm64 zlib1g-dev:arm64 libpng-dev:arm64
             libsdl2-dev:arm64 libgtest-dev:arm64)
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
# Another install may hold dpkg's lock for a while: wait for it rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
if [[ " ${missing[*]}" == *":arm64"* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${as_root[@]}" dpkg --add-architecture arm64
fi
"${as_root[@]}" "${apt[@]}" update -q
"${as_root[@]}" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
