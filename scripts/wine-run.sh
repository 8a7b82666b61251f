#!/usr/bin/env bash
# Runs a program of the Windows tree under wine: the CMAKE_CROSSCOMPILING_EMULATOR of
# cmake/mingw-w64.cmake, so ctest runs every test of build-windows/ through it.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
# The prefix is the tree's own (the folder `wine` beside its CMakeCache.txt, found upwards from the
# program), made once by `wineboot -i`; tests started at once wait for the first to make it. Wine's
# own messages and its Mono and Gecko installers are off. CreateWindowExW needs an X display: run
# the tests inside xvfb-run, and `wineserver -k` with the same WINEPREFIX afterwards.
set -euo pipefail
program=$(realpath "$1")
shift
if [ -z "${WINEPREFIX:-}" ]; then
  tree=$(dirname "$program")
  while [ "$tree" != / ] && [ ! -f "$tree/CMakeCache.txt" ]; do tree=$(dirname "$tree"); done
  if [ "$tree" = / ]; then
    echo "wine-run: $program lies in no build tree; set WINEPREFIX" >&2
    exit 2
  fi
  export WINEPREFIX="$tree/wine"
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The mark is written once wineboot has finished: wine writes its registry files while it runs.
ready="$WINEPREFIX/vexo-prefix-ready"
if [ ! -f "$ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      # It says "wine32 is missing" on a 64-bit-only wine: harmless for 64-bit programs.
      wineboot -i >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log" >&2; exit 1; }
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$program" "$@"
