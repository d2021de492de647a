#!/usr/bin/env python3
"""Writes the static page, control, item-size and click-zone tables of the property-sheet
engine from the tab-separated tables beside this script.

usage: gen_ui_tables.py <this folder> <common/items/tables> <output .cpp>

A row that breaks a rule (a symbol bound to another item, a page whose control count is wrong,
an unknown kind or field name) stops the build with its file and line."""

import sys
from pathlib import Path

COLUMNS = {
    "pages.tsv": 6,
    "controls.tsv": 12,
    "itemsizes.tsv": 3,
    "zones.tsv": 10,
    "summaries.tsv": 5,
}

KINDS = {1, 2, 4, 21, 22, 23, 41, 42, 43, 47, 48, 49, 50, 61, 63, 81, 82, 84, 105}
BUTTONS = {
    "IDOKBUTTON": 1, "IDCANCELBUTTON": 2, "IDABORTBUTTON": 3, "IDRETRYBUTTON": 4,
    "IDIGNOREBUTTON": 5, "IDYESBUTTON": 6, "IDNOBUTTON": 7, "IDCLOSEBUTTON": 8,
    "IDHELPBUTTON": 9,
}
REPEAT_TAG = 5  # kind data of an auto-repeat button: the controls it steps
# Kind data given in the table itself, as its u16 words "tag,word,...", by tag: the kinds that
# may carry it and its word count. Tag 3: line step, page step (signed), track bitmap id.
RECORD_TAGS = {
    3: ({23, 81, 82, 84}, 4),
}
BAR_TAG = 3
CHECK_LIST_KIND = 49  # reads its kind data as an untagged row-to-item array, ended by 0
SUMMARY_TAG = 4  # kind data of a settings summary: its lines (summaries.tsv)
SUMMARY_KINDS = {61}  # read-only edits show a summary
PAGE_COUNT = 79
CONTROL_COUNT = 1397
ITEM_SIZE_ROWS = 131


class TableError(Exception):
    pass


def fail(path, line, why):
    raise TableError(f"{path}:{line}: {why}")


def read_rows(path, columns):
    rows = []
    for number, text in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not text.strip() or text.startswith("#"):
            continue
        cells = text.split("\t")
        if len(cells) < columns:
            fail(path, number, f"{columns} columns expected, {len(cells)} found")
        rows.append((number, [c.strip() for c in cells[:columns]]))
    return rows


def number(path, line, text, low, high, what):
    """A decimal or 0x number within [low, high]; "-" is 0."""
    if text == "-":
        value = 0
    else:
        try:
            value = int(text, 0)
        except ValueError:
            fail(path, line, f"{what}: '{text}' is not a number")
    if not low <= value <= high:
        fail(path, line, f"{what}: {value} outside {low}..{high}")
    return value


def c_name(text):
    return "".join(ch if ch.isalnum() or ch == "_" else "_" for ch in text)


def read_kind_data(path, line, text):
    """A kind-data cell: the name of a static record the kind's code defines, or an auto-repeat
    group written out, "group(<control>:<step>,...)". ("name", text) or ("group", entries)."""
    if not text.startswith("group("):
        return "name", c_name(text)
    if not text.endswith(")"):
        fail(path, line, f"kind data {text}: ')' missing")
    entries = []
    for part in text[len("group("):-1].split(","):
        pieces = part.split(":")
        if len(pieces) != 2:
            fail(path, line, f"group entry '{part}' is not <control>:<step>")
        control = number(path, line, pieces[0], 1, 0xFFFF, "group control")
        step = number(path, line, pieces[1], -0x8000, 0x7FFF, "group step")
        if step == 0:
            fail(path, line, f"group entry {control} steps by 0")
        entries.append((control, step))
    if not entries:
        fail(path, line, "empty group")
    return "group", entries


def read_symbols(items_dir):
    path = items_dir / "symbols.tsv"
    symbols = {}
    for line, cells in read_rows(path, 4):
        symbols[cells[0]] = (int(cells[1]), int(cells[2]), cells[3])
    return symbols


def read_bitmap_ids(items_dir):
    """The picture ids of the bitmap table."""
    return {int(cells[0], 0) for _, cells in read_rows(items_dir / "bitmaps.tsv", 6)}


