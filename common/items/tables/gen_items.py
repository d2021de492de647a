#!/usr/bin/env python3
"""Builds the C++ item and name tables from the vocabulary tables of this folder.

usage: gen_items.py TABLE_DIR OUTPUT_CPP OUTPUT_IDS_H

Reads items.tsv, valuemaps.tsv, symbols.tsv, options.tsv and messages.tsv, checks that they
hold together (see check_*), and writes one C++ source with the static tables that
common/items/itm_table.h declares, and the header of item-id constants (included as
"common/items/itm_ids.h"). Any broken rule stops the build with the file and line. Each
output is written only when it changes, so an unchanged vocabulary rebuilds nothing.
"""
import os
import re
import sys

AREA_SIZES = {1: 1236, 2: 5264, 3: 3572}
ITEM_COUNT, SYMBOL_COUNT, OPTION_COUNTS, MESSAGE_COUNT = 1988, 1784, (2994, 2123), 47
KEYED_ITEMS, VALUE_MAPS, UNNAMED_ITEMS = 105, 111, 223
# Items whose storage lies inside another item's on purpose: the tile bit of the stamp position
# is bit 6 of the position byte.
ALIASES = {frozenset((939, 940))}
# Items whose value map has a second block (landscape, or the effective paper orientation).
TWO_BLOCK_ITEMS = {92, 94, 120, 121}
STATE_VALUES = {0, 0x4, 0x10, 0x40, 0x44}
SYMBOL_CLASSES = {  # class: (count, name pattern)
    'button': (9, r'ID[A-Z]+BUTTON$'),
    'item': (424, r'QLX_\w+$'),
    'state': (19, r'QLX_vdm\w+$'),
    'page': (222, r'QLX_IDD_\w+$'),
    'control': (1076, r'QLX_IDC_\w+$'),
    'radio': (34, r'QLX_RADIOLIST_\d+$'),
}
CONTROLS_WITH_ITEM = 288
OPTION_CLASSES = {'BF_': 1977, 'IDS_': 1948, 'IDB_': 829, 'IDC_': 95, 'BUILT_IN_FUNC_': 66}

errors = []


def fail(where, msg):
    errors.append('%s: %s' % (where, msg))


def read_tsv(path, columns):
    rows = []
    with open(path, encoding='ascii') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            where = '%s:%d' % (os.path.basename(path), n)
            if len(cells) < columns:
                fail(where, 'expected %d columns, found %d' % (columns, len(cells)))
                continue
            rows.append((where, cells))
    return rows


def num(where, text, lo, hi):
    try:
        v = int(text, 0)
    except ValueError:
        fail(where, 'not a number: %r' % text)
        return 0
    if not lo <= v <= hi:
        fail(where, '%d outside %d..%d' % (v, lo, hi))
    return v


def opt(text):
    return None if text == '-' else text


def ident(where, text, what):
    if not re.match(r'[A-Za-z_][A-Za-z0-9_]*$', text):
        fail(where, 'bad %s %r' % (what, text))
    return text


# 0-13, or 101 and 102: the colour-matching file names of the job header.
def text_kind(where, cell):
    kind = num(where, cell, 0, 102)
    if 13 < kind < 101:
        fail(where, 'value-text kind %d is neither 0-13 nor 101-102' % kind)
    return kind


