#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...] — runs a Windows program of the MinGW build under Debian's
# wine64 in the Wine prefix PREFIX (inside the build folder: the user's ~/.wine is never made or used),
# with Wine's own diagnostics off.  The first run in a new prefix makes it (wineboot), which takes a
# while; mscoree and mshtml are left out so that it never offers to fetch Mono or Gecko.
prefix=${1:?usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]}
shift
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# A new prefix is made first, on its own, so that its notes ("configuration ... has been updated") do not
# land in the program's output.
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
fi
exec /usr/lib/wine/wine64 "$@"