def kind_record(path, line, text, kind, bitmaps):
    """The words of a kind data record written in the table ("3,1,10,6162")."""
    words = [number(path, line, w.strip(), -0x8000, 0xFFFF, "kind data word")
             for w in text.split(",")]
    tag = words[0]
    if tag not in RECORD_TAGS:
        fail(path, line, f"kind data tag {tag} cannot be written in the table")
    kinds, count = RECORD_TAGS[tag]
    if kind not in kinds:
        fail(path, line, f"kind data tag {tag} on a control of kind {kind}")
    if len(words) != count:
        fail(path, line, f"kind data tag {tag} has {count} words, {len(words)} found")
    if tag == BAR_TAG:
        for w, what in ((words[1], "line step"), (words[2], "page step")):
            if not -0x8000 <= w <= 0x7FFF:
                fail(path, line, f"{what} {w} outside -32768..32767")
        if words[3] < 0 or (words[3] and words[3] not in bitmaps):
            fail(path, line, f"track bitmap {words[3]} is not in bitmaps.tsv")
    return tuple(w & 0xFFFF for w in words)


def read_item_list(path, line, text, kind, fields):
    """The row-to-item array of a check list, "items(<field>,<first>..<last>,...)": the item
    ids in order, a range taking every id from first to last."""
    if kind != CHECK_LIST_KIND:
        fail(path, line, f"an item list on a control of kind {kind}, not a check list")
    if not text.endswith(")"):
        fail(path, line, f"kind data {text}: ')' missing")
    ids = []
    for part in text[len("items("):-1].split(","):
        first, dots, last = part.strip().partition("..")
        for name in (first, last) if dots else (first,):
            if name not in fields:
                fail(path, line, f"unknown field name {name}")
        low, high = fields[first], fields[last] if dots else fields[first]
        if high < low:
            fail(path, line, f"item range {part} runs backwards")
        ids.extend(range(low, high + 1))
    if not ids or 0 in ids:
        fail(path, line, "empty item list")
    if len(set(ids)) != len(ids):
        fail(path, line, "an item twice in the item list")
    return ids


def record_name(words):
    return "Record_" + "_".join(str(w) for w in words)


def read_item_fields(items_dir):
    """Field name -> item id, from items.tsv (column 13)."""
    path = items_dir / "items.tsv"
    fields = {}
    for line, cells in read_rows(path, 13):
        if cells[12] != "-":
            fields[cells[12]] = int(cells[0])
    return fields


def read_item_ui_numbers(items_dir):
    """Field name -> the item's own UI item number (column 2), for fields that have one."""
    path = items_dir / "items.tsv"
    numbers = {}
    for line, cells in read_rows(path, 13):
        if cells[12] != "-" and int(cells[1]) != 0:
            numbers[cells[12]] = int(cells[1])
    return numbers


def read_summaries(here, pages, ui_numbers):
    """The lines of every settings summary, in order: (label, switch UI number, value UI
    number) by (page, control). A list belongs to a control whose kind data cell is
    "summary", and every such control has one."""
    path = here / "summaries.tsv"
    owners = {(p["dialog"], c["id"]): c for p in pages for c in p["controls"] if c["summary"]}
    lists = {key: [] for key in owners}
    for line, cells in read_rows(path, 5):
        key = (number(path, line, cells[0], 1, 0xFFFF, "page"),
               number(path, line, cells[1], 1, 0xFFFF, "control"))
        if key not in owners:
            fail(path, line, f"control {key[1]} of page {key[0]} has no \"summary\" kind data")
        label = number(path, line, cells[2], 1, 0xFFFF, "label string id")
        numbers = []
        for field in cells[3:5]:
            if field == "-":
                numbers.append(0)
            elif field not in ui_numbers:
                fail(path, line, f"{field} is not a field with a UI item number")
            else:
                numbers.append(ui_numbers[field])
        lists[key].append((label, numbers[0], numbers[1]))
    for key, rows in lists.items():
        if not rows:
            fail(here / "controls.tsv", owners[key]["line"], f"summary control {key[1]} of page {key[0]} "
                 "has no lines")
        if len(rows) > 0x7FFF:
            fail(here / "controls.tsv", owners[key]["line"], f"summary of control {key[1]}: too many lines")
        owners[key]["summary"] = rows
    return lists


def read_pages(here):
    path = here / "pages.tsv"
    pages = []
    seen = set()
    for line, cells in read_rows(path, 6):
        dialog = number(path, line, cells[0], 1, 0xFFFF, "dialog id")
        if dialog in seen:
            fail(path, line, f"dialog {dialog} listed twice")
        seen.add(dialog)
        pages.append({
            "line": line,
            "dialog": dialog,
            "symbol": cells[1],
            "ui": number(path, line, cells[2], 1, 0xFFFF, "UI item number"),
            "flags": number(path, line, cells[3], 0, 0xFFFF, "flags"),
            "help": number(path, line, cells[4], 0, 0xFFFF, "help id"),
            "count": number(path, line, cells[5], 1, 0x7FFF, "control count"),
            "controls": [],
        })
    if len(pages) != PAGE_COUNT:
        fail(path, len(pages), f"{PAGE_COUNT} pages expected, {len(pages)} found")
    return pages


