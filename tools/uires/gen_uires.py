#!/usr/bin/env python3
"""Writes the sample printer's UI resource modules (VXPRES text files with their pictures)
from the page and control tables and the resource texts.

usage: gen_uires.py <source root> <output folder>

Reads ui64/engine/tables/*.tsv (pages, controls, click zones, item sizes),
common/items/tables/*.tsv (symbols, items, options, messages), data/strings_us.res
(the English strings every build has shipped) and data/uires/*.tsv (texts, words, pictures).
Writes into the output folder, under the names the driver folder gets:
  QX19R1us.DLL, QX19R1fr.DLL   dialogs, strings, menus, icons, cursors, first-module pictures
  QX19C1XX.DLL                 the second module (pictures shared by every language)
  pictures/                    the BMP, ICO and CUR files the modules name

Every dialog is laid out automatically from its control rows; texts come from
data/uires/strings.tsv and labels.tsv where given, else from the names of the symbols, items
and options (words.tsv translates the words). A rule broken by the tables stops the build
with the file and line."""

import re
import struct
import sys
from pathlib import Path

LANGS = ("us", "fr")
MODULE = {"us": "QX19R1us.DLL", "fr": "QX19R1fr.DLL"}
SECOND = "QX19C1XX.DLL"

# Bitmap ids by module: 0 the language module, 1 the second module. The first row holding an
# id decides, as the picture loader does.
BITMAP_TABLE_FIRST, BITMAP_TABLE_LAST = 6001, 8917   # the ids the bitmap table may hold
BITMAP_RANGES = [
    (8213, 10000, 1), (6001, 6228, 0), (6239, 6400, 0), (7955, 7972, 0), (7983, 7999, 0),
    (8101, 8169, 0), (8184, 8212, 0), (6229, 6238, 1), (6401, 7954, 1), (7973, 7982, 1),
    (8000, 8100, 1), (8170, 8183, 1),
]

FILE_PAGE_FLAGS = 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000 | 0x2000 | 0x8000
SUBDIALOG_FLAG = 0x0004


class TableError(Exception):
    pass


def fail(path, line, why):
    raise TableError(f"{path}:{line}: {why}")


def read_tsv(path, min_cols):
    """Rows of a tab-separated table as (line number, cells); comments and blanks skipped."""
    rows = []
    for n, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not raw.strip() or raw.startswith("#"):
            continue
        cells = raw.split("\t")
        if len(cells) < min_cols:
            fail(path, n, f"{len(cells)} columns, {min_cols} expected")
        rows.append((n, [c.strip() for c in cells]))
    return rows


def num(text, path, line):
    if text in ("-", ""):
        return 0
    try:
        return int(text, 0)
    except ValueError:
        fail(path, line, f"'{text}' is not a number")


# ---- texts -------------------------------------------------------------------------------

def read_res_strings(path):
    """STRING lines of a VXPRES file: id -> text (escapes kept as written)."""
    out = {}
    for n, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = re.match(r'STRING\s+(\d+)\s+"(.*)"\s*$', raw)
        if m:
            out[int(m.group(1))] = m.group(2)
    return out


def unquote(text):
    """A text cell in double quotes keeps the blanks around its words ("  Font: ")."""
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1]
    return text


