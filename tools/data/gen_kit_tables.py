#!/usr/bin/env python3
"""Generates data/kittables.h and data/kittables.cpp, the fixed tables of the
kit choice, from the design document's section on it.

    tools/data/gen_kit_tables.py DOCUMENT.md OUTDIR

Reads the section whose heading ends in ": Kit choice" and takes from its
text: the design table, the design classes, the colour values, the clash
lists, the team class overrides, the goalkeeper and referee kit rows, the
referee appearance pairs and the fixed pairings. Every table is checked
(sizes, ranges, counts against the counts the text states, ascending team
ids) before anything is written; the script stops with a message when the
text does not give what it expects. The output is committed; the build does
not run this script.
"""
import os
import re
import sys

COLOURS = 32
CLASH_COLOURS = 23
DESIGNS = 52
DESIGN_ROWS = 46


def fail(msg):
    sys.stderr.write("gen_kit_tables: %s\n" % msg)
    sys.exit(1)


def section(text):
    m = re.search(r"^# [^\n]*: Kit choice\n(.*?)(?=^# )", text, re.M | re.S)
    if not m:
        fail("no section on the kit choice")
    return m.group(1)


def ints(s):
    return [int(x) for x in re.findall(r"-?\d+", s)]


def block(sec, start, end):
    """The text between the paragraph that opens with *start* and the next *end*."""
    m = re.search(r"\*%s\*(.*?)(?=\*%s\*)" % (re.escape(start), re.escape(end)), sec, re.S)
    if not m:
        fail("no %s" % start.lower())
    return m.group(1)


def table_rows(text):
    rows = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("|") or re.fullmatch(r"\|[-| ]+\|", line):
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        rows.append(cells)
    return rows[1:]  # the heading row


def parse_designs(sec):
    text = block(sec, "Design table", "Design classes")
    m = re.search(r"rows for designs 0 to (\d+), three values each", text)
    if not m or int(m.group(1)) + 1 != DESIGN_ROWS:
        fail("design table size")
    rows = [[0, 0, 0] for _ in range(DESIGN_ROWS)]
    seen = set()
    for cells in table_rows(text):
        designs, values = ints(cells[0]), ints(cells[1])
        if len(values) != 3 or values[0] > 2 or values[1] > 2 or values[2] > 2:
            fail("design row %r" % cells)
        for d in designs:
            if d >= DESIGN_ROWS or d in seen:
                fail("design %d out of range or listed twice" % d)
            seen.add(d)
            rows[d] = values
    if not seen:
        fail("no design rows")
    return rows


def parse_classes(sec):
    text = block(sec, "Design classes", "Colour table")
    m = re.search(r"\((\d+) entries", text)
    if not m or int(m.group(1)) != DESIGNS:
        fail("design class count")
    m = re.search(r"class 2 marks[^:]*: designs ([\d, and]+)\.", text)
    if not m:
        fail("no class 2 designs")
    classes = [1] * DESIGNS
    for d in ints(m.group(1)):
        if d >= DESIGNS:
            fail("class 2 design %d out of range" % d)
        classes[d] = 2
    m = re.search(r"Design (\d+) has class 0", text)
    if not m:
        fail("no class 0 design")
    classes[int(m.group(1))] = 0
    return classes


def parse_colours(sec):
    text = block(sec, "Colour table", "Clash lists")
    m = re.search(r"the pair \((\d+), (\d+)\) for colours ([\d, and]+), the pair \((\d+), (\d+)\) for the other "
                  r"colours up to (\d+), and \((\d+), (\d+)\) for (\d+) to (\d+)\.", text)
    if not m:
        fail("colour table unreadable")
    g = m.groups()
    first = (int(g[0]), int(g[1]))
    listed = ints(g[2])
    other = (int(g[3]), int(g[4]))
    last = int(g[5])
    rest = (int(g[6]), int(g[7]))
    if last + 1 != CLASH_COLOURS or int(g[8]) != CLASH_COLOURS or int(g[9]) != COLOURS - 1:
        fail("colour table ranges")
    return [first if c in listed else other if c <= last else rest for c in range(COLOURS)]


def parse_clashes(sec):
    text = block(sec, "Clash lists", "Team class overrides")
    lists = {}
    for cells in table_rows(text):
        if cells[0].startswith(str(CLASH_COLOURS) + " to"):
            if cells[1] != "none":
                fail("colours above 22 have a clash list")
            continue
        c = int(cells[0])
        if c in lists:
            fail("colour %d listed twice" % c)
        lists[c] = ints(cells[1])
        if any(x >= CLASH_COLOURS for x in lists[c]):
            fail("clash list of %d out of range" % c)
    if sorted(lists) != list(range(CLASH_COLOURS)):
        fail("clash lists do not cover colours 0 to 22")
    return [lists[c] for c in range(CLASH_COLOURS)]


