"""ActiveX controls on screens under wine64: the test control (tests/bridge/win32/control),
registered in the prefix of the gui_activex fixture, hosted in a widget of the test screen
"taxctl" inside the real vntrun32.exe; the word-processor control editing a picture in the
stand-in Paint from the screen "twrdpic". What the control saw comes from its journal (the file
VNT_AX_JOURNAL names), where it is on the screen from the window log, its colour from the X
screen.

    test_activex.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys
import time

from gui_harness import main, windows_path


def near(a, b, slack=8):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def start(run, app="taxctl", options=None):
    journal = run.out / "journal.txt"
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini(options or {}), app=app, libs=[run.build / "data" / "system" / "vntrun4.lib", screens],
              env={"VNT_AX_JOURNAL": windows_path(journal)})
    return journal


def wait_entry(run, what, tries=80):
    log = run.wait_log()
    for _ in range(tries):
        if what in log:
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"{what} expected in the window log: {sorted(log)}")


def control_on_screen(run):
    """The control made from the widget's class id, given its ambient properties and its stored
    BackColor, fitted to its extent and painting itself red inside its container."""
    journal = start(run)
    log = wait_entry(run, "form.field.2.control")
    run.wait_quiet()
    log = run.wait_log()
    container, control = log["form.field.2"], log["form.field.2.control"]
    expect(container["class"] == "KWOBBactivex", f"the widget's window is the container: {container}")
    expect(container["client"][2:] == [96, 96], f"2540 HIMETRIC at 96 dpi: {container}")
    x, y, w, h = control["screen"]
    expect(w > 0 and h > 0, f"the control has a size: {control}")
    screen = run.screenshot("control")
    # The upper half is the control's own face; its edit window takes the lower half.
    for px, py in ((x + w // 4, y + h // 4), (x + 3 * w // 4, y + h // 8)):
        colour = screen.pixel(px, py)
        expect(near(colour, (255, 0, 0)), f"red at {px},{py} inside {control}: {colour}")
    text = journal.read_text(errors="replace") if journal.exists() else ""
    for line in ("client-site set", "ambient -709 11:1", "ambient -705 3:1024", "read BackColor 3:255", "verb -5"):
        expect(line in text.splitlines(), f"{line!r} in the control's journal:\n{text}")
    expect(text.index("client-site set") < text.index("load"), f"its site before the load:\n{text}")


def journal_lines(journal, prefix):
    text = journal.read_text(errors="replace") if journal.exists() else ""
    return [line for line in text.splitlines() if line.startswith(prefix)]


def wait_journal(run, journal, prefix, count, tries=40):
    for _ in range(tries):
        lines = journal_lines(journal, prefix)
        if len(lines) >= count:
            return lines
        run.wait_quiet(0.5)
    raise AssertionError(f"{count} journal lines {prefix!r} expected:\n{journal.read_text(errors='replace')}")


def focus_in_and_out(run):
    """Tab from the first field into the control: the control hears that its frame is active (the
    container's message filter installed); a click into the last field takes the focus out again,
    and the control hears that its frame is no longer active."""
    journal = start(run)
    log = wait_entry(run, "form.field.2.control")
    run.wait_quiet()
    before = len(journal_lines(journal, "frame-activate"))
    run.keys("Tab")
    lines = wait_journal(run, journal, "frame-activate", before + 1)
    expect(lines[-1] == "frame-activate 1", f"the control's frame active after Tab: {lines}")
    x, y, w, h = log["form.field.3"]["screen"]
    run.click(x + w // 2, y + h // 2)
    lines = wait_journal(run, journal, "frame-activate", len(lines) + 1)
    expect(lines[-1] == "frame-activate 0", f"no longer active once the focus left: {lines}")
    run.screenshot("focus")


def first_field_control(run):
    """A control as the first field of its form ("taxfirst"): the cursor starts in it, and the
    fields after it are shown all the same, the control painting itself green."""
    start(run, app="taxfirst")
    log = wait_entry(run, "form.field.1.control")
    run.wait_quiet()
    log = run.wait_log()
    screen = run.screenshot("first")
    for what in ("form.field.1", "form.field.1.control", "form.field.2", "form.field.3"):
        expect(what in log and "visible" in log[what]["flags"], f"{what} shown: {log.get(what)}")
    x, y, w, h = log["form.field.1.control"]["screen"]
    colour = screen.pixel(x + w // 2, y + h // 4)
    expect(near(colour, (0, 255, 0)), f"green inside {log['form.field.1.control']}: {colour}")


def current_screen(log):
    """The runtime's current screen, as the window log names it."""
    return log.get("screen", {}).get("text", "")


def open_top(run, key):
    """Opens "taxtop" over the control's form with the key's control string; the window log."""
    log = wait_entry(run, "form.field.2.control")
    run.wait_quiet()
    field = log["form.field.1"]["screen"]
    run.click(field[0] + field[2] // 2, field[1] + field[3] // 2)
    run.wait_quiet()
    run.keys(key)
    for _ in range(40):
        log = run.wait_log()
        if current_screen(log) == "taxtop":
            return log
        run.wait_quiet(0.5)
    raise AssertionError(f"taxtop on top after {key}: {log}")


def click_face(run, log, dx=3, dy=4):
    """A click at (dx, dy) of the control's own window, in its painted face (its upper half);
    its form is the one titled "Control", wherever it stands in the z-order."""
    form = next(what for what, entry in log.items() if entry.get("class") == "vntform" and entry.get("text") == "Control")
    x, y, _, _ = log[form + ".field.2.control"]["screen"]
    run.click(x + dx, y + dy)


def click_with_screen_on_top(run):
    """A sibling window over the control's form: a click into the control brings its form
    forward (packet 4132), puts the cursor into the control (4131), and reaches the control,
    whose Clicked event fires."""
    journal = start(run)
    log = open_top(run, "F5")
    events = len(journal_lines(journal, "event 1"))
    click_face(run, log)
    wait_journal(run, journal, "event 1", events + 1)
    lines = wait_journal(run, journal, "frame-activate", 1)
    expect(lines[-1] == "frame-activate 1", f"the cursor went into the control: {lines}")
    run.wait_quiet(2)
    log = run.wait_log()
    run.screenshot("sibling")
    expect(current_screen(log) == "taxctl", f"the control's screen came on top: {log}")


def click_under_modal_screen(run):
    """A plain (modal) window over the control's form: a click into the control is swallowed;
    the window on top stays there. Stacked windows open as MDI children here, so the frame stays
    enabled and Windows itself would hand the click on: the container is what holds it back."""
    journal = start(run, options={"StackedWindowType": "MDI"})
    log = open_top(run, "F6")
    events = len(journal_lines(journal, "event 1"))
    click_face(run, log)
    run.wait_quiet(3)
    log = run.wait_log()
    run.screenshot("modal")
    expect(len(journal_lines(journal, "event 1")) == events,
           f"no click reached the control:\n{journal.read_text(errors='replace')}")
    expect(current_screen(log) == "taxtop", f"the modal window stays on top: {log}")


def clicked_runs_script_handler(run):
    """Clicked(3, 4), bound on entry to a script procedure, writes the click into the last field
    and a file; events are frozen while it runs, and the word queued after it wakes the runtime
    so the field shows the new text with no further input."""
    journal = start(run)
    log = wait_entry(run, "form.field.2.control")
    run.wait_quiet()
    # The cursor in the control first: the click itself then queues nothing for the runtime.
    run.keys("Tab")
    wait_journal(run, journal, "frame-activate 1", 1)
    run.wait_quiet()
    click_face(run, log)
    answer = run.out / "taxctl.out"
    for _ in range(40):
        log = run.wait_log()
        if log.get("form.field.3", {}).get("text", "").strip() == "3 4":
            break
        run.wait_quiet(0.5)
    run.screenshot("handled")
    expect(log.get("form.field.3", {}).get("text", "").strip() == "3 4", f"the handler's text shown: {log}")
    expect(answer.exists() and answer.read_text().split() == ["3", "4"], "the handler's file holds 3 and 4")
    lines = journal.read_text(errors="replace").splitlines()
    after = lines[lines.index("event 1"):]
    expect("freeze 1" in after and "freeze 0" in after[after.index("freeze 1"):],
           f"events frozen around the handler: {lines}")


def wait_box(run, tries=80):
    """The window log once the runtime's message box is shown (the log gives its caption only;
    its text is on the screenshot)."""
    log = run.wait_log()
    for _ in range(tries):
        box = log.get("msgbox", {})
        if box and "visible" in box["flags"]:
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"a message box expected in the window log: {log}")


def controls_fault(run):
    """Controls that fault take nothing down ("taxfault"): the control whose Load faults (its
    stored Fault) brings up the COM status with the fault's text while its form is still being
    opened; the box is on the screen and takes Enter, then the form is shown with the control
    placed all the same. The button's call of the other control's Fault(2) brings up its divide
    by zero the same way, and the button's procedure goes on and writes the status into the
    last field."""
    journal = start(run, app="taxfault")
    log = wait_box(run)
    run.wait_quiet(1)
    screen = run.screenshot("load-fault")
    # The box is drawn over the empty MDI client: its face differs from the client's background.
    x, y, w, h = log["msgbox"]["screen"]
    left, top, width, height = log["mdiclient"]["screen"]
    face, background = screen.pixel(x + 6, y + h - 6), screen.pixel(left + width - 6, top + height - 6)
    expect(face != background, f"the box is on the screen ({face} inside it, {background} beside it)")
    expect("visible" not in log["form"]["flags"], f"the form is still being opened: {log['form']}")
    expect(journal_lines(journal, "fault load") == ["fault load 1"], "the Load faulted once")
    run.keys("Return")
    log = wait_entry(run, "form.field.2.control")
    run.wait_quiet()
    log = run.wait_log()
    expect("msgbox" not in log, f"the box is gone: {log}")
    expect("visible" in log["form"]["flags"] and "disabled" not in log["frame"]["flags"],
           f"the form is shown and the frame takes input again: {log['form']} {log['frame']}")
    x, y, w, h = log["form.field.3"]["screen"]
    run.click(x + w // 2, y + h // 2)
    wait_box(run)
    run.wait_quiet(1)
    run.screenshot("method-fault")
    run.keys("Return")
    for _ in range(40):
        log = run.wait_log()
        if log.get("form.field.4", {}).get("text", "").strip() == "went on -2147352567":
            break
        run.wait_quiet(0.5)
    run.screenshot("went-on")
    expect(log.get("form.field.4", {}).get("text", "").strip() == "went on -2147352567",
           f"the procedure went on after the fault: {log.get('form.field.4')}")
    expect(journal_lines(journal, "fault method") == ["fault method 2"], "the method faulted once")


def journal_value(path, word):
    """The rest of the first line of a stand-in's journal that starts with that word, or None."""
    lines = path.read_text(errors="replace").splitlines() if path.exists() else []
    for line in lines:
        if line == word or line.startswith(word + " "):
            return line[len(word) + 1:]
    return None


def wait_value(path, word, tries=60):
    for _ in range(tries):
        value = journal_value(path, word)
        if value is not None:
            return value
        time.sleep(0.5)
    raise AssertionError(f"{word!r} expected in {path}:\n{path.read_text(errors='replace') if path.exists() else ''}")


def edit_picture(run):
    """The word-processor control on the form "twrdpic": its button's KSL calls EditPicture on the
    path typed in. The stand-in Paint (found on Wine's search path) opens maximised on the whole
    path, the stand-in hook library beside the control gets its hook and Paint's window, and when
    Paint ends the library's value (7) comes back into the form."""
    paint, hook, trigger = run.out / "paint.txt", run.out / "hook.txt", run.out / "trigger"
    screens = run.build / "data" / "screens" / "vnttest.lib"
    env = {"WINEPATH": windows_path(run.build / "platform" / "paint"), "VNT_PAINT_JOURNAL": windows_path(paint),
           "VNT_PICHOOK_JOURNAL": windows_path(hook), "VNT_PAINT_TRIGGER": windows_path(trigger),
           "VNT_PICHOOK_EXIT": "7", "VNT_PAINT_TIMEOUT": "120000"}
    run.start(run.ini({}), app="twrdpic", libs=[run.build / "data" / "system" / "vntrun4.lib", screens], env=env)
    log = wait_entry(run, "form.field.3")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("form")
    # Invisible at run time: the control's window is there for its container, but not shown.
    control = log.get("form.field.2.control")
    expect(control is None or "visible" not in control["flags"], f"the control shows nothing: {control}")
    x, y, w, h = log["form.field.1"]["screen"]
    run.click(x + 4, y + h // 2)
    run.type("C:\\pics\\x ray.bmp")
    x, y, w, h = log["form.field.3"]["screen"]
    run.click(x + w // 2, y + h // 2)
    window = wait_value(paint, "window")
    params = wait_value(hook, "params").split()
    expect(params[1] == window and params[0] != "0", f"SetParams got a hook and Paint's window {window}: {params}")
    expect(journal_value(paint, "arg 1") == "C:\\pics\\x ray.bmp", f"the whole path:\n{paint.read_text()}")
    # The stub notes its window first and whether it is maximised just after.
    expect(wait_value(paint, "zoomed") == "1", f"Paint maximised:\n{paint.read_text()}")
    run.screenshot("paint")
    trigger.write_text("x")
    wait_value(paint, "end")
    for _ in range(40):
        answer = run.wait_log().get("form.field.4", {}).get("text", "").strip()
        if answer == "7":
            break
        run.wait_quiet(0.5)
    expect(answer == "7", f"the library's value in the form: {answer!r}")
    expect(journal_value(hook, "exit") == "7", f"GetExitValue asked once Paint ended:\n{hook.read_text()}")
    run.screenshot("answer")


if __name__ == "__main__":
    sys.exit(main({f.__name__: f for f in (control_on_screen, focus_in_and_out, first_field_control,
                                             click_with_screen_on_top, click_under_modal_screen,
                                             clicked_runs_script_handler, edit_picture, controls_fault)}))
