#!/usr/bin/env bash
# web_recorder_test.sh SITE NATIVE — the web build's program is the native one: its recorder under node
# (SITE/kradulf6-record.js, as scripts/web.sh makes it) records 100 s of the show at 60 frames a second
# with the textures exported (the netscape.sux switch), and every file, the frame PNGs, frames.tsv,
# audio.wav and the 13 textures, must be byte for byte what the native program NATIVE (the x87 build)
# writes.  Then what the web build cannot do is refused in one line each.  Exits 77 (skipped) without a
# web build or node.
set -euo pipefail
site=$1
native=$(realpath "$2")
recorder=$site/kradulf6-record.js
[[ -e $recorder ]] || { echo "SKIPPED: no web build in $site (scripts/web.sh --out $site makes it)"; exit 77; }
command -v node >/dev/null || { echo "SKIPPED: no node (scripts/setup.sh --web installs it)"; exit 77; }
recorder=$(realpath "$recorder")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for side in native web; do
  mkdir -p "$work/$side"
  touch "$work/$side/netscape.sux"
done
# Each recording takes seconds; one that has not ended after two minutes hangs.
(cd "$work/native" && timeout 120 "$native" --record out --fps 60 --seconds 100 >console.txt) ||
  { echo "FAILED: the native recording ended with status $? (124: it had not ended after 120 s)"; exit 1; }
(cd "$work/web" && timeout 120 node "$recorder" --record out --fps 60 --seconds 100 >console.txt) ||
  { echo "FAILED: the web build's recording ended with status $? (124: it had not ended after 120 s)"; exit 1; }
if ! diff -r "$work/native" "$work/web" >"$work/diff" 2>&1; then
  echo "FAILED: the web build's recording differs from the native one:"
  head -20 "$work/diff"
  exit 1
fi
echo "ok: $(ls "$work/web/out" | wc -l) recorded files, $(ls "$work/web"/*.tga | wc -l) textures and the console the same"

# Started at a moment, the web build records the native full recording's frames from there on: a
# moment inside a flash, a picture flash, one between two frames of the last phase, the second time
# round the loop.  Its first frame is the first in the full log at that frame's number; every PNG, log
# line and sample after it is the full recording's.
for from in 26.2 12:16 62.51 80; do
  rm -rf "$work/from"
  (cd "$work" && node "$recorder" --record from --fps 60 --seconds 2 --from "$from" >/dev/null)
  if ! python3 - "$work/native/out" "$work/from" <<'PY'
import os, sys
full, part = sys.argv[1], sys.argv[2]
lines = open(os.path.join(part, "frames.tsv")).read().splitlines()[1:]
full_lines = open(os.path.join(full, "frames.tsv")).read().splitlines()[1:]
first = int(lines[0].split("\t")[0])
assert len(lines) == 120, f"{len(lines)} frames, not 120"
for k, line in enumerate(lines):
    assert line == full_lines[first + k], f"frames.tsv line of frame {first + k}"
    name = f"frame-{first + k:05d}.png"
    assert open(os.path.join(part, name), "rb").read() == open(os.path.join(full, name), "rb").read(), name
sound = open(os.path.join(part, "audio.wav"), "rb").read()[44:]
start = 4 * (first * 44100 // 60)
assert sound == open(os.path.join(full, "audio.wav"), "rb").read()[44 + start:44 + start + len(sound)], "audio.wav"
PY
  then
    echo "FAILED: --from $from under node differs from the native full recording"
    exit 1
  fi
  echo "ok: --from $from under node is the native full recording from its moment on"
done

# refused COMMAND-LINE... STATUS TEXT: the recorder ends with STATUS and says TEXT in one line.
refused() {
  local status=$1 text=$2
  shift 2
  local got=0
  (cd "$work" && timeout 60 node "$recorder" "$@" >/dev/null 2>"$work/err") || got=$?
  if [[ $got -ne $status || $(grep -c . "$work/err") -ne 1 ]] || ! grep -qF -- "$text" "$work/err"; then
    echo "FAILED: kradulf6-record.js $* ended with status $got and said:"
    cat "$work/err"
    exit 1
  fi
  echo "ok: kradulf6-record.js $* is refused: $(cat "$work/err")"
}
refused 1 "runs in its page"
refused 2 "--window is the native program's" --window
refused 1 "--capture runs ffmpeg" --capture "$work/show.mkv" --seconds 1
echo "passed"
