#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing.
# Safe to run again: with everything present it installs nothing and needs no network.
set -eu

# libtiff for the TIFF page splitter (tiffsplit, its benchmark's reference, comes with the
# tools), unixODBC for the data-source list, libjpeg62-turbo-dev for the native build's JPEG
# pictures. The Windows build: the mingw-w64 cross compiler (POSIX thread model), GoogleTest's
# sources, wine64 to run its programs, Xvfb as the display of its window tests.
packages="cmake ninja-build g++ make libgtest-dev libgmock-dev clang libclang-rt-14-dev
  libtiff-dev libtiff-tools unixodbc-dev libjpeg62-turbo-dev
  g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb xauth"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