def load(table_dir):
    p = lambda name: os.path.join(table_dir, name)
    items = []
    for where, c in read_tsv(p('items.tsv'), 14):
        items.append(dict(
            where=where, id=num(where, c[0], 1, 0xFFFF), ui=num(where, c[1], 0, 0xFFFF),
            type=num(where, c[2], 1, 47), size=num(where, c[3], 1, 0xFFFF), area=num(where, c[4], 1, 3),
            offset=num(where, c[5], 0, 0xFFFF), store=num(where, c[6], 0, 2), section=opt(c[7]), key=opt(c[8]),
            map=opt(c[9]), textkind=text_kind(where, c[10]), state=num(where, c[11], 0, 0x3FF),
            field=opt(c[12]), symbol=opt(c[13])))
    maps = {}
    for where, c in read_tsv(p('valuemaps.tsv'), 4):
        name = ident(where, c[0], 'map name')
        block = num(where, c[1], 1, 2)
        pair = (num(where, c[2], 0, 0xFFFFFFFF), num(where, c[3], 0, 0xFFFFFFFF))
        m = maps.setdefault(name, dict(where=where, blocks=[[], []]))
        if block == 1 and m['blocks'][1]:
            fail(where, 'first-block pair after the second block began')
        m['blocks'][block - 1].append((where, pair))
    symbols = []
    for where, c in read_tsv(p('symbols.tsv'), 4):
        symbols.append(dict(where=where, name=ident(where, c[0], 'symbol'), item=num(where, c[1], 0, 0xFFFF),
                            value=num(where, c[2], 1, 0xFFFF), cls=c[3]))
    options = []
    for where, c in read_tsv(p('options.tsv'), 7):
        options.append(dict(where=where, table=num(where, c[0], 1, 2), name=ident(where, c[1], 'option name'),
                            item=num(where, c[2], 0, 0xFFFF), ui=num(where, c[3], 0, 0xFFFF),
                            option=num(where, c[4], -0x80000000, 0xFFFFFFFF), use=num(where, c[5], 0, 1),
                            stored=num(where, c[6], -0x8000000000000000, 0xFFFFFFFFFFFFFFFF)))
    messages = []
    for where, c in read_tsv(p('messages.tsv'), 3):
        messages.append(dict(where=where, id=num(where, c[0], 1, 0xFFFF), string=num(where, c[1], 0, 0xFFFF),
                             name=ident(where, c[2], 'message name')))
    return items, maps, symbols, options, messages


def type_width_ok(t, size):
    if t in (1, 4):
        return size == 1
    if t in (2, 5):
        return size == 2
    if t in (3, 6):
        return size == 4
    if t in (10, 11):
        return size >= 1
    if 16 <= t <= 47:
        return size in (1, 2, 4) and t - 16 < 8 * size
    return False


