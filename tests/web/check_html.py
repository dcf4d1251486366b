#!/usr/bin/env python3
"""Renders talvenor's web page (HTMLPATH) of the demo board in Chromium and
checks it as a reader would see it.

  check_html.py --talvenor BIN --make-filecfg BIN [--chromium PATH] [--keep DIR]

With --headless, Chromium takes a screenshot and dumps the page's DOM:
- the colours of a few cells: the rule line in COLOR0, the title in COLOR1,
  the byte column of an area row in COLOR9, and the page's background in the
  BACKGROUND colour (the usual VGA palette); below the main bulletin, the
  new-files bulletin's (the demo has NEWFILES 14): its rule line in COLOR0,
  an area's heading in COLOR6 and its first file's name in COLOR7 and date
  in COLOR9;
- the page holds two <pre>, the main bulletin and then the new-files
  bulletin; the text of each, line for line, equals its plain bulletin's
  lines (FILES.ASC, NEWFILES.ASC) after code page 437 to UTF-8 (blanks at
  either end aside: the ANSI bulletin centres with the larger margin first,
  the plain one with the smaller), descriptions and all;
- the page fits the screen's width: in windows of 1280 x 800, 390 x 844
  (a phone) and 360 x 640 neither the page nor either bulletin scrolls
  sideways, the characters are 16 px where there is room and smaller on
  the phones, and on the 390 px screenshot the percent column of an area
  row shows at the right of the screen.
Exit code 77 when no Chromium is found (CTest's SKIP_RETURN_CODE).
"""

import argparse
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import check_json  # noqa: E402  (the same demo board)

VGA = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
       "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
PADDING, LINE = 16, 20  # body padding and line height (16 px characters), in pixels
WINDOWS = ((1280, 800), (390, 844), (360, 640))  # width, height


def read_png(path):
    """Width, height and rows of RGB tuples of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def pixels_of(rows, line, colour):
    """How many pixels of the text line's band are (nearly) `colour`."""
    top = PADDING + LINE * line
    return sum(1 for y in range(top + 2, top + LINE - 2) for p in rows[y] if near(p, colour))


class PreText(html.parser.HTMLParser):
    """The text of each <pre> of the page, in order."""

    def __init__(self):
        super().__init__()
        self.inside, self.texts = False, []

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.inside = True
            self.texts.append("")

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.texts[-1] += data