def read_controls(here, pages, symbols, bitmaps, fields):
    path = here / "controls.tsv"
    by_dialog = {p["dialog"]: p for p in pages}
    order = [p["dialog"] for p in pages]
    at = 0  # index into the page order: controls come page by page
    total = 0
    kind_data = set()
    records = set()
    for line, cells in read_rows(path, 12):
        dialog = number(path, line, cells[0], 1, 0xFFFF, "page")
        if dialog not in by_dialog:
            fail(path, line, f"page {dialog} is not in pages.tsv")
        while at < len(order) and order[at] != dialog:
            current = by_dialog[order[at]]
            if len(current["controls"]) != current["count"]:
                fail(path, line, f"page {current['dialog']} has {len(current['controls'])} "
                     f"controls before page {dialog} starts, {current['count']} expected")
            at += 1
        if at == len(order) or order[at] != dialog:
            fail(path, line, f"page {dialog} out of the order of pages.tsv")
        page = by_dialog[dialog]
        control = number(path, line, cells[1], 1, 0xFFFF, "control id")
        kind = number(path, line, cells[2], 1, 0xFFFF, "kind")
        if kind not in KINDS:
            fail(path, line, f"unknown kind {kind}")
        if any(c["id"] == control for c in page["controls"]):
            fail(path, line, f"control {control} twice on page {dialog}")
        symbol = cells[3]
        item = number(path, line, cells[4], 0, 0xFFFF, "item")
        if symbol == "-":
            ui, bound = 0, 0
        elif symbol not in symbols:
            fail(path, line, f"unknown symbol {symbol}")
        else:
            bound, ui, cls = symbols[symbol]
            if cls == "button" and ui != control:
                fail(path, line, f"button symbol {symbol} on control {control}")
            if cls in ("page", "state"):
                fail(path, line, f"{symbol} is a {cls} symbol")
        if bound != item:
            fail(path, line, f"{symbol} binds item {bound}, the row says {item}")
        row = {
            "line": line,
            "id": control,
            "kind": kind,
            "ui": ui,
            "help": number(path, line, cells[5], 0, 0xFFFF, "help id"),
            "hint": number(path, line, cells[6], 0, 0xFFFF, "hint id"),
            "mark": number(path, line, cells[7], 0, 0xFFFF, "mark message id"),
            "related": number(path, line, cells[8], 0, 0x7FFF, "related id"),
            "func": number(path, line, cells[9], 0, 0x7FFF, "built-in function"),
            "flags": number(path, line, cells[10], 0, 0xFFFFFFFF, "flags"),
            "data": "",
            "group": None,
            "items": None,
            "summary": None,
        }
        # Kind data: a record's words, the name of a static object the kind's code defines, or
        # an auto-repeat group written out.
        if cells[11] != "-" and (cells[11][:1].isdigit() or cells[11][:1] == "-"):
            words = kind_record(path, line, cells[11], kind, bitmaps)
            records.add(words)
            row["data"] = record_name(words)
        elif cells[11].startswith("items("):
            row["items"] = read_item_list(path, line, cells[11], kind, fields)
        elif cells[11] == "summary":
            if kind not in SUMMARY_KINDS:
                fail(path, line, f"a summary on control {control} of kind {kind}, not an edit")
            row["summary"] = True
        elif cells[11] != "-":
            what, value = read_kind_data(path, line, cells[11])
            if what == "name":
                row["data"] = value
                kind_data.add(value)
            elif kind != 21:
                fail(path, line, f"a group on control {control} of kind {kind}, not a button")
            else:
                row["group"] = value
        if len(page["controls"]) == page["count"]:
            fail(path, line, f"page {dialog} has {page['count']} controls in pages.tsv")
        page["controls"].append(row)
        total += 1
    for page in pages:
        if len(page["controls"]) != page["count"]:
            fail(path, page["line"], f"page {page['dialog']}: {page['count']} controls "
                 f"expected, {len(page['controls'])} found")
        ids = {c["id"] for c in page["controls"]}
        for c in page["controls"]:
            if c["kind"] == 23 and c["related"] not in ids:
                fail(path, c["line"], f"spin {c['id']} relates to {c['related']}, "
                     f"not a control of page {page['dialog']}")
            for member, _ in c["group"] or []:
                if member not in ids or member == c["id"]:
                    fail(path, c["line"], f"group of {c['id']} steps {member}, not another "
                         f"control of page {page['dialog']}")
    if total != CONTROL_COUNT:
        fail(path, 0, f"{CONTROL_COUNT} controls expected, {total} found")
    return sorted(kind_data), sorted(records)


