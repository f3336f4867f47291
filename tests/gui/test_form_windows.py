"""Form windows of the sample under wine64: the first form as an MDI child in the frame, its
labels and its framing box, the notes form in its place (its notes one word-wrapped text window
that takes what is typed, Enter a new line, Tab going on) and back with its deck of tab cards, the find window as a modal dialog
form; the Find button drawn with the 3-D look, opening the find window when clicked; the notes
form's visit type picked with the mouse from its drop-down list; the Billing card's chart and the
lab results grid; a DDE peer talking with the sample; text dragged from one field to another;
the patients list scrolling.

    test_form_windows.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import os
import shutil
import subprocess
import sys
import time

from gui_harness import main, windows_path, write_bmp

RED = (255, 0, 0)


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


def system_face(screen, log):
    """The system's button face (the sample's forms take it through the colour map): read from
    the status line, a native control that paints with it, right of its text."""
    x, y, w, h = log["statusline"]["screen"]
    return screen.pixel(x + w - 40, y + 3)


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
    # Inside the framing box, whose 3-D edge runs along the client's right and bottom edges.
    inside = screen.pixel(lx + lw - 8, ly + lh - 8)
    face = system_face(screen, log)
    expect(near(inside, face), f"the form's background at its bottom right: {inside}, the system's face {face}")
    outside = screen.pixel(cx + cw - 3, cy + ch - 3)
    expect(near(outside, RED), f"the MDI client outside the form: {outside}")


def notes_text(log):
    entry = field_entry(log, 3)  # the notes: one word-wrapped text window
    return entry, " ".join(entry.get("text", "").split())


def text_lines_shown(screen, client):
    """The lines of text drawn in a window's client area: runs of pixel rows holding text, pixels
    unlike the window's background (its commonest colour); the window's edges, lines across its
    whole width, are no text."""
    x, y, w, h = client
    pixels = [[screen.pixel(x + i, y + j) for i in range(w)] for j in range(h)]
    counts = {}
    for row in pixels:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    inked = [0 < sum(1 for p in row if not near(p, background, 48)) < w * 0.6 for row in pixels]
    # A row or two inside a line may hold no ink (between the dots of "i" and their stems).
    lines, blank = 0, 3
    for j in range(h):
        if inked[j]:
            lines += blank >= 3
            blank = 0
        else:
            blank += 1
    return lines


def wait_notes(run, wanted):
    """The notes' window and text once the text reads as wanted (or the last seen)."""
    for _ in range(60):
        notes, text = notes_text(run.wait_log())
        if text == wanted:
            break
        run.wait_quiet(0.5)
    return notes, text


def notes_and_back(run):
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    log = wait_forms(run, ["Notes"])
    expect(log["form"]["class"] == "vntform", f"the notes form: {log}")
    # The notes are one word-wrapped text, read from the screen manager.
    notes, text = notes_text(log)
    expect(notes["class"] == "KWOBBmultitext" and "visible" in notes["flags"], f"the notes' text window: {notes}")
    expect(text == "First visit. Blood pressure normal.", f"the notes' text: {text!r}")
    # The cursor starts in the notes: what is typed lands at the start of the text.
    run.type("Seen ")
    notes, text = wait_notes(run, "Seen First visit. Blood pressure normal.")
    run.screenshot("notes-typed")
    expect(text == "Seen First visit. Blood pressure normal.", f"typed at the start: {text!r}")
    # Enter starts a new line in the text: "Seen" stands on a line of its own, three lines in all.
    run.keys("Return")
    run.wait_quiet()
    lines = text_lines_shown(run.screenshot("notes-enter"), notes["client"])
    notes, text = notes_text(run.wait_log())
    expect(lines == 3 and text == "Seen First visit. Blood pressure normal.", f"Enter: {lines} lines, {text!r}")
    # Tab goes on to the cards, Shift+Tab comes back, and what is typed goes into the text again.
    run.keys("Tab")
    wait_field_text(run, "statusline", "Cards: the arrows, Ctrl-PgDn and Ctrl-PgUp; on Windows Ctrl-Tab, Ctrl-Shift-Tab")
    run.keys("shift+Tab")
    wait_field_text(run, "statusline", "The patient's notes: the text wraps; Enter starts a new line, Tab goes on")
    run.type("X")
    for _ in range(60):
        notes, text = notes_text(run.wait_log())
        if "X" in text:
            break
        run.wait_quiet(0.5)
    expect(text.replace("X", "", 1) == "Seen First visit. Blood pressure normal.", f"typed after coming back: {text!r}")
    run.keys("Escape")
    wait_forms(run, ["Patient"])
    run.screenshot("back")


def greyed_entries(log):
    bar = log.get("menubar", {})
    entries = int(bar.get("entries", "0"))
    greyed = {int(p) for p in bar.get("greyed", "").split(",") if p}
    return entries, greyed


