#!/bin/sh
# The Wine prefix of the COM server tests: a copy of the build's prefix with the test server
# and the ActiveX test control registered, so that neither the build's prefix nor the machine's
# is touched. With --desktop, every program of the copy runs on a Wine desktop of that name and
# size (the tests that drive windows of other processes).
#   com-prefix.sh setup BUILD_PREFIX TEST_PREFIX [--desktop NAME,WxH] SERVER_DLL...
#   com-prefix.sh cleanup TEST_PREFIX
set -eu
here=$(dirname "$0")
case "$1" in
setup)
  build_prefix=$2 test_prefix=$3
  shift 3
  # The build's prefix is made on first use: make sure it is there before copying it.
  [ -f "$build_prefix/system.reg" ] || "$here/wine-run.sh" "$build_prefix" cmd /c exit 0
  # Other tests make and remove temporary folders in the build's prefix while it is copied: its
  # users' Temp folders stay behind, and a copy that still meets a vanishing file is tried again.
  tries=0
  until rm -rf "$test_prefix" && mkdir -p "$test_prefix" &&
    tar -C "$build_prefix" --exclude='./drive_c/users/*/Temp/*' -cf - . | tar -C "$test_prefix" -xf -; do
    tries=$((tries + 1))
    [ "$tries" -lt 3 ] || exit 1
    sleep 1
  done
  rm -f "$test_prefix.lock"
  desktop=
  if [ "${1:-}" = --desktop ]; then
    desktop=$2
    shift 2
  fi
  for server in "$@"; do
    dll=$(WINEPREFIX="$test_prefix" WINEDEBUG=-all winepath -w "$server")
    "$here/wine-run.sh" "$test_prefix" regsvr32 /s "$dll"
  done
  # Last: from here on the prefix's programs want an X display for their desktop.
  if [ -n "$desktop" ]; then
    "$here/wine-run.sh" "$test_prefix" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "${desktop%%,*}" /f >/dev/null
    "$here/wine-run.sh" "$test_prefix" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "${desktop%%,*}" \
      /d "${desktop#*,}" /f >/dev/null
  fi
  ;;
cleanup)
  test_prefix=$2
  WINEPREFIX="$test_prefix" wineserver -k 2>/dev/null || true
  rm -rf "$test_prefix" "$test_prefix.lock"
  ;;
*)
  echo "usage: com-prefix.sh setup BUILD_PREFIX TEST_PREFIX [--desktop NAME,WxH] SERVER_DLL... | cleanup TEST_PREFIX" >&2
  exit 2
  ;;
esac
