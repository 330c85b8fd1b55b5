#!/usr/bin/env python3
"""The HTML report in a real browser.

    html_check.py BRAXMORE SOURCE_DIR

For a table of cases, makes the report with --format=html in a fresh folder and checks that it
is well formed (html5lib, strict), that headless Chromium loads it with no console message (no
error, no request the page's policy refused) and with the network off, that its DOM holds the
charts with as many marks, points and bars as the CSV of the same run says, that the monster
table holds the CSV's fields, and that screenshots at 1280 and 360 pixels are not blank with no
cell's text overflowing its cell. Without Chromium or html5lib it says so and passes.
"""
import csv
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BRAXMORE, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

# The injected check: counts what the page holds and measures the table's cells.
CHECK = """<script>
(function () {
  var r = {};
  function n(s) { return document.querySelectorAll(s).length; }
  r.forest = n('figure.chart[data-chart="forest"] svg[role="img"] > title');
  r.settle = n('figure.chart[data-chart="settle"]');
  r.histogram = n('figure.chart[data-chart="histogram"]');
  r.marks = n('figure[data-chart="forest"] circle.mark[data-measure]');
  r.intervals = n('figure[data-chart="forest"] line.interval');
  r.points = n('figure[data-chart="settle"] circle.point');
  r.bands = n('figure[data-chart="settle"] path.band');
  r.bars = n('figure[data-chart="histogram"] rect.bar[data-kind]');
  var over = 0, cells = document.querySelectorAll('table.monsters td, table.monsters th');
  for (var i = 0; i < cells.length; i++) if (cells[i].scrollWidth > cells[i].clientWidth + 1) over++;
  r.overflow = over;
  var box = document.querySelector('.scroll');
  r.page_wider = document.documentElement.scrollWidth > window.innerWidth + 1 ? 1 : 0;
  r.rows = [];
  var trs = document.querySelectorAll('table.monsters tbody tr');
  for (var j = 0; j < trs.length; j++) {
    var row = [], tds = trs[j].querySelectorAll('td');
    for (var k = 0; k < tds.length; k++) row.push(tds[k].textContent);
    r.rows.push(row);
  }
  // A click on the swings header sorts the rows by it, the totals last.
  var swings = document.querySelectorAll('table.monsters thead th')[1];
  if (swings) {
    swings.click();
    r.sorted = [];
    var sorted = document.querySelectorAll('table.monsters tbody tr');
    for (var s = 0; s < sorted.length; s++) r.sorted.push(sorted[s].cells[0].textContent + '=' + sorted[s].cells[1].textContent);
  }
  document.body.setAttribute('data-check', JSON.stringify(r));
})();
</script>"""


def find_python_html5lib():
    try:
        import html5lib  # noqa: F401
        return True
    except ImportError:
        return False


def run(folder, arguments, env=None):
    result = subprocess.run([BRAXMORE] + arguments, cwd=folder, capture_output=True, env=env)
    if result.returncode != 0:
        raise SystemExit("braxmore %s failed: %s" % (arguments, result.stderr.decode()))
    return result.stdout


def chromium(arguments):
    command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:9",
               "--enable-logging=stderr", "--v=0"] + arguments
    return subprocess.run(command, capture_output=True, timeout=120)


