"""The report viewer on Windows: the sample's patients list (F7, then F9 on the list) run into the
viewer, whose page is made of label windows and line windows of the viewer's form (the window
log's "label.N" and "graph.N" lines). At full page the page border fills the window's height
less the margin and the viewer's own rows (its key line and page field, which the page never
covers) and stands centred across, dark text on white paper; at actual size (View, Actual size)
the border is the Letter page at the display's pixels per twip, and the texts stand as far apart
as their columns are in twips. A window made larger draws its page again to fit it; scrolled
down past the end of page 1 at actual size, page 2 shows from its top.

    test_report_viewer.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import shutil
import sys
import time

from gui_harness import main, wait_for, windows_path

# The sample's report: a Letter page, columns of 144 twips ("No." at 0, "Family name" at 6).
PAGE_W, PAGE_H = 12240, 15840
COLUMN = 144
# The viewer's margin around a full page, in pixels.
MARGIN = 20
# The lines of the sample's Letter page (six an inch).
LINES_A_PAGE = 66


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def viewer_form(log):
    """The viewer's form: the top one ("form"), whose windows hold the report's title."""
    shown = log.get("zorder.0", {}).get("text", "").split("|")
    return log.get("form") if "l:Patients of the clinic" in shown else None


def border(log):
    """The page border: the outermost two horizontal and two vertical line windows, as
    (left, top, width, height) in the form."""
    lines = [v for k, v in log.items() if k.startswith("graph.") and v.get("class") in ("hline", "vline")]
    across = [v["layout"] for v in lines if v["class"] == "hline"]
    down = [v["layout"] for v in lines if v["class"] == "vline"]
    expect(len(across) >= 2 and len(down) >= 2, f"the page border's four lines: {lines}")
    left = min(x for x, _, _, _ in down)
    right = max(x for x, _, _, _ in down)
    top = min(y for _, y, _, _ in across)
    bottom = max(y for _, y, _, _ in across)
    return left, top, right - left, bottom - top


def label(log, text):
    found = [v for k, v in log.items() if k.startswith("label.") and v.get("text") == text]
    expect(found, f"a label {text!r} in {sorted(k for k in log if k.startswith('label.'))}")
    return found[0]


def open_viewer(run):
    """The patients list (F7), then F9 on it: the viewer on page 1 of 2 at full page. On a copy of
    the clinic database: other tests open the build's at the same time. The window log."""
    shutil.copy(run.build / "vnclinic", run.out / "vnclinic")
    # The sample's own setup, as make run-win has it: its colour map on the window system, in
    # which its colour roles and the report writer's end in the system colours.
    run.start(run.ini({}), env={"QDBDIR": windows_path(run.out) + "\\",
                                "SMSETUP": windows_path(run.build / "data" / "sample" / "vnsetup.bin")})
    wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient", "the patient form")
    run.wait_quiet()
    run.keys("F7")
    wait_for(run, lambda b: any(v.get("text", "").startswith("1001") for v in b.values()), "the patients list")
    run.wait_quiet()
    run.keys("F9")
    wait_for(run, lambda b: b.get("statusline", {}).get("text") == "Page 1 of 2" and viewer_form(b)
             and len([k for k in b if k.startswith("graph.")]) >= 4, "the viewer on page 1 of 2")
    run.wait_quiet()
    return run.wait_log()


def tallest_dark_band(screen, x, y, w, h):
    """The most rows one after another inside the rectangle that each hold a dark pixel."""
    tallest = run = 0
    for row in range(y, y + h):
        if any(max(screen.pixel(column, row)) < 128 for column in range(x, x + w)):
            run += 1
            tallest = max(tallest, run)
        else:
            run = 0
    return tallest


def key_line(log):
    """The viewer's key line label, which stays above the page."""
    return label(log, "F5/F6 page  F7/F8 first/last  F9-F12 scroll  F2 print  F3 save  Esc")


