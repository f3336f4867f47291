#!/bin/sh
# Starts the sample application of the Windows build under wine64 (make run-win):
#   run-win.sh BUILD_DIR
# The ini file it writes ("Vantorell Options": SMTERM, the frame's title, SMVARS and SMPATH of the
# build's data) lies in the build folder. With a display the runtime shows on it; without one it
# runs under xvfb-run for a while, and the screen is left as BUILD_DIR/run-win.png.
# The sample runs in a Wine prefix of its own (BUILD_DIR/wine-sample), where the document
# controls (TOVRA_TreeView.dll, wrdgate.ocx) and the stand-in word processor (vntwordproc.dll, as
# "Word.Application") are registered: the build's prefix, which the tests copy, stays as it was.
# A prefix without a printer (Wine takes the host's printers from CUPS when it has any) is given
# the build's PostScript printer, which prints into BUILD_DIR/printed.ps (tools/winprinter).
# The stand-in Paint is found on Wine's search path (WINEPATH).
#
# The controls are registered and the printer added under the display the runtime uses: without
# a display the whole run, those steps included, goes under one xvfb-run (the Wine server they
# start then knows the display from the first).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-win}" && pwd)
zpath() { printf 'Z:%s' "$1" | tr / '\\'; }
ini="$build/vntrun32-sample.ini"
# SMTERM names no terminal of the setup (Wine passes TERM on): the window system's key table.
# SMPATH holds the colour map as well (SMCOLMAP of the setup): colour names take their colours;
# and the report writer's library vntrw4.lib.
# FrameTitle: the main window's caption, which is empty without it.
# and the folders of the sample's letter template and scanned picture (the Documents form's
# Letter and Edit picture).
printf '[Vantorell Options]\r\nSMTERM=mswin\r\nFrameTitle=Vellumcast sample\r\nSMVARS=%s\r\nSMPATH=%s;%s;%s;%s;%s;%s;%s\r\n' "$(zpath "$build/data/setup/smvars.bin")" \
  "$(zpath "$build/data/msg")" "$(zpath "$build/data/term")" "$(zpath "$build/data/chart")" \
  "$(zpath "$build/data/colour")" "$(zpath "$build/data/report")" "$(zpath "$build/data/sample/letters")" \
  "$(zpath "$build/data/sample/scans")" >"$ini"
# The sample practice database through ODBC as the data source "vndocs": Wine's odbc32 hands the
# calls to the host's driver manager, which reads these private ini files named in the
# environment, and SQLite's driver opens the database the build made.
driver=""
for dir in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc /usr/lib64; do
  if [ -z "$driver" ] && [ -f "$dir/libsqlite3odbc.so" ]; then
    driver="$dir/libsqlite3odbc.so"
  fi
done
odbc="$build/odbc-sample"
mkdir -p "$odbc"
printf '[SQLite3]\nDriver=%s\n' "$driver" >"$odbc/odbcinst.ini"
printf '[vndocs]\nDriver=SQLite3\nDatabase=%s\n' "$build/data/sample/vndocs.db" >"$odbc/odbc.ini"
ODBCSYSINI="$odbc"
ODBCINI="$odbc/odbc.ini"
export ODBCSYSINI ODBCINI
prefix="$build/wine-sample"
# Without a display: this script again, under xvfb-run for a while, the screen then kept.
if [ -z "${DISPLAY:-}" ]; then
  seconds=${RUN_WIN_SECONDS:-20}
  echo "No display: running under xvfb-run for $seconds s; the screen goes to $build/run-win.png"
  RUN_WIN_SHOT="$build/run-win.png"
  export RUN_WIN_SHOT
  exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$build"
fi
# The controls and the stand-in word processor, registered in the sample's prefix (again on
# every run, so a rebuilt library is the one registered).
for library in controls/TOVRA_TreeView.dll controls/wrdgate.ocx platform/wordproc/vntwordproc.dll; do
  if [ -f "$build/$library" ]; then
    "$src/scripts/wine-run.sh" "$prefix" regsvr32 /s "$(zpath "$build/$library")"
  else
    echo "$library is not built: the Documents form (F5) shows without it" >&2
  fi
done
# A printer when the prefix has none (kept from run to run: added once).
if [ -f "$build/tools/winprinter/vntprinter.exe" ]; then
  "$src/scripts/wine-run.sh" "$prefix" "$build/tools/winprinter/vntprinter.exe" --if-none \
    "$(zpath "$src/tools/winprinter/vntprint.ppd")" "$build/printed.ps" || echo "no printer could be added: printing asks for one" >&2
fi
# The stand-in Paint (mspaint.exe) on Wine's search path, where the word-processor control's
# Edit picture finds it (its hook library pichook.dll is built beside wrdgate.ocx); it stays open
# until closed, not the minute the tests give it.
WINEPATH="$(zpath "$build/platform/paint")"
VNT_PAINT_TIMEOUT=${VNT_PAINT_TIMEOUT:-86400000}
export WINEPATH VNT_PAINT_TIMEOUT
# The sample's clinic database, which the build makes in the build folder (the engine reads
# QDBDIR from the environment).
QDBDIR="$(zpath "$build")\\"
export QDBDIR
# The sample's own setup over the runtime's, read as the second setup file from the environment.
SMSETUP="$(zpath "$build/data/sample/vnsetup.bin")"
export SMSETUP
set -- "$build/vntrun32.exe" -ini "$(zpath "$ini")" \
  --lib "$(zpath "$build/data/system/vntrun4.lib")" --lib "$(zpath "$build/data/sample/sample.lib")" \
  --app vnmain
# The runtime runs in a Wine desktop of its own: without a window manager the frame would have
# no caption, the desktop draws it.
if [ -z "${RUN_WIN_SHOT:-}" ]; then
  exec "$src/scripts/wine-run.sh" "$prefix" explorer /desktop=vntrun32,1024x768 "$@"
fi
"$src/scripts/wine-run.sh" "$prefix" explorer /desktop=vntrun32,1024x768 "$@" &
pid=$!
sleep "${RUN_WIN_SECONDS:-20}"
python3 "$src/tests/gui/gui_harness.py" shot "$RUN_WIN_SHOT"
kill $pid 2>/dev/null || true
