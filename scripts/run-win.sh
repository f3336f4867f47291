#!/bin/sh
# Starts the sample application of the Windows build under wine64 (make run-win):
#   run-win.sh BUILD_DIR
# The ini file it writes ("Vantorell Options": SMTERM, the frame's title, SMVARS and SMPATH of the
# build's data) lies in the build folder. With a display the runtime shows on it; without one it
# runs under xvfb-run for a while, and the screen is left as BUILD_DIR/run-win.png.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-win}" && pwd)
zpath() { printf 'Z:%s' "$1" | tr / '\\'; }
ini="$build/vntrun32-sample.ini"
# SMTERM names no terminal of the setup (Wine passes TERM on): the window system's key table.
# SMPATH holds the colour map as well (SMCOLMAP of the setup): colour names take their colours;
# and the report writer's library vntrw4.lib.
# FrameTitle: the main window's caption, which is empty without it.
printf '[Vantorell Options]\r\nSMTERM=mswin\r\nFrameTitle=Vellumcast sample\r\nSMVARS=%s\r\nSMPATH=%s;%s;%s;%s;%s\r\n' "$(zpath "$build/data/setup/smvars.bin")" \
  "$(zpath "$build/data/msg")" "$(zpath "$build/data/term")" "$(zpath "$build/data/chart")" \
  "$(zpath "$build/data/colour")" "$(zpath "$build/data/report")" >"$ini"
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
if [ -n "${DISPLAY:-}" ]; then
  exec "$src/scripts/wine-run.sh" "$build/wine" "$@"
fi
# Without a window manager the frame would have no caption: a Wine desktop draws it.
seconds=${RUN_WIN_SECONDS:-20}
echo "No display: running under xvfb-run for $seconds s; the screen goes to $build/run-win.png"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$@" & pid=$!
  sleep '"$seconds"'
  python3 "'"$src"'/tests/gui/gui_harness.py" shot "'"$build"'/run-win.png"
  kill $pid 2>/dev/null || true
' run-win "$src/scripts/wine-run.sh" "$build/wine" explorer /desktop=vntrun32,1024x768 "$@"
