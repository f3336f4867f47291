"""End-to-end tests of vntrun32 on Windows, run under wine64 on a display of their own.

Each test runs inside `xvfb-run -a -s "-screen 0 1024x768x24"` (ctest starts it so) and starts
vntrun32.exe in a Wine desktop of its own, named after the test, in the build's Wine prefix
(scripts/wine-run.sh). The program writes its window log (--gui-log): the test waits for it,
sends keys and clicks with xdotool, reads the screen from the X server (libX11 through ctypes),
keeps it as a PNG beside its other output for a person to look at, and checks colours at points
the log or the fixture gives, never pictures of text. Only Python's standard library is used.
"""
import ctypes
import ctypes.util
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

SCREEN_W, SCREEN_H = 1024, 768
# The build's data folders on the runtime's search path: messages, terminals, charts, and the
# colour map that gives colour names their colours (the setup names it, SMCOLMAP).
DATA_FOLDERS = ("msg", "term", "chart", "colour", "report")


def windows_path(path):
    """A host path as the Wine programs see it (drive Z: is the host's root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def write_bmp(path, pixels):
    """A 4-bit BMP of rows (top row first) of colour indices into a palette of (r, g, b)."""
    palette = sorted({p for row in pixels for p in row})
    index = {c: i for i, c in enumerate(palette)}
    height, width = len(pixels), len(pixels[0])
    stride = ((width * 4 + 31) // 32) * 4
    rows = b""
    for row in reversed(pixels):
        data = bytearray(stride)
        for x, colour in enumerate(row):
            data[x // 2] |= index[colour] << (4 if x % 2 == 0 else 0)
        rows += bytes(data)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + b"\0" * 4 * (16 - len(palette))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    Path(path).write_bytes(head + info + table + rows)


class XImage(ctypes.Structure):
    """Xlib's XImage, up to the masks (the functions that follow are not used)."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


def grab_screen():
    """The root window's pixels in one GetImage request. xwd is not used: where windows carry
    colour maps of their own (Wine's), it puts together the screen window by window and leaves
    the popups opened last (dialogs, menus, message boxes) black."""
    name = ctypes.util.find_library("X11")
    if not name:
        raise RuntimeError("libX11 is needed to read the screen")
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("no X display to read")
    try:
        number = x11.XDefaultScreen(display)
        width, height = x11.XDisplayWidth(display, number), x11.XDisplayHeight(display, number)
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height, all_planes, z_pixmap)
        if not image:
            raise RuntimeError("the X server gave no image of the screen")
        i = image.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        screen = Screen(i.width, i.height, i.depth, i.bits_per_pixel, i.bytes_per_line, i.byte_order,
                        (i.red_mask, i.green_mask, i.blue_mask), data)
        # XDestroyImage is a macro: the pixels and the record are Xlib's allocations.
        x11.XFree(i.data)
        x11.XFree(image)
        return screen
    finally:
        x11.XCloseDisplay(display)


class Screen:
    """The X screen: width, height and rows of (r, g, b)."""

    def __init__(self, width, height, depth, bits_per_pixel, bytes_per_line, byte_order, masks, data):
        if bits_per_pixel not in (24, 32) or depth < 24:
            raise ValueError(f"screen: {bits_per_pixel} bits per pixel, depth {depth} not read here")
        red_mask, green_mask, blue_mask = masks
        self.width, self.height = width, height
        size = bits_per_pixel // 8
        order = "little" if byte_order == 0 else "big"
        shifts = [shift(m) for m in masks]
        self.rows = []
        for y in range(height):
            line = data[y * bytes_per_line: y * bytes_per_line + size * width]
            row = []
            for x in range(0, size * width, size):
                w = int.from_bytes(line[x:x + size], order)
                row.append(((w & red_mask) >> shifts[0], (w & green_mask) >> shifts[1],
                            (w & blue_mask) >> shifts[2]))
            self.rows.append(row)

    def pixel(self, x, y):
        return self.rows[y][x]

    def save_png(self, path):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
        Path(path).write_bytes(png)


def shift(mask):
    n = 0
    while mask and not mask & 1:
        mask >>= 1
        n += 1
    return n