def read_item_sizes(here):
    path = here / "itemsizes.tsv"
    rows = []
    for line, cells in read_rows(path, 3):
        rows.append((number(path, line, cells[0], 1, 0xFFFF, "control id"),
                     number(path, line, cells[1], 0, 0x7FFF, "width"),
                     number(path, line, cells[2], 0, 0x7FFF, "height")))
    if len(rows) != ITEM_SIZE_ROWS:
        fail(path, 0, f"{ITEM_SIZE_ROWS} rows expected, {len(rows)} found")
    return rows


def item_constant(path, line, field, fields):
    if field not in fields:
        fail(path, line, f"unknown field name {field}")
    return f"kItmId_{field}"


def read_zones(here, fields):
    path = here / "zones.tsv"
    zones = {"source": [], "output": []}
    for line, cells in read_rows(path, 10):
        table = cells[0]
        if table not in zones:
            fail(path, line, f"table must be source or output, not {table}")
        rect = [number(path, line, v, -0x80000000, 0x7FFFFFFF, "rectangle") for v in cells[2:6]]
        enable = "0" if cells[6] == "-" else item_constant(path, line, cells[6], fields)
        second, value = "0", 0
        if cells[8] != "-":
            name, _, text = cells[8].partition("=")
            second = item_constant(path, line, name, fields)
            value = number(path, line, text, -0x80000000, 0x7FFFFFFF, "second value")
        offsets = []
        if cells[9] != "-":
            for part in cells[9].split(","):
                pieces = part.split(":")
                if len(pieces) != 3:
                    fail(path, line, f"offset '{part}' is not field:dx:dy")
                offsets.append((item_constant(path, line, pieces[0], fields),
                                number(path, line, pieces[1], -0x8000, 0x7FFF, "dx"),
                                number(path, line, pieces[2], -0x8000, 0x7FFF, "dy")))
        zones[table].append({
            "picture": number(path, line, cells[1], 0, 0xFFFFFFFF, "picture kind"),
            "rect": rect,
            "enable": enable,
            "tray": number(path, line, cells[7], 1, 0xFFFF, "tray value"),
            "second": second,
            "value": value,
            "offsets": offsets,
        })
    return zones


