#!/usr/bin/python3
"""The map page as a browser shows and prints it, held against `tavrick list`.

Headless Chromium renders ban-do-phim.html three times: printed to PDF (A4 landscape, one sheet
per page and layer: the page count and each printed page's heading), as its DOM, and as a PNG of
one sheet kept for a person to look at. The DOM is checked against the rows that `tavrick list`
prints: every row is its sheet's own binding of the control it names, with the row's display
label; every other control shows the binding that the lookup order finds (current layer before
layer 0, the page before Chỉnh ảnh, Lưới ảnh never falling back), marked as taken from there, or
is shown as unbound.

Environment: MAP_PAGE (the page), TAVRICK (the native console program), PNG (where the picture
goes). Exit code 0 when every check passed, 1 otherwise.
"""
import html.parser
import os
import pathlib
import re
import subprocess
import sys
import tempfile

PAGES = ["loupe", "crop", "remove", "redEye", "masking", "wb", "library"]
PAGE_TITLES = {
    "Chỉnh ảnh": "loupe",
    "Crop": "crop",
    "Remove (xoá vết)": "remove",
    "Mắt đỏ": "redEye",
    "Masking": "masking",
    "Chọn cân bằng trắng": "wb",
    "Lưới ảnh (Library)": "library",
}
LAYER_TITLES = ["thường", "giữ Fn", "Custom Mode", "Custom Mode + giữ Fn"]
TITLE_OF = {name: title for title, name in PAGE_TITLES.items()}

failures = []


def fail(message):
    failures.append(message)


def chromium(profile, *args, stdout=None):
    """Starts headless Chromium with a fresh profile; the caller waits for it."""
    command = [
        "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
        "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", f"--user-data-dir={profile}", *args,
    ]
    return subprocess.Popen(command, stdout=stdout, stderr=subprocess.DEVNULL)


def finish(process, what):
    if process.wait(timeout=180) != 0:
        fail(f"chromium ({what}) ended with {process.returncode}")


def action_label(device_action):
    """The display label: the text before "___", a space before a capital after a lowercase."""
    kept = device_action.split("___", 1)[0]
    out = ""
    for c in kept:
        if out and out[-1].islower() and c.isupper():
            out += " "
        out += c
    return out


def list_rows(tavrick):
    """{(page, layer, control): device_action} from `tavrick list`."""
    text = subprocess.run([tavrick, "list"], check=True, capture_output=True, text=True).stdout
    rows = {}
    group = None
    header = re.compile(r"══ (.+) — (.+?)( \(chỉ phần khác Chỉnh ảnh\))?$")
    for line in text.split("\n"):
        match = header.match(line)
        if match:
            group = (PAGE_TITLES[match.group(1)], LAYER_TITLES.index(match.group(2)))
        elif line.startswith("  ") and group:
            # Two spaces, the control padded to 22, a space, the device action padded to 34.
            control, rest = line[2:24].rstrip(), line[25:]
            device_action = rest.split(" → ", 1)[0].rstrip()
            rows[(*group, control)] = device_action
    return rows


class Sheets(html.parser.HTMLParser):
    """The sheets of the page with their slots: class, data attributes and the text of each
    span class inside them."""

    def __init__(self):
        super().__init__()
        self.sheets = []
        self.slot = None
        self.span = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "section" and "sheet" in classes:
            self.sheets.append({"page": attrs["data-page"], "layer": int(attrs["data-layer"]),
                                "heading": "", "in_heading": False, "slots": [], "text": ""})
        elif tag == "h2" and self.sheets:
            self.sheets[-1]["in_heading"] = True
        elif tag == "div" and "slot" in classes and self.sheets:
            self.slot = {"class": classes[1], "control": attrs.get("data-control"),
                         "from": attrs.get("data-from"), "parts": {}}
            self.sheets[-1]["slots"].append(self.slot)
        elif tag == "span" and self.slot is not None:
            self.span = classes[0]

    def handle_endtag(self, tag):
        if tag == "h2" and self.sheets:
            self.sheets[-1]["in_heading"] = False
        elif tag == "span":
            self.span = None
        elif tag == "div" and self.span is None:
            self.slot = None

    def handle_data(self, data):
        if self.sheets:
            sheet = self.sheets[-1]
            sheet["text"] += data
            if sheet["in_heading"]:
                sheet["heading"] += data
        if self.slot is not None and self.span:
            self.slot["parts"][self.span] = self.slot["parts"].get(self.span, "") + data


def candidates(page, layer):
    """The (page, layer) pairs that the bridge's lookup tries, in order."""
    pages = [page] if page in ("loupe", "library") else [page, "loupe"]
    layers = [layer] if layer == 0 else [layer, 0]
    return [(p, l) for l in layers for p in pages]