def check_items(items, maps, symbols):
    ids = [r['id'] for r in items]
    if ids != list(range(1, 1555)) + list(range(10001, 10435)):
        fail('items.tsv', 'ids must run 1-1554 and 10001-10434 without gaps, in order')
    if len(items) != ITEM_COUNT:
        fail('items.tsv', '%d rows, expected %d' % (len(items), ITEM_COUNT))
    cells = {}
    for r in items:
        w = r['where']
        if not type_width_ok(r['type'], r['size']):
            fail(w, 'type %d does not fit size %d' % (r['type'], r['size']))
        if r['offset'] + r['size'] > AREA_SIZES[r['area']]:
            fail(w, 'item %d ends at %d, past area %d (%d bytes)' % (r['id'], r['offset'] + r['size'], r['area'],
                                                                     AREA_SIZES[r['area']]))
        for b in range(r['offset'], min(r['offset'] + r['size'], AREA_SIZES[r['area']])):
            cells.setdefault((r['area'], b), []).append(r)
    reported = set()
    for (area, b), owners in sorted(cells.items()):
        if len(owners) < 2:
            continue
        same_word = all(o['type'] >= 16 for o in owners) and \
            len({(o['offset'], o['size']) for o in owners}) == 1
        pair = frozenset(o['id'] for o in owners)
        if same_word or pair in ALIASES or pair in reported:
            continue
        reported.add(pair)
        fail(owners[0]['where'], 'area %d byte %d is shared by items %s' % (area, b, sorted(pair)))
    keys = {}
    for r in items:
        w = r['where']
        if r['key']:
            if r['store'] == 0:
                fail(w, 'item %d has a key but store kind 0' % r['id'])
            k = (r['section'], r['key'])
            if k in keys:
                fail(w, 'section and key %s also belong to item %d' % (k, keys[k]))
            keys[k] = r['id']
        elif r['section']:
            fail(w, 'item %d has a section but no key' % r['id'])
        if r['state'] not in STATE_VALUES:
            fail(w, 'state bits 0x%x: only 0, 0x4, 0x10, 0x40 and 0x44 are used' % r['state'])
    if len(keys) != KEYED_ITEMS:
        fail('items.tsv', '%d items have a key, expected %d' % (len(keys), KEYED_ITEMS))
    if len(items) > 1001:
        r = items[1001]
        if r['id'] != 1002 or r['store'] != 2 or r['key'] is not None:
            fail(r['where'], 'item 1002 keeps store kind 2 and no key')
    fields = {}
    for r in items:
        if r['field']:
            ident(r['where'], r['field'], 'field name')
            if r['field'] in fields:
                fail(r['where'], 'field name %s also names item %d' % (r['field'], fields[r['field']]))
            fields[r['field']] = r['id']
    unnamed = [r['id'] for r in items if not r['field']]
    if unnamed != list(range(704, 915)) + list(range(1543, 1555)):
        fail('items.tsv', 'items without a field name must be 704-914 and 1543-1554 (%d found)' % len(unnamed))
    used = {}
    for r in items:
        if not r['map']:
            continue
        m = maps.get(r['map'])
        if m is None:
            fail(r['where'], 'value map %s is not in valuemaps.tsv' % r['map'])
            continue
        if r['map'] in used:
            fail(r['where'], 'value map %s is also used by item %d' % (r['map'], used[r['map']]))
        used[r['map']] = r['id']
        if bool(m['blocks'][1]) != (r['id'] in TWO_BLOCK_ITEMS):
            fail(r['where'], 'item %d: a second block belongs to items %s only' % (r['id'], sorted(TWO_BLOCK_ITEMS)))
    for name, m in maps.items():
        if name not in used:
            fail(m['where'], 'value map %s is used by no item' % name)
        if not m['blocks'][0]:
            fail(m['where'], 'value map %s has an empty first block' % name)
        for block in m['blocks']:
            for where, (stored, shown) in block:
                if shown == 0:
                    fail(where, 'shown value 0 would end the block')
    if len(used) != VALUE_MAPS:
        fail('items.tsv', '%d items have a value map, expected %d' % (len(used), VALUE_MAPS))
    byname = {s['name']: s for s in symbols}
    uis = {}
    for r in items:
        w = r['where']
        if r['ui']:
            if r['ui'] in uis:
                fail(w, 'UI item number %d also belongs to item %d' % (r['ui'], uis[r['ui']]))
            uis[r['ui']] = r['id']
        if r['symbol']:
            s = byname.get(r['symbol'])
            if s is None:
                fail(w, 'symbol %s is not in symbols.tsv' % r['symbol'])
            elif s['item'] != r['id'] or s['value'] != r['ui']:
                fail(w, 'symbol %s must name item %d with value %d' % (r['symbol'], r['id'], r['ui']))
        elif r['ui']:
            fail(w, 'item %d has UI item number %d but no symbol' % (r['id'], r['ui']))


def check_symbols(symbols, items):
    ids = {r['id'] for r in items}
    if len(symbols) != SYMBOL_COUNT:
        fail('symbols.tsv', '%d rows, expected %d' % (len(symbols), SYMBOL_COUNT))
    names, values, counts = {}, {}, {}
    for s in symbols:
        w = s['where']
        if s['name'] in names:
            fail(w, 'symbol %s repeated (first at %s)' % (s['name'], names[s['name']]))
        names[s['name']] = w
        if s['value'] in values:
            fail(w, 'value %d also belongs to %s' % (s['value'], values[s['value']]))
        values[s['value']] = s['name']
        if s['item'] and s['item'] not in ids:
            fail(w, 'item %d does not exist' % s['item'])
        if s['cls'] not in SYMBOL_CLASSES:
            fail(w, 'unknown class %s' % s['cls'])
            continue
        if not re.match(SYMBOL_CLASSES[s['cls']][1], s['name']):
            fail(w, '%s does not look like a %s symbol' % (s['name'], s['cls']))
        counts[s['cls']] = counts.get(s['cls'], 0) + 1
        if s['cls'] == 'state' and not 704 <= s['item'] <= 722:
            fail(w, 'state symbols name the items 704-722')
    for cls, (n, _) in SYMBOL_CLASSES.items():
        if counts.get(cls, 0) != n:
            fail('symbols.tsv', '%d %s symbols, expected %d' % (counts.get(cls, 0), cls, n))
    bound = sum(1 for s in symbols if s['cls'] == 'control' and s['item'])
    if bound != CONTROLS_WITH_ITEM:
        fail('symbols.tsv', '%d control symbols name an item, expected %d' % (bound, CONTROLS_WITH_ITEM))