def parse_overrides(sec):
    text = block(sec, "Team class overrides", "Goalkeeper kit table")
    m = re.search(r"a table of (\d+) rows", text)
    if not m:
        fail("no override row count")
    total = int(m.group(1))
    rows = []
    for cells in table_rows(text):
        pair, count, ids = ints(cells[0]), int(cells[1]), ints(cells[2])
        if len(pair) != 2 or any(c not in (-1, 1, 2) for c in pair):
            fail("override class pair %r" % cells[0])
        if len(ids) != count:
            fail("override group %r lists %d ids, says %d" % (cells[0], len(ids), count))
        rows += [(t, pair[0], pair[1]) for t in ids]
    if len(rows) != total:
        fail("override table has %d rows, says %d" % (len(rows), total))
    rows.sort()
    if len({r[0] for r in rows}) != len(rows):
        fail("a team is listed twice among the overrides")
    return rows


def parse_keepers(sec):
    text = block(sec, "Goalkeeper kit table", "Referee kit table")
    m = re.search(r"(\d+) rows of 16 colour words \(row 0 all zero, rows 1 to (\d+) used\)", text)
    if not m or int(m.group(1)) != int(m.group(2)) + 1:
        fail("goalkeeper table size")
    count = int(m.group(1))
    m = re.search(r"Each row is ([^.]*?) with g = (\d+) in odd rows and (\d+) in even rows", text)
    if not m:
        fail("goalkeeper row pattern unreadable")
    template = [t.strip() for t in m.group(1).split(",")]
    if len(template) != 16:
        fail("goalkeeper row pattern is not 16 words")
    g_odd, g_even = int(m.group(2)), int(m.group(3))
    colours = {}
    for cells in table_rows(text):
        for i in range(0, len(cells) - 1, 2):
            row, cs = int(cells[i]), ints(cells[i + 1])
            if len(cs) != 3 or row in colours:
                fail("goalkeeper row %d unreadable" % row)
            colours[row] = cs
    if sorted(colours) != list(range(1, count)):
        fail("goalkeeper rows do not cover 1 to %d" % (count - 1))
    rows = [[0] * 16]
    for r in range(1, count):
        out = []
        for t in template:
            if t.startswith("colour "):
                out.append(colours[r][int(t[7:]) - 1])
            elif t == "g":
                out.append(g_odd if r % 2 else g_even)
            else:
                out.append(int(t))
        rows.append(out)
    return rows


def parse_referees(sec):
    text = block(sec, "Referee kit table", "Referee appearance table")
    rows = {}
    for cells in table_rows(text):
        words = ints(cells[1])
        if len(words) != 16:
            fail("referee row %s is not 16 words" % cells[0])
        rows[int(cells[0])] = words
    if sorted(rows) != [0, 1, 2, 3]:
        fail("referee rows are not 0 to 3")
    return [rows[r] for r in range(4)]


def parse_appearance(sec):
    m = re.search(r"\*Referee appearance table\*: (\d+) pairs ((?:\(\d+, \d+\)(?:, )?)+)", sec)
    if not m:
        fail("no referee appearance pairs")
    pairs = [tuple(map(int, p)) for p in re.findall(r"\((\d+), (\d+)\)", m.group(2))]
    if len(pairs) != int(m.group(1)):
        fail("referee appearance pair count")
    return pairs


def parse_pairings(sec):
    m = re.search(r"Last, fixed pairings override the result.*?\n((?:\|.*\n)+)", sec, re.S)
    if not m:
        fail("no fixed pairings")
    out = []
    for cells in table_rows(m.group(1)):
        for i in range(0, len(cells) - 1, 2):
            if not cells[i]:
                continue
            teams, kits = ints(cells[i]), ints(cells[i + 1])
            if len(teams) != 2 or len(kits) != 2 or any(k not in (0, 1) for k in kits):
                fail("fixed pairing %r unreadable" % cells[i])
            out.append((teams[0], teams[1], kits[0], kits[1]))
    if len({(a, b) for a, b, _, _ in out}) != len(out):
        fail("a pairing is listed twice")
    return out


def c_list(values):
    return ", ".join(str(v) for v in values)


