#!/usr/bin/env python3
"""Makes the Windows resources of vntrun32 from their text maps: the icon "vnticon" (32-bit
colour with a transparency mask), the help cursor "vnthelp" (monochrome) and the resource
script naming them and the accelerator table "vntaccel" (empty: no accelerators are defined);
and the resource script of the report writer's resource library rwres32.dll (its version block,
from rwres32.txt, VERSION the project's version).

    make-resources.py SOURCE_DIR OUTPUT_DIR [VERSION]
"""
import struct
import sys
from pathlib import Path

SIDE = 32


def read_map(path):
    colours, rows, hotspot = {}, [], (0, 0)
    for line in Path(path).read_text().splitlines():
        if line.startswith("#") and len(line) != SIDE:
            continue
        if line.startswith("colour "):
            _, char, rgb = line.split()
            colours[char] = (int(rgb[0:2], 16), int(rgb[2:4], 16), int(rgb[4:6], 16))
        elif line.startswith("hotspot "):
            _, x, y = line.split()
            hotspot = (int(x), int(y))
        elif line:
            rows.append(line)
    if len(rows) != SIDE or any(len(r) != SIDE for r in rows):
        sys.exit(f"{path}: {SIDE} rows of {SIDE} characters expected")
    return colours, rows, hotspot


def mask_rows(rows):
    """The AND mask, bottom-up, 1 where transparent, each row padded to 32 bits."""
    out = b""
    for row in reversed(rows):
        bits = 0
        for x, c in enumerate(row):
            if c == ".":
                bits |= 1 << (31 - x)
        out += struct.pack(">I", bits)
    return out


def header(bit_count, colours_used):
    return struct.pack("<IiiHHIIiiII", 40, SIDE, 2 * SIDE, 1, bit_count, 0, 0, 0, 0, colours_used, 0)


def icon(path):
    colours, rows, _ = read_map(path)
    pixels = b""
    for row in reversed(rows):
        for c in row:
            if c == ".":
                pixels += b"\0\0\0\0"
            else:
                r, g, b = colours[c]
                pixels += bytes((b, g, r, 255))
    image = header(32, 0) + pixels + mask_rows(rows)
    entry = struct.pack("<BBBBHHII", SIDE, SIDE, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def cursor(path):
    _, rows, (hx, hy) = read_map(path)
    xor = b""
    for row in reversed(rows):
        bits = 0
        for x, c in enumerate(row):
            if c == "o":
                bits |= 1 << (31 - x)
        xor += struct.pack(">I", bits)
    image = header(1, 2) + bytes((0, 0, 0, 0, 255, 255, 255, 0)) + xor + mask_rows(rows)
    entry = struct.pack("<BBBBHHII", SIDE, SIDE, 0, 0, hx, hy, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def version_script(path, version):
    """A VERSIONINFO block from "key value" lines, the numbers from VERSION (a.b.c)."""
    numbers = ",".join((version.split(".") + ["0"] * 4)[:4])
    strings = []
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        key, _, value = line.partition(" ")
        strings.append(f'            VALUE "{key}", "{value.strip()}"\n')
    strings.append(f'            VALUE "FileVersion", "{version}"\n')
    strings.append(f'            VALUE "ProductVersion", "{version}"\n')
    return ("// Made by scripts/make-resources.py from data/resources.\n"
            f"1 VERSIONINFO\nFILEVERSION {numbers}\nPRODUCTVERSION {numbers}\n"
            "FILEOS 0x40004\nFILETYPE 2\nBEGIN\n"
            '    BLOCK "StringFileInfo"\n    BEGIN\n        BLOCK "040904B0"\n        BEGIN\n'
            + "".join(strings) +
            "        END\n    END\n"
            '    BLOCK "VarFileInfo"\n    BEGIN\n        VALUE "Translation", 0x409, 1200\n    END\n'
            "END\n")


def main():
    source, output = Path(sys.argv[1]), Path(sys.argv[2])
    version = sys.argv[3] if len(sys.argv) > 3 else "0.0.0"
    output.mkdir(parents=True, exist_ok=True)
    (output / "vnticon.ico").write_bytes(icon(source / "vnticon.txt"))
    (output / "vnthelp.cur").write_bytes(cursor(source / "vnthelp.txt"))
    (output / "vntrun32.rc").write_text(
        "// Made by scripts/make-resources.py from data/resources.\n"
        "vnticon ICON \"vnticon.ico\"\n"
        "vnthelp CURSOR \"vnthelp.cur\"\n"
        "// No accelerators are defined yet: the table exists and is empty.\n"
        "vntaccel ACCELERATORS\nBEGIN\nEND\n")
    (output / "rwres32.rc").write_text(version_script(source / "rwres32.txt", version))


if __name__ == "__main__":
    main()