def check_options(options, items):
    ids = {r['id'] for r in items}
    for t, n in enumerate(OPTION_COUNTS, 1):
        got = sum(1 for o in options if o['table'] == t)
        if got != n:
            fail('options.tsv', 'table %d has %d rows, expected %d' % (t, got, n))
    if [o['table'] for o in options] != sorted(o['table'] for o in options):
        fail('options.tsv', 'the rows of table 1 come before those of table 2')
    for o in options:
        if o['item'] and o['item'] not in ids:
            fail(o['where'], 'item %d does not exist' % o['item'])
    for prefix, n in OPTION_CLASSES.items():
        got = sum(1 for o in options if o['name'].startswith(prefix))
        if got != n:
            fail('options.tsv', '%d names of class %s*, expected %d' % (got, prefix, n))
    first = {}
    for o in options:
        k = (o['item'] & 0xFFFF, o['option'] & 0xFFFF, o['ui'])
        if o['item'] and k in first:
            fail(o['where'], 'item %d option %d repeated (first at %s)' % (o['item'], o['option'], first[k]))
        first.setdefault(k, o['where'])


def check_messages(messages, symbols):
    if len(messages) != MESSAGE_COUNT:
        fail('messages.tsv', '%d rows, expected %d' % (len(messages), MESSAGE_COUNT))
    seen_ids, seen_names = set(), set()
    byname = {s['name']: s for s in symbols}
    for m in messages:
        if m['id'] in seen_ids or m['name'] in seen_names:
            fail(m['where'], 'message %d %s repeated' % (m['id'], m['name']))
        seen_ids.add(m['id'])
        seen_names.add(m['name'])
        s = byname.get(m['name'])
        if s is None or s['value'] != m['id']:
            fail(m['where'], 'symbol %s must exist with value %d' % (m['name'], m['id']))


def id_name(r):
    """The constant of an item: kItmId_ and its field name; the items without one take their
    symbol without QLX_ (the state bytes and the page-only items), and the capability bits
    that have neither are CapBit<id>, as their reset functions BF_CapBit<id> are."""
    if r['field']:
        return 'kItmId_' + r['field']
    if r['symbol']:
        return 'kItmId_' + re.sub(r'^QLX_', '', r['symbol'])
    return 'kItmId_CapBit%d' % r['id']


def check_id_names(items):
    seen = {}
    for r in items:
        n = id_name(r)
        if n in seen:
            fail(r['where'], 'constant %s also names item %d' % (n, seen[n]))
        seen[n] = r['id']


# ---- output ----

def wide(text):
    return 'nullptr' if text is None else 'u"%s"' % text


def ansi(text):
    return '"%s"' % text