def quote(text):
    """A text for a VXPRES line: quotes and backslashes escaped, non-ASCII kept as UTF-8."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Words:
    """The word list: a humanised phrase or a token -> us and fr text."""

    def __init__(self, path):
        self.rows = {}
        for n, cells in read_tsv(path, 3):
            key = cells[0].upper()
            if key in self.rows:
                fail(path, n, f"'{cells[0]}' listed twice")
            self.rows[key] = (cells[1], cells[2] if cells[2] != "-" else cells[1])

    def phrase(self, tokens):
        """us and fr texts of a run of tokens: the whole run when listed, else word by word."""
        if not tokens:
            return ("", "")
        key = " ".join(tokens).upper()
        if key in self.rows:
            return self.rows[key]
        us, fr = [], []
        for t in tokens:
            if t.upper() in self.rows:
                u, f = self.rows[t.upper()]
            else:
                u = f = t if any(c.isdigit() for c in t) else t.capitalize()
            us.append(u)
            fr.append(f)
        return (sentence(" ".join(us)), sentence(" ".join(fr)))


def sentence(text):
    """First letter upper case, the rest as written (keeps "A4", "ID", "mm")."""
    return text[:1].upper() + text[1:] if text else text


def split_field(field):
    """Tokens of an item field name: prefix and function-select words dropped, camel case split."""
    name = re.sub(r"^(vdm|wdm|dm)", "", field)
    name = re.sub(r"^(ExtOutput2|ExtOutput|Ext|QualityFunc)", "", name)
    tokens = re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|\d+", name)
    return [t for t in tokens if t not in ("Func", "Select")]


def split_option(name):
    """Words of an option name: "TRAY16" -> TRAY 16, "2UP" stays, "4X6" stays."""
    tokens = []
    for t in name.split("_"):
        m = re.fullmatch(r"([A-Z]{3,})(\d+)", t)
        tokens += [m.group(1), m.group(2)] if m else [t]
    return [t for t in tokens if t]


KIND_WORDS = {"STATIC", "CHOICE", "EDIT", "BUTTON", "BMP", "CHECK", "RADIO", "GROUP", "SPIN",
              "LIST", "SCROLLBAR", "ICONLIST", "COMBO", "TREE"}


def symbol_tokens(symbol, page_symbol):
    """Tokens of a control symbol less its prefix, its page word and its kind words."""
    if symbol in ("", "-"):
        return []
    name = re.sub(r"^QLX_IDC_|^QLX_|^ID", "", symbol)
    page_word = re.sub(r"^QLX_IDD_DIALOG_|^QLX_IDD_|^QLX_", "", page_symbol)
    if name.startswith(page_word + "_"):
        name = name[len(page_word) + 1:]
    tokens = [t for t in name.split("_") if t and t.upper() not in KIND_WORDS]
    return [t for t in tokens if not t.isdigit()]


# ---- pictures ---------------------------------------------------------------------------

# Palette of every picture: index 0 is the key colour the picture composer makes transparent.
PALETTE = [
    (0xCC, 0x00, 0x33),  # 0 key colour 0x3300CC
    (0x00, 0x00, 0x00),  # 1 black
    (0xFF, 0xFF, 0xFF),  # 2 white
    (0x80, 0x80, 0x80),  # 3 mid grey
    (0xC0, 0xC0, 0xC0),  # 4 light grey
    (0x1F, 0x4E, 0x9A),  # 5 blue (accent)
    (0xD8, 0xE4, 0xF4),  # 6 pale blue
    (0xB0, 0x30, 0x30),  # 7 red (marks)
    (0x40, 0x40, 0x40),  # 8 dark grey
    (0xF0, 0xC0, 0x30),  # 9 amber
]
KEY, BLACK, WHITE, GREY, LIGHT, BLUE, PALE, RED, DARK, AMBER = range(10)


class Canvas:
    def __init__(self, w, h, fill=KEY):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.fill(x0, y0, x1, y0 + 1, c)
        self.fill(x0, y1 - 1, x1, y1, c)
        self.fill(x0, y0, x0 + 1, y1, c)
        self.fill(x1 - 1, y0, x1, y1, c)

    def box(self, x0, y0, x1, y1, inside, edge=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i // n
            y = y0 + (y1 - y0) * i // n
            if 0 <= x < self.w and 0 <= y < self.h:
                self.px[y][x] = c

    def bmp(self):
        """A 4-bit bottom-up BMP file with the shared palette. The picture composer takes the
        bottom-left pixel's colour of a 4-bit picture as its transparent colour: every picture
        leaves that corner in the key colour."""
        if self.px[self.h - 1][0] != KEY:
            raise TableError("a picture covers its bottom-left corner")
        stride = ((self.w * 4 + 31) // 32) * 4
        pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
        pal += b"\0\0\0\0" * (16 - len(PALETTE))
        rows = []
        for y in range(self.h - 1, -1, -1):
            row = bytearray(stride)
            for x, c in enumerate(self.px[y]):
                row[x // 2] |= c << 4 if x % 2 == 0 else c
            rows.append(bytes(row))
        bits = b"".join(rows)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 4, 0, len(bits), 3780, 3780,
                           16, 0)
        offset = 14 + len(info) + len(pal)
        head = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
        return head + info + pal + bits


def page_sheet(cv, x0, y0, x1, y1):
    """A sheet of paper with a folded corner and text lines."""
    cv.box(x0, y0, x1, y1, WHITE)
    w, h = x1 - x0, y1 - y0
    step = max(3, h // 8)
    for y in range(y0 + step, y1 - step // 2, step):
        cv.fill(x0 + max(2, w // 6), y, x1 - max(2, w // 6), y + 1, LIGHT)


def draw_printer(cv, zones):
    """The printer seen from the front: body, the paper trays, the large-capacity tray on the
    right, the bypass tray on top of it and the finisher on the left. Every click zone of the
    tables falls on the part it selects."""
    w, h = cv.w, cv.h
    cv.box(62, 20, 134, 106, LIGHT)                 # body
    cv.box(66, 24, 130, 40, PALE, DARK)             # scanner and panel
    cv.fill(110, 28, 126, 34, BLUE)
    cv.box(70, 44, 126, 70, WHITE, GREY)            # output area
    for n, (top, bottom) in enumerate(((73, 84), (84, 93), (93, 102))):
        cv.box(89, top, 117, bottom + 1, WHITE, DARK)  # paper trays 1-3
        cv.fill(99, (top + bottom) // 2, 107, (top + bottom) // 2 + 1, DARK)
    cv.box(134, 45, 153, 103, LIGHT)                # large-capacity tray
    for top, bottom in ((45, 62), (62, 79), (79, 103)):
        cv.frame(135, top, 152, bottom, DARK)
    cv.line(140, 46, 164, 30, DARK)                 # bypass tray
    cv.box(140, 30, 165, 47, PALE, DARK)
    cv.box(30, 26, 62, 92, LIGHT)                   # finisher
    cv.box(43, 28, 61, 88, WHITE, DARK)             # its trays
    cv.fill(43, 47, 61, 48, DARK)
    cv.fill(43, 66, 61, 67, DARK)
    cv.box(33, 46, 56, 72, PALE, DARK)
    cv.box(3, 62, 31, 84, WHITE, DARK)              # booklet tray
    cv.fill(0, 104, w, 106, DARK)                   # floor
    for z in zones:
        l, t, r, b = z
        if r > w or b > h:
            raise TableError(f"zone {z} lies outside the {w} x {h} printer picture")


def draw_orientation(cv, which):
    """A page in portrait or landscape with a large letter A on it."""
    w, h = cv.w, cv.h
    pw, ph = (w * 2 // 3, h - 4) if which == "portrait" else (w - 4, h * 2 // 3)
    x0, y0 = (w - pw) // 2, (h - ph) // 2
    cv.box(x0, y0, x0 + pw, y0 + ph, WHITE)
    cx, top, bottom = w // 2, y0 + ph // 5, y0 + ph - ph // 5
    half = (bottom - top) // 2
    cv.line(cx - half, bottom, cx, top, BLUE)
    cv.line(cx - half + 1, bottom, cx + 1, top, BLUE)
    cv.line(cx, top, cx + half, bottom, BLUE)
    cv.line(cx + 1, top, cx + half + 1, bottom, BLUE)
    mid = (top + bottom) // 2 + 2
    cv.fill(cx - half // 2, mid, cx + half // 2 + 2, mid + 1, BLUE)


def draw_button_icon(cv, which):
    """The preset buttons: a list of presets with a pen (edit) or with an arrow into it
    (save)."""
    w, h = cv.w, cv.h
    cv.box(3, 3, w - 9, h - 3, WHITE)
    for y in range(8, h - 6, 6):
        cv.fill(6, y, 9, y + 3, BLUE)
        cv.fill(11, y + 1, w - 13, y + 2, GREY)
    if which == "edit":
        for i in range(12):                       # a pen lying across the list
            x, y = w - 6 - i, 8 + i + 4
            cv.fill(x - 2, y - 2, x + 2, y + 1, AMBER)
        cv.line(w - 18, 24, w - 20, 27, BLACK)
        cv.fill(w - 5, 9, w - 2, 12, RED)
    else:
        cv.fill(w - 8, 4, w - 4, 18, RED)         # an arrow down into the list
        for i in range(6):
            cv.fill(w - 12 + i, 18 + i, w - i, 19 + i, RED)


def draw_quality(cv, which):
    """A page showing what a print quality is for: text, fine text, draft, a photo, a chart
    or a line drawing."""
    w, h = cv.w, cv.h
    x0, x1, y0, y1 = 4, w - 4, 2, h - 2
    cv.box(x0, y0, x1, y1, WHITE)
    if which in ("standard", "fine", "draft"):
        step = {"standard": 4, "fine": 3, "draft": 4}[which]
        colour = LIGHT if which == "draft" else BLACK
        for y in range(y0 + 4, y1 - 3, step):
            cv.fill(x0 + 3, y, x1 - 3 - (6 if (y // step) % 3 == 2 else 0), y + (1 if which != "standard" else 2), colour)
    elif which == "photo":
        cv.fill(x0 + 2, y0 + 2, x1 - 2, y1 - 2, PALE)
        cv.fill(x1 - 10, y0 + 5, x1 - 6, y0 + 9, AMBER)
        for i in range(10):
            cv.fill(x0 + 2 + i, y1 - 4 - i, x0 + 22 - i, y1 - 3 - i, DARK)
        cv.fill(x0 + 2, y1 - 4, x1 - 2, y1 - 2, DARK)
    elif which == "graphics":
        for n, (hgt, colour) in enumerate(((10, BLUE), (18, RED), (14, AMBER), (22, BLUE))):
            x = x0 + 3 + n * 5
            cv.fill(x, y1 - 3 - hgt, x + 4, y1 - 3, colour)
    else:                                          # cad: lines and a circle of a drawing
        cv.frame(x0 + 3, y0 + 4, x1 - 3, y1 - 10, BLUE)
        cv.line(x0 + 3, y0 + 4, x1 - 4, y1 - 11, BLUE)
        cv.line(x0 + 3, y1 - 6, x1 - 3, y1 - 6, BLACK)
        cv.line(x0 + 3, y1 - 7, x0 + 3, y1 - 5, BLACK)
        cv.line(x1 - 4, y1 - 7, x1 - 4, y1 - 5, BLACK)


# ---- small pictograms (32 x 32) of the pictures that illustrate a setting or a group ----
# One style for all: white sheets with a black edge (page_sheet), blue for what the setting
# moves or measures, amber for a coloured sheet (a cover, a slip sheet, a chapter tab), red
# for a mark, light and dark grey for the printer's own parts.

def arrow(cv, x0, y0, x1, y1, c=BLUE, both=False):
    """A straight arrow with a head at (x1, y1), and at (x0, y0) too when both."""
    cv.line(x0, y0, x1, y1, c)
    ends = ((x1, y1, x0, y0), (x0, y0, x1, y1)) if both else ((x1, y1, x0, y0),)
    for hx, hy, fx, fy in ends:
        dx = (hx > fx) - (hx < fx)
        dy = (hy > fy) - (hy < fy)
        for i in range(1, 4):
            if dx and not dy:
                cv.fill(hx - dx * i, hy - i, hx - dx * i + 1, hy + i + 1, c)
            elif dy and not dx:
                cv.fill(hx - i, hy - dy * i, hx + i + 1, hy - dy * i + 1, c)
            else:
                cv.fill(hx - dx * i, hy, hx - dx * i + 1, hy + 1, c)
                cv.fill(hx, hy - dy * i, hx + 1, hy - dy * i + 1, c)


def letter_a(cv, x0, y0, x1, y1, c=BLUE):
    """A letter A filling the box: what is up on a page."""
    cx = (x0 + x1) // 2
    cv.line(x0, y1, cx, y0, c)
    cv.line(cx, y0, x1, y1, c)
    cv.fill(x0 + (x1 - x0) // 4 + 1, (y0 + y1) // 2 + 1, x1 - (x1 - x0) // 4, (y0 + y1) // 2 + 2, c)


def tray(cv, top, sheet=WHITE):
    """A paper tray seen from the front, with a sheet of the colour in it."""
    cv.box(6, top - 1, 26, top + 5, sheet, DARK)
    cv.box(3, top + 4, 29, top + 11, LIGHT, DARK)
    cv.fill(13, top + 7, 19, top + 8, DARK)


def printer_small(cv, top=6):
    cv.box(4, top + 6, 28, top + 20, LIGHT, DARK)          # body
    cv.box(8, top, 24, top + 7, WHITE, DARK)               # sheet going in
    cv.fill(20, top + 9, 25, top + 11, BLUE)               # panel
    cv.box(7, top + 14, 25, top + 17, WHITE, DARK)         # output slot


def sheet_stack(cv, x0, y0, w, h, n, step, colours=()):
    """n sheets, each step lower and right of the one before; colours[i] paints sheet i."""
    for i in range(n):
        x, y = x0 + i * step, y0 + i * step
        colour = colours[i] if i < len(colours) else None
        if colour is None:
            page_sheet(cv, x, y, x + w, y + h)
        else:
            cv.box(x, y, x + w, y + h, colour)


def set_of(cv, front=None, back=None, printed_front=True, printed_back=False):
    """A document of three sheets seen from the side of its front: a coloured front or back
    cover (amber), printed (text lines) or blank."""
    colours = [front, None, back]
    sheet_stack(cv, 3, 2, 18, 21, 3, 4, colours)
    for i, (colour, printed) in enumerate(((front, printed_front), (back, printed_back))):
        if colour is None or not printed:
            continue
        x, y = 3 + (0 if i == 0 else 8), 2 + (0 if i == 0 else 8)
        for ly in range(y + 4, y + 19, 4):
            cv.fill(x + 3, ly, x + 15, ly + 1, DARK)


def sorted_stacks(cv, groups):
    """Stacks of sheets side by side; each sheet shows its page number in dots along the
    strip the sheet before it leaves uncovered."""
    x = 2
    for pages in groups:
        for i, number in enumerate(pages):
            y = 2 + i * 6
            cv.box(x, y, x + 13, y + 28 - 6 * (len(pages) - 1), WHITE)
            for d in range(number):
                cv.fill(x + 3 + d * 3, y + 2, x + 5 + d * 3, y + 4, BLUE)
        x += 16


def icon_paper_size(cv, landscape=False):
    """A sheet with its height and width measured, standing or lying as the orientation."""
    if landscape:
        page_sheet(cv, 2, 7, 25, 24)
        arrow(cv, 29, 7, 29, 23, BLUE, True)
        arrow(cv, 2, 28, 24, 28, BLUE, True)
    else:
        page_sheet(cv, 6, 2, 22, 26)
        arrow(cv, 26, 2, 26, 25, BLUE, True)
        arrow(cv, 6, 29, 21, 29, BLUE, True)


def icon_output_size(cv):
    cv.frame(2, 2, 22, 29, GREY)
    page_sheet(cv, 14, 12, 29, 29)
    arrow(cv, 5, 5, 13, 13)


def icon_scale(cv):
    cv.frame(2, 2, 29, 29, GREY)
    page_sheet(cv, 3, 14, 15, 29)
    arrow(cv, 12, 16, 27, 4)


def icon_scale_v(cv):
    page_sheet(cv, 4, 2, 20, 29)
    arrow(cv, 25, 2, 25, 28, BLUE, True)


def icon_scale_h(cv):
    page_sheet(cv, 2, 9, 29, 24)
    arrow(cv, 2, 4, 28, 4, BLUE, True)


def icon_tray_in(cv):
    tray(cv, 16)
    arrow(cv, 16, 13, 16, 2)


def icon_tray_insert(cv):
    tray(cv, 16, AMBER)
    arrow(cv, 16, 13, 16, 2)


def icon_tray_out(cv):
    arrow(cv, 16, 2, 16, 12)
    cv.box(6, 15, 26, 18, WHITE, DARK)
    cv.box(3, 18, 29, 24, LIGHT, DARK)


def icon_post_trays(cv):
    for top in (2, 11, 20):
        cv.box(8, top, 24, top + 3, WHITE, DARK)
        cv.box(4, top + 3, 28, top + 8, LIGHT, DARK)
        cv.fill(14, top + 5, 18, top + 6, DARK)


def icon_feed(cv, edge):
    """A sheet in a tray going in by its short or long edge (the edge first is blue)."""
    tray(cv, 20)
    if edge == "short":
        cv.box(10, 1, 22, 18, WHITE)
        cv.fill(10, 1, 22, 3, BLUE)
    else:
        cv.box(5, 5, 27, 17, WHITE)
        cv.fill(5, 5, 27, 7, BLUE)


def icon_face(cv, side):
    """A sheet on the output tray: printed side up (text lines) or down (blank back)."""
    cv.box(4, 21, 28, 27, LIGHT, DARK)
    cv.box(6, 4, 26, 20, WHITE)
    if side == "up":
        for y in range(7, 18, 3):
            cv.fill(9, y, 23, y + 1, DARK)
        letter_a(cv, 12, 7, 20, 17)
    else:
        cv.fill(7, 5, 25, 19, LIGHT)


def icon_rotate(cv):
    cv.box(7, 6, 23, 28, WHITE)
    letter_a(cv, 10, 10, 20, 24)
    for i in range(10):                           # a curved arrow over the top right corner
        cv.fill(20 + i // 2, 2 + i // 3, 22 + i // 2, 3 + i // 3, RED)
    arrow(cv, 27, 4, 27, 12, RED)


def icon_upright(cv):
    cv.box(7, 4, 25, 28, WHITE)
    letter_a(cv, 10, 8, 22, 24)


def icon_shift(cv, direction):
    cv.box(4, 3, 26, 29, WHITE)
    if direction == "h":
        cv.fill(11, 8, 23, 24, PALE)
        arrow(cv, 6, 16, 21, 16)
    elif direction == "v":
        cv.fill(8, 12, 22, 26, PALE)
        arrow(cv, 15, 5, 15, 23)
    else:
        cv.fill(11, 11, 24, 27, PALE)
        arrow(cv, 6, 6, 18, 18)


def icon_margin(cv):
    page_sheet(cv, 6, 2, 26, 29)
    cv.fill(7, 3, 11, 28, PALE)
    for y in (8, 15, 22):
        cv.fill(8, y, 10, y + 2, DARK)            # binding holes in the margin


def icon_crop_marks(cv):
    page_sheet(cv, 8, 8, 24, 24)
    for x, y in ((8, 8), (24, 8), (8, 24), (24, 24)):
        cv.fill(x - 7 if x == 8 else x + 1, y, x - 1 if x == 8 else x + 8, y + 1, RED)
        cv.fill(x, y - 7 if y == 8 else y + 1, x + 1, y - 1 if y == 8 else y + 8, RED)


def icon_creep(cv):
    """A booklet seen from its open edge: the inner sheets stand out further."""
    for i, (x1, y) in enumerate(((20, 4), (24, 10), (28, 16))):
        cv.box(3, y, x1, y + 10, WHITE)
        cv.fill(x1 - 3, y + 4, x1 - 1, y + 6, BLUE)
    arrow(cv, 20, 29, 28, 29, BLUE)


def icon_extensions(cv):
    """A puzzle piece: functions added to the driver."""
    cv.box(5, 9, 23, 27, PALE, BLUE)
    cv.box(11, 3, 17, 10, PALE, BLUE)
    cv.box(22, 15, 28, 21, PALE, BLUE)
    cv.fill(12, 9, 16, 10, PALE)
    cv.fill(22, 16, 23, 20, PALE)


def icon_printer(cv):
    printer_small(cv)


def icon_printer_link(cv):
    printer_small(cv, 9)
    arrow(cv, 6, 3, 26, 3, BLUE, True)


def icon_copier(cv):
    cv.box(4, 12, 28, 26, LIGHT, DARK)            # body
    cv.box(3, 8, 29, 12, GREY, DARK)              # glass and lid
    cv.box(9, 2, 23, 9, WHITE)                    # the original on the glass
    cv.box(7, 20, 25, 23, WHITE, DARK)            # the copy coming out


def icon_protect(cv, look):
    page_sheet(cv, 5, 2, 27, 29)
    if look in ("printed", "shield"):
        for y in range(5, 27, 3):                 # the pattern hidden in the print
            for x in range(8 + (y // 3) % 2, 25, 3):
                cv.fill(x, y, x + 1, y + 1, GREY)
    if look in ("copied", "shield"):
        cv.fill(9, 12, 24, 19, WHITE)
        for x in range(10, 23, 4):                # the word a copy brings out
            cv.fill(x, 14, x + 3, 18, RED)


def icon_covers(cv, look):
    if look == "front":
        set_of(cv, front=AMBER)
    elif look == "both":
        set_of(cv, front=AMBER, back=AMBER, printed_back=True)
    elif look == "blank":
        set_of(cv, front=AMBER, printed_front=False)
    elif look == "back":
        set_of(cv, back=AMBER, printed_back=False)
    elif look == "back-outside":
        set_of(cv, back=AMBER, printed_back=True)
    elif look == "back-inside":
        set_of(cv, back=AMBER, printed_back=False)
        cv.fill(12, 12, 28, 13, DARK)             # the inside print shows at the back's edge
    elif look == "reverse":
        set_of(cv, front=AMBER, printed_front=False)
        arrow(cv, 27, 2, 27, 12, RED, True)      # the cover turned over
    elif look == "all":
        set_of(cv, front=AMBER, back=AMBER)
        cv.fill(11, 16, 25, 18, BLUE)             # a slip sheet between the pages


def icon_slip(cv, look):
    sheet_stack(cv, 3, 2, 18, 21, 3, 4, [None, AMBER, None])
    if look == "printed":                       # its print shows above the page before it
        cv.fill(9, 8, 24, 9, DARK)


def icon_chapter(cv):
    """Sheets with a chapter's first page standing out as a tab."""
    sheet_stack(cv, 3, 2, 18, 21, 3, 4)
    cv.box(21, 7, 27, 13, AMBER)


