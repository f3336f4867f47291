#!/bin/sh
# The Wine prefix of the printer tests: a copy of the build's prefix with a printer on "FILE:"
# that uses Wine's own PostScript driver and a PPD file of our own, made the default printer by
# the build's small Windows program for it (tools/winprinter, as make run-win uses it), so that
# neither the build's prefix nor the machine's is touched.
#   wine-printer.sh setup BUILD_PREFIX TEST_PREFIX SETUP_PROGRAM PPD_FILE
#   wine-printer.sh print TEST_PREFIX OUTPUT_FILE PROGRAM ARGS... (VNT_PRINTER_OUTPUT names
#                                    the file for the program, as Windows writes it)
#   wine-printer.sh check POSTSCRIPT_FILE TEXT...   (on the host: ghostscript reads the file:
#                                    three pages, the texts in order, page 1's black picture,
#                                    and a chart where POSTSCRIPT_FILE.chart says it is)
#   wine-printer.sh cleanup TEST_PREFIX
set -eu
here=$(dirname "$0")
case "$1" in
setup)
  build_prefix=$2 test_prefix=$3 program=$4 ppd=$5
  sh "$here/com-prefix.sh" setup "$build_prefix" "$test_prefix"
  ppd_windows=$(WINEPREFIX="$test_prefix" WINEDEBUG=-all winepath -w "$ppd")
  "$here/wine-run.sh" "$test_prefix" "$program" "$ppd_windows"
  ;;
print)
  test_prefix=$2 output=$3
  shift 3
  rm -f "$output" "$output.chart"
  mkdir -p "$(dirname "$output")"
  VNT_PRINTER_OUTPUT=$(WINEPREFIX="$test_prefix" WINEDEBUG=-all winepath -w "$output")
  export VNT_PRINTER_OUTPUT
  exec "$here/wine-run.sh" "$test_prefix" "$@"
  ;;
check)
  file=$2
  shift 2
  [ -s "$file" ] || { echo "no PostScript printed into $file" >&2; exit 1; }
  pages=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox "$file" 2>&1 | grep -c '^%%BoundingBox' || true)
  echo "pages: $pages"
  [ "$pages" = 3 ] || { echo "expected 3 pages" >&2; exit 1; }
  text=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- "$file")
  printf '%s\n' "$text"
  # Every text in the order given.
  rest=$text
  for wanted in "$@"; do
    case "$rest" in
    *"$wanted"*) rest=${rest#*"$wanted"} ;;
    *) echo "missing or out of order: $wanted" >&2; exit 1 ;;
    esac
  done
  # The picture on the first page is black: its area, rendered at 72 dpi, holds a solid dark
  # block larger than any letter or rule draws.
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -dFirstPage=1 -dLastPage=1 \
    -sOutputFile=- "$file" | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
gap = rb"\s+(?:#[^\n]*\n\s*)*"
header = re.match(rb"P5" + gap + rb"(\d+)" + gap + rb"(\d+)" + gap + rb"\d+\s", data)
if not header:
    sys.exit("page 1 could not be rendered")
width, height = int(header.group(1)), int(header.group(2))
pixels = data[header.end():]
dark = [[pixels[y * width + x] < 64 for x in range(width)] for y in range(height)]
# Runs of dark pixels across, then rows of such runs down.
W, H = 20, 10
run = [[0] * width for _ in range(height)]
for y in range(height):
    count = 0
    for x in range(width):
        count = count + 1 if dark[y][x] else 0
        run[y][x] = count
for x in range(width):
    rows = 0
    for y in range(height):
        rows = rows + 1 if run[y][x] >= W else 0
        if rows >= H:
            print("picture: solid block ending at", x, y)
            sys.exit(0)
print("the picture'"'"'s area is white", file=sys.stderr)
sys.exit(1)
'
  # A chart the printing program placed (FILE.chart: "page left top right bottom", points from
  # the page's top left): rendered at 72 dpi, dark pixels fill its rectangle across and down,
  # and none lie in a band around it.
  [ -f "$file.chart" ] || exit 0
  read -r page left top right bottom < "$file.chart"
  echo "chart on page $page: $left $top $right $bottom"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -dFirstPage="$page" -dLastPage="$page" \
    -sOutputFile=- "$file" | python3 -c '
import re, sys
left, top, right, bottom = (float(v) for v in sys.argv[1:5])
data = sys.stdin.buffer.read()
gap = rb"\s+(?:#[^\n]*\n\s*)*"
header = re.match(rb"P5" + gap + rb"(\d+)" + gap + rb"(\d+)" + gap + rb"\d+\s", data)
if not header:
    sys.exit("the chart'"'"'s page could not be rendered")
width, height = int(header.group(1)), int(header.group(2))
pixels = data[header.end():]
dark = lambda x, y: 0 <= x < width and 0 <= y < height and pixels[y * width + x] < 128
inside = [(x, y) for y in range(int(top) + 1, int(bottom)) for x in range(int(left) + 1, int(right)) if dark(x, y)]
if not inside:
    sys.exit("nothing dark inside the chart'"'"'s rectangle")
xs, ys = [x for x, _ in inside], [y for _, y in inside]
print("chart: dark from", min(xs), min(ys), "to", max(xs), max(ys))
if max(xs) - min(xs) < (right - left) / 2 or max(ys) - min(ys) < (bottom - top) / 3:
    sys.exit("the chart does not fill its rectangle")
band = 20
outside = [(x, y) for y in range(int(top) - band, int(bottom) + band + 1)
           for x in range(int(left) - band, int(right) + band + 1)
           if (x < left - 2 or x > right + 2 or y < top - 2 or y > bottom + 2) and dark(x, y)]
if outside:
    sys.exit("dark pixels outside the chart'"'"'s rectangle, first at %d,%d" % outside[0])
' "$left" "$top" "$right" "$bottom"
  ;;
cleanup)
  sh "$here/com-prefix.sh" cleanup "$2"
  ;;
*)
  echo "usage: wine-printer.sh setup BUILD_PREFIX TEST_PREFIX SETUP_PROGRAM PPD_FILE | check FILE TEXT... | cleanup TEST_PREFIX" >&2
  exit 2
  ;;
esac
