"""Fields as native controls under wine64: the sample's first form shows each text field as the
layer's own text control inside the form, a click into a field puts the runtime's cursor there,
so what is typed next lands in the clicked field, and each text field shows its own colours.

    test_field_controls.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys
import time

from gui_harness import grab_screen, main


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


def field_tooltip(run):
    """The mouse resting on the name field shows its tooltip (the field's tooltip property) in
    the application's tooltip window next to it; moving it onto the address shows that one's."""
    run.start(run.ini({}))
    log = wait_fields(run, 2)
    run.wait_quiet()
    for number, text in ((2, "The patient's family name, as on the insurance card"),
                         (3, "Street, town and postcode, one on each line")):
        x, y, w, h = fields_of(run.wait_log())[number]["screen"]
        run.xdotool("mousemove", x + w // 2, y + h // 2)
        time.sleep(0.3)
        run.xdotool("mousemove", x + w // 2 + 2, y + h // 2)
        tip = None
        for i in range(40):
            time.sleep(0.25)
            # The window log is written when the program next waits: a nudge of the mouse
            # inside the field (the tip stays up) makes it write one.
            run.xdotool("mousemove", x + w // 2 + 2 + i % 2, y + h // 2)
            time.sleep(0.25)
            tip = run.wait_log().get("tooltip", {})
            if "visible" in tip.get("flags", ()) and tip.get("text") == text:
                break
        expect(tip and "visible" in tip.get("flags", ()) and tip.get("text") == text,
               f"the tooltip of field {number} shown: {tip}")
        screen = run.screenshot(f"tooltip-{number}")
        tx, ty, tw, th = tip["screen"]
        expect(tw > 50 and th > 8, f"the tip has the size of its text: {tip}")
        expect(abs(ty - (y + h)) < 60 and abs(tx - x) < w + 60, f"the tip near the field {(x, y, w, h)}: {tip}")
        inside = screen.pixel(tx + 2, ty + th // 2)
        expect(not near(inside, BLACK_BASIC), f"the tip drawn over the form: {inside}")


def tab_replaces_text(run):
    """A field entered by Tab shows its text selected in its control, and what is typed replaces
    it: "Flat 2" over "12 High Street", not "Flat 212 High Street"."""
    run.start(run.ini({}))
    wait_fields(run, 3)
    run.wait_quiet()
    wait_text(run, 3, "12 High Street")
    run.keys("Tab")
    run.wait_quiet()
    run.screenshot("entered-by-tab")
    run.type("Flat 2")
    log = wait_text(run, 3, "Flat 2")
    run.screenshot("typed-over")
    expect(fields_of(log)[2].get("text", "").strip() == "Smith", f"the name as it was: {fields_of(log)[2]}")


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


GREEN_BASIC = (0, 128, 0)


def test_screens(run, app):
    """Starts the runtime on one of its test screens."""
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini({}), app=app, libs=[run.build / "data" / "system" / "vntrun4.lib", screens])


def field_recoloured(run):
    """A field's colour changed by a script (sm_chg_attr) shows at once: white on red becomes
    white on green when F5 runs the change."""
    test_screens(run, "trecolor")
    log = wait_fields(run, 2)
    run.wait_quiet()
    fx, fy, fw, fh = fields_of(log)[2]["client"]
    screen = run.screenshot("red")
    before = screen.pixel(fx + fw - 3, fy + fh // 2)
    expect(near(before, RED_BASIC), f"the field starts on its own red: {before}")
    run.keys("F5")
    seen = before
    for _ in range(40):
        run.wait_quiet(0.5)
        seen = grab_screen().pixel(fx + fw - 3, fy + fh // 2)
        if near(seen, GREEN_BASIC):
            break
    run.screenshot("green")
    expect(near(seen, GREEN_BASIC), f"the window shows the field's new colour: {seen}")


def inside(rect, outer):
    x, y, w, h = rect
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow + 1 and y + h <= oy + oh + 1


def tab_scrolls_into_view(run):
    """A form taller than the display scrolls: the tab key from the field at its top to the one
    near its bottom brings that field into the form window's client area. (The form window, sized
    to the display, may still reach below the frame's MDI area, which does not scroll with it.)"""
    test_screens(run, "tscroll")
    log = wait_fields(run, 2)
    run.wait_quiet()
    log = run.wait_log()
    client = log["form"]["client"]
    expect(inside(fields_of(log)[1]["screen"], client), f"the top field shows: {fields_of(log)[1]} {client}")
    expect(not inside(fields_of(log)[2]["screen"], client),
           f"the bottom field lies below the window at first: {fields_of(log)[2]} {client}")
    run.screenshot("top")
    run.keys("Tab")
    shown = None
    for _ in range(40):
        run.wait_quiet(0.5)
        log = run.wait_log()
        client = log["form"]["client"]
        shown = fields_of(log)[2]
        if inside(shown["screen"], client):
            break
    run.screenshot("scrolled")
    expect(inside(shown["screen"], client), f"the field the cursor went to is in view: {shown} {client}")


TESTS = {f.__name__: f for f in (first_form_fields, click_places_cursor, caret_seen_on_grey, field_tooltip,
                                  tab_replaces_text, radio_word_and_digit, field_recoloured, tab_scrolls_into_view)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
