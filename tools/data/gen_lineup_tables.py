#!/usr/bin/env python3
"""Generates data/lineuptables.h and data/lineuptables.cpp, the fixed tables
of the automatic line-up, from the design document's section on it.

    tools/data/gen_lineup_tables.py DOCUMENT.md OUTDIR

Reads the section whose heading ends in ": Automatic line-up" and takes from
its text: the line rows (positions, players, smaller row), the line counts
by row, the compatibility table, the shirt-number preference lists, the two
corner-taker place lists and the reduction order. Every table is checked
(sizes, ranges, the shape of the compatibility rows) before anything is
written; the script stops with a message when the text does not give what
it expects. The output is committed; the build does not run this script.
"""
import re
import sys

LINES = ["defence", "midfield", "attack"]


def fail(msg):
    sys.stderr.write("gen_lineup_tables: %s\n" % msg)
    sys.exit(1)


def section(text):
    m = re.search(r"^# [^\n]*: Automatic line-up\n(.*?)(?=^# )", text, re.M | re.S)
    if not m:
        fail("no section on the automatic line-up")
    return m.group(1)


def ints(s):
    return [int(x) for x in re.findall(r"\d+", s)]


def parse_rows(sec):
    rows = {}
    for line in LINES:
        m = re.search(r"^\| %s \| (.*?) \|$" % line, sec, re.M)
        if not m:
            fail("no %s rows" % line)
        cells = [c.strip() for c in m.group(1).split("·")]
        out = []
        for i, cell in enumerate(cells):
            c = re.fullmatch(r"(\d+): (.*?) \((\d+); (\d+|none)\)", cell)
            if not c or int(c.group(1)) != i:
                fail("%s row %d unreadable: %r" % (line, i, cell))
            pos = [] if c.group(2) == "none" else ints(c.group(2))
            smaller = 255 if c.group(4) == "none" else int(c.group(4))
            out.append((pos, int(c.group(3)), smaller))
        rows[line] = out
    return rows


def parse_counts(sec):
    m = re.search(r"\*Line counts\*.*?defence rows 0 to (\d+) give ([\d, ]+); midfield rows 0 to (\d+) give ([\d, ]+); "
                  r"attack rows 0 to (\d+) give ([\d, ]+)\.", sec, re.S)
    if not m:
        fail("no line counts")
    out = {}
    for k, line in enumerate(LINES):
        last, vals = int(m.group(1 + 2 * k)), ints(m.group(2 + 2 * k))
        if len(vals) != last + 1:
            fail("%s line counts: %d values for rows 0 to %d" % (line, len(vals), last))
        out[line] = vals
    return out


def parse_compat(sec):
    rows = {}
    for m in re.finditer(r"^\| (\d+) \| ([\d, ]+) \|$", sec, re.M):
        rows[int(m.group(1))] = ints(m.group(2))
    if sorted(rows) != list(range(32)):
        fail("compatibility table needs rows 0 to 31, found %s" % sorted(rows))
    return [rows[r] for r in range(32)]


def parse_shirts(sec):
    m = re.search(r"\*Shirt-number preference lists\*.*?goalkeeper \(0\): ([\d, ]+); defence \(1 to 8\): ([\d, ]+); "
                  r"midfield \(9 to 25\): ([\d, ]+); attack \(26 and above\): ([\d, ]+)\.", sec, re.S)
    if not m:
        fail("no shirt-number lists")
    return [ints(m.group(k)) for k in range(1, 5)]


def parse_corners(sec):
    m = re.search(r"\*Corner-taker place lists\*.*?first corner taker: ([\d, ]+); second corner taker: ([\d, ]+)\.",
                  sec, re.S)
    if not m:
        fail("no corner-taker lists")
    return [ints(m.group(1)), ints(m.group(2))]


def parse_reduction(sec):
    m = re.search(r"\*Reduction order\*: [^:]*: (.*?)\.\n", sec)
    if not m:
        fail("no reduction order")
    pairs = re.findall(r"\((\w+), (\d+)\)", m.group(1))
    if not pairs:
        fail("empty reduction order")
    out = []
    for line, n in pairs:
        if line not in LINES:
            fail("reduction order names an unknown line %r" % line)
        out.append((LINES.index(line), int(n)))
    return out


def check(rows, counts, compat, shirts, corners, reduction):
    limits = {"defence": (1, 8), "midfield": (9, 25), "attack": (26, 31)}
    for line in LINES:
        lo, hi = limits[line]
        if len(rows[line]) != len(counts[line]):
            fail("%s: %d rows but %d line counts" % (line, len(rows[line]), len(counts[line])))
        for i, (pos, players, smaller) in enumerate(rows[line]):
            if len(pos) > 5 or players > 5:
                fail("%s row %d holds more than five players" % (line, i))
            if pos and len(pos) != players:
                fail("%s row %d: %d positions for %d players" % (line, i, len(pos), players))
            if any(p < lo or p > hi for p in pos):
                fail("%s row %d has a position outside its line" % (line, i))
            if smaller != 255 and (smaller >= len(rows[line]) or rows[line][smaller][1] >= players):
                fail("%s row %d: its smaller row is not smaller" % (line, i))
    for r, row in enumerate(compat):
        if len(row) != 32 or any(p > 31 for p in row) or row[-1] != 0 or (r > 0 and row[0] != r):
            if not (r == 0 and row == [0]):
                fail("compatibility row %d is malformed" % r)
    for k, lst in enumerate(shirts):
        if not lst or any(n < 1 or n > 99 for n in lst):
            fail("shirt list %d holds a number outside 1 to 99" % k)
    for k, lst in enumerate(corners):
        if sorted(lst) != list(range(32)):
            fail("corner list %d is not a permutation of the 32 places" % k)


