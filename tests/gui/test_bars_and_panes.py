"""The sample's toolbar and a splitter screen of vntrun32 on Windows: the toolbar docked under
the frame's menu bar with its buttons' pictures, the Find button opening the find window as F2
does; the test library's 2 x 3 splitter screen with its six panes and the pane form in one,
kept within its cell.

    test_bars_and_panes.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys
import time

from gui_harness import main, windows_path, write_bmp

RED = (255, 0, 0)
GLASS = (0x40, 0x80, 0xFF)  # the Find button's picture: the lens's highlight


def near(a, b, slack=24):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def wait_for(run, condition, timeout=60):
    """The last log block once condition holds for it; fails with the last block seen."""
    end = time.time() + timeout
    block = {}
    while time.time() < end:
        blocks = run.blocks()
        if blocks and condition(blocks[-1]):
            return blocks[-1]
        block = blocks[-1] if blocks else {}
        time.sleep(0.3)
    raise AssertionError(f"not seen in {timeout} s: {block}")


def forms(log):
    return [entry.get("text") for what, entry in log.items()
            if (what == "form" or what.startswith("form.")) and ".field." not in what]


def find_colour(screen, rect, colour):
    """The first point of the rectangle (x, y, w, h) whose pixel is near the colour, or None."""
    x0, y0, w, h = rect
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            if near(screen.pixel(x, y), colour):
                return x, y
    return None


def sample_toolbar(run):
    write_bmp(run.out / "red.bmp", [[RED] * 8 for _ in range(8)])
    run.start(run.ini({"MDIWallpaperPixmap": windows_path(run.out / "red.bmp")}))
    log = wait_for(run, lambda b: "visible" in b.get("toolbar", {}).get("flags", set())
                   and forms(b) == ["Patient"])
    bar, client, frame = log["toolbar"], log["mdiclient"], log["frame"]
    bx, by, bw, bh = bar["screen"]
    cx, cy, cw, ch = client["screen"]
    fx, fy, fw, fh = frame["client"]
    expect(by >= fy and by < fy + 40 and bw > 100, f"docked at the top of the frame: {bar} {frame}")
    expect(cy >= by + bh, f"the MDI client below the toolbar: {client} {bar}")
    run.wait_quiet()
    screen = run.screenshot("toolbar")
    # The Find button is the first: its lens in the left part of the bar.
    glass = find_colour(screen, (bx, by, 30, bh), GLASS)
    expect(glass is not None, f"the Find button's picture on the toolbar {bar['screen']}")
    expect(find_colour(screen, (bx, by, bw, bh), (0xC0, 0, 0)) is not None, "the Exit button's picture")
    run.click(glass[0] + 1, glass[1] + 1)
    log = wait_for(run, lambda b: forms(b) == ["Patient", "Find patient"])
    expect("modalframe" in log["form.2"]["flags"], f"the find window as a dialog, as F2 opens it: {log}")
    run.screenshot("find")
    run.keys("Escape")
    wait_for(run, lambda b: forms(b) == ["Patient"])


def splitter_screen(run):
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini({}), app="tsplit", libs=[run.build / "data" / "system" / "vntrun4.lib", screens])
    panes = ["e900", "e901", "e902", "e910", "e911", "e912"]
    log = wait_for(run, lambda b: all(f"split.e900.{p}" in b for p in panes))
    top = log.get("split.form.e900")
    expect(top is not None and "visible" in top["flags"], f"the splitter in the form window: {log}")
    sx, sy, sw, sh = top["screen"]
    for p in panes:
        px, py, pw, ph = log[f"split.e900.{p}"]["screen"]
        expect(sx <= px < sx + sw and sy <= py < sy + sh, f"pane {p} inside: {log}")
        expect(px + pw <= sx + sw and py + ph <= sy + sh, f"pane {p} inside: {log}")
    left, middle, right = (log[f"split.e900.{p}"]["screen"] for p in ("e910", "e911", "e912"))
    expect(left[1] == middle[1] and left[0] + left[2] < middle[0], f"columns side by side: {left} {middle}")
    # The pane form is larger than its cell and stays in it, the size its column and row give.
    expect(middle[0] + middle[2] < right[0] and middle[3] == right[3], f"the pane form in its cell: {middle} {right}")
    top_left = log["split.e900.e900"]["screen"]
    expect(top_left[1] + top_left[3] < left[1], f"rows one above the other: {top_left} {left}")
    expect(log["split.e900.e911"]["class"] == "vntform", f"the pane form twindow in row 1, column 1: {log}")
    expect(log["split.e900.e900"]["class"] == "SmSplitterBlankPane", f"a blank pane elsewhere: {log}")
    run.wait_quiet()
    run.screenshot("splitter")


TESTS = {f.__name__: f for f in (sample_toolbar, splitter_screen)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
