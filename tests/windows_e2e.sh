#!/usr/bin/env bash
# windows_e2e.sh BUILD — the Windows program (BUILD/kradulf6.exe) run under Wine as a user would, in
# the build's own Wine prefix, for what Windows does differently from Linux.  Each case fails without its
# mending (the files' own, binary and replacing, are host_files_test.cpp's):
#   names      a recording into a directory whose name is not ASCII lands under that name (the wide
#              command line and the wide file calls; the ANSI ones pass names through the code page);
#   dll        an SDL2.dll in the current directory is not loaded: only the program's folder and the
#              system's are searched;
#   display    --window is not refused for want of DISPLAY, which Windows never has;
#   capture    --capture says in one line that it is not built there, with status 1;
#   explorer   started as Explorer starts it (`start`, a console of its own, no arguments) it shows the
#              window and no console window (in an Xvfb of its own; skipped without one);
#   ctrl-c     Ctrl-C in the console a recording runs in (cmd in Wine's console window, in the same Xvfb)
#              ends it as Escape does: the frame being made finished, audio.wav's header true, "dork!".
set -euo pipefail
build=$(realpath "${1:?usage: windows_e2e.sh BUILD}")
wine="$(dirname "$(realpath "$0")")/../cmake/wine-run.sh $build/wine"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "windows_e2e: $case: $*" >&2; failed=1; }

# run DIR ARGUMENT... — the program in DIR, its output in DIR/stdout and DIR/stderr; prints the status.
run() {
  local dir=$1
  shift
  local status=0
  (cd "$dir" && $wine "$build/kradulf6.exe" "$@" >stdout 2>stderr) || status=$?
  echo "$status"
}

case=names
mkdir -p "$work/$case"
name="запись-€-録画"
status=$(run "$work/$case" --record "$name" --seconds 0.1)
[[ $status == 0 ]] || fail "status $status: $(cat "$work/$case/stderr")"
[[ -e "$work/$case/$name/frame-00005.png" && -e "$work/$case/$name/audio.wav" ]] ||
  fail "no recording under its name; the directory holds: $(ls "$work/$case")"

case=dll
mkdir -p "$work/$case/program" "$work/$case/here"
cp "$build/kradulf6.exe" "$work/$case/program/"
printf 'int kradulf6Impostor(void) { return 0; }\n' >"$work/$case/impostor.c"
x86_64-w64-mingw32-gcc-posix -shared -o "$work/$case/here/SDL2.dll" "$work/$case/impostor.c"
status=0
(cd "$work/$case/here" && $wine "$work/$case/program/kradulf6.exe" --window >stdout 2>stderr) || status=$?
grep -q "cannot load SDL2.dll from the program's folder or the system's" "$work/$case/here/stderr" ||
  fail "status $status, and not the message of a missing SDL2.dll: $(head -n 1 "$work/$case/here/stderr")"

case=display
mkdir -p "$work/$case"
# In a prefix of its own: Wine's desktop process keeps the display of the program that started it, and
# the window's tests share the build's prefix.
nodisplay="$(dirname "$(realpath "$0")")/../cmake/wine-run.sh $work/wine"
status=$(env -u DISPLAY -u WAYLAND_DISPLAY bash -c "cd '$work/$case' && $nodisplay '$build/kradulf6.exe' --window >stdout 2>stderr; echo \$?" || true)
WINEPREFIX=$work/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
if grep -q "needs a display" "$work/$case/stderr"; then
  fail "refused for want of DISPLAY: $(head -n 1 "$work/$case/stderr")"
fi

case=capture
mkdir -p "$work/$case"
status=$(run "$work/$case" --capture x.mkv --seconds 0.1)
[[ $status == 1 && $(cat "$work/$case/stderr") == "kradulf6: --capture is not built on Windows yet: record the frames with --record DIR" ]] ||
  fail "status $status: $(cat "$work/$case/stderr")"

case=explorer
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  mkdir -p "$work/$case"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$case/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [[ -s $work/$case/display ]] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/$case/display")
  # A prefix of its own, whose desktop process has this display.
  explorer="$(dirname "$(realpath "$0")")/../cmake/wine-run.sh $work/$case/wine"
  (cd "$work/$case" && SDL_AUDIODRIVER=dummy $explorer start /unix "$build/kradulf6.exe" >/dev/null 2>&1)
  names=""
  for _ in $(seq 150); do
    names=$(for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do xdotool getwindowname "$id"; done)
    [[ $names == *kradulf6* ]] && break
    sleep 0.2
  done
  sleep 1  # a console window would have come before the program's own
  names=$(for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do xdotool getwindowname "$id"; done)
  [[ $(grep -cx kradulf6 <<<"$names") == 1 ]] || fail "no window of the show; the windows: ${names//$'\n'/, }"
  [[ $(grep -vcx kradulf6 <<<"$names") == 0 ]] || fail "a window besides the show's: ${names//$'\n'/, }"
  xdotool search --name '^kradulf6$' key Escape >/dev/null 2>&1 || true
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^kradulf6$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  WINEPREFIX=$work/$case/wine /usr/lib/wine/wineserver -k 2>/dev/null || true

  case=ctrl-c
  mkdir -p "$work/$case"
  # A long recording at few frames a second, so that it is still running when the key comes.
  printf '%s\r\n' "\"$(/usr/lib/wine/wine64 winepath -w "$build/kradulf6.exe" 2>/dev/null | tr -d '\r')\" --record out --seconds 3000 --fps 5 >stdout.txt" \
    >"$work/$case/run.bat"
  console="$(dirname "$(realpath "$0")")/../cmake/wine-run.sh $work/$case/wine"
  (cd "$work/$case" && $console wineconsole cmd /c run.bat >/dev/null 2>&1) &
  for _ in $(seq 150); do
    [[ -e $work/$case/out/frame-00100.png ]] && break
    sleep 0.2
  done
  id=$(xdotool search --onlyvisible --name 'cmd\.exe' 2>/dev/null | head -n 1)
  [[ -n $id ]] && xdotool windowfocus --sync "$id" key ctrl+c >/dev/null 2>&1
  for _ in $(seq 100); do
    [[ $(tail -c 7 "$work/$case/stdout.txt" 2>/dev/null) == $'dork!\n\r' ]] && break
    sleep 0.2
  done
  sleep 1
  [[ $(tail -c 7 "$work/$case/stdout.txt" 2>/dev/null) == $'dork!\n\r' ]] || fail "no exit word after Ctrl-C"
  frames=$(ls "$work/$case/out" | grep -c '^frame-' || true)
  [[ $frames -gt 100 && $frames -lt 15000 ]] || fail "$frames frames: the recording did not end at Ctrl-C"
  [[ $(($(tail -n +2 "$work/$case/out/frames.tsv" | wc -l))) == "$frames" ]] || fail "frames.tsv does not list the $frames frames"
  wav=$(stat -c %s "$work/$case/out/audio.wav")
  header=$(od -An -tu4 -j40 -N4 "$work/$case/out/audio.wav" | tr -d ' ')
  [[ $header == $((wav - 44)) ]] || fail "audio.wav's header says $header bytes of sound, the file has $((wav - 44))"
  WINEPREFIX=$work/$case/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill $xvfb
  unset DISPLAY
fi

exit $failed