def emit(items, maps, symbols, options, messages):
    out = ['// Generated by common/items/tables/gen_items.py from common/items/tables/*.tsv.',
           '// Do not edit: change the tables; the build regenerates this file.',
           '#include <iterator>', '', '#include "common/items/itm_table.h"', '', 'namespace {', '']
    # every map carries a second block (empty for all but four items), so that reading the
    # second block of any map stays inside it
    for name in sorted(maps):
        m = maps[name]
        pairs = []
        for block in m['blocks']:
            pairs += ['{%du, %du}' % p for _, p in block] + ['{0u, 0u}']
        out.append('constexpr ItemValueMap k_%s[] = {%s};' % (name, ', '.join(pairs)))
    out += ['', '}  // namespace', '']
    out.append('const SettingItemStatic g_ItmStaticItems[] = {')
    for r in items:
        desc = r['size'] | (r['type'] << 24) | (r['area'] << 30)
        out.append('    {%d, %d, 0x%08Xu, %d, %d, %s, %s, %s, %d, 0x%Xu, %s},' % (
            r['id'], r['ui'], desc, r['offset'], r['store'], wide(r['section']), wide(r['key']),
            'k_' + r['map'] if r['map'] else 'nullptr', r['textkind'], r['state'], wide(r['field'])))
    out += ['};', 'static_assert(std::size(g_ItmStaticItems) == kItmItemCount);', '']
    out.append('const SettingItemRefs g_ItmStaticRefs[] = {')
    for r in items:
        out.append('    {%s, %s},' % ('k_' + r['map'] if r['map'] else 'nullptr', wide(r['field'])))
    out += ['};', 'static_assert(std::size(g_ItmStaticRefs) == kItmItemCount);', '']
    # The template context's rows, in the per-context layout; nothing writes them.
    out.append('const SettingItem g_ItmTemplateRows[] = {')
    for i, r in enumerate(items):
        desc = r['size'] | (r['type'] << 24) | (r['area'] << 30)
        out.append('    {%d, %d, 0x%08Xu, %d, %d, %s, %s, %d, 0x%Xu, const_cast<SettingItemRefs*>(&g_ItmStaticRefs[%d]), 0},'
                   % (r['id'], r['ui'], desc, r['offset'], r['store'], wide(r['section']), wide(r['key']),
                      r['textkind'], r['state'], i))
    out += ['};', 'static_assert(std::size(g_ItmTemplateRows) == kItmItemCount);', '']
    out.append('const SymbolEntry g_ItmSymbols[] = {')
    for s in symbols:
        out.append('    {%d, %d, 0, %s},' % (s['item'], s['value'], ansi(s['name'])))
    out += ['};', 'static_assert(std::size(g_ItmSymbols) == kItmSymbolCount);', '']
    for t, n in ((1, 'g_ItmOptions1'), (2, 'g_ItmOptions2')):
        out.append('const OptionNameEntry %s[] = {' % n)
        for o in options:
            if o['table'] == t:
                out.append('    {%d, %d, 0x%Xu, %d, %s, 0x%Xu},' % (
                    o['item'], o['ui'], o['option'] & 0xFFFFFFFF, o['use'], ansi(o['name']),
                    o['stored'] & 0xFFFFFFFFFFFFFFFF))
        out += ['};', 'static_assert(std::size(%s) == kItmOption%dCount);' % (n, t), '']
    out.append('const MessageNameEntry g_ItmMessages[] = {')
    for m in messages:
        out.append('    {%d, %d, 0, %s, 0},' % (m['id'], m['string'], ansi(m['name'])))
    out += ['};', 'static_assert(std::size(g_ItmMessages) == kItmMessageCount);', '']
    return '\n'.join(out)


def emit_ids(items):
    out = ['// Generated by common/items/tables/gen_items.py from common/items/tables/items.tsv.',
           '// Do not edit: change the tables; the build regenerates this file.',
           '// One constant per setting item, named by its field name (kItmId_<field>); items',
           '// without a field name take their symbol without QLX_, the capability bits without',
           '// either are kItmId_CapBit<id>.',
           '#pragma once', '', '#include <cstdint>', '']
    for r in items:
        out.append('constexpr uint32_t %s = %d;' % (id_name(r), r['id']))
    return '\n'.join(out)


def write_if_changed(out_path, text):
    old = None
    if os.path.exists(out_path):
        with open(out_path, encoding='ascii') as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(out_path) or '.', exist_ok=True)
        tmp = out_path + '.tmp'
        with open(tmp, 'w', encoding='ascii') as f:
            f.write(text)
        os.replace(tmp, out_path)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    table_dir, out_path, ids_path = argv[1], argv[2], argv[3]
    items, maps, symbols, options, messages = load(table_dir)
    if not errors:
        check_items(items, maps, symbols)
        check_symbols(symbols, items)
        check_options(options, items)
        check_messages(messages, symbols)
        check_id_names(items)
    if errors:
        for e in errors[:50]:
            sys.stderr.write('gen_items: %s\n' % e)
        if len(errors) > 50:
            sys.stderr.write('gen_items: ... and %d more\n' % (len(errors) - 50))
        return 1
    write_if_changed(out_path, emit(items, maps, symbols, options, messages) + '\n')
    write_if_changed(ids_path, emit_ids(items) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