def fits_window(log):
    """The page's height at full page: the window's less the margin and the viewer's own rows."""
    _, _, _, client_h = viewer_form(log)["client"]
    _, top, _, height = border(log)
    # The page's top is one cell in from the viewer's own rows; its height is what is left (the
    # window may have lost a scroll bar's height since the page was drawn).
    return client_h - MARGIN - 32 <= top + height <= client_h - MARGIN + 16


def patients_list_viewed(run):
    """F9 on the patients list shows page 1 of 2 at full page, then at actual size."""
    log = open_viewer(run)
    screen = run.screenshot("full-page")
    expect("disabled" not in log["frame"]["flags"], f"the viewer is a form, not a dialog over the frame: {log['frame']}")
    _, _, client_w, client_h = viewer_form(log)["client"]
    left, top, width, height = border(log)
    # Full page: the height fills the window less the margin and the viewer's own rows above the
    # page, the width follows the page's shape, and the page stands in the middle across.
    expect(abs(width - height * PAGE_W / PAGE_H) <= 2, f"the page's shape: {width} x {height}")
    keys = key_line(log)
    expect(keys["layout"][1] + keys["layout"][3] <= top, f"the key line above the page: {keys['layout']} {top}")
    expect(fits_window(log), f"the page's height in {client_h} below the key line at {keys['layout']}: {top} {height}")
    expect(client_h - MARGIN - 80 <= height, f"the page's height in {client_h}: {height}")
    expect(abs(left - (client_w - MARGIN - left - width)) <= 10,
           f"centred across {client_w}: {left} left of the page, {width} wide")
    # The page is paper: white inside its border, whatever the basic colours.
    form_client = viewer_form(log)["client"]
    paper = screen.pixel(form_client[0] + left + 3, form_client[1] + top + height // 2)
    expect(min(paper) >= 240, f"white paper inside the page's border: {paper}")
    # Each line of the page stands apart: a band of dark rows no taller than two of the page's
    # lines (a raster face drawn at its smallest size, far above the line's, ran them together).
    band = tallest_dark_band(screen, form_client[0] + left + 3, form_client[1] + top + 3, width - 6, height - 6)
    expect(band <= 2 * height / LINES_A_PAGE + 1, f"the page's lines apart: a band of {band} dark rows in {height}")

    # Actual size from the View menu, opened by a click on the frame's bar.
    menubar = log["menubar"]["text"].split("|")
    expect("&View" in menubar, f"the viewer's menus in the frame: {menubar}")
    run.click(92, 33)
    time.sleep(1.5)
    run.keys("a")
    log = wait_for(run, lambda b: border(b)[2] > width * 2, "the page at actual size")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("actual-size")
    pixels_per_twip = 96 / 1440
    left, top, width, height = border(log)
    expect(abs(width - PAGE_W * pixels_per_twip) <= 1 and abs(height - PAGE_H * pixels_per_twip) <= 1,
           f"a Letter page at 96 pixels an inch: {width} x {height}")
    number, family = label(log, "No."), label(log, "Family name")
    expect(abs(family["layout"][0] - number["layout"][0] - 6 * COLUMN * pixels_per_twip) <= 1,
           f"six columns between the headings: {number['layout']} {family['layout']}")
    expect(number["layout"][1] == family["layout"][1], "the headings on one line")
    expect(number["layout"][0] > left, f"the text inside the page's margin: {number['layout']} {left}")


def page_texts(log, frame):
    """The texts on the page: the label windows inside the page's border (left, top, width,
    height), the viewer's own key line above it left out, as (text, layout)."""
    left, top, width, height = frame
    # The viewer's own texts only (its z-order line): the form it was opened over lies behind it
    # at the same place, and its texts (a key line) are no texts of the page.
    own = {t[2:] for t in log.get("zorder.0", {}).get("text", "").split("|") if t.startswith("l:")}
    return [(v.get("text", ""), v["layout"]) for k, v in log.items()
            if k.startswith("label.") and v.get("text") in own and left <= v["layout"][0] < left + width
            and top <= v["layout"][1] < top + height]


def overlapping(texts):
    """The pairs of texts whose windows share pixels."""
    pairs = []
    for i, (a, (ax, ay, aw, ah)) in enumerate(texts):
        for b, (bx, by, bw, bh) in texts[i + 1:]:
            if ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah:
                pairs.append((a, (ax, ay, aw, ah), b, (bx, by, bw, bh)))
    return pairs


def full_page_in_miniature(run):
    """At full page the page is the printed page made smaller: each text in a font scaled with
    the page, so that the title, the date, the headings and every row's columns stand apart as
    they do on paper, each inside the page's border. At actual size the texts are larger again:
    the same heading as wide as its font is at the display's pixels per twip."""
    log = open_viewer(run)
    run.screenshot("full-page")
    frame = border(log)
    left, top, width, height = frame
    texts = page_texts(log, frame)
    shown = {text for text, _ in texts}
    for wanted in ("Patients of the clinic", "No.", "Family name", "1001"):
        expect(any(text.startswith(wanted) for text in shown), f"{wanted!r} on the page: {sorted(shown)}")
    expect(len(texts) >= 60, f"the page's texts: {len(texts)}")
    for text, (x, y, w, h) in texts:
        expect(x + w <= left + width and y + h <= top + height,
               f"{text!r} at {(x, y, w, h)} inside the page {frame}")
    pairs = overlapping(texts)
    expect(not pairs, f"{len(pairs)} texts over their neighbours, the first: {pairs[:3]}")
    small = label(log, "Family name")["layout"]

    # Actual size: the same heading at the display's pixels per twip, the texts apart as well.
    run.click(92, 33)
    time.sleep(1.5)
    run.keys("a")
    log = wait_for(run, lambda b: border(b)[2] > width * 2, "the page at actual size")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("actual-size")
    large = label(log, "Family name")["layout"]
    expect(large[2] >= small[2] * 2 and large[3] > small[3],
           f"the heading larger at actual size than at full page: {large} {small}")
    texts = page_texts(log, border(log))
    pairs = overlapping(texts)
    expect(not pairs, f"{len(pairs)} texts over their neighbours at actual size, the first: {pairs[:3]}")


def viewer_resized(run):
    """The viewer's window made larger by its lower right corner: the page is drawn again to fit
    the window's new height."""
    log = open_viewer(run)
    _, _, _, before = border(log)
    x, y, w, h = viewer_form(log)["screen"]
    # The corner of the form's frame, dragged down and to the right.
    run.xdotool("mousemove", x + w - 3, y + h - 3, "mousedown", 1)
    run.xdotool("mousemove", "--sync", x + w + 40, y + h + 30)
    run.xdotool("mousemove", "--sync", x + w + 80, y + h + 60)
    run.xdotool("mouseup", 1)
    log = wait_for(run, lambda b: viewer_form(b) and viewer_form(b)["client"][3] >= viewer_form(log)["client"][3] + 40
                   and border(b)[3] >= before + 40 and fits_window(b), "the page drawn again for the larger window")
    run.wait_quiet()
    run.screenshot("resized")


def next_page_from_top(run):
    """At actual size F9 scrolls down the page by the window's height; past the end of page 1,
    page 2 shows from its top: its title in the window, not the old offset's blank."""
    log = open_viewer(run)
    run.click(92, 33)
    time.sleep(1.5)
    run.keys("a")
    log = wait_for(run, lambda b: border(b)[2] > border(log)[2] * 2, "the page at actual size")
    run.wait_quiet()
    for _ in range(6):
        run.keys("F9")
        run.wait_quiet()
        log = run.wait_log()
        if log.get("statusline", {}).get("text") == "Page 2 of 2":
            break
    log = wait_for(run, lambda b: b.get("statusline", {}).get("text") == "Page 2 of 2", "page 2")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("page-2")
    _, _, _, client_h = viewer_form(log)["client"]
    title = label(log, "Patients of the clinic")
    expect(0 <= title["layout"][1] < client_h // 2, f"page 2's title near the window's top: {title['layout']} in {client_h}")
    _, top, _, _ = border(log)
    expect(top >= 0, f"the page's top border in view: {top}")


def browser_in_window_colours(run):
    """Report > Run a report: the browser's buttons (Run, Printer setup) show the system's button
    face, as the browser around them does, not the basic colours' mid grey."""
    run.start(run.ini({}), env={"SMSETUP": windows_path(run.build / "data" / "sample" / "vnsetup.bin")})
    wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient", "the patient form")
    run.wait_quiet()
    run.keys("alt+r")
    time.sleep(1.5)
    run.keys("r")
    def browser(b):
        """The browser's form in the log (a dialog over the patient form): its key."""
        found = [k for k, v in b.items() if k.startswith("form") and ".field." not in k and v.get("text") == "Run a report"]
        return found[0] if found and f"{found[0]}.field.12" in b else None

    wait_for(run, browser, "the browser with its buttons")
    run.wait_quiet()
    log = run.wait_log()
    form = browser(log)
    screen = run.screenshot("browser")
    x, y, w, h = log["statusline"]["screen"]
    system = screen.pixel(x + w - 40, y + 3)
    for number, name in ((11, "Run"), (12, "Printer setup")):
        button = log[f"{form}.field.{number}"]
        expect(button["class"].lower() == "button" and "visible" in button["flags"], f"the {name} button: {button}")
        bx, by, bw, bh = button["client"]
        face = screen.pixel(bx + 3, by + bh // 2)
        expect(all(abs(a - b) <= 8 for a, b in zip(face, system)), f"the {name} button's face {face}, the system's {system}")


def browser_labels_beside_boxes(run):
    """The report browser's labels stand beside the boxes they name: "Report file:", "Report:" and
    "Arguments:" level with the first box of their row; "Output:" level with the output buttons,
    below the last argument box, not beside it."""
    run.start(run.ini({}), env={"SMSETUP": windows_path(run.build / "data" / "sample" / "vnsetup.bin")})
    wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient", "the patient form")
    run.wait_quiet()
    run.keys("alt+r")
    time.sleep(1.5)
    run.keys("r")

    def browser(b):
        found = [k for k, v in b.items() if k.startswith("form") and ".field." not in k and v.get("text") == "Run a report"]
        return found[0] if found and f"{found[0]}.field.12" in b else None

    wait_for(run, browser, "the browser")
    run.wait_quiet()
    log = run.wait_log()
    form = browser(log)
    run.screenshot("browser")

    def rows(key):
        _, y, _, h = log[key]["screen"]
        return y, y + h

    def middle(key):
        top, bottom = rows(key)
        return (top + bottom) / 2

    for text, number in (("Report file:", 1), ("Report:", 2), ("Arguments:", 3)):
        top, bottom = rows(f"{form}.field.{number}")
        found = [k for k, v in log.items() if k.startswith("label.") and v.get("text") == text]
        expect(found, f"the label {text}")
        expect(top <= middle(found[0]) <= bottom, f"{text} {log[found[0]]['screen']} beside box {number} {(top, bottom)}")
    for number in (4, 5, 6):
        above, below = rows(f"{form}.field.{number - 1}"), rows(f"{form}.field.{number}")
        expect(above[1] <= below[0] + 1, f"argument box {number} below box {number - 1}: {above} {below}")
    output = [k for k, v in log.items() if k.startswith("label.") and v.get("text") == "Output:"]
    expect(output, "the label Output:")
    top, bottom = rows(output[0])
    last, buttons = rows(f"{form}.field.6"), rows(f"{form}.field.7")
    expect(last[1] - 2 <= top and buttons[0] <= middle(output[0]) <= buttons[1],
           f"Output: {(top, bottom)} below the last argument box {last}, level with the output buttons {buttons}")

sys.exit(main({"patients_list_viewed": patients_list_viewed, "viewer_resized": viewer_resized,
               "next_page_from_top": next_page_from_top, "full_page_in_miniature": full_page_in_miniature,
               "browser_in_window_colours": browser_in_window_colours,
               "browser_labels_beside_boxes": browser_labels_beside_boxes}))
