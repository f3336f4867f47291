#!/usr/bin/env python3
"""Reads back, on the host, the JPEG the Windows build's writer made (tests/report/jpeg_write_test.cpp
leaves it where VNT_JPEG_OUTPUT names): libjpeg's decoder (djpeg) decodes it, and the picture is the
test's 40 by 30 pixels of four flat quarters, each within 16 of its quarter's colour at points five
pixels or more from the quarters' edges. The writer asks for quality 90; Wine's encoder takes no
quality option and writes at its default, 75, whose colours blur further across the edges than
libjpeg's at 90 (the native test's points and tolerance).

Usage: jpeg_check.py FILE
"""
import re
import subprocess
import sys

QUARTERS = [(200, 30, 30), (30, 200, 30), (30, 30, 200), (240, 240, 240)]
WIDTH, HEIGHT, TOLERANCE = 40, 30, 16


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    decoded = subprocess.run(["djpeg", "-pnm", sys.argv[1]], capture_output=True)
    if decoded.returncode != 0:
        sys.exit("djpeg cannot read %s: %s" % (sys.argv[1], decoded.stderr.decode(errors="replace")))
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", decoded.stdout)
    if not header:
        sys.exit("djpeg gave no colour picture")
    width, height = int(header.group(1)), int(header.group(2))
    if (width, height) != (WIDTH, HEIGHT):
        sys.exit("the picture is %d x %d, not %d x %d" % (width, height, WIDTH, HEIGHT))
    pixels = decoded.stdout[header.end():]
    for y in (3, 9, 20, 27):
        for x in (4, 14, 25, 35):
            wanted = QUARTERS[(y >= 15) * 2 + (x >= 20)]
            at = (y * width + x) * 3
            got = tuple(pixels[at:at + 3])
            if any(abs(g - w) > TOLERANCE for g, w in zip(got, wanted)):
                sys.exit("pixel %d,%d is %s, wanted %s" % (x, y, got, wanted))
    print("read back: %d x %d, the four quarters in their colours" % (width, height))


if __name__ == "__main__":
    main()
