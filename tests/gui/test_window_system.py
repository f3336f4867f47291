"""The window system starts: frame and MDI client, wallpaper tiled and centred, the splash
window, keys typed into a form's fields, Alt+F4 with the saved placement, a damaged picture and
a damaged ini file; a field, a label and boxes painted in the colours their colour names stand
for in the colour map.

    test_window_system.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys

from gui_harness import main, windows_path, write_bmp

RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)


def quadrants(width, height):
    """A 4-colour picture: red, green on top, blue, yellow below."""
    return [[(RED if x < width // 2 else GREEN) if y < height // 2 else (BLUE if x < width // 2 else YELLOW)
             for x in range(width)] for y in range(height)]


def near(a, b, slack=8):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def covered(log, x, y):
    """True when a form window of the log lies over that point of the screen."""
    for what, entry in log.items():
        if what.startswith("form") and ".field." not in what:
            left, top, width, height = entry["screen"]
            if left <= x < left + width and top <= y < top + height:
                return True
    return False


def wallpaper_tiled(run):
    picture = quadrants(40, 30)
    write_bmp(run.out / "paper.bmp", picture)
    run.start(run.ini({"MDIWallpaperPixmap": windows_path(run.out / "paper.bmp")}))
    log = run.wait_log()
    expect("frame" in log and "mdiclient" in log, f"frame and MDI client in the log: {log}")
    run.wait_quiet()
    screen = run.screenshot("tiled")
    log = run.wait_log()
    left, top, width, height = log["mdiclient"]["client"]
    checked = 0
    for y in range(2, min(height, 400), 7):
        for x in range(2, min(width, 600), 11):
            if covered(log, left + x, top + y):
                continue  # the sample's first form lies there
            want = picture[y % 30][x % 40]
            got = screen.pixel(left + x, top + y)
            expect(near(got, want), f"client ({x}, {y}): {got}, the tiling gives {want}")
            checked += 1
    expect(checked > 100, "enough points")


def wallpaper_centred_larger(run):
    picture = quadrants(1400, 1000)
    write_bmp(run.out / "big.bmp", picture)
    run.start(run.ini({"MDIWallpaperPixmap": windows_path(run.out / "big.bmp"), "MDIWallpaperStyle": "center"}))
    run.wait_log()
    run.wait_quiet()
    screen = run.screenshot("centred")
    log = run.wait_log()
    left, top, width, height = log["mdiclient"]["client"]
    checked = 0
    for x, y in ((0, 0), (5, 5), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
        if covered(log, left + x, top + y):
            continue  # the sample's first form lies there
        checked += 1
        want = picture[y][x]
        got = screen.pixel(left + x, top + y)
        expect(near(got, want), f"client ({x}, {y}): {got}, the picture's own ({x}, {y}) is {want}")
    expect(checked >= 3, "enough corners")


def splash(run):
    write_bmp(run.out / "intro.bmp", quadrants(120, 80))
    run.start(run.ini({"IntroPixmap": windows_path(run.out / "intro.bmp")}))
    run.wait_log(1)
    first = run.blocks()[0]  # written at the end of start-up
    expect("splash" in first, f"the splash window at start-up: {first}")
    s = first["splash"]
    expect({"visible", "topmost"} <= s["flags"], f"visible and topmost: {s}")
    x, y, w, h = s["screen"]
    expect(abs(x + w / 2 - 1024 / 2) <= 2 and abs(y + h / 2 - 768 / 2) <= 2, f"centred: {s}")
    later = run.wait_log(2)
    expect("splash" not in later, f"gone after the first wait: {later}")


def typed_fields(run):
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini({}), app="tdump", libs=[run.build / "data" / "system" / "vntrun4.lib", screens])
    log = run.wait_log()
    run.wait_quiet()
    left, top, width, height = log["mdiclient"]["client"]
    run.click(left + width // 2, top + height // 2)  # the frame takes the keys
    run.type("Jones")
    run.keys("Tab")
    run.type("12")
    run.keys("F5")
    dump = run.out / "tdump.out"
    for _ in range(50):
        if dump.exists() and len(dump.read_text().splitlines()) >= 2:
            break
        run.wait_quiet(0.5)
    run.screenshot("typed")
    expect(dump.exists(), "F5 wrote the dump file")
    lines = [line.strip() for line in dump.read_text().splitlines()]
    expect(lines[:2] == ["Jones", "12"], f"the typed values: {lines}")


def alt_f4_saves_state(run):
    ini = run.ini({"SaveStateOnExit": "yes", "NormalSize": "500 400"})
    run.start(ini)
    log = run.wait_log()
    run.wait_quiet()
    left, top, width, height = log["mdiclient"]["client"]
    run.click(left + width // 2, top + height // 2)
    run.keys("alt+F4")
    status = run.wait_exit()
    expect(status == 0, f"status {status}")
    text = ini.read_text()
    expect("NormalSize=" in text, text)
    expect("NormalPosition" not in text, f"NormalPosition not added: {text}")


def damaged_wallpaper(run):
    (run.out / "junk.bmp").write_bytes(b"BM" + bytes(range(256)) * 4)
    # A frame title of 100,000 characters: the frame is made all the same.
    run.start(run.ini({"MDIWallpaperPixmap": windows_path(run.out / "junk.bmp"), "FrameTitle": "x" * 100000}))
    log = run.wait_log()
    expect("frame" in log and "mdiclient" in log, f"it runs on: {log}")
    expect(log["frame"].get("text", "").startswith("x" * 200), "the title's beginning")
    run.wait_quiet()
    run.screenshot("damaged-wallpaper")
    status = run.close_with_alt_f4()
    expect(status == 0, f"status {status}")
    output = run.output()
    expect(output.count("junk.bmp") == 1, f"one line naming the picture: {output!r}")


def damaged_ini(run):
    # Binary junk with a line of 100,000 characters: every key takes its default.
    junk = bytes((i * 37 + 11) % 256 for i in range(4000)) + b"\r\n" + b"x" * 100000 + b"\r\n"
    ini = run.out / "junk.ini"
    ini.write_bytes(junk)
    run.start(ini, env=run.sample_environment())
    log = run.wait_log()
    expect("frame" in log and "mdiclient" in log, f"it runs on: {log}")
    status = run.close_with_alt_f4()
    expect(status == 0, f"status {status}")
    output = run.output()
    expect(output.count("Problem opening or reading initialization file") == 1,
           f"the message once: {output!r}")


def status_line(run):
    run.start(run.ini({}))
    log = run.wait_log()
    expect("statusline" in log, f"the status line in the log: {log}")
    frame, status, client = log["frame"], log["statusline"], log["mdiclient"]
    _, _, fw, fh = frame["client"]
    sx, sy, sw, sh = status["layout"]
    expect(sh > 0 and sy + sh == fh and sw == fw, f"along the frame's bottom: {status} in {frame}")
    # The sample's toolbar docks at the top once its menu script has run: the client starts below it.
    bar = log.get("toolbar", {})
    top = bar["layout"][1] + bar["layout"][3] if "visible" in bar.get("flags", set()) else 0
    expect(client["layout"][1] == top and client["layout"][1] + client["layout"][3] == fh - sh,
           f"the MDI client is the frame client less the status line (and the toolbar): {client} {bar}")
    for _ in range(40):  # the text comes with the first sync pass after start-up
        if "family name" in status.get("text", ""):
            break
        run.wait_quiet(0.5)
        status = run.wait_log()["statusline"]
    expect("family name" in status.get("text", ""), f"the first field's status text: {status}")
    run.wait_quiet()
    run.screenshot("status-line")


def share(screen, rect, colour):
    """The share of the rectangle's pixels near the colour."""
    x, y, w, h = rect
    pixels = [screen.pixel(i, j) for j in range(y, y + h) for i in range(x, x + w)]
    return sum(near(p, colour) for p in pixels) / max(1, len(pixels))