def icon_sort(cv, how):
    if how == "off":
        sorted_stacks(cv, [[1, 1, 1]])
    elif how == "collate":
        sorted_stacks(cv, [[1, 2], [1, 2]])
    else:
        sorted_stacks(cv, [[1, 1], [2, 2]])


def icon_adjust(cv):
    """A page with three adjusting sliders: a quality the user makes."""
    page_sheet(cv, 4, 2, 24, 29)
    for n, x in enumerate((9, 15, 21)):
        cv.fill(x, 6, x + 1, 26, DARK)
        y = (10, 18, 13)[n]
        cv.box(x - 2, y, x + 3, y + 4, BLUE, BLUE)


def icon_display(cv):
    cv.box(3, 3, 29, 22, PALE, DARK)              # a screen
    cv.box(6, 7, 26, 19, WHITE, GREY)             # a dialog on it
    cv.fill(13, 22, 19, 26, DARK)
    cv.fill(8, 26, 24, 28, DARK)


def icon_view(cv, how):
    """The sheet's look: tabs along the top, or a preset list on the left."""
    cv.box(2, 6, 30, 28, WHITE, DARK)
    if how == "tab":
        for x in (2, 10, 18):
            cv.box(x, 2, x + 8, 7, PALE if x else WHITE, DARK)
        cv.fill(3, 6, 9, 7, WHITE)
    else:
        cv.box(2, 6, 12, 28, PALE, DARK)
        for y in (10, 15, 20):
            cv.fill(4, y, 10, y + 2, BLUE)
    for y in (12, 17, 22):
        cv.fill(15 if how != "tab" else 6, y, 27, y + 1, GREY)


def icon_master(cv):
    page_sheet(cv, 5, 2, 25, 29)
    cv.frame(14, 18, 23, 27, RED)                 # the master mark
    cv.fill(16, 21, 21, 24, RED)


def icon_numbered(cv):
    sheet_stack(cv, 3, 2, 18, 21, 3, 4)
    for n in range(3):                            # one, two, three marks on the copies
        cv.fill(14 + 2 * n, 25, 15 + 2 * n, 28, RED)


def icon_overlay(cv, where):
    """An image laid on a page of text: over the text, or under it (the text stays whole)."""
    page_sheet(cv, 4, 2, 28, 29)
    lines = [y for y in range(6, 27, 3)]
    if where == "front":
        cv.fill(10, 9, 23, 22, BLUE)
    else:
        cv.fill(10, 9, 23, 22, PALE)
        for y in lines:
            cv.fill(8, y, 25, y + 1, DARK)


def icon_density(cv):
    """A page printed at three densities, light to dark."""
    page_sheet(cv, 5, 2, 27, 29)
    for n, colour in enumerate((LIGHT, GREY, DARK)):
        cv.fill(9, 6 + n * 7, 23, 11 + n * 7, colour)


