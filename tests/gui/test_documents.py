"""The sample's Documents form (F5) under wine64: the document tree control (TOVRA_TreeView.dll)
hosted in the real vntrun32.exe, filled from the sample practice database through Wine's odbc32
(the host's driver manager, with the tests' private ini files), its events answered by the
form's KSL; the word-processor control (wrdgate.ocx) behind the Letter button, driving the
stand-in word processor (vntwordproc.dll as "Word.Application"), and behind Edit picture, starting
the stand-in Paint (mspaint.exe, on Wine's search path) with its hook library (pichook.dll beside
the control). The three libraries are
registered in the prefix of the gui_documents fixture. What the KSL saw shows in the form's
fields (the window log), the tree's pictures on the X screen, the letter and the picture in the
stand-ins' journals (the files VNT_WORDPROC_JOURNAL, VNT_PAINT_JOURNAL and VNT_PICHOOK_JOURNAL
name).

    test_documents.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import os
import subprocess
import sys
import time

from gui_harness import SCREEN_H, SCREEN_W, main, wait_for, windows_path
from test_activex import journal_value, wait_value

YELLOW = (255, 255, 0)  # the cabinets' and folders' pictures in the tree's bitmap
WORD_BLUE = (32, 96, 224)  # the word-processor control's icon
# The state field once FilterApplied and then SqlRequest reached the form's KSL (each writes its
# half), in words for the user.
FILLED = "The practice's documents: click a label to open it, a document to select it."


def near(a, b, slack=8):
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def start(run):
    """The sample with the practice database as "vndocs", the letter template and the scanned
    picture on the search path, the stand-in Paint on Wine's, and the stand-ins' journals in the
    test's folder (Paint ends when the file "trigger" appears there; the hook library answers 7)."""
    odbc = run.build / "tests" / "controls" / "odbc"
    run.start(run.ini({}, folders=("sample/letters", "sample/scans")),
              env={"QDBDIR": windows_path(run.build) + "\\", "ODBCSYSINI": str(odbc),
                   "ODBCINI": str(odbc / "odbc.ini"), "VNT_WORDPROC_JOURNAL": windows_path(run.out / "journal.txt"),
                   "WINEPATH": windows_path(run.build / "platform" / "paint"),
                   "VNT_PAINT_JOURNAL": windows_path(run.out / "paint.txt"),
                   "VNT_PICHOOK_JOURNAL": windows_path(run.out / "hook.txt"),
                   "VNT_PAINT_TRIGGER": windows_path(run.out / "trigger"), "VNT_PAINT_TIMEOUT": "120000",
                   "VNT_PICHOOK_EXIT": "7"})


def field_text(log, number):
    return log.get(f"form.field.{number}", {}).get("text", "")


def open_documents(run):
    """The patient form, F5, the Documents form with the tree filled."""
    start(run)
    wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient", "the patient form")
    run.wait_quiet()
    run.keys("F5")
    log = wait_for(run, lambda b: b.get("form", {}).get("text") == "Documents" and "form.field.2.control" in b,
                   "the Documents form with its tree control")
    wait_for(run, lambda b: field_text(b, 5) == FILLED, "FilterApplied, then the answered SqlRequest")
    run.wait_quiet()
    return run.wait_log()


