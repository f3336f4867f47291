"""Printing from the report viewer under wine64: the test screen "trwprint" runs the sample's
patients list into the viewer on three pages; F2 opens the Windows print dialog, which Enter
confirms, and the report goes to the test printer of the gui_printer fixture (Wine's PostScript
driver on the port "FILE:", scripts/wine-printer.sh). Wine writes what a printer on that port
prints into the file "FILE:" of the program's working folder. Ghostscript reads it on the host:
three pages, the list's text in order. A second print, with nothing changed in the dialog, goes
to the same printer with the same pages.

    test_report_printing.py TEST BUILD_DIR SOURCE_DIR OUT_DIR   (under xvfb-run, see gui_harness)
"""
import re
import shutil
import subprocess
import sys
import time

from gui_harness import main, windows_path


def expect(condition, text):
    if not condition:
        raise AssertionError(text)


def wait_for(run, condition, what, timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        blocks = run.blocks()
        if blocks and condition(blocks[-1]):
            return blocks[-1]
        time.sleep(0.3)
    raise AssertionError(f"{what}: not seen in {timeout} s")


def viewer_status(log):
    return log.get("statusline", {}).get("text", "")


def wait_printed(path, timeout=90):
    """The printed document once the driver has ended it."""
    end = time.time() + timeout
    while time.time() < end:
        if path.exists() and path.read_bytes().rstrip().endswith(b"%%EOF"):
            return path.read_bytes()
        time.sleep(0.5)
    raise AssertionError(f"nothing printed into {path} in {timeout} s")


def ghostscript(path, device):
    return subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", f"-sDEVICE={device}",
                           "-sOutputFile=-", str(path)], capture_output=True, check=True).stdout.decode(errors="replace")


def read_pages(path):
    """Page count (bounding boxes ghostscript finds) and the text, read on the host."""
    boxes = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", str(path)],
                           capture_output=True, check=True).stderr.decode()
    return boxes.count("%%BoundingBox"), ghostscript(path, "txtwrite")


def in_order(text, wanted):
    rest = text
    for word in wanted:
        at = rest.find(word)
        if at < 0:
            return word
        rest = rest[at + len(word):]
    return None


def without_dates(document):
    """The document less what changes from one print to the next (the printed date)."""
    return re.sub(rb"\d{4}-\d\d-\d\d", b"DATE", document)


def print_with_enter(run, label):
    """F2 in the viewer, the print dialog confirmed with Enter; the printed document."""
    printed = run.out / "FILE:"
    if printed.exists():
        printed.unlink()
    run.keys("F2")
    # The dialog is Wine's own, not in the window log: it is given time to come up.
    time.sleep(4)
    run.wait_quiet()
    run.screenshot(f"{label}-dialog")
    run.keys("Return")
    return wait_printed(printed)


def viewer_prints_through_the_dialog(run):
    libs = [run.build / "data" / "system" / "vntrun4.lib", run.build / "data" / "screens" / "vnttest.lib",
            run.build / "data" / "sample" / "sample.lib"]
    # A copy of the clinic database: other tests open it at the same time.
    shutil.copy(run.build / "vnclinic", run.out / "vnclinic")
    run.start(run.ini({}), app="trwprint", libs=libs, env={"QDBDIR": windows_path(run.out) + "\\"})
    left, top, width, height = run.wait_log()["mdiclient"]["client"]
    run.wait_quiet()
    run.click(left + width // 2, top + height // 2)
    run.keys("F5")
    wait_for(run, lambda b: viewer_status(b) == "Page 1 of 3", "the list run to its end on three pages")
    run.wait_quiet()
    run.screenshot("viewer")

    first = print_with_enter(run, "first")
    (run.out / "first.ps").write_bytes(first)
    pages, text = read_pages(run.out / "first.ps")
    expect(pages == 3, f"three pages printed, {pages} found")
    missing = in_order(text, ["Patients of the clinic", "Page", "1", "Adams", "Anna",
                              "Patients of the clinic", "Page", "2",
                              "Patients of the clinic", "Page", "3", "Zimmer", "Dora", "Patients listed:", "30"])
    expect(missing is None, f"the list's text in order: {missing!r} missing or out of place in\n{text}")
    expect(b"%%Title: Vantorell Report Output" in first, "the report's document title")
    run.screenshot("printed")

    # Nothing changed in the dialog: the same printer, the same pages.
    second = print_with_enter(run, "second")
    (run.out / "second.ps").write_bytes(second)
    expect(read_pages(run.out / "second.ps") == (pages, text), "the second print's pages as the first's")
    expect(without_dates(second) == without_dates(first), "the second print as the first, from the same printer")
    expect(viewer_status(run.wait_log()) == "Page 1 of 3", "the viewer keeps its pages")


if __name__ == "__main__":
    sys.exit(main({"viewer_prints_through_the_dialog": viewer_prints_through_the_dialog}))