ICONS = {
    "paper-size": icon_paper_size,
    "paper-size-landscape": lambda cv: icon_paper_size(cv, True), "output-size": icon_output_size, "scale": icon_scale,
    "scale-v": icon_scale_v, "scale-h": icon_scale_h, "tray-in": icon_tray_in,
    "tray-insert": icon_tray_insert, "tray-out": icon_tray_out, "post-trays": icon_post_trays,
    "feed-short": lambda cv: icon_feed(cv, "short"), "feed-long": lambda cv: icon_feed(cv, "long"),
    "face-up": lambda cv: icon_face(cv, "up"), "face-down": lambda cv: icon_face(cv, "down"),
    "rotate": icon_rotate, "upright": icon_upright,
    "shift": lambda cv: icon_shift(cv, "d"), "shift-h": lambda cv: icon_shift(cv, "h"),
    "shift-v": lambda cv: icon_shift(cv, "v"), "margin": icon_margin,
    "crop-marks": icon_crop_marks, "creep": icon_creep, "extensions": icon_extensions,
    "printer-small": icon_printer, "printer-link": icon_printer_link, "copier": icon_copier,
    "protect": lambda cv: icon_protect(cv, "shield"),
    "protect-printed": lambda cv: icon_protect(cv, "printed"),
    "protect-copied": lambda cv: icon_protect(cv, "copied"),
    "cover-front": lambda cv: icon_covers(cv, "front"),
    "cover-both": lambda cv: icon_covers(cv, "both"),
    "cover-blank": lambda cv: icon_covers(cv, "blank"),
    "cover-back": lambda cv: icon_covers(cv, "back"),
    "back-outside": lambda cv: icon_covers(cv, "back-outside"),
    "back-inside": lambda cv: icon_covers(cv, "back-inside"),
    "cover-reverse": lambda cv: icon_covers(cv, "reverse"),
    "covers": lambda cv: icon_covers(cv, "all"),
    "slip-blank": lambda cv: icon_slip(cv, "blank"),
    "slip-printed": lambda cv: icon_slip(cv, "printed"), "chapter": icon_chapter,
    "sort-off": lambda cv: icon_sort(cv, "off"), "sort-collate": lambda cv: icon_sort(cv, "collate"),
    "sort-group": lambda cv: icon_sort(cv, "group"), "adjust": icon_adjust,
    "display": icon_display, "view-tab": lambda cv: icon_view(cv, "tab"),
    "view-preset": lambda cv: icon_view(cv, "preset"), "master": icon_master,
    "numbered": icon_numbered, "overlay-front": lambda cv: icon_overlay(cv, "front"),
    "overlay-behind": lambda cv: icon_overlay(cv, "behind"), "density": icon_density,
}


