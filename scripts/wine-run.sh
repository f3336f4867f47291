#!/bin/sh
# Runs a Windows program of the cross build under wine64: wine-run.sh PREFIX PROGRAM [ARGS...].
# CMake uses it for every program of the cross build that it runs (data compilers, tests).
# The Wine prefix lives inside the build folder and is made on first use (one maker at a time:
# the build and parallel tests may all start here). Wine's debug output is off, and the Mono and
# Gecko installers, which would want the network, are never offered.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver -w
    fi
  ) 9>"$prefix.lock"
fi
# Wine's own fonts (the fonts-wine package: Marlett draws the caption buttons, Tahoma the
# dialogs) in the prefix's font folder: this Wine looks for them beside its data folder by a
# path its file layer refuses, and reads them from there only, so without them every caption
# button shows as "0 1 r". Linked when missing, into new and older prefixes alike.
fonts="$prefix/drive_c/windows/Fonts"
if [ -d "$fonts" ] && [ ! -e "$fonts/marlett.ttf" ]; then
  for dir in /usr/share/wine/fonts /usr/local/share/wine/fonts; do
    if [ -f "$dir/marlett.ttf" ]; then
      for font in "$dir"/*; do
        [ -e "$fonts/${font##*/}" ] || ln -s "$font" "$fonts/${font##*/}" 2>/dev/null || true
      done
      break
    fi
  done
fi
# A server that outlives each program by half a minute: a test run starts hundreds of programs,
# and a fresh server for each would cost seconds apiece. It ends by itself afterwards.
# The first program of a server would start Wine's own background processes (services,
# explorer, ...) holding its output open until the server ends, so a test would wait for the
# whole run: a fresh server gets them started here, detached, by an empty command first.
(
  flock 9
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c rem </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.session.lock"
# On a loaded machine Wine now and then fails to start a program at all: it ends with an error
# and has written nothing. Such a start is tried again; a program that wrote anything keeps
# its own result.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
attempt=1
while :; do
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -ge 3 ]; then
    break
  fi
  attempt=$((attempt + 1))
  sleep 1
done
cat "$out"
cat "$err" >&2
exit "$status"
