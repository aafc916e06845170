#!/usr/bin/env bash
# compare-builds.sh BUILD_A BUILD_B [FPS SECONDS] — records the show with both builds' programs (100 s
# at 60 frames a second unless told) with the textures exported (the netscape.sux switch), and fails
# unless the two recordings (frame PNGs, frames.tsv, audio.wav) and the 13 texture files are byte for
# byte the same.  The test command compares the soft build with the x87 build so, the aarch64 build (run
# under qemu-user when this machine is not one) and the Windows builds (kradulf6.exe, run under Wine in
# the build's own prefix) with the x87 build.
set -euo pipefail
a=$(realpath "$1")
b=$(realpath "$2")
fps=${3:-60}
seconds=${4:-100}
# The command that runs a build's program here: the program itself, qemu-user for an aarch64 one, or
# Wine for a Windows one.
runner() {
  local program=$1/kradulf6
  if [[ -e $program.exe ]]; then
    echo "$(dirname "$(realpath "$0")")/../cmake/wine-run.sh $1/wine $program.exe"
  elif [[ $(od -An -tx1 -j18 -N2 "$program" | tr -d ' ') == b700 && $(uname -m) != aarch64 ]]; then
    echo "/usr/bin/qemu-aarch64-static $program"
  else
    echo "$program"
  fi
}
run_a=$(runner "$a")
run_b=$(runner "$b")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in a b; do
  mkdir -p "$work/$side"
  touch "$work/$side/netscape.sux"
  run=run_$side
  (cd "$work/$side" && ${!run} --record out --fps "$fps" --seconds "$seconds" >/dev/null)
done
if diff -r "$work/a" "$work/b" >"$work/diff" 2>&1; then
  echo "$1 and $2: the same $(ls "$work/a/out" | wc -l) recorded files and $(ls "$work/a"/*.tga | wc -l) textures"
else
  echo "$1 and $2 differ:"
  head -20 "$work/diff"
  exit 1
fi