def check_dom(sheets, rows):
    expected_order = [(page, layer) for page in PAGES for layer in range(4)]
    if [(s["page"], s["layer"]) for s in sheets] != expected_order:
        fail(f"sheets: {[(s['page'], s['layer']) for s in sheets]}")
        return
    own = 0
    for sheet in sheets:
        page, layer = sheet["page"], sheet["layer"]
        where = f"{page}/{layer}"
        if sheet["heading"] != f"{TITLE_OF[page]} — {LAYER_TITLES[layer]}":
            fail(f"{where}: heading {sheet['heading']!r}")
        if "không theo tỉ lệ" not in sheet["text"]:
            fail(f"{where}: does not say that the drawing is not to scale")
        seen = set()
        for slot in sheet["slots"]:
            control, parts = slot["control"], slot["parts"]
            if slot["class"] == "fixed":
                continue
            if control in seen:
                fail(f"{where}: {control} drawn twice")
            seen.add(control)
            tried = [(p, l) for p, l in candidates(page, layer) if (p, l, control) in rows]
            if slot["class"] == "empty":
                if tried:
                    fail(f"{where}: {control} shown unbound, but {tried[0]} binds it")
                if "chưa gán" not in parts.get("none", ""):
                    fail(f"{where}: {control} unbound without saying so")
                continue
            found = tried[0] if tried else None
            shown = slot["from"]
            if found is None or shown != f"{found[0]}/{found[1]}":
                fail(f"{where}: {control} shows the binding of {shown}, the lookup finds {found}")
                continue
            label = action_label(rows[(*found, control)])
            if parts.get("label") != label:
                fail(f"{where}: {control} labelled {parts.get('label')!r}, not {label!r}")
            if not parts.get("desc", "").strip():
                fail(f"{where}: {control} has no description")
            if found == (page, layer):
                own += 1
                if slot["class"] != "own" or "from" in parts:
                    fail(f"{where}: {control} is its own binding but drawn as {slot['class']}")
            elif slot["class"] != "fallback" or not parts.get("from", "").startswith("↩ "):
                fail(f"{where}: {control} falls back to {shown} but is drawn as {slot['class']}")
        for (row_page, row_layer, control) in rows:
            if (row_page, row_layer) == (page, layer) and control not in seen:
                fail(f"{where}: the row of {control} is on no control of the sheet")
        if page == "library" and any(s["class"] == "fallback" for s in sheet["slots"]):
            if layer == 0:
                fail("library/0: a control falls back")
            elif any(s["class"] == "fallback" and s["from"] != "library/0" for s in sheet["slots"]):
                fail(f"{where}: a control falls back to another page")
    if own != len(rows):
        fail(f"{own} controls drawn as their sheet's own binding, `tavrick list` has {len(rows)} rows")


def check_source(source):
    for pattern in ("<script", "<link", "<img", "<iframe", "src=", "url(", "@import", "http:",
                    "https:"):
        if pattern in source:
            fail(f"the page is not self-contained: {pattern}")
    if "size: A4 landscape" not in source:
        fail("no A4 page size for printing")


def check_pdf(pdf):
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    if pages != 28:
        fail(f"printed on {pages} pages, not 28")
    if not re.search(r"^Page size:\s+841\.\d+ x 59[45]\.\d+ pts \(A4\)", info, re.M):
        fail(f"not A4 landscape: {re.search(r'^Page size:.*$', info, re.M).group(0)}")
    # pdftotext ends every page with a form feed.
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout
    printed = text.split("\f")
    for number, (page, layer) in enumerate([(p, l) for p in PAGES for l in range(4)], start=1):
        heading = f"{TITLE_OF[page]} — {LAYER_TITLES[layer]}"
        if number > len(printed) or heading not in printed[number - 1]:
            fail(f"printed page {number} is not {heading}")


def main():
    page = pathlib.Path(os.environ["MAP_PAGE"]).resolve()
    tavrick = os.environ["TAVRICK"]
    png = pathlib.Path(os.environ["PNG"]).resolve()
    rows = list_rows(tavrick)
    if len(rows) != 421:
        fail(f"`tavrick list` gave {len(rows)} rows")
    source = page.read_text("utf-8")
    check_source(source)
    url = page.as_uri()
    with tempfile.TemporaryDirectory() as work:
        pdf = os.path.join(work, "map.pdf")
        dom = os.path.join(work, "dom.html")
        # One sheet of a tool page, where fallbacks from both directions show: the page cut
        # down to that sheet (a headless screenshot does not follow a #fragment).
        start = source.index('<section class="sheet" id="crop-1"')
        end = source.index("</section>", start) + len("</section>")
        sheet = pathlib.Path(work, "crop-1.html")
        sheet.write_text(source[: source.index('<div class="intro">')] + source[start:end] +
                         "\n</body>\n</html>\n", "utf-8")
        png.unlink(missing_ok=True)
        # The three renderings run side by side, each in a profile of its own.
        with open(dom, "w") as out:
            runs = [
                (chromium(os.path.join(work, "p1"), "--no-pdf-header-footer",
                          f"--print-to-pdf={pdf}", url), "print"),
                (chromium(os.path.join(work, "p2"), "--dump-dom", url, stdout=out), "DOM"),
                (chromium(os.path.join(work, "p3"), "--window-size=1130,800", "--hide-scrollbars",
                          "--force-device-scale-factor=1.5", f"--screenshot={png}",
                          sheet.as_uri()), "screenshot"),
            ]
            for process, what in runs:
                finish(process, what)
        if failures:
            sys.exit("\n".join(failures))
        if not png.is_file() or png.stat().st_size == 0:
            fail("no screenshot")
        check_pdf(pdf)
        parser = Sheets()
        parser.feed(pathlib.Path(dom).read_text("utf-8"))
        check_dom(parser.sheets, rows)
    for message in failures[:40]:
        print("FAIL:", message, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"PASS: 28 sheets, {len(rows)} rows; picture of the crop sheet with Fn held: {png}")


if __name__ == "__main__":
    main()