def plain_lines(path):
    return open(path, "rb").read().decode("cp437").rstrip("\r\n").split("\r\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor", required=True)
    p.add_argument("--make-filecfg", required=True)
    p.add_argument("--chromium", default=os.environ.get("CHROMIUM", ""))
    p.add_argument("--keep", help="copy the page and its screenshot here")
    o = p.parse_args()
    chromium = o.chromium or next((shutil.which(n) for n in
                                   ("chromium", "chromium-headless-shell", "chromium-browser",
                                    "google-chrome") if shutil.which(n)), None)
    if not chromium:
        print("skipped: no Chromium (set CHROMIUM or install chromium)")
        return 77
    root = tempfile.mkdtemp(prefix="talvenor-html-")
    try:
        qbbs = check_json.make_board("demo", root, os.path.abspath(o.make_filecfg))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC",
               "SOURCE_DATE_EPOCH": check_json.EPOCH, "QUICK": "C:\\QBBS",
               "TALVENOR_DRIVE_C": os.path.join(root, "c")}
        subprocess.run([os.path.abspath(o.talvenor), "--quiet"], cwd=qbbs, env=env, check=True,
                       capture_output=True, timeout=60)
        page = os.path.join(qbbs, "txt", "FILES.HTM")
        shot = os.path.join(root, "page.png")
        flags = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                 "--user-data-dir=" + os.path.join(root, "profile")]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start as root without it
        subprocess.run(flags + ["--window-size=1280,800", "--screenshot=" + shot,
                                "file://" + page], check=True, capture_output=True, timeout=120)
        phone_shot = os.path.join(root, "phone.png")
        subprocess.run(flags + ["--window-size=390,844", "--screenshot=" + phone_shot,
                                "file://" + page], check=True, capture_output=True, timeout=120)
        dom = subprocess.run(flags + ["--dump-dom", "file://" + page], check=True,
                             capture_output=True, timeout=120).stdout.decode("utf-8")
        # In every window the page must be no wider than the screen and its
        # bulletin no wider than the page: frames of each size measure them,
        # and the measures land in the dumped DOM.
        probe = os.path.join(root, "probe.html")
        frames = "".join('<iframe id="f%d" src="file://%s" width="%d" height="%d"></iframe>' %
                         (i, page, w, h) for i, (w, h) in enumerate(WINDOWS))
        with open(probe, "w") as f:
            f.write('<!DOCTYPE html><html><body>%s<pre id="out"></pre><script>'
                    'window.onload = function () { var out = "";'
                    ' for (var i = 0; i < %d; i++) {'
                    '  var d = document.getElementById("f" + i).contentDocument;'
                    '  var pres = d.querySelectorAll("pre");'
                    '  for (var j = 0; j < pres.length; j++) { var pre = pres[j];'
                    '   out += "window " + i + ": page " + d.documentElement.scrollWidth +'
                    '    " pre " + pre.clientWidth + " of " + pre.scrollWidth + " font " +'
                    '    getComputedStyle(pre).fontSize + " line " +'
                    '    getComputedStyle(pre).lineHeight + "\\n"; } }'
                    ' document.getElementById("out").textContent = out; };'
                    '</script></body></html>' % (frames, len(WINDOWS)))
        measured = subprocess.run(flags + ["--allow-file-access-from-files",
                                           "--virtual-time-budget=5000", "--dump-dom",
                                           "file://" + probe], check=True, capture_output=True,
                                  timeout=120).stdout.decode("utf-8")
        if o.keep:
            os.makedirs(o.keep, exist_ok=True)
            shutil.copy(shot, os.path.join(o.keep, "demo-page.png"))
        width, height, rows = read_png(shot)
        failures = []
        main_lines = plain_lines(os.path.join(qbbs, "txt", "FILES.ASC"))
        new_lines = plain_lines(os.path.join(qbbs, "txt", "NEWFILES.ASC"))
        # The new-files bulletin starts on the screen's line below the main
        # one's footer: its area heading and first file follow its heading.
        new_at = len(main_lines)
        heading = next(i for i, l in enumerate(new_lines) if l.startswith(" -- "))
        # The demo's control file: COLOR0 4, COLOR1 15, COLOR6 10, COLOR7 14,
        # COLOR9 5, BACKGROUND 0.
        for what, line, colour in (("rule line", 0, 4), ("title", 1, 15),
                                   ("byte column of area 1", 8, 5),
                                   ("new files' rule line", new_at, 4),
                                   ("new files' area heading", new_at + heading, 10),
                                   ("name of the first new file", new_at + heading + 1, 14),
                                   ("date of the first new file", new_at + heading + 1, 5)):
            count = pixels_of(rows, line, rgb(VGA[colour]))
            if count < 20:
                failures.append("%s: %d pixels of %s" % (what, count, VGA[colour]))
        measures = re.findall(r"window (\d+): page (\d+) pre (\d+) of (\d+) font ([0-9.]+)px "
                              r"line ([0-9.]+)px", measured)
        if len(measures) != 2 * len(WINDOWS):
            failures.append("the windows could not be measured: %r" % measured[-500:])
            measures = []
        line_heights = {}
        for i, page_width, pre_width, pre_scroll, font, line_height in measures:
            width_of = WINDOWS[int(i)][0]
            what = "at %d x %d" % WINDOWS[int(i)]
            if int(page_width) > width_of or int(pre_scroll) > int(pre_width):
                failures.append("%s the page is %s px wide; its bulletin shows %s of %s px" %
                                (what, page_width, pre_width, pre_scroll))
            if width_of >= 1000 and float(font) != 16:
                failures.append("%s the characters are %s px, not 16" % (what, font))
            if width_of < 1000 and not 4 <= float(font) < 16:
                failures.append("%s the characters are %s px: not scaled down" % (what, font))
            line_heights[WINDOWS[int(i)]] = float(line_height)
        # On the phone the percent column (COLOR10 10, light green) of area
        # 1's row shows in the right quarter of the screen, not off to the
        # right of it. Characters this small are all edge, so a pixel counts
        # by its hue: green well above red and blue.
        phone_width, phone_height, phone_rows = read_png(phone_shot)
        if (390, 844) in line_heights:
            band = line_heights[(390, 844)]
            top = PADDING + band * 8
            count = sum(1 for y in range(int(top), int(top + band) + 1)
                        for r, g, b in phone_rows[y][phone_width * 3 // 4:]
                        if g > 60 and g > 2 * r and g > 2 * b)
            if count < 10:
                failures.append("at 390 x 844 the right of area 1's row has %d pixels of its "
                                "percent colour" % count)
        if 'aria-hidden="true">' not in dom or "color-scheme: dark" not in dom:
            failures.append("the rules are not hidden from screen readers, or no dark scheme")
        corner = rows[height - 5][width - 5]
        if not near(corner, rgb(VGA[0]), 2):
            failures.append("background %s, expected %s" % (corner, VGA[0]))
        parser = PreText()
        parser.feed(dom)
        if len(parser.texts) != 2:
            failures.append("the page holds %d <pre>, not the main and the new-files "
                            "bulletin" % len(parser.texts))
        for text, (name, lines) in zip(parser.texts, (("FILES.ASC", main_lines),
                                                      ("NEWFILES.ASC", new_lines))):
            shown = text.rstrip("\n").split("\n")
            if [l.strip() for l in shown] != [l.strip() for l in lines]:
                failures.append("the page's text differs from %s:\n%s\n---\n%s" %
                                (name, "\n".join(shown), "\n".join(lines)))
        if not any(re.match(r"\S+ +[0-9,]+ +\d{4}-\d\d-\d\d +\S", l) for l in new_lines):
            failures.append("no new file with a description in NEWFILES.ASC")
        if failures:
            print("FAIL\n" + "\n".join(failures))
            return 1
        print("ok: %d + %d lines; rule, title, number column, new files and background as "
              "expected; %s" % (len(main_lines), len(new_lines), "; ".join("%dx%d: page %s, pre %s of %s, %spx" %
                                     (WINDOWS[int(m[0])] + m[1:5]) for m in measures)))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