def emit(pages, kind_data, records, sizes, zones):
    out = [
        "// Generated by ui64/engine/tables/gen_ui_tables.py: do not edit.",
        "#include <cstdint>",
        "",
        '#include "common/items/itm_ids.h"',
        '#include "ui64/engine/common/ui_services.h"',
        "",
    ]
    for name in kind_data:
        out.append(f"extern const uint16_t g_UiKindData_{name}[];")
    out.append("")
    out.append("namespace {")
    out.append("")
    for words in records:
        out.append(f"const uint16_t g_UiKindData_{record_name(words)}[] = "
                   f"{{{', '.join(f'0x{w:04X}' for w in words)}}};")
    if records:
        out.append("")
    for page in pages:
        for c in page["controls"]:
            if not c["group"]:
                continue
            name = f"{page['dialog']}_{c['id']}"
            out.append(f"const UiRepeatGroupEntry kGroupEntries{name}[] = {{")
            for member, step in c["group"]:
                out.append(f"    {{{member}, {step}, 0}},")
            out.append("};")
            out.append(f"const UiRepeatGroup kGroup{name} = {{{REPEAT_TAG}, {len(c['group'])}, "
                       f"kGroupEntries{name}}};")
            out.append("")
    for page in pages:
        for c in page["controls"]:
            if c["items"]:
                ids = ", ".join(str(i) for i in c["items"])
                out.append(f"const uint16_t kItems{page['dialog']}_{c['id']}[] = {{{ids}, 0}};")
                out.append("")
    for page in pages:
        for c in page["controls"]:
            if c["summary"]:
                name = f"{page['dialog']}_{c['id']}"
                out.append(f"const UiSummaryEntry kSummaryEntries{name}[] = {{")
                for label, switch, value in c["summary"]:
                    out.append(f"    {{{label}, {switch}, {value}}},")
                out.append("};")
                out.append(f"const UiSummaryList kSummary{name} = {{{SUMMARY_TAG}, "
                           f"{len(c['summary'])}, kSummaryEntries{name}}};")
                out.append("")
    for page in pages:
        out.append(f"// {page['dialog']} {page['symbol']}")
        out.append(f"const ControlDesc kControls{page['dialog']}[] = {{")
        for c in page["controls"]:
            data = f"g_UiKindData_{c['data']}" if c["data"] else "nullptr"
            if c["group"]:
                data = f"&kGroup{page['dialog']}_{c['id']}"
            if c["items"]:
                data = f"kItems{page['dialog']}_{c['id']}"
            if c["summary"]:
                data = f"&kSummary{page['dialog']}_{c['id']}"
            out.append(
                f"    {{{c['ui']}, {c['id']}, {c['kind']}, 0, {c['help']}, {c['hint']}, "
                f"{c['mark']}, {c['related']}, {c['func']}, nullptr, nullptr, nullptr, {data}, "
                f"0x{c['flags']:08X}u, 0, nullptr, 0, 0, 0}},")
        out.append("};")
    out.append("")
    out.append("// Static rows are never written: a context copies them before use.")
    out.append(f"const PageDesc kPages[{len(pages)}] = {{")
    for page in pages:
        out.append(
            f"    {{{page['dialog']}, {page['ui']}, 0x{page['flags']:04X}, \"{page['symbol']}\", "
            f"{page['help']}, const_cast<ControlDesc*>(kControls{page['dialog']}), "
            f"{page['count']}, nullptr, 0}},")
    out.append("};")
    out.append("")
    for table, rows in zones.items():
        for n, zone in enumerate(rows):
            if zone["offsets"]:
                out.append(f"const TrayZoneOffset k{table.capitalize()}Offsets{n}[] = {{")
                for item, dx, dy in zone["offsets"]:
                    out.append(f"    {{static_cast<int16_t>({item}), {dx}, {dy}}},")
                out.append("    {0, 0, 0},")
                out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append(f"static_assert({len(pages)} == kUiPageCount);")
    out.append(f"static_assert({sum(len(p['controls']) for p in pages)} == kUiControlCount);")
    out.append(f"static_assert({len(sizes)} == kUiItemSizeRows);")
    out.append("")
    out.append(f"const PageTable g_UiStaticPageTable = {{{len(pages)}, "
               "const_cast<PageDesc*>(kPages)};")
    out.append("")
    out.append("extern const ItemSizeEntry g_UiItemSizes[] = {")
    for control, width, height in sizes:
        out.append(f"    {{{control}, {width}, {height}}},")
    out.append("    {0, 0, 0},")
    out.append("};")
    for table, rows in zones.items():
        out.append("")
        out.append(f"extern const TrayZoneEntry g_Ui{table.capitalize()}Zones[] = {{")
        for n, z in enumerate(rows):
            offsets = f"k{table.capitalize()}Offsets{n}" if z["offsets"] else "nullptr"
            left, top, right, bottom = z["rect"]
            out.append(
                f"    {{{z['picture']}, {left}, {top}, {right}, {bottom}, "
                f"static_cast<int16_t>({z['enable']}), {z['tray']}, "
                f"static_cast<int16_t>({z['second']}), {z['value']}, {offsets}}},")
        out.append("    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},")
        out.append("};")
    out.append("")
    return "\n".join(out)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    here, items_dir, output = Path(argv[1]), Path(argv[2]), Path(argv[3])
    try:
        for name, columns in COLUMNS.items():
            read_rows(here / name, columns)
        symbols = read_symbols(items_dir)
        fields = read_item_fields(items_dir)
        pages = read_pages(here)
        for page in pages:
            if page["symbol"] not in symbols or symbols[page["symbol"]][1] != page["ui"]:
                fail(here / "pages.tsv", page["line"],
                     f"{page['symbol']} does not have the UI item number {page['ui']}")
        kind_data, records = read_controls(here, pages, symbols, read_bitmap_ids(items_dir),
                                           fields)
        read_summaries(here, pages, read_item_ui_numbers(items_dir))
        sizes = read_item_sizes(here)
        zones = read_zones(here, fields)
    except TableError as error:
        sys.stderr.write(f"{error}\n")
        return 1
    text = emit(pages, kind_data, records, sizes, zones)
    output.parent.mkdir(parents=True, exist_ok=True)
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