def colour_names(run):
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini({}), app="tcolour", libs=[run.build / "data" / "system" / "vntrun4.lib", screens])
    log = run.wait_log()
    for _ in range(40):
        if "graph.1" in log and "form.field.1" in log:
            break
        run.wait_quiet(0.5)
        log = run.wait_log()
    run.wait_quiet()
    screen = run.screenshot("colour-names")
    # The window layer's basic colours: blue, green and cyan at half strength.
    blue, green, cyan = (0, 0, 128), (0, 128, 0), (0, 128, 128)
    first, second = log["graph.0"], log["graph.1"]
    expect("filled" in first["flags"] and "filled" in second["flags"], f"the boxes filled: {first} {second}")
    x, y, w, h = first["screen"]
    expect(share(screen, (x + 4, y + 4, w - 8, h - 8), blue) > 0.9, f"the first box inside blue: {screen.pixel(x + w // 2, y + h // 2)}")
    x, y, w, h = second["screen"]
    expect(share(screen, (x + 4, y + 4, w - 8, h - 8), cyan) > 0.9, f"the second box inside cyan: {screen.pixel(x + w // 2, y + h // 2)}")
    x, y, w, h = log["form.field.1"]["client"]
    expect(share(screen, (x, y, w, h), blue) > 0.8, f"the field's background blue: {screen.pixel(x + w - 3, y + h // 2)}")
    label = next(entry for what, entry in log.items() if what.startswith("label.") and entry.get("text") == "On green")
    expect(share(screen, label["screen"], green) > 0.5, f"the label's background green: {label}")


TESTS = {f.__name__: f for f in (wallpaper_tiled, wallpaper_centred_larger, splash, typed_fields,
                                 alt_f4_saves_state, damaged_wallpaper, damaged_ini, status_line, colour_names)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
