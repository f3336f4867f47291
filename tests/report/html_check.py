#!/usr/bin/env python3
"""Checks an HTML report the way a browser would read it (Python's standard library only).

    html_check.py REPORT.html [--attr TAG NAME VALUE]... [--no-attr NAME]... [--text TEXT]...
                              [--links N]
    html_check.py --self-test

It rebuilds each page's grid table (the tables with CELLSPACING=0 CELLPADDING=0, as many columns
as cells in their first row) and checks that no row's COLSPAN sum passes those columns; that every
link to "#ROPAGEn" or "#ROINDEX" has its anchor; that every IMG file is beside the HTML and every
JPEG among them decodes (djpeg, when it is installed); and what the options ask: an element TAG
whose attribute NAME parses back to exactly VALUE, no attribute NAME anywhere, a data text that
reads back as TEXT while its raw form is escaped in the file, N links to pages in the page index.
Every problem is printed; the exit status is 1 when there is one.
"""

import html.parser
import os
import shutil
import subprocess
import sys
import tempfile


class Report(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []  # (tag, [(name, value)])
        self.anchors = set()
        self.links = []
        self.images = []
        self.text = []
        self.tables = []  # each: {"grid": bool, "rows": [[colspan, ...]]}
        self.open_tables = []
        self.in_index = False
        self.index_links = 0

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, attrs))
        values = {name: value for name, value in attrs}
        if tag == "a":
            if values.get("name"):
                self.anchors.add(values["name"])
                if values["name"] == "ROINDEX":
                    self.in_index = True
            href = values.get("href")
            if href is not None:
                self.links.append(href)
                if self.in_index and href.startswith("#ROPAGE"):
                    self.index_links += 1
        elif tag == "img":
            self.images.append(values.get("src") or "")
        elif tag == "table":
            grid = "cellspacing" in values and "cellpadding" in values
            table = {"grid": grid, "rows": []}
            self.tables.append(table)
            self.open_tables.append(table)
        elif tag == "tr" and self.open_tables:
            self.open_tables[-1]["rows"].append([])
        elif tag == "td" and self.open_tables and self.open_tables[-1]["rows"]:
            try:
                span = int(values.get("colspan") or 1)
            except ValueError:
                span = 1
            self.open_tables[-1]["rows"][-1].append(span)

    def handle_endtag(self, tag):
        if tag == "table" and self.open_tables:
            self.open_tables.pop()

    def handle_data(self, data):
        self.text.append(data)


def check(path, attrs=(), no_attrs=(), texts=(), links=None):
    problems = []
    with open(path, "rb") as stream:
        raw = stream.read().decode("cp1252", errors="replace")
    report = Report()
    report.feed(raw)
    report.close()

    grids = [table for table in report.tables if table["grid"]]
    if not grids:
        problems.append("no page table")
    for page, table in enumerate(grids, 1):
        rows = [row for row in table["rows"] if row]
        if not rows:
            problems.append("page %d: a table without rows" % page)
            continue
        columns = sum(rows[0])
        for number, row in enumerate(rows[1:], 2):
            if sum(row) > columns:
                problems.append("page %d, row %d: cells span %d of %d columns" % (page, number, sum(row), columns))

    for href in report.links:
        if href.startswith("#ROPAGE") or href == "#ROINDEX":
            if href[1:] not in report.anchors:
                problems.append("link %s has no anchor" % href)

    folder = os.path.dirname(os.path.abspath(path))
    djpeg = shutil.which("djpeg")
    for source in sorted(set(report.images)):
        image = os.path.join(folder, source)
        if not source or os.path.dirname(source) or not os.path.isfile(image):
            problems.append("image %r is not beside the document" % source)
            continue
        if source.lower().endswith((".jpg", ".jpeg")) and djpeg:
            result = subprocess.run([djpeg, "-outfile", os.devnull, image], capture_output=True)
            if result.returncode != 0 or result.stderr:
                problems.append("image %s does not decode: %s" % (source, result.stderr.decode(errors="replace").strip()))

    for tag, name, value in attrs:
        found = [values for element, values in report.elements if element == tag.lower()]
        if not any((name.lower(), value) in values for values in found):
            seen = [v for values in found for (n, v) in values if n == name.lower()]
            problems.append("no %s with %s=%r (seen: %r)" % (tag, name, value, seen))
    for name in no_attrs:
        for tag, values in report.elements:
            if any(n == name.lower() for n, _ in values):
                problems.append("a %s has the attribute %s" % (tag, name))
    text = "".join(report.text)
    for wanted in texts:
        if wanted not in text.replace("\xa0", " "):
            problems.append("the text %r is not in the document" % wanted)
        if any(c in wanted for c in "<&\"") and wanted in raw:
            problems.append("the text %r stands unescaped in the file" % wanted)
    if links is not None and report.index_links != links:
        problems.append("the page index has %d links, not %d" % (report.index_links, links))
    return problems