def find_dialog(run):
    """The find window is a dialog form over the frame: while it is up the frame takes no input
    and its menu bar's entries show greyed; once it is closed they are as they were."""
    start_on_red(run)
    run.wait_quiet()
    entries, greyed_before = greyed_entries(run.wait_log())
    expect(entries > len(greyed_before), f"menu bar entries to use: {run.wait_log().get('menubar')}")
    run.keys("F2")
    log = wait_forms(run, ["Patient", "Find patient"])
    dialog = log["form.2"]
    expect(dialog["class"] == "vntdlg" and "modalframe" in dialog["flags"], f"a dialog form: {dialog}")
    expect("disabled" in log["frame"]["flags"], f"the frame waits: {log['frame']}")
    entries, greyed = greyed_entries(log)
    expect(greyed == set(range(entries)), f"every menu bar entry greyed while the frame waits: {log.get('menubar')}")
    expect("disabled" not in dialog["flags"], f"the dialog takes input: {dialog}")
    run.wait_quiet()
    screen = run.screenshot("find")
    # The dialog is seen on the screen: its background, below the title bar and between its
    # fields and the list, in the system's face as the sample's forms are.
    cx, cy, cw, ch = dialog["client"]
    label = log["form.2.field.0"]["screen"]  # the hint line at the bottom
    inside = screen.pixel(cx + cw - 6, label[1] - 4)
    face = system_face(screen, log)
    expect(near(inside, face), f"the find window's background: {inside}, the system's face {face}")
    run.keys("Escape")
    log = wait_forms(run, ["Patient"])
    expect("disabled" not in log["frame"]["flags"], f"the frame takes input again: {log['frame']}")
    expect(greyed_entries(log)[1] == greyed_before, f"the menu bar as before: {log.get('menubar')}")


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
    # The sample's button names the form's colour, which ends in the system's face: the face and
    # the edges are the system's (highlight, shadow); the outermost right column its frame colour.
    system = system_face(screen, log)
    expect(near(face, system) and face == screen.pixel(x + 3, y + 3), f"the face: {face}, the system's {system}")
    expect(sum(highlight) > sum(face), f"a light edge left of the face: {highlight} / {face}")
    expect(sum(shadow) < sum(face), f"a shaded edge right of the face: {shadow} / {face}")
    expect(frame not in (face, shadow, highlight), f"the frame outside the shadow: {frame}")
    expect(screen.pixel(x + 2, y) == highlight, "the top edge in the highlight")
    expect(screen.pixel(x + 2, y + h - 2) == shadow, "the bottom edge in the shadow")
    # A click on it opens the find window, as F2 does.
    run.click(x + w // 2, middle)
    wait_forms(run, ["Patient", "Find patient"])
    run.screenshot("find-button-clicked")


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


# The radio buttons and the check box carry their words themselves ("female", "male", "insured").
FIRST_FORM_LABELS = ["Vellumcast sample", "Today:", "Form:", "Name:", "Address:", "Phone:", "Born:", "Weight:",
                     "kg", "Height:", "cm", "Sex:", "Age:", "BMI:", "F6 Java greeting  F7 patients list  F9 list to patients.txt"]


def labels(log):
    return {entry.get("text"): entry for what, entry in log.items() if what.startswith("label.")}


def first_form_whole(run):
    """Every label a static window at its place with its text; the framing box's 3-D border."""
    log = start_on_red(run)
    run.wait_quiet()
    log = run.wait_log()
    form = log["form"]
    lx, ly, lw, lh = form["client"]
    shown = labels(log)
    for text in FIRST_FORM_LABELS:
        expect(text in shown, f"label {text!r} as a window: {sorted(shown)}")
        label = shown[text]
        expect(label["class"] == "Static" and "visible" in label["flags"], f"a visible static window: {label}")
        x, y, w, h = label["screen"]
        expect(w > 0 and h > 0 and x >= lx and y >= ly and x + w <= lx + lw and y + h <= ly + lh,
               f"{text!r} inside the form: {label}")
    # Labels of one column of the layout share their left edge, those of one row their top.
    expect(len({shown[t]["layout"][0] for t in ("Name:", "Address:", "Born:", "Sex:")}) == 1, "column 2 lines up")
    expect(len({shown[t]["layout"][1] for t in ("Born:", "Weight:", "kg", "Height:", "cm")}) == 1, "row 9 lines up")
    expect(shown["Name:"]["layout"][0] < shown["Phone:"]["layout"][0], "columns in order")
    box = log["graph.0"]
    expect(box["class"] == "box" and box["border"] == "11", f"the framing box, default border: {box}")
    bx, by, bw, bh = box["screen"]
    expect(box["layout"][:2] == [0, 0] and bw > lw * 0.9 and bh > lh * 0.9, f"the box frames the form: {box}")
    # Drawn in 3-D (the sample's forms have the 3-D look): no pen outline, an etched frame whose
    # highlight runs along the right and bottom edges with the shadow just inside it.
    expect(box["pen_style"] == "5", f"no pen outline in 3-D: {box}")
    screen = run.screenshot("first-form-whole")
    face = system_face(screen, log)
    for k in (1, 2, 3):
        x_mid, y_mid = bx + bw * k // 4, by + bh * k // 4
        for where, light, dark in (("right", (bx + bw, y_mid), (bx + bw - 1, y_mid)),
                                   ("bottom", (x_mid, by + bh), (x_mid, by + bh - 1))):
            if light[0] >= lx + lw or light[1] >= ly + lh:
                continue
            hi, lo = screen.pixel(*light), screen.pixel(*dark)
            expect(sum(hi) > sum(lo) and not near(lo, face), f"{where} edge at {dark}: {lo} under {hi}")


def tab_order(log):
    """The child windows, top first, of the form that holds the deck."""
    for what, entry in log.items():
        if what.startswith("zorder.") and "tab" in entry["text"].split("|"):
            return entry["text"].split("|")
    raise AssertionError(f"no form with a tab control: {log}")


def wait_card(run, current, tries=60):
    """The log's last block once the deck's current card is this one."""
    log = run.wait_log()
    for _ in range(tries):
        tab = log.get("tab.0")
        if tab and tab.get("current") == str(current):
            return log
        run.wait_quiet(0.5)
        log = run.wait_log()
    raise AssertionError(f"card {current} expected: {log.get('tab.0')}")


def expect_card_on_top(log, above, below):
    order = tab_order(log)
    tab = order.index("tab")
    for name in above:
        expect(order.index(name) < tab, f"{name} above the tab control: {order}")
    for name in below:
        expect(order.index(name) > tab, f"{name} below the tab control: {order}")


VISITS_FIELDS = ["f10", "f13", "f14"]
BILLING_FIELDS = ["f11", "f12", "f15"]


def poll_card(run, current, timeout=60):
    """The last block once the deck's current card is this one: polled without waiting for the
    log to settle (while a card other than the current field's is up, the program keeps syncing)."""
    end = time.time() + timeout
    while time.time() < end:
        blocks = run.blocks()
        if blocks and blocks[-1].get("tab.0", {}).get("current") == str(current):
            return blocks[-1]
        time.sleep(0.3)
    raise AssertionError(f"card {current} expected: {run.blocks()[-1].get('tab.0')}")


def click_tab(run, log, index):
    x, y, w, h = [int(v) for v in log["tab.0"][f"item{index}"].split(",")]
    run.click(x + w // 2, y + h // 2)


CARD_FIELDS = [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21]
CARD_LABELS = ["Visit type:", "Visit fee:", "Tests:", "Date", "Reason", "Total:"]


def expect_cards_below_tab_row(log):
    """Every window of a card lies on the card's page, below the tab row."""
    tab = log["tab.0"]
    row_bottom = max(int(tab[f"item{i}"].split(",")[1]) + int(tab[f"item{i}"].split(",")[3]) for i in (0, 1))
    seen = 0
    for what, entry in log.items():
        on_card = ((what.startswith("form.field.") and int(what.split(".")[2]) in CARD_FIELDS) or
                   (what.startswith("label.") and entry.get("text") in CARD_LABELS))
        if on_card:
            seen += 1
            y = entry["screen"][1]
            expect(y >= row_bottom, f"{what} at y {y} overlaps the tab row ending at {row_bottom}: {entry}")
    expect(seen >= len(CARD_FIELDS), f"the cards' windows in the log: {seen}")


def notes_deck(run):
    """The notes form's deck: one tab control with a tab per card, the current card's windows
    above it and the other card's below it, all of them below the tab row; Ctrl+Tab,
    Ctrl+Shift+Tab and a click on a tab raise a card."""
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    wait_forms(run, ["Notes"])
    run.wait_quiet()
    log = wait_card(run, 0)
    tab = log["tab.0"]
    expect(tab["class"] == "SysTabControl32" and tab["text"] == "Visits|Billing", f"the deck's tabs: {tab}")
    expect("visible" in tab["flags"] and tab["selected"] == "0", f"shown, Visits selected: {tab}")
    expect_card_on_top(log, VISITS_FIELDS, BILLING_FIELDS)
    expect_cards_below_tab_row(log)
    run.screenshot("visits")
    # From the keyboard: Ctrl+Tab is the next card and Ctrl+Shift+Tab the previous one.
    run.keys("ctrl+Tab")
    log = poll_card(run, 1)
    expect(log["tab.0"]["selected"] == "1", f"Billing selected by Ctrl+Tab: {log['tab.0']}")
    expect_card_on_top(log, BILLING_FIELDS, VISITS_FIELDS)
    run.keys("ctrl+shift+Tab")
    log = poll_card(run, 0)
    expect(log["tab.0"]["selected"] == "0", f"Visits selected by Ctrl+Shift+Tab: {log['tab.0']}")
    expect_card_on_top(log, VISITS_FIELDS, BILLING_FIELDS)
    click_tab(run, log, 1)
    log = poll_card(run, 1)
    expect(log["tab.0"]["selected"] == "1", f"Billing selected: {log['tab.0']}")
    expect_card_on_top(log, BILLING_FIELDS, VISITS_FIELDS)
    run.screenshot("billing")
    click_tab(run, log, 0)
    log = poll_card(run, 0)
    expect(log["tab.0"]["selected"] == "0", f"Visits selected again: {log['tab.0']}")
    expect_card_on_top(log, VISITS_FIELDS, BILLING_FIELDS)
    # On a tab (Shift+Tab from the card's first field) the status line names the keys that raise
    # cards here: Ctrl-PgDn, which does in a terminal, clears the field on Windows.
    run.wait_quiet()
    run.keys("shift+Tab")
    run.wait_quiet()
    status = run.wait_log()["statusline"]["text"]
    expect("Ctrl-Tab" in status and "Ctrl-Shift-Tab" in status, f"the card keys of Windows named: {status!r}")


def wait_field_text(run, what, text, tries=60):
    """The log's last block once that window shows the text (its trailing blanks aside)."""
    for _ in range(tries):
        try:
            log = run.wait_log()
        except AssertionError:
            log = {}
        if log.get(what, {}).get("text", "").rstrip() == text:
            return log
        time.sleep(0.5)
    raise AssertionError(f"{what} showing {text!r} expected: {log.get(what)}")


class Peer:
    """The DDE peer of our own (vnttest_ddepeer.exe) on the run's desktop: command lines appended
    to its commands file, one answer line each in its answers file."""

    def __init__(self, run):
        self.dir = run.out / "peer"
        self.dir.mkdir()
        self.commands = self.dir / "commands.txt"
        self.answers = self.dir / "answers.txt"
        self.commands.write_bytes(b"")
        self.asked = 0

    def next_answer(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            lines = self.answers.read_text(errors="replace").splitlines() if self.answers.exists() else []
            if len(lines) > self.asked:
                self.asked += 1
                return lines[self.asked - 1]
            time.sleep(0.1)
        raise AssertionError(f"the peer did not answer ({self.dir})")

    def ask(self, command):
        with open(self.commands, "ab") as f:
            f.write(command.encode() + b"\r\n")
        return self.next_answer()

    def ask_until(self, command, expected, tries=40):
        answer = None
        for _ in range(tries):
            answer = self.ask(command)
            if answer == expected:
                return answer
            time.sleep(0.25)
        raise AssertionError(f"{command}: {expected!r} expected, the peer got {answer!r}")


def dde_peer(run):
    """Another program talks DDE with the running sample, in both roles: it reads a field's
    occurrences as text and XlTable, pokes an array and is fed its new data by an advise loop,
    has paths as topics and an outside command refused; the runtime links two fields to it (by
    a script call and by a pasted "Link", whose unsafe form is refused), is fed its changes, and
    after a restart makes the pasted link again from the ini file when the field's window is
    made."""
    service, peer_service = f"VntDde{os.getpid()}", f"VntPeer{os.getpid()}"
    ini = run.ini({"FrameTitle": service})
    peer = Peer(run)
    runtime = [windows_path(run.build / "vntrun32.exe"), "-ini", windows_path(ini)]
    for lib in (run.build / "data" / "system" / "vntrun4.lib", run.build / "data" / "sample" / "sample.lib"):
        runtime += ["--lib", windows_path(lib)]
    runtime += ["--app", "vnmain"]
    logs = [run.out / "gui1.log", run.out / "gui2.log"]
    # One desktop for both: the peer in the background, then the sample twice with one ini file.
    peer_program = [windows_path(run.build / "tests" / "vnttest_ddepeer.exe"), windows_path(peer.dir), service,
                    peer_service]
    lines = ["@echo off", 'start "" /b ' + " ".join(f'"{a}"' for a in peer_program)]
    for i, log in enumerate(logs, 1):
        lines.append(" ".join(f'"{a}"' for a in runtime + ["--gui-log", windows_path(log)]) +
                     f' > "{windows_path(run.out / f"stdout{i}.txt")}" 2> "{windows_path(run.out / f"stderr{i}.txt")}"')
        lines.append(f'echo %ERRORLEVEL% > "{windows_path(run.out / f"status{i}.txt")}"')
    batch = run.out / "dde.bat"
    batch.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    command = [str(run.source / "scripts" / "wine-run.sh"), str(run.build / "wine"), "explorer",
               f"/desktop={run.name},1024x768", "cmd", "/c", windows_path(batch)]
    run.process = subprocess.Popen(command, cwd=run.out, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
    run.log, run.status_file = logs[0], run.out / "status1.txt"
    expect(peer.next_answer() == "ready", "the peer starts")
    wait_forms(run, ["Patient"])

    # Server: topics that are paths are refused; a field's occurrences as text and XlTable.
    for topic in ("..\\x", "C:\\x", "a/b"):
        expect(peer.ask(f"connect {topic}") == "refused", f"topic {topic} refused")
    expect(peer.ask("connect vnmain") == "connected", "the first form's topic")
    expect(peer.ask("text address") == "12 High Street\\r\\n\\r\\n\\r\\n\\x00", "the address as text")
    expect(peer.ask("xltable address") ==
           "\\x10\\x00\\x04\\x00\\x03\\x00\\x01\\x00\\x02\\x00\\x11\\x00\\x0E12 High Street\\x00\\x00",
           "the address as XlTable")
    # An advise loop on the address, then a poke of two occurrences: both set, the peer fed.
    expect(peer.ask("advise address") == "advising", "advise loop started")
    expect(peer.ask("poke address x\\ty") == "acked", "the poke taken")
    expect(peer.ask("advised 20") == "x\\r\\ny\\r\\n\\r\\n\\x00", "the new address fed to the peer")
    # An outside command while SMEXTCMDS allows none: refused.
    expect(peer.ask("execute !echo outside") == "not processed", "a command from outside refused")
    wait_field_text(run, "statusline", "A command sent by another program was refused: !echo outside")

    # Client: a script links a field to the peer; a pasted "Link" with "]" in its topic is refused
    # and leaves the ini file alone; a sound one links and is saved.
    expect(peer.ask(f'execute ^sm_dde_client_connect_hot("{peer_service}", "Sheet", "R1C1", "patient_name")') ==
           "acked", "the link's script call queued")
    peer.ask_until("text patient_name", "42\\r\\n\\x00")
    expect(peer.ask("link She]et") == "linked", "a bad link on the clipboard")
    expect(peer.ask('execute ^sm_dde_client_paste_link_hot("weight")') == "acked", "the paste queued")
    # The paste only waits in the runtime's queue: the clipboard changes once it has run (the
    # message queued behind it is shown).
    expect(peer.ask('execute ^sm_d_msg_line("weight pasted", 7)') == "acked", "the message queued")
    wait_field_text(run, "statusline", "weight pasted")
    expect(peer.ask("link") == "linked", "a link on the clipboard")
    expect(peer.ask('execute ^sm_dde_client_paste_link_hot("height")') == "acked", "the paste queued")
    peer.ask_until("text height", "42\\r\\n\\x00")
    text = ini.read_text(errors="replace")
    expect(f"vnmain!height={peer_service}|Sheet!R1C1" in text and "She]et" not in text and "weight" not in text,
           f"only the sound link saved: {text!r}")
    # The peer's new value reaches both hot links.
    expect(peer.ask("value 77") == "posted", "a new value")
    peer.ask_until("text patient_name", "77\\r\\n\\x00")
    peer.ask_until("text height", "77\\r\\n\\x00")
    run.screenshot("linked")
    expect(peer.ask("execute ^qm_appclose()") == "acked", "the close queued")
    status = run.wait_exit()
    expect(status == 0, f"the first run's status {status}")

    # A new start: the height field's window is made and its saved link made again. The name
    # field's link came from a script: not saved.
    run.log, run.status_file = logs[1], run.out / "status2.txt"
    wait_field_text(run, "form.field.9", "77")
    expect(wait_field_text(run, "form.field.2", "Smith"), "the script's link was not saved")
    run.screenshot("restored")
    # The link changed the height: the form asks before it ends, as for anything typed; Yes.
    left, top, width, height = run.wait_log()["mdiclient"]["client"]
    run.click(left + width // 2, top + height // 2)
    run.keys("alt+F4")
    poll_log(run, lambda b: "msgbox" in b, "the question before the end")
    run.keys("y")
    status = run.wait_exit()
    expect(status == 0, f"the second run's status {status}")
    peer.ask("quit")


def form_fields(log):
    return {int(what[len("form.field."):]): entry for what, entry in log.items() if what.startswith("form.field.")}


def wait_texts(run, expected, tries=60):
    """The log's last block once these fields show these texts (trailing blanks aside)."""
    for _ in range(tries):
        log = run.wait_log()
        got = {n: form_fields(log).get(n, {}).get("text", "").rstrip() for n in expected}
        if got == expected:
            return log
        run.wait_quiet(0.5)
    raise AssertionError(f"fields showing {expected} expected, they show {got}")


def drag(run, start, end, keys=()):
    """Presses the left button at start, moves there to end in steps, releases it, with the
    keys held throughout."""
    for key in keys:
        run.xdotool("keydown", key)
    run.xdotool("mousemove", *start)
    time.sleep(0.2)
    run.xdotool("mousedown", 1)
    time.sleep(0.2)
    for i in range(1, 9):
        run.xdotool("mousemove", start[0] + (end[0] - start[0]) * i // 8, start[1] + (end[1] - start[1]) * i // 8)
        time.sleep(0.1)
    run.xdotool("mouseup", 1)
    for key in keys:
        run.xdotool("keyup", key)


def drag_between_fields(run):
    """Text dragged with the mouse from one field of the first form to another through OLE drag
    and drop: a plain drag moves the selection (the source field loses it), one with Ctrl held
    copies it."""
    start_on_red(run)
    run.wait_quiet()
    fields = form_fields(run.wait_log())
    name, second, third = fields[2]["client"], fields[4]["client"], fields[5]["client"]
    middle = lambda rect, x: (rect[0] + x, rect[1] + rect[3] // 2)
    # "Smith" selected in the name (the cursor at its start, then Shift+End), dragged into the
    # empty second address line.
    run.click(*middle(name, 4))
    run.wait_quiet()
    run.keys("shift+End")
    run.wait_quiet()
    drag(run, middle(name, 12), middle(second, 20))
    wait_texts(run, {2: "", 4: "Smith", 5: ""})
    run.screenshot("moved")
    run.click(*middle(second, 4))
    run.wait_quiet()
    run.keys("shift+End")
    run.wait_quiet()
    drag(run, middle(second, 12), middle(third, 20), keys=("ctrl",))
    wait_texts(run, {2: "", 4: "Smith", 5: "Smith"})
    run.screenshot("copied")


def poll_log(run, check, what, timeout=60):
    """The last block once check accepts it, polled without waiting for the log to settle."""
    end, last = time.time() + timeout, None
    while time.time() < end:
        blocks = run.blocks()
        if blocks:
            last = blocks[-1]
            if check(last):
                return last
        time.sleep(0.3)
    raise AssertionError(f"{what}: {last}")


def rect_of(entry, key):
    return [int(v) for v in entry[key].split(",")]


def read_ppm(path):
    """Width, height and rows of (r, g, b) of a binary PPM; None while it is being written."""
    data = path.read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    width, height = int(fields[1]), int(fields[2])
    body = data[at:]
    if fields[0] != b"P6" or len(body) < width * height * 3:
        return None
    rows = [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def billing_chart(run):
    """The Billing card's chart: a "graphchart" window at the chart's box, shown once its card is
    up, whose bars have the colours the chart library's PPM of the same chart at the same size
    has at the same places."""
    run.keys("ctrl+Tab")
    log = poll_log(run, lambda l: "ppm" in l.get("chart.0", {}) and "visible" in l["chart.0"]["flags"],
                   "the chart drawn and shown on the Billing card")
    chart = log["chart.0"]
    expect(chart["class"] == "graphchart" and chart["layout"] == rect_of(chart, "area"), f"the chart window: {chart}")
    x, y, w, h = chart["client"]
    expect(w > 100 and h > 50, f"the chart's size: {chart}")
    run.wait_quiet()
    screen = run.screenshot("chart")
    for _ in range(20):
        picture = read_ppm(run.out / chart["ppm"])
        if picture:
            break
        time.sleep(0.3)
    expect(picture and picture[:2] == (w, h), f"the PPM of the chart at the window's size: {chart}")
    # The bars' insides: pixels amid a 5 x 5 block of one colour other than the background
    # (text, whose shapes the two pictures draw with their own fonts, has no such blocks).
    rows = picture[2]
    counts = {}
    for row in rows:
        for rgb in row:
            counts[rgb] = counts.get(rgb, 0) + 1
    background = max(counts, key=counts.get)
    bars = [(px, py, rgb) for py in range(2, h - 2) for px in range(2, w - 2)
            for rgb in (rows[py][px],)
            if rgb != background and all(rows[py + dy][px + dx] == rgb for dy in range(-2, 3) for dx in range(-2, 3))]
    expect(len(bars) > 500, f"the PPM has bars: {len(bars)} pixels inside them")
    wrong = [(px, py, rgb, screen.pixel(x + px, y + py)) for px, py, rgb in bars
             if not near(rgb, screen.pixel(x + px, y + py))]
    expect(len(wrong) * 50 <= len(bars), f"{len(wrong)} of {len(bars)} bar pixels differ, e.g. {wrong[:5]}")


def billing_clicked(run):
    """One click on the Billing tab of a fresh notes form shows the card with its chart drawn
    (the chart library's bars on the screen), and the card's labels stand on the page in its
    colour, not in boxes of the form's."""
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    log = wait_forms(run, ["Notes"])
    run.wait_quiet()
    log = run.wait_log()
    x, y, w, h = [int(v) for v in log["tab.0"]["item1"].split(",")]
    run.click(x + w // 2, y + h // 2)
    log = poll_log(run, lambda l: "visible" in l.get("chart.0", {}).get("flags", ()) and l["tab.0"].get("current") == "1",
                   "the chart shown after one click on Billing")
    run.wait_quiet()
    log = run.wait_log()
    screen = run.screenshot("billing-clicked")
    chart = log["chart.0"]
    cx, cy, cw, ch = chart["client"]
    picture = None
    for _ in range(20):
        picture = read_ppm(run.out / chart["ppm"])
        if picture:
            break
        time.sleep(0.3)
    expect(picture and picture[:2] == (cw, ch), f"the PPM of the chart at the window's size: {chart}")
    rows = picture[2]
    background = max({rgb for row in rows for rgb in row}, key=lambda c: sum(r.count(c) for r in rows))
    bars = [(px, py, rows[py][px]) for py in range(2, ch - 2, 3) for px in range(2, cw - 2, 3)
            if rows[py][px] != background and all(rows[py + dy][px + dx] == rows[py][px]
                                                    for dy in range(-2, 3) for dx in range(-2, 3))]
    expect(len(bars) > 30, f"the PPM has bars: {len(bars)}")
    drawn = sum(1 for px, py, rgb in bars if near(rgb, screen.pixel(cx + px, cy + py)))
    expect(drawn * 10 >= len(bars) * 9, f"the bars on the screen: {drawn} of {len(bars)}")
    # The page's colour, at the card's bottom right corner, and inside each card label.
    tx, ty, tw, th = log["tab.0"]["client"]
    page = screen.pixel(tx + tw - 8, ty + th - 8)
    on_card = [entry for what, entry in log.items()
               if what.startswith("label.") and entry.get("text") in ("Visit fee:", "Tests:", "Total:")]
    expect(len(on_card) == 3, f"the Billing card's labels: {on_card}")
    for label in on_card:
        lx, ly, lw, lh = label["screen"]
        inside = screen.pixel(lx + lw - 2, ly + 1)
        expect(near(inside, page, 4), f"{label.get('text')!r} on the page's colour {page}: {inside}")


def grid_columns(log):
    return [column.split("|") for column in log["gridvalues.0"]["text"].split(";")]


def lab_grid(run):
    """The lab results: a "GRIDO32" window at the grid's area, its titles and first rows as the
    control asked for them, data cells in the window colour; a click on a value cell opens its
    editor (the layer's text control, without an edge) with the cell's text, and End, Backspaces,
    "5.4" and Enter store 5.4 in that occurrence; a click on a column title is the grid's heading
    click of that column."""
    run.keys("F8")
    poll_log(run, lambda l: "visible" in l.get("grid.0", {}).get("flags", ()), "the lab results grid")
    run.wait_quiet()
    log = run.wait_log()
    grid = log["grid.0"]
    expect(grid["class"] == "GRIDO32" and grid["layout"] == rect_of(grid, "area"), f"the grid window: {grid}")
    rows = [[text.strip() for text in row.split("|")] for row in log["gridcells.0"]["text"].split(";")]
    expect(rows[0] == ["Date", "Test", "Value", "Unit"], f"the titles: {rows}")
    expect(rows[1] == ["2026-11-02", "Haemoglobin", "13.8", "g/dL"], f"the first row: {rows}")
    screen = run.screenshot("labs")
    ux, uy, uw, uh = rect_of(grid, "r3c4")
    inside = screen.pixel(ux + uw - 4, uy + uh // 2)
    expect(near(inside, (255, 255, 255), 4), f"a data cell in the window colour: {inside}")

    vx, vy, vw, vh = rect_of(grid, "r2c3")
    run.click(vx + 3, vy + vh // 2)
    log = poll_log(run, lambda l: l.get("gridedit.0", {}).get("text", "").strip() == "6.1",
                   "the cell's editor over the clicked cell, with its text")
    ex, ey = log["gridedit.0"]["screen"][:2]
    expect(abs(ex - vx) <= 2 and abs(ey - vy) <= 2, f"the editor at the cell: {log['gridedit.0']} / {(vx, vy)}")
    # No edge of its own inside the cell: an edge left less than a line's height for the text.
    edit_screen, edit_client = log["gridedit.0"]["screen"], log["gridedit.0"]["client"]
    expect(edit_client == edit_screen, f"the editor's whole cell for its text: {log['gridedit.0']}")
    # The values are kept from clearing (Ctrl+Del erases nothing here): the text is taken back.
    run.keys("End", "BackSpace", "BackSpace", "BackSpace")
    run.type("5.4")
    run.keys("Return")
    log = poll_log(run, lambda l: grid_columns(l)[2][1] == "5.4", "occurrence 2 of the value holds 5.4")
    run.screenshot("typed")

    tx, ty, tw, th = rect_of(log["grid.0"], "r0c2")
    run.click(tx + tw // 2, ty + th // 2)
    log = poll_log(run, lambda l: l["grid.0"].get("heading") == "2", "the heading click of the test column")
    expect(grid_columns(log)[2][1] == "5.4", f"the value kept: {grid_columns(log)}")
    run.screenshot("title-clicked")


def editor_row(log):
    """The occurrence whose value cell the open in-place editor covers (None when no cell does)."""
    grid, editor = log["grid.0"], log.get("gridedit.0")
    if not editor or "visible" not in editor["flags"]:
        return None
    ex, ey = editor["screen"][:2]
    for key, value in grid.items():
        if key.startswith("r") and key.endswith("c3") and key != "r0c3":
            x, y, w, h = [int(v) for v in value.split(",")]
            if abs(ex - x) <= 2 and abs(ey - y) <= 2:
                return int(key[1:-2])
    return None


def lab_grid_scrolled(run):
    """The lab grid's editor goes with its cell when the grid scrolls: after PgDn (and back with
    PgUp) it covers the value of the row the cursor is on, and what is typed lands there."""
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    wait_forms(run, ["Notes"])
    run.wait_quiet()
    run.keys("F8")
    poll_log(run, lambda l: "visible" in l.get("grid.0", {}).get("flags", ()), "the lab results grid")
    run.wait_quiet()
    run.keys("Down", "Down")
    poll_log(run, lambda l: l["grid.0"].get("edit") == "3,3", "the editor on the third value")
    run.keys("Next")
    log = poll_log(run, lambda l: l["grid.0"].get("top") != "1", "the grid scrolled by PgDn")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("scrolled")
    edit = int(log["grid.0"]["edit"].split(",")[0])
    expect(editor_row(log) == edit, f"the editor on row {edit}, it covers row {editor_row(log)}: {log['grid.0']}")
    before = grid_columns(log)[2]
    run.keys("End")
    run.type("9")
    log = poll_log(run, lambda l: grid_columns(l)[2] != before, "a value changed by the typed 9")
    run.wait_quiet()
    log = run.wait_log()
    after = grid_columns(log)[2]
    changed = [i + 1 for i, (a, b) in enumerate(zip(before, after)) if a != b]
    shown = editor_row(log)
    expect(changed == [shown] and after[shown - 1] == before[shown - 1] + "9",
           f"the 9 lands in the row the editor shows in ({shown}): {before} -> {after}")
    run.screenshot("typed-after-scroll")
    run.keys("Up", "Prior")
    log = poll_log(run, lambda l: l["grid.0"].get("top") == "1", "the grid back at its top by PgUp")
    run.wait_quiet()
    log = run.wait_log()
    edit = int(log["grid.0"]["edit"].split(",")[0])
    expect(editor_row(log) == edit and log["gridedit.0"]["text"].strip() == grid_columns(log)[2][edit - 1],
           f"after PgUp the editor on row {edit} with its value: {log['gridedit.0']} / {log['grid.0']}")
    run.screenshot("back-up")


def lab_grid_pages(run):
    """The lab grid's PgUp on its first page says so without a message box, and the key after it
    is acted on: PgDn shows the next page, five rows on (it moved one)."""
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    wait_forms(run, ["Notes"])
    run.wait_quiet()
    run.keys("F8")
    poll_log(run, lambda l: "visible" in l.get("grid.0", {}).get("flags", ()), "the lab results grid")
    run.wait_quiet()
    run.keys("Prior")
    run.wait_quiet(1)
    log = run.wait_log()
    expect("msgbox" not in log, f"no message box: {log.get('msgbox')}")
    run.keys("Next")
    log = poll_log(run, lambda l: l.get("grid.0", {}).get("top") == "5", "the next page: Potassium (5) on top")
    expect("msgbox" not in log, f"no message box: {log.get('msgbox')}")
    run.screenshot("paged")


def grid_and_chart(run):
    start_on_red(run)
    run.wait_quiet()
    run.keys("F3")
    wait_forms(run, ["Notes"])
    run.wait_quiet()
    billing_chart(run)
    lab_grid(run)


def patients_list_scrolls(run):
    """The patients list (F7, the clinic database's 30 patients in rows of their own windows)
    scrolls: Down on the last row brings the next patient up under the cursor, which stays on
    that row; a saved patient's number takes no typing, the name entered by Tab shows selected and
    typing replaces it; PgDn shows the next twelve. On a copy of the clinic database: other
    tests open it at the same time."""
    shutil.copy(run.build / "vnclinic", run.out / "vnclinic")
    run.start(run.ini({}), env={"QDBDIR": windows_path(run.out) + "\\"})
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F7")
    first, last = 1, 67  # the number's first and twelfth rows
    wait_texts(run, {first: "1001", last: "1011"})
    run.keys(*["Down"] * 12)
    wait_texts(run, {first: "1002", last: "1012"})
    # A saved patient keeps the number; the name entered by Tab is replaced by what is typed.
    run.type("9")
    run.keys("Tab")
    run.type("Adams")
    wait_texts(run, {first: "1002", 61: "1011", last: "1012", last + 1: "Adams"})
    run.keys("Next")
    wait_texts(run, {first: "1013", last: "1023"})


def scroll_bars(log):
    return {what: entry for what, entry in log.items() if entry.get("class", "").lower() == "scrollbar"}


def bar_inside_form(log):
    (_, bar), = scroll_bars(log).items()
    bx, _, bw, _ = bar["screen"]
    fx, _, fw, _ = log["form"]["client"]
    return fx <= bx and bx + bw <= fx + fw


def patients_list_scroll_bar(run):
    """The patients list (F7) shows twelve of the clinic's 30 patients with a scroll bar beside
    it, as the window system shows more than fits: one bar for the six columns that scroll
    together, right of the last one, its thumb a page long. A click on the bar below its thumb
    scrolls the list a page; a click on its lower arrow a row. On a copy of the clinic database."""
    shutil.copy(run.build / "vnclinic", run.out / "vnclinic")
    run.start(run.ini({}), env={"QDBDIR": windows_path(run.out) + "\\"})
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F7")
    first, last = 1, 67
    log = wait_texts(run, {first: "1001", last: "1011"})
    log = poll_log(run, lambda b: len(scroll_bars(b)) == 1, "one scroll bar beside the list")
    # The list's last column ends at the form's right edge: the window grows to show the whole
    # bar, not a bar cut by its edge.
    log = poll_log(run, lambda b: len(scroll_bars(b)) == 1 and bar_inside_form(b),
                   "the whole bar inside the form's window")
    (what, bar), = scroll_bars(log).items()
    _, ins_top, _, _ = field_entry(log, 6)["screen"]
    ins_x, _, ins_w, _ = field_entry(log, 6)["screen"]
    _, _, _, last_h = field_entry(log, 72)["screen"]
    _, last_y, _, _ = field_entry(log, 72)["screen"]
    bx, by, bw, bh = bar["screen"]
    expect("visible" in bar["flags"], f"the bar shows: {bar}")
    expect(bx >= ins_x + ins_w - 2 and bx <= ins_x + ins_w + 6, f"right of the last column ({ins_x + ins_w}): {bar}")
    expect(abs(by - ins_top) <= 2 and abs(by + bh - (last_y + last_h)) <= 2,
           f"as high as the twelve rows ({ins_top} to {last_y + last_h}): {bar}")
    run.wait_quiet()
    run.screenshot("scroll-bar")
    # Below the thumb (a page of 12 in 30 rows: the lower part of the bar is the trough): rows
    # 13 to 24 (the list is in name order: Hall, 1030, is the ninth row).
    run.click(bx + bw // 2, by + bh - bw - 4)
    wait_texts(run, {first: "1012", last: "1022"})
    run.click(bx + bw // 2, by + bh - bw // 2)
    wait_texts(run, {first: "1013", last: "1023"})
    run.wait_quiet()
    run.screenshot("scrolled-by-the-bar")


def patients_row_typed_over(run):
    """Typing over a row of the patients list: the family name entered by Tab shows selected and
    what is typed replaces it ("Abernathy" over "Adams", not "AbernathyAdams"), and so does the
    given name after it. On a copy of the clinic database: the list's other test may have the
    build's open."""
    shutil.copy(run.build / "vnclinic", run.out / "vnclinic")
    run.start(run.ini({}), env={"QDBDIR": windows_path(run.out) + "\\"})
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F7")
    wait_texts(run, {1: "1001", 2: "Adams", 3: "Anna"})
    run.keys("Tab")
    run.wait_quiet()
    run.screenshot("entered-by-tab")
    run.type("Abernathy")
    wait_texts(run, {1: "1001", 2: "Abernathy", 3: "Anna"})
    run.keys("Tab")
    run.wait_quiet()
    run.type("Ann")
    wait_texts(run, {2: "Abernathy", 3: "Ann"})
    run.screenshot("typed-over")


def system_command_window(run):
    """F4 opens the system-command window in the window system's dialog colours (its face the
    system's button face, its command field white), not light grey on mid grey, and its hint
    names Enter, which runs the command (Ctrl-X is no key of the window system)."""
    run.start(run.ini({}))
    log = wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F4")
    log = poll_log(run, lambda b: any(f.get("text") == "System command" for f in forms(b)),
                   "the system-command window")
    run.wait_quiet()
    log = run.wait_log()
    screen = run.screenshot("system-command")
    hints = labels(log)
    expect("Enter runs it, Esc cancels" in hints, f"the hint names Enter: {hints}")
    status = log.get("statusline", {}).get("text", "")
    expect("Ctrl-X" not in status, f"the status line names no key the window system lacks: {status}")
    window = next(f for f in forms(log) if f.get("text") == "System command")
    what = next(w for w, e in log.items() if e is window)
    x, y, w, h = window["client"]
    face = system_face(screen, log)
    body = screen.pixel(x + w - 6, y + h - 6)
    expect(near(body, face), f"the window's body {body} in the system's face {face}")
    field = log[what + ".field.1"]
    fx, fy, fw, fh = field["client"]
    inside = screen.pixel(fx + fw - 4, fy + fh // 2)
    expect(near(inside, (255, 255, 255)), f"the command field white: {inside}")
    run.keys("Escape")
    wait_forms(run, ["Patient"])


def go_to_form_window(run):
    """Options > Go to form opens its window in the window system's dialog colours, its hint names
    the key that opens the screen on Windows (Ctrl T, not the terminals' Ctrl-X), and that key
    opens it."""
    run.start(run.ini({}))
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("alt+o")
    time.sleep(1)
    run.keys("g")
    log = poll_log(run, lambda b: any(f.get("text") == "Go to form" for f in forms(b)), "the go-to-form window")
    run.wait_quiet()
    log = run.wait_log()
    screen = run.screenshot("go-to-form")
    hints = labels(log)
    expect("Ctrl T opens it, Esc cancels" in hints, f"the hint names the window system's key: {hints}")
    window = next(f for f in forms(log) if f.get("text") == "Go to form")
    x, y, w, h = window["client"]
    face = system_face(screen, log)
    body = screen.pixel(x + w - 6, y + h - 6)
    expect(near(body, face), f"the window's body {body} in the system's face {face}")
    run.type("vnnotes")
    run.keys("Tab")
    run.type("1")
    run.keys("ctrl+t")
    poll_log(run, lambda b: any(f.get("text") == "Notes" for f in forms(b)), "the notes form opened as a window")


def java_window_native(run):
    """F6 opens the Java greeting window in the sample's colours on Windows (its face the system's
    button face, its name field white), not the terminal's light grey on mid grey; its hint line
    says that Java is not running (the Windows build starts no Java virtual machine here) rather
    than asking for --java."""
    run.start(run.ini({}))
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F6")
    log = poll_log(run, lambda b: any(f.get("text") == "Java greeting" for f in forms(b)), "the Java window")
    run.wait_quiet()
    log = run.wait_log()
    screen = run.screenshot("java")
    window = next(f for f in forms(log) if f.get("text") == "Java greeting")
    what = next(w for w, e in log.items() if e is window)
    x, y, w, h = window["client"]
    face = system_face(screen, log)
    body = screen.pixel(x + w - 6, y + h - 6)
    expect(near(body, face), f"the window's body {body} in the system's face {face}")
    fx, fy, fw, fh = log[what + ".field.1"]["client"]
    inside = screen.pixel(fx + fw - 4, fy + fh // 2)
    expect(near(inside, (255, 255, 255)), f"the name field white: {inside}")
    hint = log[what + ".field.6"].get("text", "").strip()
    expect(hint == "Java is not running: no greeting.  Esc closes", f"the hint line: {hint!r}")
    run.keys("Escape")
    wait_forms(run, ["Patient"])


def sample_looks_native(run):
    """The sample's forms look like Windows: their colours come from the system colours
    through the colour map (the dialog face, white entry fields, dark text), the key hints
    name the keys of Windows (F1 help, Alt menu), and the form windows have their caption
    buttons."""
    run.start(run.ini({}))
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    log = run.wait_log()
    form = log["form"]
    for button in ("sysmenu", "minimizebox", "maximizebox"):
        expect(button in form["flags"], f"the patient form's caption has its {button}: {form}")
    hints = [text for text in labels(log) if text.startswith("F2 find")]
    expect(len(hints) == 1 and "F1 help" in hints[0] and "Alt menu" in hints[0] and "Ctrl-G" not in hints[0]
           and "Ctrl-N" not in hints[0], f"the key hints of Windows: {hints}")
    screen = run.screenshot("native")
    face = system_face(screen, log)
    expect(sum(face) > 3 * 200, f"the system's face is light, not the terminal's grey: {face}")
    lx, ly, lw, lh = form["client"]
    inside = screen.pixel(lx + lw - 8, ly + lh - 8)
    expect(near(inside, face), f"the form's body in the system's face {face}: {inside}")
    # The name field: the window's background right of its text, its edge the system's etching.
    x, y, w, h = field_entry(log, 2)["client"]
    interior = screen.pixel(x + w - 4, y + h // 2)
    expect(near(interior, (255, 255, 255)), f"the name field in the window background: {interior}")
    # A label: dark text on the form's face, not light grey on dark grey.
    x, y, w, h = labels(log)["Name:"]["screen"]
    pixels = [screen.pixel(x + i, y + j) for i in range(w) for j in range(h)]
    expect(min(sum(p) for p in pixels) < 3 * 80, f"dark text in 'Name:': {min(pixels, key=sum)}")
    on_face = sum(1 for p in pixels if near(p, face))
    expect(on_face > len(pixels) // 2, f"'Name:' stands on the form's face: {on_face} of {len(pixels)}")
    # The caption's close button closes the notes form as Esc would.
    run.keys("F3")
    log = wait_forms(run, ["Notes"])
    expect("sysmenu" in log["form"]["flags"], f"the notes form has its close button: {log['form']}")
    hints = [text for text in labels(log) if text.startswith("F2 find")]
    expect(hints and "Alt menu" in hints[0], f"the notes form's hints: {hints}")
    run.wait_quiet()
    x, y, w, h = log["form"]["screen"]
    run.click(x + w - 14, y + 13)  # the close button, last on the caption
    wait_forms(run, ["Patient"])


def shutdown_refused(run):
    """Windows ending the session asks the sample first (its queryendsession names its procedure
    vn_session_end(wparam, lparam)): with nothing typed the session may end without a question;
    once something was typed a box asks whether to end the application, and No refuses, so the
    program and what was typed stay. Windows is played by the DDE peer of our own, on the same
    desktop (it ends nothing when the session may end)."""
    peer = Peer(run)
    ini = run.ini({"FrameTitle": "Vellumcast sample"})
    runtime = [windows_path(run.build / "vntrun32.exe"), "-ini", windows_path(ini), "--gui-log", windows_path(run.log)]
    for lib in (run.build / "data" / "system" / "vntrun4.lib", run.build / "data" / "sample" / "sample.lib"):
        runtime += ["--lib", windows_path(lib)]
    runtime += ["--app", "vnmain"]
    peer_program = [windows_path(run.build / "tests" / "vnttest_ddepeer.exe"), windows_path(peer.dir),
                    f"VntEnd{os.getpid()}", f"VntEndPeer{os.getpid()}"]
    lines = ["@echo off", 'start "" /b ' + " ".join(f'"{a}"' for a in peer_program),
             " ".join(f'"{a}"' for a in runtime) + f' > "{windows_path(run.out / "stdout.txt")}"',
             f'echo %ERRORLEVEL% > "{windows_path(run.status_file)}"']
    batch = run.out / "end.bat"
    batch.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    command = [str(run.source / "scripts" / "wine-run.sh"), str(run.build / "wine"), "explorer",
               f"/desktop={run.name},1024x768", "cmd", "/c", windows_path(batch)]
    run.process = subprocess.Popen(command, cwd=run.out, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
    expect(peer.next_answer() == "ready", "the peer starts")
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    expect(peer.ask("endsession") == "allowed", "nothing typed: the sample's procedure lets the session end")
    expect("msgbox" not in run.wait_log(), "and asks nothing")
    run.type("Jones")
    wait_field_text(run, "form.field.2", "Jones")
    with open(peer.commands, "ab") as f:
        f.write(b"endsession\r\n")
    for _ in range(60):
        if "msgbox" in run.wait_log():
            break
        time.sleep(0.5)
    else:
        raise AssertionError(f"no question before the session ends: {run.wait_log()}")
    run.screenshot("asked")
    run.keys("n")
    expect(peer.next_answer() == "refused", "No refuses the end of the session")
    wait_forms(run, ["Patient"])
    expect(not run.status_file.exists(), "the program runs on")
    wait_field_text(run, "form.field.2", "Jones")


def dark_rows(screen, run_length=200):
    """The rows of the screen holding a run of that many near-black pixels one after another:
    a console's ground (text never makes such a run)."""
    rows = 0
    for y in range(0, screen.height, 2):
        row, run = screen.rows[y], 0
        for x in range(0, screen.width):
            if max(row[x]) < 48:
                run += 1
                if run >= run_length:
                    rows += 1
                    break
            else:
                run = 0
    return rows


def system_command_console(run):
    """F4's command runs in a console of its own, shown on the desktop and kept until a key,
    not in the terminal that started the program: its output lands where it was sent, the
    console waits for a key, and once a key is pressed there the sample takes keys again."""
    run.start(run.ini({}))
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    before = dark_rows(run.screenshot("before"))
    out = run.out / "hello.txt"
    run.keys("F4")
    poll_log(run, lambda b: any(f.get("text") == "System command" for f in forms(b)), "the system-command window")
    run.wait_quiet()
    # The program's folder is the test's: a plain name (a colon would be taken for a variable).
    run.type("echo hello> hello.txt")
    run.keys("Return")
    for _ in range(60):
        if out.exists() and "hello" in out.read_text(errors="replace"):
            break
        time.sleep(0.5)
    expect(out.exists() and "hello" in out.read_text(errors="replace"), "the command ran")
    shown = 0
    for _ in range(30):
        screen = run.screenshot("console")
        shown = dark_rows(screen)
        if shown > before + 40:
            break
        time.sleep(0.5)
    expect(shown > before + 40, f"a console window of its own on the desktop ({shown} dark rows, {before} before)")
    expect(not run.status_file.exists(), "the program waits for its command")
    run.keys("space")
    for _ in range(40):
        if dark_rows(run.screenshot("after")) <= before + 10:
            break
        time.sleep(0.5)
    else:
        raise AssertionError("the console stays after a key")
    log = wait_forms(run, ["Patient"])
    expect("disabled" not in log["frame"]["flags"], f"the frame takes input again: {log['frame']}")
    run.type("Jones")
    wait_field_text(run, "form.field.2", "Jones")


def asked_to_end(run, what):
    """Waits for the question box, keeps a picture of it, answers No; the program runs on."""
    poll_log(run, lambda b: "msgbox" in b, f"a question after {what}")
    run.wait_quiet()
    run.screenshot(what.replace(" ", "-"))
    run.keys("n")
    poll_log(run, lambda b: "msgbox" not in b, f"the question gone after {what}")
    expect(not run.status_file.exists(), f"the program runs on after No to {what}")
    wait_field_text(run, "form.field.2", "Jones")


def every_way_out_asks(run):
    """With a name typed on the patient form every way out asks first, as Esc does: the frame's
    close box, Alt+F4, the Patient window's close box and Options > Exit; No keeps the program and
    what was typed; Yes ends it."""
    run.start(run.ini({}))
    log = wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.type("Jones")
    wait_field_text(run, "form.field.2", "Jones")
    run.wait_quiet()
    x, y, w, h = run.wait_log()["frame"]["screen"]
    run.click(x + w - 14, y + 13)  # the frame's close box, last on its caption
    asked_to_end(run, "frame close box")
    run.keys("alt+F4")
    asked_to_end(run, "Alt F4")
    x, y, w, h = run.wait_log()["form"]["screen"]
    run.click(x + w - 14, y + 13)  # the Patient window's close box
    asked_to_end(run, "window close box")
    run.keys("alt+o")
    time.sleep(1)
    run.keys("x")
    asked_to_end(run, "Options Exit")
    run.keys("alt+F4")
    poll_log(run, lambda b: "msgbox" in b, "the question before Yes")
    run.keys("y")
    expect(run.wait_exit() == 0, "Yes ends the program")


def help_names_platform_keys(run):
    """The help of the patient form and of the patients list names the keys of Windows, written
    one way (Ctrl-L, Shift-Ctrl-Ins), not the terminal's Ctrl-T, Ctrl-E, Ctrl-O and Ctrl-Y."""
    shutil.copy(run.build / "vnclinic", run.out / "vnclinic")
    run.start(run.ini({}), env={"QDBDIR": windows_path(run.out) + "\\"})
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F1")
    log = poll_log(run, lambda b: any(f.get("text") == "Help" for f in forms(b)), "the patient form's help")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("patient-help")
    texts = list(labels(log))
    expect("Ctrl-L: the last field; a click goes to any field." in texts, f"the last field's key: {texts}")
    expect("Alt menu bar, F4 command, Ctrl-PgDn clears (it asks)." in texts, f"the keys line: {texts}")
    expect("Ctrl-T, Ctrl-E: the first and the last field." not in texts, f"no terminal keys: {texts}")
    expect(not any("Ctrl T" in t for t in texts if t), f"key names written one way: {texts}")
    hints = [t for t in texts if t and t.startswith("F2 find")]
    expect(hints and "Ctrl-T check" in hints[0], f"the form's key line writes keys one way: {hints}")
    run.keys("Escape")
    wait_forms(run, ["Patient"])
    run.wait_quiet()
    run.keys("F7")
    wait_texts(run, {1: "1001"})
    run.wait_quiet()
    run.keys("F1")
    log = poll_log(run, lambda b: any(f.get("text") == "Help" for f in forms(b)), "the patients list's help")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("patients-help")
    texts = list(labels(log))
    expect("Shift-Ctrl-Ins or Enter on the last row opens a new row." in texts, f"the new row's key: {texts}")
    expect("Shift-Ctrl-Del removes a row; PgDn, PgUp, arrows scroll." in texts, f"the remove key: {texts}")
    expect(not any("Ctrl-O" in t or "Ctrl-Y" in t for t in texts if t), f"no terminal keys: {texts}")


def inside_rect(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def patient_window_keeps_its_keys(run):
    """The Patient window maximised and restored comes back as it was: no scroll bars, its key
    line inside its client area. A frame made smaller than the window shows scroll bars on the
    MDI client, and they scroll the window into view."""
    run.start(run.ini({}))
    log = wait_forms(run, ["Patient"])
    run.wait_quiet()
    log = run.wait_log()
    before = log["form"]
    expect(not {"hbar", "vbar"} & before["flags"], f"no scroll bars at first: {before}")
    x, y, w, h = before["screen"]
    run.xdotool("mousemove", x + 100, y + 10, "click", "--repeat", "2", "--delay", "80", "1")
    log = poll_log(run, lambda b: "maximized" in b.get("form", {}).get("flags", set()), "the window maximised")
    run.wait_quiet()
    run.screenshot("maximised")
    # The maximised window's restore button, second from the right at the end of the menu bar.
    cx, cy, cw, ch = log["frame"]["client"]
    run.click(cx + cw - 23, cy - 10)
    log = poll_log(run, lambda b: "maximized" not in b.get("form", {}).get("flags", {"maximized"}), "the window restored")
    run.wait_quiet()
    log = run.wait_log()
    run.screenshot("restored")
    form = log["form"]
    expect(not {"hbar", "vbar"} & form["flags"], f"no scroll bars once restored: {form}")
    expect(form["screen"] == before["screen"], f"the window's place and size back: {form['screen']} {before['screen']}")
    keys = [e for e in labels(log).values() if e.get("text", "").startswith("F2 find")]
    expect(keys and inside_rect(keys[0]["screen"], form["client"]), f"the key line inside {form['client']}: {keys}")
    # The frame made smaller than the window: the MDI client's bars show, and scroll it.
    fx, fy, fw, fh = log["frame"]["screen"]
    run.xdotool("mousemove", fx + fw - 3, fy + fh - 3, "mousedown", "1", "mousemove", fx + 300, fy + 300,
                "mousemove", fx + 480, fy + 380, "mouseup", "1")
    log = poll_log(run, lambda b: {"hbar", "vbar"} <= b.get("mdiclient", {}).get("flags", set()),
                   "scroll bars on the MDI client")
    run.wait_quiet()
    run.screenshot("frame-small")
    top = log["form"]["screen"][1]
    cx, cy, cw, ch = log["mdiclient"]["client"]
    for _ in range(5):
        run.click(cx + cw + 8, cy + ch - 8)  # the vertical bar's down arrow
        time.sleep(0.3)
    log = poll_log(run, lambda b: b.get("form", {}).get("screen", [0, top])[1] < top, "the window scrolled up")
    run.screenshot("scrolled")


TESTS = {f.__name__: f for f in (first_form, notes_and_back, find_dialog, find_button, visit_type, first_form_whole,
                                  notes_deck, grid_and_chart, lab_grid_scrolled, billing_clicked, dde_peer, drag_between_fields,
                                  patients_list_scrolls, lab_grid_pages, patients_row_typed_over,
                                  sample_looks_native, shutdown_refused, system_command_window,
                                  patients_list_scroll_bar, java_window_native, go_to_form_window,
                                  system_command_console, every_way_out_asks, help_names_platform_keys,
                                  patient_window_keeps_its_keys)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
