"""Menus and message boxes of vntrun32 on Windows: the sample's menu bar in the frame, its Options
entries without shortcuts (none is bound to a key), its Windows entries, a menu opened with Alt
and its mnemonic whose item runs its control string (Keys: the help window, shown over the
frame), the runtime's error message for a value out of range, and a script's sm_message_box
closed with Enter.

    test_dialogs.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import sys
import time

from gui_harness import main


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def wait_for(run, condition, timeout=30):
    """The last log block once condition holds for it; fails with the last block seen. Only the
    last block counts: an older one without a message box says nothing of the box just closed."""
    end = time.time() + timeout
    block = {}
    while time.time() < end:
        blocks = run.blocks()
        block = blocks[-1] if blocks else {}
        if blocks and condition(block):
            return block
        time.sleep(0.3)
    raise AssertionError(f"not seen in {timeout} s: {block}")


def focus_frame(run):
    left, top, width, height = run.wait_log()["mdiclient"]["client"]
    run.click(left + width // 2, top + height // 2)


def menus(run):
    run.start(run.ini({}))
    log = wait_for(run, lambda b: "Options" in b.get("menubar", {}).get("text", ""))
    bar = log.get("menubar", {})
    expect("own" in bar.get("flags", set()), f"the layer's bar in the frame: {log}")
    for entry in ("&Options", "&Windows", "&Help"):
        expect(entry in bar["text"].split("|"), f"{entry} in the bar: {bar}")
    expect(log.get("screen", {}).get("text") == "vnmain", f"the first form: {log.get('screen')}")
    # The Options entries are bound to no key: they show no shortcut after a tab.
    options = log.get("menu.0", {}).get("text", "").split("|")
    expect(options[:3] == ["&Top form", "&Go to form...", "&Keys"] and options[-1] == "E&xit",
           f"the Options entries without shortcuts: {options}")
    # The Windows menu arranges the windows and lists them after a separator, not below one
    # that stands first.
    windows = log.get("menu.1", {}).get("text", "").split("|")
    expect(windows[:4] == ["&Cascade", "&Tile", "Arrange &Icons", ""] and "&1 Patient" in windows,
           f"the Windows entries: {windows}")
    run.wait_quiet()
    focus_frame(run)
    run.keys("alt+o")
    time.sleep(2)
    run.screenshot("options-menu")
    run.keys("k")  # Keys: the help of the form
    log = wait_for(run, lambda b: b.get("screen", {}).get("text") not in (None, "vnmain"))
    expect(log.get("screen", {}).get("text") not in (None, "vnmain"),
           f"the item's control string opened another form: {log.get('screen')}")
    log = wait_for(run, lambda b: any(e.get("class") == "vntdlg" for e in b.values()))
    time.sleep(1)
    screen = run.screenshot("keys-chosen")
    # The help window is on the screen, not behind the frame: where it lies over the empty MDI
    # client (right of the form), its edges and text show instead of the client's grey.
    help_box = next(e for e in log.values() if e.get("class") == "vntdlg")["screen"]
    form_right = sum(log["form"]["screen"][0::2])
    client = log["mdiclient"]["client"]
    empty = screen.pixel(client[0] + client[2] - 5, client[1] + client[3] - 5)
    left, top, width, height = help_box
    expect(left + width > form_right + 10, f"the help window reaches past the form: {help_box}")
    shown = {screen.pixel(x, y) for x in range(form_right + 2, left + width - 1)
             for y in range(top, top + height)}
    expect(shown - {empty}, f"the help window at {help_box} is hidden: only the client's {empty} there")


def message_boxes(run):
    screens = run.build / "data" / "screens" / "vnttest.lib"
    run.start(run.ini({}), app="tmsgbox", libs=[run.build / "data" / "system" / "vntrun4.lib", screens])
    run.wait_log()
    run.wait_quiet()
    focus_frame(run)
    # A quantity out of range: the runtime's error message comes up as a message box.
    run.type("Jones")
    run.keys("Tab")
    run.type("40")
    run.keys("Tab")
    log = wait_for(run, lambda b: "msgbox" in b, timeout=20)
    time.sleep(2)
    run.screenshot("range-message")
    box = log.get("msgbox")
    expect(box and box.get("class") == "#32770", f"the range message in a message box: {log}")
    run.keys("Return")
    wait_for(run, lambda b: "msgbox" not in b and "screen" in b, timeout=20)
    run.wait_quiet()
    # The script's question: Yes is the default, Enter answers it.
    run.keys("BackSpace", "BackSpace", "5", "F5")
    log = wait_for(run, lambda b: "msgbox" in b and "Question" in b["msgbox"].get("text", ""), timeout=20)
    time.sleep(2)
    run.screenshot("question")
    expect(log.get("msgbox", {}).get("class") == "#32770", f"sm_message_box as a dialog: {log}")
    run.keys("Return")
    answer = run.out / "tmsgbox.out"
    for _ in range(60):
        if answer.exists() and answer.read_text().strip():
            break
        time.sleep(0.5)
    expect(answer.exists() and answer.read_text().strip() == "6", "Enter chose Yes (6)")
    log = wait_for(run, lambda b: "msgbox" not in b, timeout=20)
    expect(log.get("screen", {}).get("text") == "tmsgbox", f"back on the form: {log.get('screen')}")


TESTS = {f.__name__: f for f in (menus, message_boxes)}

if __name__ == "__main__":
    sys.exit(main(TESTS))