def png_is_blank(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return True
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(idat)
    return len(set(pixels[i] for i in range(0, len(pixels), 7))) < 4


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def case(name, files, arguments):
    folder = tempfile.mkdtemp(prefix="braxmore-html-")
    try:
        for file_name, text in files.items():
            with open(os.path.join(folder, file_name), "wb") as out:
                out.write(text.encode("utf-8") if isinstance(text, str) else text)
        env = dict(os.environ, SOURCE_DATE_EPOCH="1798761600")
        page = run(folder, ["--format=html"] + arguments, env)
        table = list(csv.reader(io.StringIO(run(folder, ["--format=csv"] + arguments).decode("utf-8", "replace"))))
        rows = table[1:]
        swung = [row for row in rows[:-1] if int(row[1]) > 0]
        import html5lib
        try:
            html5lib.HTMLParser(strict=True).parse(page)
        except Exception as error:  # the parser's own error names what is wrong and where
            check(False, "%s: not well formed: %s" % (name, error))
        check(b"http:" not in page and b"https:" not in page, name + ": a link to elsewhere")
        path = os.path.join(folder, "report.html")
        with open(path, "wb") as out:
            out.write(page.replace(b"</body>", CHECK.encode() + b"</body>"))
        for width in (1280, 360):
            shown = chromium(["--window-size=%d,900" % width, "--dump-dom", "file://" + path])
            console = [line for line in shown.stderr.decode("utf-8", "replace").splitlines() if ":CONSOLE" in line]
            check(not console, "%s at %d: console messages: %s" % (name, width, console[:3]))
            dom = shown.stdout.decode("utf-8", "replace")
            start = dom.find('data-check="')
            check(start >= 0, "%s at %d: the page did not load" % (name, width))
            if start < 0:
                continue
            end = dom.find('"', start + 12)
            import html
            found = json.loads(html.unescape(dom[start + 12:end]))
            check(found["overflow"] == 0, "%s at %d: %d cells overflow" % (name, width, found["overflow"]))
            check(found["page_wider"] == 0, "%s at %d: the page is wider than the window" % (name, width))
            if width != 1280:
                continue
            check(found["forest"] == (1 if swung else 0), "%s: forest charts %d" % (name, found["forest"]))
            check(found["marks"] == 2 * len(swung), "%s: %d marks for %d monsters with swings"
                  % (name, found["marks"], len(swung)))
            check(found["intervals"] == found["marks"], name + ": a mark without its interval")
            check(found["settle"] == (1 if swung else 0), name + ": the settle chart")
            check(found["bands"] == min(5, len(swung)), "%s: %d bands" % (name, found["bands"]))
            check(0 < found["points"] <= 401 * min(5, len(swung)) or not swung, name + ": settle points")
            damaged = [row for row in rows[:-1] if row[9] or row[7]]
            check(found["histogram"] == (1 if damaged else 0), name + ": the histogram chart")
            check((found["bars"] > 0) == bool(damaged), name + ": histogram bars")
            expected_rows = [[row[0].lstrip("'")] + row[1:] for row in rows]
            check(found["rows"] == expected_rows, "%s: the table is not the CSV: %s against %s"
                  % (name, found["rows"][:2], expected_rows[:2]))
            counts = [int(entry.rsplit("=", 1)[1]) for entry in found["sorted"][:-1]]
            check(counts == sorted(counts, reverse=True) and found["sorted"][-1].startswith("Totals="),
                  "%s: sorting by swings gave %s" % (name, found["sorted"][:4]))
        for width in (1280, 360):
            shot = os.path.join(folder, "shot-%d.png" % width)
            chromium(["--window-size=%d,1200" % width, "--screenshot=" + shot, "file://" + path])
            check(os.path.exists(shot) and not png_is_blank(shot), "%s: blank screenshot at %d" % (name, width))
    finally:
        shutil.rmtree(folder)


def main():
    if shutil.which("chromium") is None or not find_python_html5lib():
        print("skipped: the browser tests need Debian's chromium and python3-html5lib")
        return 77
    examples = os.path.join(SOURCE, "examples")
    sample = {name: open(os.path.join(examples, name), "rb").read() for name in ("SWORD.CFG", "ORCS.DAT", "FIGHT.LOG")}
    case("the sample files", sample, ["sword", "orcs", "FIGHT.LOG"])
    rules = "hit: You hit {monster} for {damage}.\nmiss: You miss {monster}.\ncrit: You crush {monster} for {damage}.\n" \
            "backstab: You stab {monster} for {damage}.\n"
    twelve = "".join("You hit m%02d for %d.\nYou miss m%02d.\nYou crush m%02d for %d.\n" % (i, 3 + i, i, i, 20 + i)
                     for i in range(12) for _ in range(3))
    case("a pattern file with 12 monsters", {"r.pat": rules, "c.log": twelve}, ["r.pat", "c.log"])
    case("a log with one swing", {"r.pat": rules, "c.log": "You hit orc for 4.\n"}, ["r.pat", "c.log"])
    case("a monster with only backstabs", {"r.pat": rules, "c.log": "You stab orc for 40.\nYou hit rat for 4.\n"},
         ["r.pat", "c.log"])
    names = "You hit <script>alert(1)</script> for 5.\nYou miss a & b.\nYou hit the \"quoted\" for 7.\n" \
            "You crush Ærønsønn for 30.\nYou hit 鬼 for 3.\n"
    case("names with < & \" and beyond ASCII", {"r.pat": rules, "c.log": names}, ["r.pat", "c.log"])
    many = "".join("You hit monster%04d for %d.\nYou miss monster%04d.\n" % (i, i % 50, i) for i in range(1000))
    case("1,000 monsters", {"r.pat": rules, "c.log": many}, ["r.pat", "c.log"])
    long_log = "".join("You hit orc for %d.\n" % (i % 97) if i % 3 else "You miss orc.\n" for i in range(5000))
    case("a monster of 5,000 swings", {"r.pat": rules, "c.log": long_log}, ["r.pat", "c.log"])
    # The README's screenshot script makes a picture that is not blank, outside the tree.
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "report.png")
        made = subprocess.run(["bash", os.path.join(SOURCE, "tools", "report_screenshot.sh"), BRAXMORE, picture],
                              capture_output=True)
        check(made.returncode == 0 and os.path.exists(picture) and not png_is_blank(picture),
              "tools/report_screenshot.sh: %s" % made.stderr.decode()[-300:])
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


sys.exit(main())