def self_test():
    """Each fault the checker exists for, in a document of its own, must be found."""
    head = "<HEAD><TITLE>t</TITLE></HEAD><BODY>"
    grid = "<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR><TD>&nbsp;</TD><TD>&nbsp;</TD></TR><TR>%s</TR></TABLE>"
    cases = [
        ("sound", head + '<A NAME="ROPAGE1"></A>' + grid % "<TD COLSPAN=2>x</TD>", {}, []),
        ("overflow", head + grid % "<TD COLSPAN=2>x</TD><TD>y</TD>", {}, ["span 3 of 2"]),
        ("dangling", head + '<A HREF="#ROPAGE2">n</A>' + grid % "<TD>x</TD>", {}, ["#ROPAGE2 has no anchor"]),
        ("missing image", head + grid % '<TD><IMG SRC="nosuch.jpg"></TD>', {}, ["not beside"]),
        ("bad jpeg", head + grid % '<TD><IMG SRC="bad.jpg"></TD>', {}, ["does not decode"] if shutil.which("djpeg") else []),
        ("cut face", head + grid % "<TD><FONT FACE=Courier New>x</FONT></TD>",
         {"attrs": [("FONT", "FACE", "Courier New")]}, ["no FONT with FACE"]),
        ("injected", head + grid % '<TD><A HREF="x" onclick="alert(1)">x</A></TD>', {"no_attrs": ["onclick"]},
         ["has the attribute onclick"]),
        ("raw text", head + grid % '<TD><b>&"x"</TD>', {"texts": ['<b>&"x"']}, ["not in the document"]),
        ("index", head + '<A NAME="ROINDEX"></A><A HREF="#ROINDEX">i</A>' + grid % "<TD>x</TD>", {"links": 2},
         ["page index has 0 links"]),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "bad.jpg"), "wb") as stream:
            stream.write(b"\xff\xd8 not a picture")
        for name, document, options, expected in cases:
            path = os.path.join(folder, name.replace(" ", "_") + ".html")
            with open(path, "w") as stream:
                stream.write(document)
            problems = check(path, **options)
            missed = [e for e in expected if not any(e in p for p in problems)]
            extra = problems if not expected else []
            if missed or extra:
                failures += 1
                print("self-test %s: expected %r, got %r" % (name, expected, problems))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    args = argv[1:]
    if not args:
        print(__doc__)
        return 2
    path = args.pop(0)
    attrs, no_attrs, texts, links = [], [], [], None
    while args:
        option = args.pop(0)
        if option == "--attr" and len(args) >= 3:
            attrs.append((args.pop(0), args.pop(0), args.pop(0)))
        elif option == "--no-attr" and args:
            no_attrs.append(args.pop(0))
        elif option == "--text" and args:
            texts.append(args.pop(0))
        elif option == "--links" and args:
            links = int(args.pop(0))
        else:
            print("unknown option %s" % option)
            return 2
    problems = check(path, attrs, no_attrs, texts, links)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