def cabinet_rows(screen, box):
    """The cabinets' rows in the tree: the tops of the runs of yellow in the leftmost column of
    the tree's pictures (the folders' pictures, yellow too, stand further right)."""
    x, y, w, h = box
    columns = [px for px in range(x, x + w // 2)
               if any(near(screen.pixel(px, py), YELLOW, 4) for py in range(y, y + h))]
    if not columns:
        return [], 0
    column = columns[0] + 2
    rows = []
    for py in range(y, y + h):
        if near(screen.pixel(column, py), YELLOW, 4):
            if not rows or py - rows[-1][1] > 1:
                rows.append([py, py])
            else:
                rows[-1][1] = py
    return [first for first, last in rows], columns[0]


def tree_filled(run):
    """F5 opens the Documents form: the control's SqlRequest reaches the form's KSL, which gives
    the folder statements (the state field says so, and that FilterApplied came); the cabinets
    show with their picture in the tree, the patients' cabinet opened on its seven patients."""
    log = open_documents(run)
    container, control = log["form.field.2"], log["form.field.2.control"]
    expect(container["class"] == "KWOBBactivex", f"the tree's widget is the container: {container}")
    for number in (1, 2, 3, 5):
        expect("visible" in log[f"form.field.{number}"]["flags"], f"field {number} shows: {log}")
    screen = run.screenshot("tree")
    rows, _ = cabinet_rows(screen, control["screen"])
    # Patients, then seven patients, then Insurances and Providers (the rest below the fold).
    expect(len(rows) >= 3, f"the cabinets' pictures in {control}: {rows}")
    pitch = (rows[1] - rows[0]) / 8
    expect(pitch == rows[2] - rows[1] and pitch >= 12, f"the patients' cabinet open on seven folders: {rows}")


def registered_without_display(run):
    """make run-win's way before the mend: the controls registered by a Wine server started
    without a display (regsvr32 run with DISPLAY unset, as the first programs of a fresh server),
    then the sample started on the display, on that server. Opening the Documents form hosts the
    tree control: it fills, and the program is still running afterwards (its window properties
    were keyed by local atoms, which the common controls could read as their own subclass data,
    and the control's own windows were subclassed a second time for the tooltip)."""
    prefix = run.prefix
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=str(prefix)), check=False)
    headless = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for library in ("controls/TOVRA_TreeView.dll", "controls/wrdgate.ocx", "platform/wordproc/vntwordproc.dll"):
        subprocess.run([str(run.source / "scripts" / "wine-run.sh"), str(prefix), "regsvr32", "/s",
                        windows_path(run.build / library)], env=headless, check=True, timeout=180)
    log = open_documents(run)
    run.screenshot("tree")
    expect("form.field.2.control" in log, f"the tree control hosted: {log.get('form.field.2')}")
    run.keys("Tab")
    run.wait_quiet()
    expect(not run.status_file.exists(), f"the program runs on:\n{run.output()}")
    wine = (run.out / "wine.txt").read_text(errors="replace") if (run.out / "wine.txt").exists() else ""
    expect("Unhandled exception" not in wine and "page fault" not in wine, f"no crash:\n{wine[-2000:]}")


