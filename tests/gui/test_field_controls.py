"""Fields as native controls under wine64: the sample's first form shows each text field as the
layer's own text control inside the form, a click into a field puts the runtime's cursor there,
so what is typed next lands in the clicked field, and each text field shows its own colours.

    test_field_controls.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys
import time

from gui_harness import main


# Basic colours of the attribute word on a display without the application palette.
RED_BASIC = (128, 0, 0)
BLACK_BASIC = (128, 128, 128)


def near(a, b, slack=8):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def fields_of(log, form="form"):
    """{field number: entry} of the form's field windows in the log."""
    prefix = form + ".field."
    return {int(what[len(prefix):]): entry for what, entry in log.items() if what.startswith(prefix)}


def wait_fields(run, count, tries=60):
    log = run.wait_log()
    for _ in range(tries):
        if len(fields_of(log)) >= count:
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"{count} field windows expected: {log}")


BS_CHECKBOX, BS_RADIOBUTTON = 2, 4


def wait_text(run, number, text, tries=60):
    """The log's last block once field `number` shows this text (blanks cut)."""
    log = run.wait_log()
    for _ in range(tries):
        if fields_of(log).get(number, {}).get("text", "").strip() == text:
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"field {number} showing {text!r} expected: {fields_of(log).get(number)}")


