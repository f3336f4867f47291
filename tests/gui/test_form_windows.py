"""Form windows of the sample under wine64: the first form as an MDI child in the frame, the
notes form in its place and back, the find window as a modal dialog form; the Find button
drawn with the 3-D look; the notes form's visit type picked with the mouse from its drop-down
list.

    test_form_windows.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys

from gui_harness import main, windows_path, write_bmp

RED = (255, 0, 0)
FORM_GREY = (128, 128, 128)  # the sample's forms: attribute 0x07, a grey background


def near(a, b, slack=8):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def forms(log):
    return [entry for what, entry in log.items()
            if (what == "form" or what.startswith("form.")) and ".field." not in what]


def wait_forms(run, titles, tries=60):
    """The log's last block once its forms carry these titles, in this order."""
    log = run.wait_log()
    for _ in range(tries):
        if [f.get("text") for f in forms(log)] == titles:
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"forms {titles} expected: {log}")


def start_on_red(run):
    # A red MDI wallpaper tells the client's colour from the form's grey.
    write_bmp(run.out / "red.bmp", [[RED] * 8 for _ in range(8)])
    run.start(run.ini({"MDIWallpaperPixmap": windows_path(run.out / "red.bmp")}))
    return wait_forms(run, ["Patient"])


def first_form(run):
    log = start_on_red(run)
    form, client = log["form"], log["mdiclient"]
    expect(form["class"] == "vntform" and "visible" in form["flags"], f"a visible MDI child: {form}")
    expect("modalframe" not in form["flags"], f"not a dialog: {form}")
    fx, fy, fw, fh = form["screen"]
    cx, cy, cw, ch = client["client"]
    expect(fx >= cx and fy >= cy and fx + fw <= cx + cw and fy + fh <= cy + ch, f"inside the client: {form}")
    lx, ly, lw, lh = form["client"]
    expect(lw > 100 and lh > 100, f"the layout's size, not the first 100 x 100: {form}")
    run.wait_quiet()
    screen = run.screenshot("first-form")
    inside = screen.pixel(lx + lw - 3, ly + lh - 3)
    expect(near(inside, FORM_GREY), f"the form's background at its bottom right: {inside}")
    outside = screen.pixel(cx + cw - 3, cy + ch - 3)
    expect(near(outside, RED), f"the MDI client outside the form: {outside}")


def notes_and_back(run):
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    log = wait_forms(run, ["Notes"])
    expect(log["form"]["class"] == "vntform", f"the notes form: {log}")
    run.keys("Escape")
    wait_forms(run, ["Patient"])
    run.screenshot("back")


def find_dialog(run):
    start_on_red(run)
    run.wait_quiet()
    run.keys("F2")
    log = wait_forms(run, ["Patient", "Find patient"])
    dialog = log["form.2"]
    expect(dialog["class"] == "vntdlg" and "modalframe" in dialog["flags"], f"a dialog form: {dialog}")
    expect("disabled" in log["frame"]["flags"], f"the frame waits: {log['frame']}")
    expect("disabled" not in dialog["flags"], f"the dialog takes input: {dialog}")
    run.screenshot("find")
    run.keys("Escape")
    log = wait_forms(run, ["Patient"])
    expect("disabled" not in log["frame"]["flags"], f"the frame takes input again: {log['frame']}")


def field_entry(log, number, form="form"):
    entry = log.get(f"{form}.field.{number}")
    expect(entry is not None, f"field {number} of {form} in the log: {sorted(log)}")
    return entry


def find_button(run):
    log = start_on_red(run)
    button = field_entry(log, 14)  # the sample's Find button
    expect(button["class"].lower() == "button" and "visible" in button["flags"], f"the Find button: {button}")
    x, y, w, h = button["client"]
    expect(w > 20 and h > 10, f"the button's size: {button}")
    run.wait_quiet()
    screen = run.screenshot("find-button")
    middle = y + h // 2
    face = screen.pixel(x + 3, middle)
    highlight = screen.pixel(x, middle)
    shadow = screen.pixel(x + w - 2, middle)
    frame = screen.pixel(x + w - 1, middle)
    # The sample's fields have a grey background of their own: the face takes it, the edges its
    # lighter and darker shades; the outermost right column is the system's frame colour.
    expect(near(face, FORM_GREY) and face == screen.pixel(x + 3, y + 3), f"the face: {face}")
    expect(sum(highlight) > sum(face), f"a light edge left of the face: {highlight} / {face}")
    expect(sum(shadow) < sum(face), f"a shaded edge right of the face: {shadow} / {face}")
    expect(frame not in (face, shadow, highlight), f"the frame outside the shadow: {frame}")
    expect(screen.pixel(x + 2, y) == highlight, "the top edge in the highlight")
    expect(screen.pixel(x + 2, y + h - 2) == shadow, "the bottom edge in the shadow")


def visit_type(run):
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    log = wait_forms(run, ["Notes"])
    combo = field_entry(log, 10)  # the visit type
    expect(combo["class"].lower() == "combobox" and "visible" in combo["flags"], f"the visit type: {combo}")
    choice = log.get("choice.10")
    expect(choice and choice.get("text") == "Check-up" and choice["text"] == combo.get("text"),
           f"the field's value selected: {choice} / {combo}")
    x, y, w, h = combo["screen"]
    run.click(x + w - 8, y + h // 2)
    run.wait_quiet()
    run.screenshot("dropped")
    # The list opens below the box, one line per item: the second is "Follow-up".
    line = h - 6
    run.click(x + w // 3, y + h + line + line // 2)
    for _ in range(60):
        log = run.wait_log()
        choice = log.get("choice.10", {})
        if choice.get("text") == "Follow-up":
            break
        run.wait_quiet(0.5)
    run.screenshot("picked")
    expect(choice.get("text") == "Follow-up", f"the field reads Follow-up: {choice}")
    expect(choice.get("chosen") == "1", f"one choice made: {choice}")
    expect(log["form.field.10"].get("text") == "Follow-up", f"the box shows it: {log['form.field.10']}")


TESTS = {f.__name__: f for f in (first_form, notes_and_back, find_dialog, find_button, visit_type)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
