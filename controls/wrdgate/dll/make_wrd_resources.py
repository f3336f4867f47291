#!/usr/bin/env python3
"""Makes the word-processor control's pictures and its resource script: the toolbox bitmap (1,
16 colours), the template list's picture (203, 24 bits), the icon drawn in design mode (202), the
strings, the property page (200) and template dialog (201), and the version block. The pictures
are drawn here from their descriptions, so nothing binary is kept in the sources.

    make_wrd_resources.py OUTPUT_DIR TYPELIB
"""
import struct
import sys
from pathlib import Path

# The 16 standard colours, by their index in a 16-colour bitmap.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, NAVY, SILVER, WHITE = 0, 4, 7, 15
# The icon's page colour: a blue of our own, which the hosted tests look for on screen.
ICON_BLUE = (32, 96, 224)


def bmp4(width, height, pixel):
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


def bmp24(width, height, pixel):
    """A bottom-up 24-bit bitmap file; pixel(x, y) gives (r, g, b)."""
    stride = ((width * 24 + 31) // 32) * 4
    rows = b""
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            r, g, b = pixel(x, y)
            row[x * 3:x * 3 + 3] = bytes((b, g, r))
        rows += bytes(row)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    offset = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + rows


def page(x, y):
    """A page with a folded corner and three lines of text: 'n' border, 'p' paper, 't' text, None
    outside."""
    if x < 2 or x > 13 or y < 1 or y > 14:
        return None
    if x + (14 - y) > 24:  # the folded corner, cut off
        return None
    if x in (2, 13) or y in (1, 14) or x + (14 - y) == 24:
        return "n"
    if y in (5, 8, 11) and 4 <= x <= 11:
        return "t"
    return "p"


def toolbox(x, y):
    c = page(x, y)
    return {None: SILVER, "n": BLACK, "p": WHITE, "t": NAVY}[c]


def template_picture(x, y):
    # Black is the image list's transparent colour.
    c = page(x, y)
    return {None: (0, 0, 0), "n": (64, 64, 64), "p": (255, 255, 255), "t": (0, 0, 160)}[c]


def icon():
    """A 16 by 16 icon of 32-bit colour with its mask: the page in the control's blue."""
    rows, mask = b"", b""
    for y in reversed(range(16)):
        bits = 0
        for x in range(16):
            c = page(x, y)
            if c is None:
                rows += b"\0\0\0\0"
                bits |= 1 << (31 - x)
            else:
                r, g, b = {"n": (0, 0, 64), "p": ICON_BLUE, "t": (255, 255, 255)}[c]
                rows += struct.pack("<BBBB", b, g, r, 255)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = info + rows + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def main():
    out = Path(sys.argv[1])
    typelib = sys.argv[2]
    out.mkdir(parents=True, exist_ok=True)
    (out / "wrd_toolbox.bmp").write_bytes(bmp4(16, 16, toolbox))
    (out / "wrd_template.bmp").write_bytes(bmp24(16, 16, template_picture))
    (out / "wrd_icon.ico").write_bytes(icon())
    rc = f"""// Made by make_wrd_resources.py: the word-processor control's resources.
#include <windows.h>
#include <commctrl.h>
#include "controls/wrdgate/wrd_ids.h"

STRINGTABLE
BEGIN
    IDS_WRD_TYPE_NAME "Wrdgate Control"
    IDS_WRD_PAGE_TYPE_NAME "Wrdgate Property Page"
    IDS_WRD_PAGE_CAPTION "General"
END

IDB_WRD_TOOLBOX BITMAP "wrd_toolbox.bmp"
IDB_WRD_TEMPLATE BITMAP "wrd_template.bmp"
IDI_WRD_ICON ICON "wrd_icon.ico"

IDD_WRD_PAGE DIALOG 0, 0, 250, 62
STYLE WS_CHILD
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT "TODO: Place controls to manipulate properties of Wrdgate Control on this dialog.", -1, 7, 25, 229, 16
END

IDD_WRD_TEMPLATES DIALOG 0, 0, 288, 188
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Select Template"
FONT 8, "MS Sans Serif"
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 178, 171, 50, 14, WS_VISIBLE | WS_TABSTOP
    PUSHBUTTON "Cancel", IDCANCEL, 234, 171, 50, 14, WS_VISIBLE | WS_TABSTOP
    CONTROL "List1", IDC_WRD_TEMPLATE_LIST, "SysListView32",
        LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING | WS_BORDER | WS_VISIBLE | WS_TABSTOP,
        3, 3, 281, 165
END

VS_VERSION_INFO VERSIONINFO
FILEVERSION 1, 0, 0, 1
PRODUCTVERSION 1, 0, 0, 1
FILEFLAGSMASK 0x3fL
FILEFLAGS 0x0L
FILEOS VOS__WINDOWS32
FILETYPE VFT_DLL
FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "FileDescription", "wrdgate ActiveX Control Module"
            VALUE "FileVersion", "1, 0, 0, 1"
            VALUE "InternalName", "wrdgate"
            VALUE "OriginalFilename", "wrdgate.OCX"
            VALUE "ProductName", "wrdgate ActiveX Control Module"
            VALUE "ProductVersion", "1, 0, 0, 1"
            VALUE "OLESelfRegister", "\\0"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END

1 TYPELIB "{typelib}"
"""
    (out / "wrdgate.rc").write_text(rc)


if __name__ == "__main__":
    main()
