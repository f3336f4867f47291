#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing.
# Safe to run again: with everything present it installs nothing and needs no network.
#   install-deps.sh run   only what building and running vntrun32 needs (make run)
#   install-deps.sh       everything: the tests, the fuzz targets and the Windows build too
set -eu

# Building the runtime and its data files: libtiff for the TIFF page splitter, unixODBC for the
# data-source list, libjpeg62-turbo-dev for the native build's JPEG pictures.
# The JDK for the Java natives: their JNI headers, javac for the classes that declare them, the
# Java virtual machine their tests start.
packages="cmake ninja-build g++ make libtiff-dev unixodbc-dev libjpeg62-turbo-dev openjdk-17-jdk-headless"
if [ "${1:-all}" != "run" ]; then
  # The tests (GoogleTest, tmux for the terminal tests, tiffsplit as the splitter benchmark's
  # reference), the fuzz targets (clang and its runtime), lld (the sanitizer build's linker),
  # the Windows build: the mingw-w64
  # cross compiler (POSIX thread model), GoogleTest's sources, wine64 to run its programs with
  # Wine's own fonts (fonts-wine, which wine only recommends and which is not installed without
  # recommends: without its Marlett the caption buttons of every window show as "0 1 r"), Xvfb
  # as the display of its window tests, xdotool to drive them and libX11 (libx11-6) to read the
  # screen, x11-apps (xwd, xwininfo) to look at its windows by hand;
  # SQLite, against which the built-in engine's answers are checked; widl (mingw-w64-tools), which
  # compiles the IDL of the COM test server and of the document controls into type libraries.
  packages="$packages libgtest-dev libgmock-dev tmux libtiff-tools clang libclang-rt-14-dev libsqlite3-dev lld
    g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine xvfb xauth xdotool libx11-6 x11-apps mingw-w64-tools"
  # The ODBC engine's tests: SQLite's ODBC driver, and a PostgreSQL server they start
  # themselves with its ODBC driver.
  packages="$packages libsqliteodbc postgresql odbc-postgresql"
  # The report writer's PostScript documents are read and rendered by ghostscript; a decimal-comma
  # locale is compiled from the locales' sources (localedef) to show numbers keep their point.
  packages="$packages ghostscript locales"
  # The report writer's HTML documents are checked by a Python script (tests/report/html_check.py,
  # which the GUI tests and the Windows resources use python3 for as well), libxml2's HTML parser
  # (xmllint) and libjpeg's decoder (djpeg) for the pictures beside them.
  packages="$packages python3 libxml2-utils libjpeg-turbo-progs"
fi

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