def parse_log(text):
    """The last whole block of the window log: {what: {class, layout, screen, client, flags, text}}."""
    blocks, current = [], None
    for line in text.splitlines():
        if line.startswith("pass "):
            current = {}
        elif line == "end" and current is not None:
            blocks.append(current)
            current = None
        elif current is not None and line:
            what, rest = line.split(" ", 1)
            entry = {"flags": set()}
            text_at = rest.find(' text="')
            if text_at >= 0:
                entry["text"] = rest[text_at + 7:-1]
                rest = rest[:text_at]
            for word in rest.split():
                if "=" in word:
                    key, value = word.split("=", 1)
                    entry[key] = [int(v) for v in value.split(",")] if key in ("layout", "screen", "client") else value
                else:
                    entry["flags"].add(word)
            current[what] = entry
    return blocks


class Run:
    """One vntrun32.exe in its own Wine desktop; the test's files in out_dir."""

    def __init__(self, name, build_dir, source_dir, out_dir):
        self.name = name
        self.build = Path(build_dir).resolve()
        self.source = Path(source_dir).resolve()
        self.out = Path(out_dir).resolve()
        shutil.rmtree(self.out, ignore_errors=True)
        self.out.mkdir(parents=True)
        self.log = self.out / "gui.log"
        self.status_file = self.out / "status.txt"
        self.process = None
        self.shots = 0
        # The Wine prefix: the build's, or one a test fixture made (VNT_GUI_PREFIX: the ActiveX
        # tests' copy with the test control registered).
        self.prefix = Path(os.environ.get("VNT_GUI_PREFIX") or self.build / "wine")

    def ini(self, options, extra="", folders=()):
        """Writes the run's ini file: the sample's setup and the options given; folders of the
        build's data folder (as "sample/letters") join the search path after the runtime's."""
        data = self.build / "data"
        # SMTERM names no terminal of the setup: the window system's own key table is used.
        text = ("[Vantorell Options]\r\nSMTERM=mswin\r\n"
                f"SMVARS={windows_path(data / 'setup' / 'smvars.bin')}\r\n"
                f"SMPATH={';'.join(windows_path(data / d) for d in (*DATA_FOLDERS, *folders))}\r\n")
        text += "".join(f"{k}={v}\r\n" for k, v in options.items()) + extra
        path = self.out / "run.ini"
        path.write_bytes(text.encode())
        return path

    def sample_environment(self):
        """SMTERM, SMVARS and SMPATH as environment variables, for a run whose ini cannot give them."""
        data = self.build / "data"
        return {"SMTERM": "mswin", "SMVARS": windows_path(data / "setup" / "smvars.bin"),
                "SMPATH": ";".join(windows_path(data / d) for d in DATA_FOLDERS)}

    def start(self, ini_path, app="vnmain", libs=None, env=None):
        self.started = (ini_path, app, libs, env, time.time())
        libs = libs or [self.build / "data" / "system" / "vntrun4.lib",
                        self.build / "data" / "sample" / "sample.lib"]
        args = [windows_path(self.build / "vntrun32.exe"), "-ini", windows_path(ini_path),
                "--gui-log", windows_path(self.log)]
        for lib in libs:
            args += ["--lib", windows_path(lib)]
        args += ["--app", app]
        # The program's status comes back through a batch file: the desktop's explorer does not
        # hand it on.
        batch = self.out / "run.bat"
        batch.write_bytes(("@echo off\r\n" + " ".join(f'"{a}"' for a in args) +
                           f' > "{windows_path(self.out / "stdout.txt")}" 2> "{windows_path(self.out / "stderr.txt")}"\r\n'
                           f'echo %ERRORLEVEL% > "{windows_path(self.status_file)}"\r\n').encode())
        command = [str(self.source / "scripts" / "wine-run.sh"), str(self.prefix), "explorer",
                   f"/desktop={self.name},{SCREEN_W}x{SCREEN_H}", "cmd", "/c", windows_path(batch)]
        environment = dict(os.environ, **(env or {}))
        # Wine's own output (a crash's backtrace from winedbg) is kept beside the program's.
        with open(self.out / "wine.txt", "ab") as wine_output:
            self.process = subprocess.Popen(command, cwd=self.out, stdout=wine_output, env=environment,
                                            stderr=subprocess.STDOUT, start_new_session=True)

    def blocks(self):
        return parse_log(self.log.read_text(errors="replace")) if self.log.exists() else []

    def wait_log(self, passes=1, timeout=90):
        """Waits until the log has at least that many blocks; the last one."""
        end = time.time() + timeout
        while time.time() < end:
            blocks = self.blocks()
            if len(blocks) >= passes:
                return blocks[-1]
            self.restart_if_never_started()
            time.sleep(0.3)
        raise AssertionError(f"no window log after {timeout} s ({self.log})")

    def restart_if_never_started(self):
        """On a loaded machine Wine now and then hangs before it runs the batch file at all (no
        output file made, no log): such a start is made once more, as scripts/wine-run.sh does
        for a start that fails outright. A program that started keeps its own result."""
        started = getattr(self, "started", None)
        if not started or getattr(self, "restarted", False) or self.log.exists():
            return
        # Now and then Wine's cmd also fails to start a program that is there ("Can't
        # recognize", status 9009): the program never ran, so it is started once more too.
        status = self.status_file.read_text(errors="replace").strip() if self.status_file.exists() else ""
        not_run = status == "9009"
        if not not_run and (time.time() - started[4] < 45 or (self.out / "stdout.txt").exists()):
            return
        self.restarted = True
        self.stop()
        print("Wine did not run the program; starting again", flush=True)
        self.status_file.unlink(missing_ok=True)
        self.start(*started[:4])

    def wait_quiet(self, seconds=1.5):
        """Lets the program settle: the log has not grown for a while."""
        size, since = -1, time.time()
        while time.time() - since < seconds:
            now = self.log.stat().st_size if self.log.exists() else 0
            if now != size:
                size, since = now, time.time()
            time.sleep(0.2)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], check=True)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", 1)

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--delay", 80, key)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", 80, text)
        time.sleep(0.3)

    def close_with_alt_f4(self):
        """Alt+F4 on the frame; the program's exit status."""
        left, top, width, height = self.wait_log()["mdiclient"]["client"]
        self.click(left + width // 2, top + height // 2)
        self.keys("alt+F4")
        return self.wait_exit()

    def output(self):
        """What the program wrote to standard output and error."""
        return "".join((self.out / f).read_text(errors="replace") for f in ("stdout.txt", "stderr.txt")
                       if (self.out / f).exists())

    def screenshot(self, label=None):
        screen = grab_screen()
        self.shots += 1
        screen.save_png(self.out / f"{label or 'screen'}-{self.shots}.png")
        return screen

    def wait_exit(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            if self.status_file.exists() and self.status_file.read_text().strip():
                return int(self.status_file.read_text().split()[0])
            time.sleep(0.3)
        raise AssertionError("the program did not end")

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 15)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=10)
        # The desktop's programs end with the test's X display.


def wait_for(run, check, what, tries=80):
    """Waits until the window log passes the check (the program settling between looks); the log."""
    log = run.wait_log()
    for _ in range(tries):
        if check(log):
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"{what} expected in the window log: {log}")


def main(tests):
    """Runs the test named by argv[1] with (build_dir, source_dir, out_dir)."""
    name, build_dir, source_dir, out_dir = sys.argv[1:5]
    run = Run(name, build_dir, source_dir, out_dir)
    try:
        tests[name](run)
    except AssertionError as failure:
        print(f"FAILED {name}: {failure}")
        print(f"(output in {run.out})")
        return 1
    finally:
        run.stop()
    print(f"passed {name} (output in {run.out})")
    return 0


if __name__ == "__main__":
    # gui_harness.py shot FILE.png: the X screen as a PNG (make run-win without a display).
    if len(sys.argv) == 3 and sys.argv[1] == "shot":
        grab_screen().save_png(sys.argv[2])
    else:
        sys.exit("usage: gui_harness.py shot FILE.png")
