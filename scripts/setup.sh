#!/usr/bin/env bash
# setup.sh [--tests] [--web] — installs the Debian packages kradulf6 needs that are missing, and nothing
# else.  With --tests also what the test suite uses; with --web what the web page is built and tested with
# (scripts/web.sh).  Uses sudo when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=false
web=false
for option in "$@"; do
  case "$option" in
    --tests) tests=true ;;
    --web) web=true ;;
    *) echo "setup: unknown option $option (--tests, --web)" >&2; exit 2 ;;
  esac
done

# The program's own: libxmp plays the soundtrack, zlib writes the recorder's PNG frames, and SDL2's headers
# build the window and the sound device (the program loads the library itself when it needs one; a build
# without the headers leaves both out).
packages=(g++ cmake make pkg-config libxmp-dev libsdl2-dev zlib1g-dev)
if $tests; then
  # groff-base, man-db, desktop-file-utils: the manual page and desktop entry checks;
  # dpkg-dev and file: cpack's Debian package with its library dependencies;
  # python3-numpy, aubio-tools (aubioonset) and openmpt123: the soundtrack checker and its second player;
  # xterm, kitty (on Mesa's software renderer), ffmpeg (screenshots), DejaVu fonts: the real-terminal tests;
  # ffmpeg also: --capture's encoder, and ffprobe to check what it wrote;
  # imagemagick, webp, sox, x11-apps (xwd) and kitty: scripts/pictures.sh;
  # clang-14 and libclang-rt-14-dev: libFuzzer for the fuzz targets (scripts/fuzz.sh);
  # libmpfr-dev: the oracle the software x87's sin, cos, atan2, log and exp are checked against;
  # libpng-dev: the tests, the benchmarks and the picture tools read and write PNG files with it.
  packages+=(clang clang-14 libclang-rt-14-dev libgtest-dev libbenchmark-dev tmux xvfb xdotool groff-base man-db
             desktop-file-utils dpkg-dev file python3-numpy aubio-tools openmpt123 xterm kitty libgl1-mesa-dri ffmpeg
             fonts-dejavu-core imagemagick webp sox x11-apps libmpfr-dev libpng-dev)
  # The aarch64 build, made by Debian's cross compiler and run under qemu-user: the arm64 libraries it
  # links (and SDL2's headers, which are per architecture) from Debian's multiarch, beside the host's.
  packages+=(g++-aarch64-linux-gnu qemu-user-static libxmp-dev:arm64 zlib1g-dev:arm64 libpng-dev:arm64
             libsdl2-dev:arm64 libgtest-dev:arm64 libmpfr-dev:arm64)
  # The Windows build, made by Debian's MinGW-w64 (the posix thread model, for std::thread) and run under
  # Wine: zlib for Windows from Debian; libxmp and SDL2 are built from Debian's sources
  # (scripts/windows-libraries.sh, which needs --web's deb-src entry), GoogleTest from googletest's.
  # zip, unzip: the release and its check (scripts/windows.sh); pulseaudio and pulseaudio-utils: the
  # null sink the live sound of the Windows program is recorded from.
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest zip unzip pulseaudio
             pulseaudio-utils)
fi
if $web; then
  # emscripten: Debian's emcc (3.1.6) with its system libraries prebuilt, so that nothing is downloaded;
  # node-acorn: the JavaScript parser emcc's optimizer needs (found through NODE_PATH);
  # dpkg-dev: dpkg-source, with which `apt-get source` unpacks libxmp and zlib for the wasm build;
  # chromium, chromium-driver, python3-selenium: the page's tests and benchmark in a real browser, and
  # python3-pil to read their screenshots.
  packages+=(emscripten node-acorn dpkg-dev chromium chromium-driver python3-selenium python3-pil)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(sudo)
fi
need_root() {
  if [[ ${#as_root[@]} -gt 0 ]] && ! command -v sudo >/dev/null; then
    echo "setup: need root or sudo to $1" >&2
    exit 1
  fi
}
export DEBIAN_FRONTEND=noninteractive
# Another install may hold dpkg's lock for a while: wait for it rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}"
  need_root "install ${missing[*]}"
  if [[ " ${missing[*]}" == *":arm64"* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${as_root[@]}" dpkg --add-architecture arm64
  fi
  "${as_root[@]}" "${apt[@]}" update -q
  "${as_root[@]}" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

if $web; then
  # The wasm build compiles Debian's own sources of the two libraries the program links (scripts/web-libraries.sh),
  # which needs a deb-src entry.  Where the machine has none for them, one file of the project's own is
  # added (Debian's archive, source packages only, under Debian's archive key) and only its index is fetched.
  known() { [[ $(apt-cache showsrc --only-source "$1" 2>/dev/null) == *"Version: "* ]]; }
  if ! known zlib || ! known libxmp; then
    list=/etc/apt/sources.list.d/kradulf6-sources.sources
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if [[ ! -e $list ]]; then
      echo "setup: adding $list (Debian's source packages, for the web build's libxmp and zlib)"
      need_root "add $list"
      printf '%s\n' "# Added by kradulf6's scripts/setup.sh --web: Debian's source packages, for the web build" \
        "# (libxmp and zlib compiled to WebAssembly).  Removing this file removes nothing else." \
        "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $codename $codename-updates" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
        "Types: deb-src" "URIs: http://deb.debian.org/debian-security" "Suites: $codename-security" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${as_root[@]}" tee "$list" >/dev/null
    fi
    need_root "update the package index of $list"
    # This file's index only: the machine's other lists are left as they are.
    "${as_root[@]}" "${apt[@]}" update -q -o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts=- \
      -o APT::Get::List-Cleanup=0
    if ! known zlib || ! known libxmp; then
      echo "setup: Debian's archive lists no source of zlib or libxmp (see $list)" >&2
      exit 1
    fi
  fi
fi
