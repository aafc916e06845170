#!/usr/bin/env bash
# compare-builds.sh BUILD_A BUILD_B [FPS SECONDS] — records the show with both builds' programs (100 s
# at 60 frames a second unless told) with the textures exported (the netscape.sux switch), and fails
# unless the two recordings (frame PNGs, frames.tsv, audio.wav) and the 13 texture files are byte for
# byte the same.  The test command compares the soft build with the x87 build so.
set -euo pipefail
a=$(realpath "$1")
b=$(realpath "$2")
fps=${3:-60}
seconds=${4:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in a b; do
  mkdir -p "$work/$side"
  touch "$work/$side/netscape.sux"
  (cd "$work/$side" && "${!side}/kradulf6" --record out --fps "$fps" --seconds "$seconds" >/dev/null)
done
if diff -r "$work/a" "$work/b" >"$work/diff" 2>&1; then
  echo "$1 and $2: the same $(ls "$work/a/out" | wc -l) recorded files and $(ls "$work/a"/*.tga | wc -l) textures"
else
  echo "$1 and $2 differ:"
  head -20 "$work/diff"
  exit 1
fi