def first_form_fields(run):
    """The sample's first form: each field the control of its kind inside the form, showing what
    the terminal shows (the "female" radio button of the group's selection checked); a click into
    the second address line and one into the weight put what is typed next there."""
    run.start(run.ini({}))
    log = wait_fields(run, 2)
    run.wait_quiet()
    log = run.wait_log()
    form = log["form"]
    fields = fields_of(log)
    lx, ly, lw, lh = form["client"]
    texts = [n for n, f in fields.items() if f["class"] == "KWOBBmultitext"]
    expect(len(texts) >= 4, f"the text fields are the layer's text controls: {fields}")
    for n, f in fields.items():
        x, y, w, h = f["screen"]
        expect(w > 0 and h > 0, f"field {n} has a size: {f}")
        expect(lx <= x and x + w <= lx + lw + 1 and ly <= y, f"field {n} lies inside the form: {f} {form}")
    expect(fields[2].get("text", "").strip() == "Smith", f"the name as the terminal shows it: {fields[2]}")
    expect(fields[3].get("text", "").strip() == "12 High Street", f"the first address line: {fields[3]}")
    female, male, insured = fields[11], fields[12], fields[13]
    for f, kind, word in ((female, BS_RADIOBUTTON, "female"), (male, BS_RADIOBUTTON, "male"),
                          (insured, BS_CHECKBOX, "insured")):
        expect(f["class"].lower() == "button" and f.get("type") == str(kind), f"a system button of its kind: {f}")
        expect(f.get("text", "").strip() == word, f"the button carries its word, so a click on it picks it: {f}")
    expect("checked" in female["flags"], f"female, the group's selection, checked: {female}")
    expect("checked" not in male["flags"] and "checked" not in insured["flags"], f"the others not: {male} {insured}")
    run.screenshot("first-form-fields")
    ax, ay, aw, ah = fields[4]["client"]
    run.click(ax + 4, ay + ah // 2)
    run.wait_quiet()
    run.type("Flat 2")
    wx, wy, ww, wh = fields[8]["client"]
    run.click(wx + 4, wy + wh // 2)
    run.wait_quiet()
    run.type("70")
    run.keys("Tab")
    wait_text(run, 4, "Flat 2")
    log = wait_text(run, 8, "70")
    run.screenshot("typed")
    expect(fields_of(log)[3].get("text", "").strip() == "12 High Street", "the first line as it was")
    expect("checked" in fields_of(log)[11]["flags"], "female still checked")


def click_places_cursor(run):
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini({}), app="tdump", libs=[run.build / "data" / "system" / "vntrun4.lib", screens])
    log = wait_fields(run, 3)
    run.wait_quiet()
    fields = fields_of(log)
    name, quantity = fields[1], fields[2]
    # The quantity first: without the click the cursor would still be in the name.
    qx, qy, qw, qh = quantity["client"]
    run.click(qx + 4, qy + qh // 2)
    run.wait_quiet()
    run.type("12")
    nx, ny, nw, nh = name["client"]
    run.click(nx + 4, ny + nh // 2)
    run.wait_quiet()
    run.type("Jones")
    run.keys("F5")
    dump = run.out / "tdump.out"
    for _ in range(50):
        if dump.exists() and len(dump.read_text().splitlines()) >= 2:
            break
        run.wait_quiet(0.5)
    screen = run.screenshot("clicked")
    # The note's own colours: the basic red of its attribute behind its text, not the form's grey.
    ox, oy, ow, oh = fields[3]["client"]
    inside = screen.pixel(ox + ow - 3, oy + oh // 2)
    expect(near(inside, RED_BASIC), f"the note field's own background: {inside}")
    name_inside = screen.pixel(nx + nw - 3, ny + nh // 2)
    expect(near(name_inside, BLACK_BASIC), f"the name field's background, basic black: {name_inside}")
    expect(dump.exists(), "F5 wrote the dump file")
    lines = [line.strip() for line in dump.read_text().splitlines()]
    expect(lines[:2] == ["Jones", "12"], f"each text went where the click put the cursor: {lines}")


def caret_seen_on_grey(run):
    """The sample's fields are mid grey, which an inverting caret leaves grey: the caret in the
    clicked name field stands out from it (looked for over a few blinks)."""
    run.start(run.ini({}))
    log = wait_fields(run, 16)
    run.wait_quiet()
    x, y, w, h = fields_of(log)[2]["client"]
    run.click(x + w // 2, y + h // 2)
    run.wait_quiet()
    for _ in range(12):
        screen = run.screenshot("caret")
        marks = [screen.pixel(px, py) for py in range(y, y + h) for px in range(x, x + w)]
        if any(max(abs(c - 128) for c in p) > 100 for p in marks):
            return
        time.sleep(0.25)
    raise AssertionError(f"no caret to be seen in the name field {x, y, w, h} (screenshots in {run.out})")


def wait_checked(run, number, tries=60):
    """The log's last block once field `number` (a button) shows checked."""
    log = run.wait_log()
    for _ in range(tries):
        if "checked" in fields_of(log).get(number, {}).get("flags", ()):
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"field {number} checked expected: {fields_of(log).get(number)}")


def radio_word_and_digit(run):
    """A click on the word of a radio button or of the check box picks it (the buttons carry their
    words); a digit typed on the Sex radio button leaves the focus there, where it went on to the
    date of birth, whose text begins with it."""
    run.start(run.ini({}))
    wait_fields(run, 13)
    run.wait_quiet()
    fields = fields_of(run.wait_log())
    for number in (12, 13, 11):  # male, insured, female: each on the right end of its word
        x, y, w, h = fields[number]["client"]
        run.click(x + w - 4, y + h // 2)
        wait_checked(run, number)
    run.screenshot("picked")
    bx, by, bw, bh = fields[7]["client"]
    run.click(bx + 4, by + bh // 2)
    run.wait_quiet()
    run.type("1961-04-23")
    wait_text(run, 7, "1961-04-23")
    fx, fy, fw, fh = fields[11]["client"]
    run.click(fx + fw - 4, fy + fh // 2)
    run.wait_quiet()
    status = run.wait_log()["statusline"]["text"]
    expect("Sex: Space picks female" in status, f"on the female radio button: {status!r}")
    run.type("1")
    run.wait_quiet()
    log = run.wait_log()
    expect("Sex: Space picks female" in log["statusline"]["text"], f"still there: {log['statusline']}")
    expect(fields_of(log)[7].get("text", "").strip() == "1961-04-23", f"the date as it was: {fields_of(log)[7]}")
    expect("checked" in fields_of(log)[11]["flags"], "female still picked")


TESTS = {f.__name__: f for f in (first_form_fields, click_places_cursor, caret_seen_on_grey, radio_word_and_digit)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
