#!/usr/bin/env bash
# package.sh [DIR] — builds the Debian package from the build in DIR (default build/) with cpack, then
# unpacks it into a temporary directory and runs the program from there as installed: --version, a
# one-frame recording, and the manual page through man.  Prints the package's path at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
version=$(sed -n 's/^project(kradulf6 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$dir/package/kradulf6_${version}_amd64.deb"

rm -f "$deb"
fail() { echo "package: $*" >&2; exit 1; }
log=$(cd "$dir" && cpack -G DEB 2>&1) || fail "cpack failed: $log"
[[ -f "$deb" ]] || fail "cpack made no $deb: $log"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libxmp libsdl2 zlib1g libstdc++; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *ffmpeg* ]] || fail "Recommends lacks ffmpeg (for --capture)"
[[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fail "not an amd64 package"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked/root"
program="$unpacked/root/usr/bin/kradulf6"
[[ $("$program" --version) == "kradulf6 $version" ]] || fail "the unpacked program's --version is wrong"
(cd "$unpacked" && ULTRASND=none "$program" --record rec --fps 1 --seconds 1 >console.txt) ||
  fail "the unpacked program could not record"
[[ -s "$unpacked/rec/frame-00000.png" && ! -e "$unpacked/rec/frame-00001.png" ]] ||
  fail "the one-frame recording did not write exactly one frame"
[[ -s "$unpacked/rec/audio.wav" ]] || fail "the one-frame recording wrote no sound"
page=$(MANWIDTH=80 man -l "$unpacked/root/usr/share/man/man6/kradulf6.6.gz" 2>&1 >/dev/null) ||
  fail "man cannot show the page: $page"
[[ -z "$page" ]] || fail "man warns: $page"
MANWIDTH=80 man -l "$unpacked/root/usr/share/man/man6/kradulf6.6.gz" | grep -q -- "--window" ||
  fail "the installed manual page does not read as expected"
desktop-file-validate "$unpacked/root/usr/share/applications/kradulf6.desktop" || fail "invalid desktop entry"
echo "$deb"
