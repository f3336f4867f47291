#!/usr/bin/env python3
"""Makes the document-tree control's pictures and its resource script: the toolbox bitmap (1),
the tree's three item pictures (201), the filter button's icon (202), the command menus' 18
toolbar pictures (207) and check pictures (211, 212). The pictures are drawn here from their
descriptions below, in the 16 standard colours, so nothing binary is kept in the sources.

    make_tree_resources.py OUTPUT_DIR TYPELIB
"""
import struct
import sys
from pathlib import Path

# The 16 standard colours, by their index in a 16-colour bitmap.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, SILVER, GRAY, WHITE = 0, 7, 8, 15


def bmp16(width, height, pixel):
    """A bottom-up 4-bit bitmap file; pixel(x, y) gives the colour index, y from the top."""
    stride = ((width * 4 + 31) // 32) * 4
    rows = b""
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            c = pixel(x, y) & 15
            row[x // 2] |= c << 4 if x % 2 == 0 else c
        rows += bytes(row)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 0, 0, 16, 0)
    offset = 14 + len(info) + len(palette)
    return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + palette + rows


def framed(size_x, size_y, fill, x, y, inset=2, frame=BLACK):
    """A square of colour `fill` with a frame, `inset` pixels inside the picture."""
    if x < inset or y < inset or x >= size_x - inset or y >= size_y - inset:
        return None
    if x in (inset, size_x - inset - 1) or y in (inset, size_y - inset - 1):
        return frame
    return fill


# The tree's pictures, black being their mask colour: a cabinet (yellow), a document type
# (teal), a document (white page).
TREE_PICTURES = [11, 6, 15]
# The toolbar's pictures, button face (silver) being their mask: picture i is a framed square of
# its own colour, so that each can be told apart on screen.
TOOLBAR_COLOURS = [1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 8, 1, 2, 4, 12]


def tree_picture(x, y):
    # Framed in gray: black is the tree pictures' mask colour.
    c = framed(16, 16, TREE_PICTURES[x // 16], x % 16, y, 1, GRAY)
    return BLACK if c is None else c


def toolbox_picture(x, y):
    c = framed(16, 15, 6, x, y, 1)
    return SILVER if c is None else c


def toolbar_picture(x, y):
    c = framed(16, 16, TOOLBAR_COLOURS[x // 16], x % 16, y, 2)
    return SILVER if c is None else c


def check(down):
    """The check mark on a raised (211) or sunken (212) square: gray, silver and white map to
    the system's 3-D colours when loaded."""
    def pixel(x, y):
        edge_light, edge_dark = (GRAY, WHITE) if down else (WHITE, GRAY)
        if x == 0 or y == 0:
            return edge_light
        if x == 18 or y == 18:
            return edge_dark
        mark = (5 <= x <= 8 and y == x + 4) or (8 <= x <= 13 and y == 20 - x)
        return BLACK if mark else SILVER
    return pixel


def icon16(pixel):
    """A 16 by 16 icon of 32-bit colour with its mask; pixel gives an index or None."""
    rows, mask = b"", b""
    for y in reversed(range(16)):
        bits = 0
        for x in range(16):
            c = pixel(x, y)
            if c is None:
                rows += b"\0\0\0\0"
                bits |= 1 << (31 - x)
            else:
                r, g, b = PALETTE[c]
                rows += struct.pack("<BBBB", b, g, r, 255)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = info + rows + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def funnel(x, y):
    """The filter button's funnel."""
    if 2 <= y <= 7 and y - 2 <= x <= 15 - (y - 2) - 2:
        return 4
    if 8 <= y <= 13 and 6 <= x <= 8:
        return 4
    return None


def main():
    out = Path(sys.argv[1])
    typelib = sys.argv[2]
    out.mkdir(parents=True, exist_ok=True)
    files = {
        "toolbox.bmp": bmp16(16, 15, toolbox_picture),
        "tree.bmp": bmp16(48, 16, tree_picture),
        "toolbar.bmp": bmp16(288, 16, toolbar_picture),
        "check.bmp": bmp16(19, 19, check(False)),
        "checkdown.bmp": bmp16(19, 19, check(True)),
        "filter.ico": icon16(funnel),
    }
    for name, data in files.items():
        (out / name).write_bytes(data)
    toolbar_ids = ", ".join(str(i) for i in range(1, 19))
    rc = f"""// Made by make_tree_resources.py: the document-tree control's resources.
#include <windows.h>
#include "controls/tree/tree_ids.h"

STRINGTABLE
BEGIN
    IDS_TREE_TYPE_NAME "TOVRA_TreeView Control"
    IDS_TREE_PAGE_TYPE_NAME "TOVRA_TreeView Property Page"
    IDS_TREE_PAGE_CAPTION "General"
END

IDB_TREE_TOOLBOX BITMAP "toolbox.bmp"
IDB_TREE_PICTURES BITMAP "tree.bmp"
IDR_TREE_MENU_TOOLBAR BITMAP "toolbar.bmp"
IDB_TREE_CHECK BITMAP "check.bmp"
IDB_TREE_CHECK_DOWN BITMAP "checkdown.bmp"
IDI_TREE_FILTER ICON "filter.ico"

// The menu pictures' toolbar: version 1, buttons of 16 by 16, 18 buttons with ids 1 to 18.
IDR_TREE_MENU_TOOLBAR RT_TREE_TOOLBAR
BEGIN
    1, 16, 16, 18, {toolbar_ids}
END

IDD_TREE_PAGE DIALOG 0, 0, 250, 62
STYLE WS_CHILD
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT "TODO: Place controls to manipulate properties of TOVRA_TreeView Control on this dialog.", -1, 7, 25, 229, 16
END

1 TYPELIB "{typelib}"
"""
    (out / "tree_control.rc").write_text(rc)


if __name__ == "__main__":
    main()