def document_selected(run):
    """Clicks open a patient's folder and its document type (a click on a label toggles it) and
    select the document: DocumentSelected reaches the KSL, which shows the document's id."""
    log = open_documents(run)
    control = log["form.field.2.control"]
    rows, column = cabinet_rows(run.screenshot("tree"), control["screen"])
    pitch = rows[2] - rows[1]
    indent = (pitch * 19) // 16  # a level's indentation, as wide as a picture and its gap
    # Adams, Anna is the first patient; her one document (12) is a letter: each row's label is
    # clicked, a level further right than the one above.
    for level in (1, 2, 3):
        run.click(column + 16 + 20 + level * indent, rows[0] + level * pitch + pitch // 2 - 2)
        run.wait_quiet(1.0)
    log = wait_for(run, lambda b: field_text(b, 1).strip() == "12", "document 12 selected")
    run.screenshot("selected")
    return log


def document_number_typed(run):
    """A number typed in the Document field finds that document when the field is left, and the
    state line says so; a number no document has is said in words, the selection kept."""
    log = open_documents(run)
    x, y, w, h = log["form.field.1"]["screen"]
    for number, said in (("999", "No document has the number 999."), ("12", "Document 12 selected.")):
        run.click(x + w // 2, y + h // 2)
        run.keys("ctrl+a", "BackSpace")
        run.type(number)
        run.keys("Tab")
        wait_for(run, lambda b: field_text(b, 5).strip() == said, f"the state line after {number}")
        run.screenshot("typed-" + number)


def system_face(screen, log):
    """The system's button face, read from the status line right of its text (a native control
    that paints with it)."""
    x, y, w, h = log["statusline"]["screen"]
    return screen.pixel(x + w - 40, y + 3)


def form_shows_at(screen, word, face):
    """The word-processor control's place as the form shows it. The control is invisible while
    the program runs, so its place is the form's own face, like the form around it (no box);
    under another window, or with the form not drawn, something else is seen there."""
    x, y, w, h = word["screen"]
    points = [(px, py) for px in (x + 2, x + w - 3) for py in (y + 2, y + h - 3)] + [(max(x - 4, 0), y + h // 2)]
    return all(near(screen.pixel(px, py), face) for px, py in points)


def paint_windows():
    """The X windows shown whose title ends in " - Paint"."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", " - Paint$"],
                          capture_output=True, text=True).stdout.split()


SCAN_DARK = (16, 16, 16)  # the film's ground in the sample's scan (data/sample/scans/vnscan.txt)


def picture_edited(run):
    """Edit picture: the stand-in Paint opens on the sample's scan, maximised over the form, and
    shows it (the film's dark ground in its top left corner, not a blank canvas), with the hook
    library given its hook and Paint's window; while Paint is open the form waits, yet draws
    itself again where Paint uncovers it (Paint minimised: the form shows, its face at the
    invisible word control's place); once Paint is closed the form shows again, with the library's answer (7)
    in its state field."""
    log = open_documents(run)
    word = log["form.field.4.control"]
    screen = run.screenshot("before-picture")
    face = system_face(screen, log)
    expect(form_shows_at(screen, word, face), f"the form's face at the invisible word control {word}, no box")
    paint, hook = run.out / "paint.txt", run.out / "hook.txt"
    bx, by, bw, bh = log["form.field.6"]["screen"]
    run.click(bx + bw // 2, by + bh // 2)
    window = wait_value(paint, "window")
    scan = journal_value(paint, "arg 1") or ""
    expect(scan.lower().endswith("\\data\\sample\\scans\\vnscan.bmp"), f"the sample's scan:\n{paint.read_text()}")
    expect(wait_value(paint, "zoomed") == "1", f"Paint maximised:\n{paint.read_text()}")
    params = wait_value(hook, "params").split()
    expect(params[1] == window and params[0] != "0", f"SetParams got a hook and Paint's window {window}: {params}")
    found = []
    for _ in range(40):
        found = paint_windows()
        if found:
            break
        time.sleep(0.5)
    expect(found, "a window titled \"vnscan.bmp - Paint\" shown")
    size = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                          capture_output=True, text=True).stdout
    geometry = dict(line.split("=", 1) for line in size.split())
    # Maximised on the Wine desktop: as wide as it, and its height less at most a taskbar.
    expect(int(geometry["WIDTH"]) >= SCREEN_W and int(geometry["HEIGHT"]) >= SCREEN_H - 48,
           f"Paint's window fills the desktop: {geometry}")
    time.sleep(1.0)
    screen = run.screenshot("paint")
    expect(not form_shows_at(screen, word, face), "Paint's window in front of the form")
    expect(journal_value(paint, "picture") == "24 18", f"Paint read the scan:\n{paint.read_text()}")
    px, py = int(geometry["X"]), int(geometry["Y"])
    dark = [(x, y) for x in range(px, min(px + 160, SCREEN_W)) for y in range(py, min(py + 160, SCREEN_H))
            if near(screen.pixel(x, y), SCAN_DARK, 4)]
    expect(len(dark) > 100, f"the scan shown in Paint's top left corner ({len(dark)} of its dark pixels)")
    # Paint minimised from its window menu: the form, still waiting for it, draws itself again.
    run.keys("alt+space")
    time.sleep(0.5)
    run.keys("n")
    for _ in range(20):
        if not paint_windows():
            break
        time.sleep(0.5)
    run.wait_quiet()
    time.sleep(1.0)
    expect(form_shows_at(run.screenshot("paint-minimised"), word, face),
           "the form drawn again under Paint, its face at the word control's place")
    (run.out / "trigger").write_text("x")
    wait_value(paint, "end")
    answer = "Paint is closed (code 7)."
    log = wait_for(run, lambda b: field_text(b, 5) == answer, "the library's answer in the state field")
    expect(log.get("form", {}).get("text") == "Documents", f"the Documents form back: {log.get('form')}")
    expect(journal_value(hook, "exit") == "7", f"GetExitValue asked once Paint ended:\n{hook.read_text()}")
    for _ in range(20):
        if not paint_windows():
            break
        time.sleep(0.5)
    expect(not paint_windows(), "Paint's window gone")
    run.wait_quiet()
    expect(form_shows_at(run.screenshot("back"), word, face), "the form shown again")


def asked_after_paint(run, what):
    """The question of the patient form's typed work, once Paint has closed: No keeps the program."""
    log = wait_for(run, lambda b: "msgbox" in b or run.status_file.exists(), f"a question after {what}")
    expect("msgbox" in log and not run.status_file.exists(),
           f"{what} while Paint was open asks once Paint closes, not ends the program: {log.get('msgbox')}")
    run.screenshot(what.replace(" ", "-"))
    run.keys("n")
    wait_for(run, lambda b: "msgbox" not in b, f"the question gone after {what}")
    run.wait_quiet()
    expect(not run.status_file.exists(), f"the program runs on after No to {what}")


def closed_while_painting(run):
    """With a name typed on the patient form, the frame's close box clicked while Paint is open
    (the program waiting for it) is taken once Paint closes, and asks first, as Esc would: No
    keeps the program, with the Documents form. The same for the Documents window's close box,
    which goes back to the patient form and keeps what was typed there."""
    start(run)
    wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient", "the patient form")
    run.wait_quiet()
    run.type("Jones")
    wait_for(run, lambda b: field_text(b, 2).strip() == "Jones", "the name typed")
    run.keys("F5")
    wait_for(run, lambda b: b.get("form", {}).get("text") == "Documents" and "form.field.2.control" in b,
             "the Documents form")
    wait_for(run, lambda b: field_text(b, 5) == FILLED, "the tree filled")
    run.wait_quiet()
    paint = run.out / "paint.txt"
    for round, what in enumerate(("frame close box", "window close box")):
        log = run.wait_log()
        frame, form = log["frame"]["screen"], log["form"]["screen"]
        bx, by, bw, bh = log["form.field.6"]["screen"]
        run.click(bx + bw // 2, by + bh // 2)
        wait_value(paint, "window")
        for _ in range(40):
            if paint_windows():
                break
            time.sleep(0.5)
        run.keys("alt+space")
        time.sleep(0.5)
        run.keys("n")
        for _ in range(20):
            if not paint_windows():
                break
            time.sleep(0.5)
        time.sleep(1.0)
        x, y, w, h = frame if round == 0 else form
        run.click(x + w - 14, y + 13)
        time.sleep(1.0)
        (run.out / "trigger").write_text("x")
        wait_value(paint, "end")
        if round == 0:
            asked_after_paint(run, what)
            expect(run.wait_log().get("form", {}).get("text") == "Documents", "the Documents form kept")
            (run.out / "trigger").unlink()
            paint.unlink()
        else:
            log = wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient" or "msgbox" in b
                           or run.status_file.exists(), f"where {what} leads")
            expect(not run.status_file.exists(), f"{what} while Paint was open does not end the program")
            if "msgbox" in log:
                asked_after_paint(run, what)
            log = wait_for(run, lambda b: b.get("form", {}).get("text") == "Patient", "the patient form")
            expect(field_text(log, 2).strip() == "Jones", f"what was typed is kept: {field_text(log, 2)}")


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def letter_written(run):
    """Letter with the patient's document selected: the word-processor control invisible (the
    form's face at its place, no box), the stand-in word processor shown with the letter filled
    from the sample database (its journal), in front of the sample: the window in front (the
    window log's "foreground"), its page over the control's place.
    Once the form is clicked the letter goes behind it; a second click on Letter brings a letter to
    the front again."""
    log = document_selected(run)
    word = log["form.field.4.control"]
    screen = run.screenshot("before-letter")
    expect(form_shows_at(screen, word, system_face(screen, log)), f"the form's face at the invisible word control {word}")
    journal = run.out / "journal.txt"
    bx, by, bw, bh = log["form.field.3"]["screen"]
    run.click(bx + bw // 2, by + bh // 2)
    text = ""
    for _ in range(60):
        text = journal.read_text(errors="replace") if journal.exists() else ""
        if "Dear Adams, Anna," in text and "Follow-up" in text:
            break
        time.sleep(0.5)
    expect("Dear Adams, Anna," in text, f"the letter's name from the database:\n{text}")
    expect("(chart number 1001)" in text and "Document: Follow-up" in text, f"its chart and document:\n{text}")
    found = ""
    for _ in range(40):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Vellumcast Writer - vnletter"],
                               capture_output=True, text=True).stdout.strip()
        if found:
            break
        time.sleep(0.5)
    run.wait_quiet()
    run.screenshot("letter")
    expect(found != "", "the stand-in's window shown, found by its title")
    for attempt in (1, 2):
        log = wait_for(run, lambda b: b.get("foreground", {}).get("text", "").startswith("Vellumcast Writer"),
                       f"the letter's window in front (click {attempt})")
        run.wait_quiet()
        writer = log["foreground"]
        screen = run.screenshot(f"letter-front-{attempt}")
        expect(inside(word["screen"], writer["client"]), f"the letter {writer['client']} covers the icon {word}")
        if attempt == 1:
            # The form clicked again: the letter goes behind it, and Letter brings it forward.
            fx, fy, fw, fh = log["form"]["screen"]
            wx, wy, ww, wh = writer["screen"]
            corners = [(fx + 8, fy + fh - 8), (fx + fw - 8, fy + fh - 8), (fx + fw - 8, fy + 30), (fx + 8, fy + 30)]
            free = [(x, y) for x, y in corners if not (wx <= x < wx + ww and wy <= y < wy + wh)]
            expect(free, f"a place of the form {log['form']['screen']} beside the letter {writer['screen']}")
            run.click(*free[0])
            wait_for(run, lambda b: not b.get("foreground", {}).get("text", "").startswith("Vellumcast Writer"),
                     "the form in front once clicked")
            run.click(bx + bw // 2, by + bh // 2)


def writer_windows():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Vellumcast Writer - vnletter"],
                          capture_output=True, text=True).stdout.split()


def letter_keeps_its_keys(run):
    """Keys typed into the letter's window, a window of the in-process word processor, stay
    there: the Documents form does not jump in front, none of them reaches its fields (no
    "field is full"), and Space does not run Letter again (still one letter window)."""
    log = document_selected(run)
    journal = run.out / "journal.txt"
    bx, by, bw, bh = log["form.field.3"]["screen"]
    run.click(bx + bw // 2, by + bh // 2)
    for _ in range(60):
        if journal.exists() and "Dear Adams, Anna," in journal.read_text(errors="replace"):
            break
        time.sleep(0.5)
    log = wait_for(run, lambda b: b.get("foreground", {}).get("text", "").startswith("Vellumcast Writer"),
                   "the letter's window in front")
    run.wait_quiet()
    before = {what: entry.get("text", "") for what, entry in log.items() if what.startswith("form.field.")}
    letters = journal.read_text(errors="replace").count("Dear Adams, Anna,")
    wx, wy, ww, wh = log["foreground"]["client"]
    run.click(wx + ww // 2, wy + wh // 2)
    time.sleep(0.5)
    run.type("Extra")
    run.keys("space", "space")
    time.sleep(2)
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("typed-in-letter")
    front = log.get("foreground", {}).get("text", "")
    expect(front.startswith("Vellumcast Writer"), f"the letter stays in front: {front!r}")
    after = {what: entry.get("text", "") for what, entry in log.items() if what.startswith("form.field.")}
    changed = {what: (before.get(what), text) for what, text in after.items() if before.get(what) != text}
    expect(not changed, f"nothing typed reached the Documents form: {changed}")
    status = log.get("statusline", {}).get("text", "")
    expect("full" not in status, f"no message of a full field: {status!r}")
    expect(len(writer_windows()) == 1, f"still one letter window: {writer_windows()}")
    now = journal.read_text(errors="replace").count("Dear Adams, Anna,")
    expect(now == letters, f"Letter did not run again: {letters} letters before, {now} after")


def patient_rows(screen, control, column):
    """The tops of the runs of yellow (the folders' pictures) in one column of the tree, between
    the Patients cabinet and the next cabinet."""
    x, y, w, h = control
    cabinets, _ = cabinet_rows(screen, control)
    end = cabinets[1] if len(cabinets) > 1 else y + h
    rows, inside = [], False
    for py in range(y, end):
        yellow = near(screen.pixel(column, py), YELLOW, 4)
        if yellow and not inside:
            rows.append(py)
        inside = yellow
    return rows


def tree_filtered(run):
    """A name typed in the tree's filter box, then its funnel: the tree is filled again with the
    patients whose names begin with it ("Ada": Adams, Anna alone); a quote typed there is a
    character of the name, no error."""
    log = open_documents(run)
    control = log["form.field.2.control"]["screen"]
    rows, column = cabinet_rows(run.screenshot("tree"), control)
    pitch = rows[2] - rows[1]  # the closed cabinets below the open Patients, one row apart
    indent = (pitch * 19) // 16
    patients = column + indent
    before = patient_rows(run.screenshot("before"), control, patients)
    expect(len(before) > 3, f"the patients shown at first: {before}")
    x, y, w, h = control
    for text, wanted in (("Ada", 1), ("O'B", 1)):
        run.click(x + 40, y + 8)  # the filter box, along the control's top
        run.keys("End", *["BackSpace"] * 6)
        run.type(text)
        run.click(x + w - 12, y + 8)  # the funnel beside it
        shown = []
        for _ in range(40):
            run.wait_quiet()
            shown = patient_rows(run.screenshot("filtered-" + text.replace("'", "q")), control, patients)
            if len(shown) == wanted:
                break
            time.sleep(0.5)
        expect(len(shown) == wanted, f"{wanted} patient(s) for {text!r}: {shown} (before {before})")
        expect("msgbox" not in run.wait_log(), f"no error for {text!r}")


if __name__ == "__main__":
    sys.exit(main({"tree_filled": tree_filled, "document_selected": document_selected,
                   "document_number_typed": document_number_typed,
                   "registered_without_display": registered_without_display,
                   "letter_written": letter_written, "picture_edited": picture_edited,
                   "letter_keeps_its_keys": letter_keeps_its_keys, "tree_filtered": tree_filtered,
                   "closed_while_painting": closed_while_painting}))