def write(outdir, t):
    h = """// Generated by tools/data/gen_kit_tables.py; do not edit.
// Fixed tables of the kit choice.
#pragma once

#include <cstdint>

enum {
    KIT_COLOURS = %d,
    KIT_CLASH_COLOURS = %d,
    KIT_DESIGNS = %d,
    KIT_DESIGN_ROWS = %d,
    KIT_CLASH_MAX = 4,
    KIT_OVERRIDES = %d,
    KIT_KEEPER_ROWS = %d,
    KIT_REFEREE_ROWS = 4,
    KIT_APPEARANCES = %d,
    KIT_PAIRINGS = %d
};

// Design rows: pattern, then which colour (0 colour 1, 1 colour 2, 2 colour 3)
// goes into colour words 11 and 12.
extern const uint8_t KIT_designTable[KIT_DESIGN_ROWS][3];
// Class of each design: 2 when its secondary colour is tested for clashes.
extern const int8_t KIT_designClasses[KIT_DESIGNS];
// The two colour values of each colour.
extern const uint8_t KIT_colourValues[KIT_COLOURS][2];
// Clash lists of colours 0..22, each ended by -1.
extern const int8_t KIT_clashLists[KIT_CLASH_COLOURS][KIT_CLASH_MAX + 1];

// Teams whose kit classes differ from their designs' (-1: the design's
// class), in ascending team id.
struct KitOverride {
    uint16_t team;
    int8_t homeClass;
    int8_t awayClass;
};
extern const KitOverride KIT_overrides[KIT_OVERRIDES];

// Goalkeeper kit rows (row 0 unused) and referee kit rows: 16 colour words.
extern const uint8_t KIT_keeperRows[KIT_KEEPER_ROWS][16];
extern const uint8_t KIT_refereeRows[KIT_REFEREE_ROWS][16];
// Referee appearance pairs.
extern const uint8_t KIT_refereeAppearance[KIT_APPEARANCES][2];

// Pairings that always wear the same kits: home and away team id, then the
// kit each wears (0 home, 1 away).
struct KitPairing {
    uint16_t home;
    uint16_t away;
    uint8_t homeKit;
    uint8_t awayKit;
};
extern const KitPairing KIT_pairings[KIT_PAIRINGS];
""" % (COLOURS, CLASH_COLOURS, DESIGNS, DESIGN_ROWS, len(t["overrides"]), len(t["keepers"]),
       len(t["appearance"]), len(t["pairings"]))

    lines = ["// Generated by tools/data/gen_kit_tables.py; do not edit.", '#include "data/kittables.h"', ""]
    lines.append("const uint8_t KIT_designTable[KIT_DESIGN_ROWS][3] = {")
    lines += ["    {%s}," % c_list(r) for r in t["designs"]]
    lines += ["};", ""]
    lines.append("const int8_t KIT_designClasses[KIT_DESIGNS] = {%s};" % c_list(t["classes"]))
    lines.append("")
    lines.append("const uint8_t KIT_colourValues[KIT_COLOURS][2] = {")
    lines += ["    {%d, %d}," % v for v in t["colours"]]
    lines += ["};", ""]
    lines.append("const int8_t KIT_clashLists[KIT_CLASH_COLOURS][KIT_CLASH_MAX + 1] = {")
    for lst in t["clashes"]:
        if len(lst) > 4:
            fail("clash list longer than 4")
        lines.append("    {%s}," % c_list(lst + [-1] * (5 - len(lst))))
    lines += ["};", ""]
    lines.append("const KitOverride KIT_overrides[KIT_OVERRIDES] = {")
    lines += ["    {%d, %d, %d}," % r for r in t["overrides"]]
    lines += ["};", ""]
    lines.append("const uint8_t KIT_keeperRows[KIT_KEEPER_ROWS][16] = {")
    lines += ["    {%s}," % c_list(r) for r in t["keepers"]]
    lines += ["};", ""]
    lines.append("const uint8_t KIT_refereeRows[KIT_REFEREE_ROWS][16] = {")
    lines += ["    {%s}," % c_list(r) for r in t["referees"]]
    lines += ["};", ""]
    lines.append("const uint8_t KIT_refereeAppearance[KIT_APPEARANCES][2] = {%s};" %
                 ", ".join("{%d, %d}" % p for p in t["appearance"]))
    lines.append("")
    lines.append("const KitPairing KIT_pairings[KIT_PAIRINGS] = {")
    lines += ["    {%d, %d, %d, %d}," % p for p in t["pairings"]]
    lines += ["};", ""]
    with open(os.path.join(outdir, "kittables.h"), "w") as f:
        f.write(h)
    with open(os.path.join(outdir, "kittables.cpp"), "w") as f:
        f.write("\n".join(lines))


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        sys.exit(0 if len(sys.argv) == 2 else 2)
    with open(sys.argv[1], encoding="utf-8") as f:
        sec = section(f.read())
    t = {
        "designs": parse_designs(sec),
        "classes": parse_classes(sec),
        "colours": parse_colours(sec),
        "clashes": parse_clashes(sec),
        "overrides": parse_overrides(sec),
        "keepers": parse_keepers(sec),
        "referees": parse_referees(sec),
        "appearance": parse_appearance(sec),
        "pairings": parse_pairings(sec),
    }
    write(sys.argv[2], t)


if __name__ == "__main__":
    main()