def table(values, width=16):
    parts = [str(v) for v in values]
    return "\n".join("    " + ", ".join(parts[i:i + width]) + "," for i in range(0, len(parts), width))


def write(outdir, rows, counts, compat, shirts, corners, reduction):
    gen = "// Generated by tools/data/gen_lineup_tables.py; do not edit.\n"
    maxlen = max(len(s) for s in shirts)
    h = [gen, "// Fixed tables of the automatic line-up.\n#pragma once\n\n#include <cstdint>\n\n"]
    h.append("enum { LINEUP_LINES = 3, LINEUP_PLACES = 32, LINEUP_SHIRT_LIST_MAX = %d, LINEUP_REDUCTIONS = %d };\n\n"
             % (maxlen, len(reduction)))
    h.append("// A row of a line: up to five position codes, the number of players and\n"
             "// the row with fewer players (255 for none).\n"
             "struct LineupRow {\n    uint8_t positions[5];\n    uint8_t players;\n    uint8_t smaller;\n};\n\n")
    h.append("// Rows of the defence, midfield and attack, and their counts.\n"
             "extern const LineupRow *const LINEUP_rows[LINEUP_LINES];\nextern const int LINEUP_rowCount[LINEUP_LINES];\n"
             "// The line count a tactic set stores for a row, by line.\n"
             "extern const uint8_t *const LINEUP_lineCounts[LINEUP_LINES];\n"
             "// Compatibility rows: the places a player matched by row r is tried on,\n"
             "// in order; the goalkeeper's row holds place 0 alone.\n"
             "extern const uint8_t LINEUP_compat[LINEUP_PLACES][LINEUP_PLACES];\n"
             "extern const uint8_t LINEUP_compatLength[LINEUP_PLACES];\n"
             "// Shirt-number preferences by line of the natural position (goalkeeper,\n"
             "// defence, midfield, attack) and their lengths.\n"
             "extern const uint8_t LINEUP_shirts[4][LINEUP_SHIRT_LIST_MAX];\nextern const uint8_t LINEUP_shirtCount[4];\n"
             "// Places searched for the first and the second corner taker.\n"
             "extern const uint8_t LINEUP_cornerPlaces[2][LINEUP_PLACES];\n"
             "// Reduction order: (line, shrink it when it holds more than n players).\n"
             "struct LineupReduction {\n    uint8_t line;\n    uint8_t above;\n};\n"
             "extern const LineupReduction LINEUP_reduction[LINEUP_REDUCTIONS];\n")
    c = [gen, '#include "data/lineuptables.h"\n\nnamespace {\n\n']
    for line in LINES:
        c.append("const LineupRow k_%sRows[%d] = {\n" % (line, len(rows[line])))
        for pos, players, smaller in rows[line]:
            p = ", ".join(str(x) for x in pos + [0] * (5 - len(pos)))
            c.append("    {{%s}, %d, %d},\n" % (p, players, smaller))
        c.append("};\n")
        c.append("const uint8_t k_%sCounts[%d] = {%s};\n\n" % (line, len(counts[line]),
                                                          ", ".join(str(v) for v in counts[line])))
    c.append("} // namespace\n\n")
    c.append("const LineupRow *const LINEUP_rows[LINEUP_LINES] = {%s};\n" % ", ".join("k_%sRows" % l for l in LINES))
    c.append("const int LINEUP_rowCount[LINEUP_LINES] = {%s};\n" % ", ".join(str(len(rows[l])) for l in LINES))
    c.append("const uint8_t *const LINEUP_lineCounts[LINEUP_LINES] = {%s};\n\n"
             % ", ".join("k_%sCounts" % l for l in LINES))
    c.append("const uint8_t LINEUP_compat[LINEUP_PLACES][LINEUP_PLACES] = {\n")
    for row in compat:
        c.append("    {%s},\n" % ", ".join(str(v) for v in row))
    c.append("};\n")
    c.append("const uint8_t LINEUP_compatLength[LINEUP_PLACES] = {\n%s\n};\n\n" % table([len(r) for r in compat]))
    c.append("const uint8_t LINEUP_shirts[4][LINEUP_SHIRT_LIST_MAX] = {\n")
    for lst in shirts:
        c.append("    {%s},\n" % ", ".join(str(v) for v in lst))
    c.append("};\n")
    c.append("const uint8_t LINEUP_shirtCount[4] = {%s};\n\n" % ", ".join(str(len(s)) for s in shirts))
    c.append("const uint8_t LINEUP_cornerPlaces[2][LINEUP_PLACES] = {\n")
    for lst in corners:
        c.append("    {%s},\n" % ", ".join(str(v) for v in lst))
    c.append("};\n\n")
    c.append("const LineupReduction LINEUP_reduction[LINEUP_REDUCTIONS] = {%s};\n"
             % ", ".join("{%d, %d}" % r for r in reduction))
    with open(outdir + "/lineuptables.h", "w") as f:
        f.write("".join(h))
    with open(outdir + "/lineuptables.cpp", "w") as f:
        f.write("".join(c))


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    with open(sys.argv[1], encoding="utf-8") as f:
        sec = section(f.read())
    rows, counts, compat = parse_rows(sec), parse_counts(sec), parse_compat(sec)
    shirts, corners, reduction = parse_shirts(sec), parse_corners(sec), parse_reduction(sec)
    check(rows, counts, compat, shirts, corners, reduction)
    write(sys.argv[2], rows, counts, compat, shirts, corners, reduction)
    return 0


if __name__ == "__main__":
    sys.exit(main())