def draw_picture(cv, look):
    """A plain pictogram by style: a page, an N-up layout, two sides, finishing marks."""
    style, arg = look
    w, h = cv.w, cv.h
    if style == "printer":
        draw_printer(cv, arg)
        return
    if style in ("portrait", "landscape"):
        pw, ph = (50, 69) if style == "portrait" else (68, 50)
        x0, y0 = (w - pw) // 2, (h - ph) // 2
        page_sheet(cv, x0, y0, x0 + pw, y0 + ph)
        return
    if style == "check":
        on, grey = arg
        cv.box(1, 1, w - 1, h - 1, LIGHT if grey else WHITE, GREY if grey else DARK)
        if on:
            c = GREY if grey else BLACK
            cv.line(3, h // 2, w // 2 - 1, h - 4, c)
            cv.line(w // 2 - 1, h - 4, w - 4, 3, c)
        return
    if style == "lock":
        cv.box(2, 7, w - 2, h - 1, AMBER, DARK)
        cv.frame(5, 1, w - 5, 8, DARK)
        cv.fill(w // 2 - 1, 10, w // 2 + 1, h - 4, DARK)
        return
    if style == "swatch":
        colour, grey = arg
        cv.box(1, 1, w - 1, h - 1, LIGHT if grey else colour, GREY if grey else BLACK)
        return
    if style == "thumb":
        cv.box(w // 2 - 4, 1, w // 2 + 4, h - 1, LIGHT, DARK)
        cv.fill(w // 2 - 2, 4, w // 2 + 2, h - 4, GREY)
        return
    if style == "pointer":                          # a triangle pointing down at its anchor
        for y in range(h - 1):
            cv.fill(y * w // (2 * h), y, w - y * w // (2 * h), y + 1, DARK)
        return
    if style == "sheet":
        page_sheet(cv, 1, 1, w - 1, h - 1)
        return
    if style == "orient":
        draw_orientation(cv, arg)
        return
    if style == "button":
        draw_button_icon(cv, arg)
        return
    if style == "print-quality":
        draw_quality(cv, arg)
        return
    if style == "icon":
        if (w, h) != (32, 32):
            raise TableError(f"the pictogram '{arg}' is drawn at 32 x 32, not {w} x {h}")
        ICONS[arg](cv)
        return
    if style == "colour":
        # Three overlapping drops: cyan, magenta and yellow, or three greys.
        tones = (BLUE, RED, AMBER) if arg == "colour" else (DARK, GREY, LIGHT)
        for n, (cx, cy) in enumerate(((11, 12), (21, 12), (16, 21))):
            for y in range(cy - 7, cy + 7):
                for x in range(cx - 7, cx + 7):
                    if (x - cx) ** 2 + (y - cy) ** 2 <= 42:
                        cv.fill(x, y, x + 1, y + 1, tones[n])
        return
    if style == "copies":
        for n in range(3):                        # three sets, each a little lower and right
            x0, y0 = 3 + n * 5, 2 + n * 5
            page_sheet(cv, x0, y0, x0 + 16, y0 + 20)
            cv.fill(x0 + 11, y0 + 16, x0 + 14, y0 + 18, BLUE)
        return
    if style == "mark-staple":
        cv.fill(1, 0, w, h - 1, RED)
        return
    if style == "mark-punch":
        cv.box(1, 1, w - 1, h - 1, WHITE, DARK)
        return
    if style == "mark-fold":
        cv.fill(0, 0, w, h - 1, BLUE)
        return
    if style == "density":
        page_sheet(cv, 2, 2, w - 2, h - 2)
        if arg == "image":
            cv.fill(w // 4, h // 4, 3 * w // 4, 3 * h // 4, GREY)
        elif arg == "text":
            for y in range(8, h - 8, 6):
                cv.fill(10, y, w - 10, y + 2, BLACK)
        else:
            cv.line(8, h - 8, w - 8, 8, BLACK)
        return
    if style == "feed":
        if arg == "portrait":
            page_sheet(cv, 3, 2, w - 3, h - 2)
        else:
            page_sheet(cv, 1, 4, w - 1, h - 4)
        cv.line(w // 2, 1, w // 2, 5, BLUE)
        return
    # A sheet with what the option does drawn on it.
    m = 3
    if style == "duplex":
        half = w // 2
        page_sheet(cv, m, m, half - 2, h - m)
        page_sheet(cv, half + 2, m, w - m, h - m)
        if arg == "short":
            cv.fill(m, m, half - 2, m + 2, BLUE)
            cv.fill(half + 2, m, w - m, m + 2, BLUE)
        else:
            cv.fill(half - 4, m, half - 2, h - m, BLUE)
            cv.fill(half + 2, m, half + 4, h - m, BLUE)
        return
    if style == "nup":
        if arg <= 1:
            page_sheet(cv, m, m, w - m, h - m)
        else:
            cv.box(m, m, w - m, h - m, WHITE)
            cols = {2: 2, 4: 2, 6: 3, 8: 4, 9: 3, 16: 4}.get(arg, 2)
            rows = max(1, arg // cols)
            cw, ch = (w - 2 * m - 4) // cols, (h - 2 * m - 4) // rows
            for r in range(rows):
                for c in range(cols):
                    x0, y0 = m + 2 + c * cw, m + 2 + r * ch
                    cv.box(x0 + 1, y0 + 1, x0 + cw - 1, y0 + ch - 1, PALE, BLUE)
        return
    page_sheet(cv, m + w // 6, m, w - m - w // 6, h - m)
    x0, x1 = m + w // 6, w - m - w // 6
    if style == "staple":
        for (x, y) in arg:
            sx = x0 + 3 if x == 0 else x1 - 9
            sy = m + 3 if y == 0 else (h // 2 - 6 if y == 1 else h - m - 6)
            cv.fill(sx, sy, sx + 6, sy + 2, RED)
    elif style == "punch":
        for i in range(arg):
            yy = m + (h - 2 * m) * (i + 1) // (arg + 1)
            cv.box(x0 + 3, yy - 2, x0 + 7, yy + 2, KEY, DARK)
    elif style == "fold":
        cv.fill(x0 + 1, h // 2, x1 - 1, h // 2 + 1, BLUE)
    elif style == "mask":
        for y in range(m + 2, h - m - 2, 4):
            for x in range(x0 + 2 + (y // 4) % 2 * 2, x1 - 2, 4):
                cv.fill(x, y, x + 2, y + 2, GREY)
    elif style == "quality":
        cv.fill(x0 + 2, h // 2 - 3, x1 - 2, h // 2 + 3, GREY if arg else BLUE)
    # "page": the sheet alone.


def icon_file(w, h, cursor=False, hotspot=(0, 0)):
    """A .ico or .cur file of one 4-bit image: a frame with a filled centre."""
    stride = ((w * 4 + 31) // 32) * 4
    mask_stride = ((w + 31) // 32) * 4
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            edge = x in (2, w - 3) or y in (2, h - 3)
            inside = 2 < x < w - 3 and 2 < y < h - 3
            c = 0 if edge else (0x0C if inside else 0x0F)
            if x % 2 == 0:
                row[x // 2] |= c << 4
            else:
                row[x // 2] |= c
        rows.append(bytes(row))
    colours = [(0, 0, 0), (0x80, 0, 0), (0, 0x80, 0), (0x80, 0x80, 0), (0, 0, 0x80),
               (0x80, 0, 0x80), (0, 0x80, 0x80), (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80),
               (0xFF, 0, 0), (0, 0xFF, 0), (0xFF, 0xFF, 0), (0x9A, 0x4E, 0x1F), (0xFF, 0, 0xFF),
               (0, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
    xor = b"".join(rows)
    andmask = b"\0" * (mask_stride * h)
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 4, 0, len(xor) + len(andmask), 0, 0,
                       16, 0)
    image = info + table + xor + andmask
    kind = 2 if cursor else 1
    p1, p2 = (hotspot if cursor else (1, 4))
    head = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", w, h, 16, 0, p1, p2, len(image), 6 + 16)
    return head + entry + image


# ---- dialogs ----------------------------------------------------------------------------

FONT_LINE = 'FONT 8 "MS Shell Dlg"'
PX_PER_DLU_X, PX_PER_DLU_Y = 1.5, 1.625   # the 6 x 13 base units of that font

INPUT_W = 88         # the input beside a label
LABEL_MIN, LABEL_MAX = 60, 100   # the label column, as wide as the page's longest label
GAP = 6
MAX_COL_H = 330      # a column wraps below this: a page stays within a 1366 x 768 screen
PICTURE_W, PICTURE_H = 44, 30   # a picture control whose picture has no size of its own
BUTTON_W, BUTTON_H = 50, 14

KIND_CLASS = {
    1: ("STATIC", "SS_LEFT"),
    2: ("STATIC", "SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY"),
    4: ("BUTTON", "BS_GROUPBOX"),
    21: ("BUTTON", "BS_PUSHBUTTON | WS_TABSTOP"),
    22: ("BUTTON", "BS_AUTOCHECKBOX | WS_TABSTOP"),
    # A spin is a small vertical scroll bar beside its edit.
    23: ("SCROLLBAR", "SBS_VERT"),
    41: ("BUTTON", "BS_AUTORADIOBUTTON"),
    42: ("LISTBOX", "LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP"),
    43: ("COMBOBOX", "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"),
    47: ("LISTBOX", "LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER"
                    " | WS_TABSTOP"),
    48: ("COMBOBOX", "CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL"
                     " | WS_TABSTOP"),
    # The check list draws its rows' boxes and texts itself.
    49: ("LISTBOX", "LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER"
                    " | WS_TABSTOP"),
    # The preset list draws each preset's name and preview picture; an item's text is the
    # preset's key, its data the option. The item size table makes the items picture-tall.
    50: ("LISTBOX", "LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER"
                    " | WS_TABSTOP"),
    61: ("EDIT", "ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP"),
    63: ("EDIT", "ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP"),
    81: ("SCROLLBAR", "SBS_VERT"),
    82: ("SCROLLBAR", "SBS_HORZ | WS_TABSTOP"),
    # The bar with plus and minus buttons: a scroll bar the driver draws itself.
    84: ("SCROLLBAR", "SBS_HORZ | WS_TABSTOP"),
    85: ("TRACKBAR", "TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP"),
    105: ("TREEVIEW", "TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS"
                      " | WS_BORDER | WS_TABSTOP"),
}
# Controls whose window is not their kind's usual class: the installable-options page shows
# its trays in a report-mode list view (tray, paper size, orientation, media).
CONTROL_CLASS = {
    (1011, 2166): ("LISTVIEW", "LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS"
                               " | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP"),
}
INPUT_KINDS = {43, 48, 61, 63}
EDIT_KINDS = {61, 63}
# Edits that take a password or network key without a setting item of their own: the
# confirmation inputs, the authentication password and the network key of the advanced page.
SECRET_EDITS = {2988, 2996, 2999, 3006}
# The settings summaries: read-only edits of several lines that the summary module fills.
SUMMARY_EDITS = {2148, 2248}
# Labels that stand after their input in the control order: (page, label) -> input. The
# label takes the input's words and is laid out before it.
LABEL_FOR = {(1002, 2035): 2388, (1002, 2418): 2421, (1003, 2077): 2389,
             (1004, 2094): 2390, (1005, 2108): 2391}
# Controls laid out together in this order where the first of them stands: the Settings
# page's labels of the sample printer's trays (1, 2 and the bypass).
LAY_OUT_TOGETHER = {1010: (2410, 2412, 2411)}
# Controls laid out after all others of their page: the Settings page's labels of the trays the
# sample printer lacks, which its model hides; at the end their room leaves no gap.
LAY_OUT_LAST = {1010: (2413, 2538, 2770, 2539, 2566, 2540)}
# Inputs the page gives no static: the generator puts a label of their own words before them.
# Its id is -1, no control of the page's table: nothing binds it, and it stays shown if the
# input is hidden, so only inputs the pages keep shown belong here.
OWN_LABEL = {(1007, 2146), (1024, 2349), (1038, 2274), (1038, 2276), (1044, 2800), (4028, 3100),
             (4028, 3105), (4029, 3110)}
OWN_LABEL_ID = 0xFFFF
# Buttons whose caption is a picture only (the engine's caption table gives them no text):
# square enough for their 32 x 32 picture, side by side.
PICTURE_BUTTONS = {2002, 2037, 2038, 2079, 2080, 2096, 2097, 2114, 2115, 2714, 2715, 2922,
                   2923, 3114, 3115}
PICTURE_BUTTON_W, PICTURE_BUTTON_H = 28, 23
SUMMARY_HEIGHT = 88
# Setting items that hold a secret: an edit bound to one never shows it in clear. 1551 is the
# password-input dialog's text, an item without a field name.
SECRET_FIELDS = ("vdmJOBPassword", "vdmStoredPassword", "vdmSavePrintPassword",
                 "vdmPrintAndSavePassword", "wdmAuthenticationPassword",
                 "wdmAuthenticationNetworkKey", "wdmChkAuthenticationPassword",
                 "wdmChkAuthenticationNetworkKey")
SECRET_ITEM_IDS = {1551}
LIST_KINDS = {42, 47, 49, 50, 105}
SPIN_KINDS = {23, 81}
BAR_KINDS = {82, 84}

# The context menu of the preset list, in item order: the list turns command 20003 into the
# edit-presets button's command (2002) and 20002 into the change button's (2003).
MENU_ITEMS = [(20003, "Edit Presets...", "Modifier les préréglages..."),
              (20002, "Change...", "Modifier...")]

BUTTON_TEXT = {1: ("OK", "OK"), 2: ("Cancel", "Annuler"), 3: ("Abort", "Abandonner"),
               4: ("Retry", "Réessayer"), 5: ("Ignore", "Ignorer"), 6: ("Yes", "Oui"),
               7: ("No", "Non"), 8: ("Close", "Fermer"), 9: ("Help", "Aide")}


class Control:
    def __init__(self, line, page, cid, kind, symbol, item, hint, mark):
        self.line, self.page, self.id, self.kind = line, page, cid, kind
        self.symbol, self.item, self.hint, self.mark = symbol, item, hint, mark
        self.text = ("", "")
        self.rect = (0, 0, 0, 0)
        self.extra = ""


def px_to_dlu(w, h):
    return (int(w / PX_PER_DLU_X + 0.999), int(h / PX_PER_DLU_Y + 0.999))


class Layout:
    """Flows the rows of a page into columns; a group frame encloses the rows after it."""

    def __init__(self, col_w, top=7, left=7):
        self.col_w = col_w
        self.top, self.left = top, left
        self.x, self.y = left, top
        self.col_h = 0
        self.group = None     # (control, x, top) of the open frame
        self.width = left + self.col_w

    def close_group(self):
        if self.group:
            c, x, top = self.group
            c.rect = (x, top, self.col_w, max(self.y - top + 2, 14))
            self.y += 6
            self.group = None

    def place(self, height):
        """The top-left corner for a row of this height, wrapping to a new column."""
        if self.y + height > self.top + MAX_COL_H and self.y > self.top:
            self.close_group()
            self.col_h = max(self.col_h, self.y)
            self.x += self.col_w + 10
            self.y = self.top
            self.width = self.x + self.col_w
        at = (self.x + (6 if self.group else 0), self.y)
        self.y += height
        return at

    def inner_w(self):
        return self.col_w - (12 if self.group else 0)

    def height(self):
        return max(self.col_h, self.y)


def row_height(c, sizes):
    if c.kind == 2:
        return picture_dlu(c, sizes)[1] + 4
    if c.kind in LIST_KINDS:
        item = sizes.get(c.id)
        return 44 if not item or item[1] < 30 else min(110, px_to_dlu(0, item[1] * 1.2)[1] + 8)
    return 14 if c.kind in INPUT_KINDS | {21} else 11


def picture_dlu(c, sizes):
    if c.id in sizes and sizes[c.id][0] > 0:
        return px_to_dlu(*sizes[c.id])
    return (PICTURE_W, PICTURE_H)


def button_width(c, limit):
    """Wide enough for the longer of its texts (about 4 dialog units a character)."""
    longest = max(len(t) for t in c.text) if c.text[0] else 0
    return max(BUTTON_W, min(limit, longest * 4 + 12))


def label_width(rows):
    """The label column of a page: its longest label before an input, in dialog units."""
    longest = 0
    for c, nxt in zip(rows, rows[1:]):
        if c.kind == 1 and nxt.kind in INPUT_KINDS | BAR_KINDS and c.text[0]:
            longest = max(longest, max(len(t) for t in c.text))
    return max(LABEL_MIN, min(LABEL_MAX, longest * 4 + 6))


def lay_out_page(page, rows, sizes):
    """Positions every control of one page; returns the dialog's width and height."""
    label_w = label_width(rows)
    lay = Layout(label_w + INPUT_W)
    buttons = [c for c in rows if c.kind == 21 and c.id <= 9]
    body = [c for c in rows if c not in buttons]
    for c in [c for c in body if (page["id"], c.id) in LABEL_FOR]:
        target = next((t for t in body if t.id == LABEL_FOR[(page["id"], c.id)]), None)
        if target is not None:
            body.remove(c)
            body.insert(body.index(target), c)
    together = [next(c for c in body if c.id == cid)
                for cid in LAY_OUT_TOGETHER.get(page["id"], ()) if any(c.id == cid for c in body)]
    if together:
        at = min(body.index(c) for c in together)
        body = [c for c in body if c not in together]
        body[at:at] = together
    last = [c for c in body if c.id in LAY_OUT_LAST.get(page["id"], ())]
    body = [c for c in body if c not in last] + last
    i = 0
    while i < len(body):
        c = body[i]
        nxt = body[i + 1] if i + 1 < len(body) else None
        if c.kind == 4:
            lay.close_group()
            x, y = lay.place(12)
            lay.group = (c, x, y)
            i += 1
            continue
        if c.kind in EDIT_KINDS and c.id in SUMMARY_EDITS:
            # A summary takes the column's width and several lines.
            x, y = lay.place(SUMMARY_HEIGHT)
            c.rect = (x, y, lay.inner_w(), SUMMARY_HEIGHT - 2)
            i += 1
            continue
        if c.kind == 1 and nxt and nxt.kind in INPUT_KINDS | BAR_KINDS and \
                nxt.id not in SUMMARY_EDITS:
            # A label with its input on one row, a spin or bar right after the input.
            x, y = lay.place(14)
            c.rect = (x, y + 2, label_w - 2, 10)
            w = lay.inner_w() - label_w
            after = body[i + 2] if i + 2 < len(body) else None
            if after and after.kind in SPIN_KINDS | BAR_KINDS and nxt.kind not in BAR_KINDS:
                nxt.rect = (x + label_w, y, 40, 12 if nxt.kind != 48 and nxt.kind != 43 else 80)
                after.rect = ((x + label_w + 40, y, 10, 12) if after.kind in SPIN_KINDS
                              else (x + label_w + 42, y, w - 42, 12))
                i += 3
                continue
            nxt.rect = (x + label_w, y, w, 80 if nxt.kind in (43, 48) else 12)
            i += 2
            continue
        if c.kind == 1 and nxt and nxt.kind in LIST_KINDS:
            # A label over its list: one place, so a column never wraps between them.
            h = row_height(nxt, sizes)
            x, y = lay.place(11 + h)
            c.rect = (x, y, lay.inner_w(), 10)
            nxt.rect = (x, y + 11, lay.inner_w(), h - 2)
            i += 2
            continue
        if c.kind in SPIN_KINDS | BAR_KINDS:
            # A spin or bar after an input that had no label: beside the last row.
            x, y = lay.place(14)
            c.rect = (x, y, 10 if c.kind in SPIN_KINDS else lay.inner_w(), 12)
            i += 1
            continue
        if c.kind in INPUT_KINDS:
            x, y = lay.place(14)
            w = lay.inner_w()
            after = nxt
            if after and after.kind in SPIN_KINDS | BAR_KINDS:
                bw = 10 if after.kind in SPIN_KINDS else w - 44
                c.rect = (x, y, w - bw - 2 if after.kind in SPIN_KINDS else 42, 12)
                after.rect = (x + c.rect[2] + (0 if after.kind in SPIN_KINDS else 2), y, bw, 12)
                i += 2
                continue
            c.rect = (x, y, w, 80 if c.kind in (43, 48) else 12)
            i += 1
            continue
        if c.kind == 2:
            # Pictures in a row, as many as the column holds.
            run = [c]
            while i + len(run) < len(body) and body[i + len(run)].kind == 2:
                run.append(body[i + len(run)])
            w = lay.inner_w()
            taken, row = 0, []
            for pic in run:
                pw = min(picture_dlu(pic, sizes)[0], w)
                if row and taken + pw > w:
                    break
                row.append(pic)
                taken += pw + 4
            x, y = lay.place(max(picture_dlu(pic, sizes)[1] for pic in row) + 4)
            for pic in row:
                pw, ph = picture_dlu(pic, sizes)
                pic.rect = (x, y, min(pw, w), ph)
                x += min(pw, w) + 4
            i += len(row)
            continue
        if c.kind == 21 and c.id in PICTURE_BUTTONS:
            run = [c]
            while i + len(run) < len(body) and body[i + len(run)].id in PICTURE_BUTTONS:
                run.append(body[i + len(run)])
            x, y = lay.place(PICTURE_BUTTON_H + 2)
            for b in run:
                b.rect = (x, y, PICTURE_BUTTON_W, PICTURE_BUTTON_H)
                x += PICTURE_BUTTON_W + 4
            i += len(run)
            continue
        h = row_height(c, sizes)
        x, y = lay.place(h)
        w = lay.inner_w()
        if c.kind == 21:
            # As wide as the longer of its texts, so no language cuts its caption.
            c.rect = (x, y, button_width(c, w), 13)
        elif c.kind in LIST_KINDS:
            c.rect = (x, y, w, h - 2)
        else:
            c.rect = (x, y, w, 10)
        i += 1
    lay.close_group()
    width = lay.width + 7
    height = lay.height() + 4
    if buttons:
        height += 4
        bx = width - 7 - len(buttons) * (BUTTON_W + 4) + 4
        if bx < 7:
            width = 7 + len(buttons) * (BUTTON_W + 4) + 3
            bx = 7
        for b in buttons:
            b.rect = (bx, height, BUTTON_W, BUTTON_H)
            bx += BUTTON_W + 4
        height += BUTTON_H + 7
    return width, height


def lay_out_file_page(page, rows):
    """The classic open/save dialog: name and files on the left, folders in the middle, the
    drive and type combos below, the buttons on the right."""
    pos = {
        1090: (6, 6, 90, 9), 1152: (6, 16, 90, 12), 1120: (6, 32, 90, 68),
        1088: (104, 6, 92, 9), 1121: (104, 32, 92, 68),
        1089: (6, 104, 90, 9), 1136: (6, 114, 90, 60),
        1091: (104, 104, 92, 9), 1137: (104, 114, 92, 60),
        2897: (6, 132, 190, 10),
    }
    right = 206
    y = 6
    for c in rows:
        if c.id in pos:
            c.rect = pos[c.id]
        elif c.kind == 21:
            c.rect = (right, y, BUTTON_W, BUTTON_H)
            y += BUTTON_H + 4
        else:
            c.rect = (6, 146, 190, 10)
    return right + BUTTON_W + 7, 150 if any(c.id == 2897 for c in rows) else 138


# ---- the build ---------------------------------------------------------------------------

class Build:
    def __init__(self, root):
        self.root = root
        self.tables = root / "ui64/engine/tables"
        self.items_dir = root / "common/items/tables"
        self.data = root / "data/uires"
        self.words = Words(self.data / "words.tsv")
        self.strings = {}     # id -> [us, fr, origin]
        self.read_vocabulary()
        self.read_pages()
        self.read_strings()

    # Tables of the driver.
    def read_vocabulary(self):
        self.fields = {}
        for n, c in read_tsv(self.items_dir / "items.tsv", 14):
            self.fields[int(c[0])] = c[12] if c[12] != "-" else ""
        self.options = []
        for n, c in read_tsv(self.items_dir / "options.tsv", 7):
            self.options.append((c[1], int(c[2]), int(c[3]), int(c[4])))
        self.control_options = {}
        for name, item, ui, opt in self.options:
            if name.startswith("IDC_"):
                self.control_options.setdefault(opt, name)
        by_field = {f: i for i, f in self.fields.items() if f}
        missing = [f for f in SECRET_FIELDS if f not in by_field]
        if missing:
            fail(self.items_dir / "items.tsv", 0, f"secret items missing: {', '.join(missing)}")
        self.secret_items = SECRET_ITEM_IDS | {by_field[f] for f in SECRET_FIELDS}
        self.symbol_values = {}
        for n, c in read_tsv(self.items_dir / "symbols.tsv", 4):
            self.symbol_values[c[0]] = int(c[2], 0)
        self.messages = []
        for n, c in read_tsv(self.items_dir / "messages.tsv", 3):
            self.messages.append((int(c[1]), c[2]))

    def read_pages(self):
        path = self.tables / "pages.tsv"
        self.pages = []
        for n, c in read_tsv(path, 6):
            self.pages.append({"id": num(c[0], path, n), "symbol": c[1],
                               "flags": num(c[3], path, n), "count": num(c[5], path, n),
                               "rows": []})
        by_id = {p["id"]: p for p in self.pages}
        path = self.tables / "controls.tsv"
        self.hint_ids, self.mark_ids = {}, {}
        for n, c in read_tsv(path, 8):
            page = by_id.get(num(c[0], path, n))
            if page is None:
                fail(path, n, f"page {c[0]} is not in pages.tsv")
            ctl = Control(n, page, num(c[1], path, n), num(c[2], path, n), c[3],
                          num(c[4], path, n), num(c[6], path, n), num(c[7], path, n))
            if ctl.kind not in KIND_CLASS:
                fail(path, n, f"control kind {ctl.kind} has no dialog class")
            page["rows"].append(ctl)
            if ctl.hint:
                self.hint_ids.setdefault(ctl.hint, ctl)
            if ctl.mark:
                self.mark_ids.setdefault(ctl.mark, ctl)
        path = self.tables / "itemsizes.tsv"
        self.sizes = {}
        for n, c in read_tsv(path, 3):
            self.sizes.setdefault(num(c[0], path, n), (num(c[1], path, n), num(c[2], path, n)))
        self.item_sizes = dict(self.sizes)   # the lists' own; self.sizes also sizes pictures
        # Picture controls that show a named picture whole take its size.
        for n, c in read_tsv(self.data / "pictures.tsv", 5):
            for shown in c[4].split(","):
                if shown not in ("-", ""):
                    self.sizes.setdefault(num(shown, self.data / "pictures.tsv", n),
                                          (num(c[1], self.data / "pictures.tsv", n),
                                           num(c[2], self.data / "pictures.tsv", n)))
        path = self.tables / "zones.tsv"
        self.zones = [tuple(num(v, path, n) for v in c[2:6]) for n, c in read_tsv(path, 10)]

    # Texts.
    def add(self, sid, us, fr, origin):
        if sid <= 0 or sid > 65535:
            return
        if sid not in self.strings:
            self.strings[sid] = [us, fr if fr else us, origin]

    def read_strings(self):
        # Explicit texts first: strings.tsv (with French), then the shipped English strings.
        path = self.data / "strings.tsv"
        shipped = read_res_strings(self.root / "data/strings_us.res")
        for n, c in read_tsv(path, 3):
            sid = num(c[0], path, n)
            if sid in self.strings:
                fail(path, n, f"string {sid} listed twice")
            c = [unquote(t) for t in c]
            us = shipped.get(sid, "") if c[1] == "-" else c[1]
            if c[1] != "-" and sid in shipped and shipped[sid] != us:
                fail(path, n, f"string {sid} differs from data/strings_us.res")
            if not us:
                fail(path, n, f"string {sid} has no English text")
            self.strings[sid] = [us, us if c[2] == "-" else c[2], "strings.tsv"]
        for sid, us in shipped.items():
            self.add(sid, us, us, "strings_us.res")
        # Option strings: the option name less the words every option of its family shares
        # (the family is the name's first word: MEDIATYPE, PAPER, BIN...).
        groups, seen = {}, set()
        for name, item, ui, opt in self.options:
            if name.startswith("IDS_") and name not in seen:
                seen.add(name)
                tokens = split_option(name[4:])
                groups.setdefault(tokens[0], []).append((tokens, opt))
        for rows in groups.values():
            common = 0
            if len(rows) > 1:
                while all(len(t) > common + 1 for t, _ in rows) and \
                        len({t[common] for t, _ in rows}) == 1:
                    common += 1
            elif len(rows[0][0]) > 1:
                common = 1
            for tokens, opt in rows:
                rest = tokens[common:]
                if common and all(t.isdigit() for t in rest):
                    # A bare number names nothing: keep the feature's word ("Position 2"),
                    # or the phrase words.tsv gives for "<word> #".
                    key = " ".join(tokens[:common]) + " #"
                    if key.upper() in self.words.rows:
                        self.add(opt, *self.words.rows[key.upper()], "option")
                        continue
                    rest = tokens[common - 1:]
                self.add(opt, *self.words.phrase(rest), "option")
        for sid, name in self.messages:
            tokens = re.findall(r"[A-Z][a-z]+|[A-Z]+(?![a-z])", name.replace("QLX_", ""))
            us, fr = self.words.phrase([t for t in tokens if t != "Message"])
            self.add(sid, us + ".", fr + ".", "message")

    def label(self, ctl):
        """us and fr label of a control: labels.tsv, a sheet button, the bound item, the
        symbol."""
        if ctl.id in self.labels:
            return self.labels[ctl.id]
        if ctl.kind == 21 and ctl.id in BUTTON_TEXT:
            return BUTTON_TEXT[ctl.id]
        # A radio button or check box that is an option of its feature: the option's words.
        option = self.control_options.get(ctl.id)
        if ctl.kind in (22, 41) and option:
            tokens = [t for t in option.split("_")[2:] if not t.isdigit() and t != "RADIO"]
            if tokens:
                return self.words.phrase(tokens)
        tokens = []
        if ctl.item and self.fields.get(ctl.item):
            tokens = split_field(self.fields[ctl.item])
        if not tokens:
            tokens = symbol_tokens(ctl.symbol, ctl.page["symbol"])
        return self.words.phrase(tokens)

    def texts(self):
        path = self.data / "labels.tsv"
        self.labels = {}
        for n, c in read_tsv(path, 3):
            self.labels[num(c[0], path, n)] = (c[1], c[2] if c[2] != "-" else c[1])
        path = self.data / "captions.tsv"
        self.captions = {}
        for n, c in read_tsv(path, 3):
            self.captions[num(c[0], path, n)] = (c[1], c[2] if c[2] != "-" else c[1])
        for page in self.pages:
            rows = page["rows"]
            for i, ctl in enumerate(rows):
                if ctl.kind in (1, 4, 21, 22, 41):
                    ctl.text = self.label(ctl)
            by_id = {c.id: c for c in rows}
            for ctl in rows:
                target = by_id.get(LABEL_FOR.get((page["id"], ctl.id)))
                if ctl.kind == 1 and target is not None:
                    us, fr = self.label(target)
                    ctl.text = (us + ":", fr + " :")
            # A label without words of its own names the input it stands before.
            for i, ctl in enumerate(rows):
                nxt = rows[i + 1] if i + 1 < len(rows) else None
                if ctl.kind == 1 and ctl.id not in self.labels and nxt is not None and \
                        nxt.kind in INPUT_KINDS | BAR_KINDS:
                    us, fr = self.label(nxt)
                    if us:
                        ctl.text = (us + ":", fr + " :")
            for ctl in [c for c in rows if (page["id"], c.id) in OWN_LABEL]:
                label = Control(ctl.line, page, OWN_LABEL_ID, 1, "-", 0, 0, 0)
                us, fr = self.label(ctl)
                label.text = (us + ":", fr + " :")
                rows.insert(rows.index(ctl), label)
        for sid, ctl in sorted({**self.hint_ids, **self.mark_ids}.items()):
            if sid in self.strings:
                fail(self.tables / "controls.tsv", ctl.line,
                     f"string {sid} of control {ctl.id} is already a {self.strings[sid][2]} string")
        for sid, ctl in sorted(self.hint_ids.items()):
            us, fr = self.display(ctl)
            self.add(sid, *hint_text(ctl.kind, us, fr), "hint")
        for sid, ctl in sorted(self.mark_ids.items()):
            us, fr = self.display(ctl)
            what = f"\"{us}\"" if us else "This setting"
            wfr = f"« {fr} »" if fr else "Ce réglage"
            self.add(sid, f"{what} is locked by the administrator and cannot be changed.",
                     f"{wfr} est verrouillé par l'administrateur et ne peut pas être modifié.",
                     "mark")

    def display(self, ctl):
        """The words a person sees for the control: its text, else its label."""
        us, fr = ctl.text if ctl.text[0] else self.label(ctl)
        return (us.rstrip(": ").replace("...", ""), fr.rstrip(": ").replace("...", ""))

    def caption(self, page):
        if page["id"] in self.captions:
            return self.captions[page["id"]]
        word = re.sub(r"^QLX_IDD_DIALOG_|^QLX_IDD_|^QLX_", "", page["symbol"])
        return self.words.phrase(word.split("_"))

    # Pictures.
    def pictures(self):
        """id -> (width, height, style, file name): the option pictures at their item sizes and
        the named pictures of pictures.tsv."""
        pics = {}
        path = self.data / "pictures.tsv"
        named = {}
        for n, c in read_tsv(path, 5):
            for pid in picture_ids(c[0], path, n):
                if pid in named:
                    fail(path, n, f"picture {pid} listed twice")
                named[pid] = (num(c[1], path, n), num(c[2], path, n), c[3])
        # The item size of the list that draws an option: the control with the option's UI
        # number (the feature's main control), else any control bound to the option's item.
        ui_size, item_size = {}, {}
        for page in self.pages:
            for ctl in page["rows"]:
                size = self.item_sizes.get(ctl.id)
                if not size or size[0] <= 0:
                    continue
                ui = self.symbol_values.get(ctl.symbol, 0)
                if ui:
                    ui_size.setdefault(ui, size)
                if ctl.item:
                    item_size.setdefault(ctl.item, size)
        thumbs = self.thumb_lists()
        for name, item, ui, opt in self.options:
            if not name.startswith("IDB_") or opt in pics:
                continue
            w, h = (ui and ui_size.get(ui)) or item_size.get(item, (0, 0))
            style = self.style_of(name, item, opt, thumbs)
            if opt in thumbs:
                w, h = 108, 91
            if w <= 0 or h <= 0:
                w, h = 32, 32
            pics[opt] = (w, h, style)
        bound = {opt for name, item, ui, opt in self.options if name.startswith("IDB_") and item}
        for opt, (w, h, style) in named.items():
            if opt in bound:
                raise TableError(f"data/uires/pictures.tsv: picture {opt} belongs to an option "
                                 "of a setting item; its size comes from the item sizes")
            pics[opt] = (w, h, self.named_style(style, opt))
        return pics

    def bitmap_rows(self):
        """id -> (width, height) of the bitmap table's rows (common/items/tables/bitmaps.tsv)."""
        path = self.items_dir / "bitmaps.tsv"
        rows = {}
        for n, c in read_tsv(path, 6):
            rows[num(c[0], path, n)] = (num(c[4], path, n), num(c[5], path, n))
        return rows

    def check_bitmap_rows(self, pictures):
        """The composer places a picture by its bitmap-table row: every picture of the table's
        ids has a row of its own size, and every row a picture."""
        rows = self.bitmap_rows()
        for pid in sorted(pictures):
            w, h, style = pictures[pid]
            if not BITMAP_TABLE_FIRST <= pid <= BITMAP_TABLE_LAST:
                continue
            if pid not in rows:
                raise TableError(f"picture {pid} has no row in common/items/tables/bitmaps.tsv")
            if rows[pid] != (w, h):
                raise TableError(f"picture {pid} is {w} x {h}, its row in "
                                 f"common/items/tables/bitmaps.tsv says {rows[pid][0]} x "
                                 f"{rows[pid][1]}")
        for rid in sorted(rows):
            if rid not in pictures:
                raise TableError(f"common/items/tables/bitmaps.tsv: row {rid} has no picture")

    @staticmethod
    def thumb_lists():
        first = [6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021, 6023, 6025,
                 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414]
        second = [6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022, 6024, 6026,
                  6028, 6030, 6032, 6034, 6035, 6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415]
        return {**{i: "portrait" for i in first}, **{i: "landscape" for i in second}}

    def style_of(self, name, item, opt, thumbs):
        if opt in thumbs:
            return (thumbs[opt], None)
        field = self.fields.get(item, "")
        if "NUP" in name:
            m = re.search(r"NUP_(\d)", name)
            kind = int(m.group(1)) if m else 0
            return ("nup", {0: 1, 1: 2, 2: 4, 3: 9, 4: 16}.get(kind, 2))
        if "DUP" in name or "Duplex" in field:
            return ("duplex", "short" if "_2" in name else "long")
        if "STP" in name or "Staple" in field:
            if "OFF" in name:
                return ("page", None)
            side = 1 if re.search(r"_\d?[A-Z]*R[A-Z]*_", name) else 0
            marks = [(side, 0), (side, 2)] if re.search(r"_2", name) else [(side, 0)]
            return ("staple", marks)
        if "PUN" in name or "Punch" in field:
            if "OFF" in name:
                return ("page", None)
            return ("punch", 3 if "PUN3" in name or "_3" in name else 2)
        if "FOLD" in name or "Fold" in field:
            return ("fold", None)
        if "TileMask" in field or "MASK" in name:
            return ("mask", None)
        if "QUALITY" in name:
            return ("quality", "GRAY" in name)
        return ("page", None)

    @staticmethod
    def named_style(style, pid):
        if style in ("thumb-portrait", "thumb-landscape"):
            return (style[6:], None)
        if style in ("pointer", "sheet", "mark-staple", "mark-punch", "mark-fold"):
            return (style, None)
        if style.startswith("density-"):
            return ("density", style[8:])
        if style == "layout":
            return ("nup", LAYOUTS[pid % len(LAYOUTS)])
        table = {
            "check-off": ("check", (False, False)), "check-off-grey": ("check", (False, True)),
            "check-on": ("check", (True, False)), "check-on-grey": ("check", (True, True)),
            "lock": ("lock", None), "thumb": ("thumb", None),
            "feed-portrait": ("feed", "portrait"), "feed-landscape": ("feed", "landscape"),
            "swatch-black": ("swatch", (BLACK, False)), "swatch-red": ("swatch", (RED, False)),
            "swatch-blue": ("swatch", (BLUE, False)), "swatch-grey": ("swatch", (GREY, False)),
            "swatch-disabled": ("swatch", (GREY, True)), "page": ("page", None),
        }
        if style == "printer":
            return ("printer", None)
        if style in ("orient-portrait", "orient-landscape"):
            return ("orient", style[7:])
        if style in ("button-edit", "button-save"):
            return ("button", style[7:])
        if style in ("colour-colour", "colour-grey"):
            return ("colour", style[7:])
        if style == "copies":
            return ("copies", None)
        if style.startswith("quality-"):
            return ("print-quality", style[8:])
        if style in ICONS:
            return ("icon", style)
        if style not in table:
            raise TableError(f"data/uires/pictures.tsv: unknown picture style '{style}'")
        return table[style]


# The N-up layouts the preview pictures 8101-8165 show in turn.
LAYOUTS = (1, 2, 4, 6, 8, 9, 16)


def picture_ids(cell, path, line):
    """An id, or a run "first-last"."""
    first, _, last = cell.partition("-")
    a = num(first, path, line)
    b = num(last, path, line) if last else a
    if b < a:
        fail(path, line, f"the run {cell} runs backwards")
    return range(a, b + 1)


def module_of(bitmap_id):
    for first, last, module in BITMAP_RANGES:
        if first <= bitmap_id <= last:
            return module
    return 0


def control_line(ctl, lang_index):
    cls, style = CONTROL_CLASS.get((ctl.page["id"], ctl.id), KIND_CLASS[ctl.kind])
    if ctl.kind == 21 and ctl.id in PICTURE_BUTTONS:
        # The engine paints the picture: the button is drawn by its owner.
        style = "BS_OWNERDRAW | WS_TABSTOP"
    text = ctl.text[lang_index] if ctl.kind in (1, 4, 21, 22, 41) else ""
    x, y, w, h = ctl.rect
    if ctl.kind == 21 and ctl.id == 1:
        style = style.replace("BS_PUSHBUTTON", "BS_DEFPUSHBUTTON")
    if ctl.extra:
        style += " | " + ctl.extra
    return f"  CONTROL {quote(text)} {ctl.id} {cls} {style} {x} {y} {w} {h}"


def dialog_lines(b, page, lang_index):
    rows = page["rows"]
    flags = page["flags"]
    cap = b.caption(page)[lang_index]
    if flags & FILE_PAGE_FLAGS:
        w, h = lay_out_file_page(page, rows)
    else:
        w, h = lay_out_page(page, rows, b.sizes)
    # The first radio button of a run starts a group and takes the tab stop.
    previous = None
    for ctl in rows:
        ctl.extra = ""
        if ctl.kind == 41 and (previous is None or previous.kind != 41):
            ctl.extra = "WS_GROUP | WS_TABSTOP"
        # A password or key is masked by the edit itself, whatever the model asks for.
        if ctl.kind in EDIT_KINDS and (ctl.id in SECRET_EDITS or ctl.item in b.secret_items):
            ctl.extra = "ES_PASSWORD"
        if ctl.kind in EDIT_KINDS and ctl.id in SUMMARY_EDITS:
            ctl.extra = "ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL"
        previous = ctl
    # A page that can run as a dialog box of its own is a popup; a sheet takes the others in as
    # children.
    if flags & (SUBDIALOG_FLAG | FILE_PAGE_FLAGS):
        style = "DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU"
    else:
        style = "DS_CONTROL | WS_CHILD | WS_CAPTION"
    out = [f"DIALOG {page['id']} 0 0 {w} {h}", f"  STYLE {style}", f"  CAPTION {quote(cap)}",
           "  " + FONT_LINE]
    out += [control_line(c, lang_index) for c in rows]
    out.append("END")
    return out


# What a hint says, by control kind: what the control does, after its label.
HINT_BY_KIND = {
    2: ("the picture follows the settings; click a part of it to choose that part.",
        "l'image suit les réglages ; cliquez sur une partie pour la choisir."),
    21: ("click to carry it out.", "cliquez pour l'exécuter."),
    22: ("tick to turn it on, clear to turn it off.",
         "cochez pour l'activer, décochez pour le désactiver."),
    41: ("select this choice.", "sélectionnez ce choix."),
}
HINT_LIST = ("pick an entry of the list.", "choisissez une entrée de la liste.")


def hint_text(kind, us, fr):
    what_us, what_fr = HINT_BY_KIND.get(kind, HINT_LIST)
    if not us:
        return (sentence(what_us), sentence(what_fr))
    return (f"{us}: {what_us}", f"{fr} : {what_fr}")


def check_tables(b):
    for page in b.pages:
        if len(page["rows"]) != page["count"]:
            raise TableError(f"ui64/engine/tables/controls.tsv: page {page['id']} has "
                             f"{len(page['rows'])} controls, pages.tsv says {page['count']}")


def write_modules(b, out):
    pics_dir = out / "pictures"
    pics_dir.mkdir(parents=True, exist_ok=True)
    pictures = b.pictures()
    b.check_bitmap_rows(pictures)
    bitmap_lines = {0: [], 1: []}
    for pid in sorted(pictures):
        w, h, style = pictures[pid]
        cv = Canvas(w, h)
        if style[0] == "printer":
            draw_printer(cv, b.zones)
        else:
            draw_picture(cv, style)
        data = cv.bmp()
        write_if_changed(pics_dir / f"B{pid}.bmp", data)
        # The module carries the packed picture itself (what LockResource gives: the file
        # less its 14-byte header), so installing a printer copies three files, not hundreds.
        bitmap_lines[module_of(pid)].append(f"RCDATA BITMAP {pid} {data[14:].hex().upper()}")
    extras = [("CURSOR", 8000, "C8000.cur", icon_file(32, 32, True, (10, 2))),
              ("CURSOR", 8001, "C8001.cur", icon_file(32, 32, True, (10, 6))),
              ("ICON", 64082, "I64082.ico", icon_file(32, 32))]
    extra_lines, cursor_lines = [], []
    for kind, rid, name, data in extras:
        write_if_changed(pics_dir / name, data)
        extra_lines.append(f"RCDATA {kind} {rid} {data.hex().upper()}")
        if kind == "CURSOR":
            cursor_lines.append(extra_lines[-1])
    head = ["VXPRES 1", "# Generated by tools/uires/gen_uires.py from the page and control tables"
            " and data/uires/; edit those, not this file."]
    for li, lang in enumerate(LANGS):
        lines = list(head)
        lines.append(f"# Language {lang}.")
        for page in b.pages:
            lines += dialog_lines(b, page, li)
        lines += ["MENU 20001", '  POPUP ""']
        lines += [f"    MENUITEM {quote(item[1 + li])} {item[0]}" for item in MENU_ITEMS]
        lines += ["  END", "END"]
        for sid in sorted(b.strings):
            lines.append(f"STRING {sid} {quote_existing(b.strings[sid][li])}")
        lines += bitmap_lines[0] + extra_lines
        (out / MODULE[lang]).write_text("\n".join(lines) + "\n", encoding="utf-8")
    # The page loads its cursors from the language module; their ids also lie in this
    # module's range, so it carries them too.
    lines = head + ["# Pictures shared by every language."] + bitmap_lines[1] + cursor_lines
    (out / SECOND).write_text("\n".join(lines) + "\n", encoding="utf-8")


def write_if_changed(path, data):
    """Keeps the file time of a picture that did not change."""
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)


def quote_existing(text):
    """A text read from a resource file or a table: its escapes are kept, quotes escaped."""
    return '"' + re.sub(r'(?<!\\)"', '\\"', text) + '"'


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        b = Build(Path(argv[1]))
        check_tables(b)
        b.texts()
        write_modules(b, Path(argv[2]))
    except TableError as e:
        sys.stderr.write(f"gen_uires.py: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
