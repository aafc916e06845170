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
