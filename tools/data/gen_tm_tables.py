#!/usr/bin/env python3
"""Generates tournament/tmtables.cpp, the fixed id tables of the tournament
manager, and datasrc/db/tmids.txt, the same ids for mkdb and the tests, from
the design document's sections on the tournament manager.

    tools/data/gen_tm_tables.py DOCUMENT.md SRCROOT

Takes from the text: the trophy record's groups; the league group of every
national season type; the per-league table (league group, lower division,
relegation count, the places sent to the continental cups and the counts
sent to them); the starting continental status of a first season; the two
filler lists; the inter-zone play-off opponents; the split season's teams;
the pot strengths (from both places that give them, which must agree); the
qualifying zones' lists and the qualifier series' opponents; the 13 fixed
league orders; the two continental lists; the domestic cup groups; the
fixed groups of the two special leagues; the database groups of the second
series; the qualifier ranking's starting points; the league codes of the
match set-up; the group-to-type map of the front end. Every table is
checked (sizes against the counts the text states, no id twice where a list
is a set, orders as long as the text says) before anything is written; the
script stops with a message when the text does not give what it expects.
The output is committed; the build does not run this script.
"""
import os
import re
import sys


def fail(msg):
    sys.stderr.write("gen_tm_tables: %s\n" % msg)
    sys.exit(1)


def section(text, title):
    m = re.search(r"^# [^\n]*: %s\n(.*?)(?=^# )" % re.escape(title), text, re.M | re.S)
    if not m:
        fail("no section '%s'" % title)
    return m.group(1)


def ints(s):
    return [int(x) for x in re.findall(r"-?\d+", s)]


def find(sec, pattern, what):
    m = re.search(pattern, sec, re.S)
    if not m:
        fail("cannot read %s" % what)
    return m


def table_rows(text):
    rows = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("|") or re.fullmatch(r"\|[-| ]+\|", line):
            continue
        rows.append([c.strip() for c in line.strip("|").split("|")])
    return rows


def unique(ids, what):
    if len(set(ids)) != len(ids):
        fail("%s lists an id twice" % what)
    return ids


def parse_records(sec):
    m = find(sec, r"distinct team ids of (\d+) database groups, in this order: ([\d, ]+) \(", "record groups")
    groups = unique(ints(m.group(2)), "record groups")
    if len(groups) != int(m.group(1)):
        fail("record groups: %d, the text says %s" % (len(groups), m.group(1)))
    return groups


def parse_league_groups(sec):
    m = find(sec, r"Database group of the league by type: ([^\n]*)\.", "league groups by type")
    pairs = re.findall(r"(\d+) → (\d+)", m.group(1))
    if len(pairs) != 15:
        fail("league groups by type: %d pairs" % len(pairs))
    return [(int(a), int(b)) for a, b in pairs]


def parse_places(cell, rows):
    if cell == "none":
        return []
    m = re.fullmatch(r"as index (\d+)", cell)
    if m:
        return rows[int(m.group(1))]["places"]
    out = []
    for part in cell.split(";"):
        m = re.fullmatch(r"\s*(\d+)(?:st|nd|rd|th)(?:-(\d+)(?:st|nd|rd|th))?: (\d), ?(\d)\s*", part)
        if not m:
            fail("places '%s'" % part)
        lo, hi = int(m.group(1)), int(m.group(2) or m.group(1))
        for p in range(lo, hi + 1):
            out.append((p - 1, int(m.group(3)), int(m.group(4))))
    if len(out) > 6:
        fail("more than six places")
    return out


def parse_leagues(sec):
    m = find(sec, r"Per-league tables, indexed by league index 0 to 15[^\n]*\n\n(.*?)\n\n", "per-league table")
    rows = {}
    for cells in table_rows(m.group(1))[1:]:
        idx = int(cells[0])
        none = lambda c: 0 if c == "none" else int(c)
        rows[idx] = {
            "type": int(cells[1]), "league": none(cells[2]), "lower": none(cells[3]),
            "relegated": int(cells[4]), "places": parse_places(cells[5], rows),
            "direct": int(cells[6]), "first": int(cells[7]),
        }
    if sorted(rows) != list(range(16)):
        fail("per-league table does not cover indices 0 to 15")
    for i, r in rows.items():
        if r["type"] != i + 5:
            fail("league index %d has type %d" % (i, r["type"]))
    return [rows[i] for i in range(16)]


def parse_start_status(sec):
    m = find(sec, r"Starting continental status of a prefab season.*?second cup\. (Index 0: .*?)\n", "starting status")
    out = {}
    for idx, body in re.findall(r"(\d+): ([^;]*?)(?=; \d+: |\.$)", m.group(1)):
        cc, sc = body.split("/")
        champs = [(int(a), int(b)) for a, b in re.findall(r"\((\d+), (\d)\)", cc)]
        out[int(idx)] = {"cc": champs, "sc": ints(sc)}
    if len(out) != 14:
        fail("starting status: %d leagues" % len(out))
    return out


def parse_fillers(sec):
    m = find(sec, r"Fixed filler lists: champions' cup direct entrants: ([\d, ]+); champions' cup first stage: "
                  r"([\d, ]+)\.", "filler lists")
    direct = unique(ints(m.group(1)), "direct filler")
    first = unique(ints(m.group(2)), "first-stage filler")
    m = find(sec, r"default direct entrants are database group (\d+)", "default direct entrants")
    return direct, first, int(m.group(1))


def parse_playoff(sec):
    m = find(sec, r"European zone one of ([\d, ]+); for the Asian zone one of ([\d, ]+); for the Oceanian zone one "
                  r"of ([\d, ]+)\.", "play-off opponents")
    return [ints(m.group(k)) for k in (1, 2, 3)]


def parse_south_america(sec):
    m = find(sec, r"the advance list becomes: team (\d+) \(destination 0, position 0\), team (\d+) \(destination 0, "
                  r"position 1\)", "South American play-off teams")
    return [int(m.group(1)), int(m.group(2))]


def parse_africa(sec):
    m = find(sec, r"takes the first team of database group (\d+)", "African play-off group")
    return int(m.group(1))


def parse_split(sec):
    m = find(sec, r"ten fixed entries: teams ([\d, ]+), destination", "split season entries")
    teams = unique(ints(m.group(1)), "split season entries")
    if len(teams) != 10:
        fail("split season entries: %d" % len(teams))
    return teams


def parse_pots_by_strength(sec):
    m = find(sec, r"Pot strengths of national teams[^\n]*?(\d+) entries, by strength: (.*?)\. Every other team has "
                  r"strength (\d+)\.", "pot strengths by strength")
    pots = {}
    for strength, ids in re.findall(r"(\d+): ([\d, ]+?)(?=; \d+: |$)", m.group(2)):
        for t in ints(ids):
            if t in pots:
                fail("pot team %d twice" % t)
            pots[t] = int(strength)
    if len(pots) != int(m.group(1)):
        fail("pot strengths: %d, the text says %s" % (len(pots), m.group(1)))
    return pots, int(m.group(3))


def parse_pot_pairs(sec):
    m = find(sec, r"Pot-strength table: (\d+) built-in[^:]*?The pairs: ([\d ,]+)\.", "pot-strength pairs")
    v = ints(m.group(2))
    pairs = list(zip(v[0::2], v[1::2]))
    if len(pairs) != int(m.group(1)):
        fail("pot pairs: %d, the text says %s" % (len(pairs), m.group(1)))
    unique([t for t, _ in pairs], "pot pairs")
    return pairs


def parse_zones(sec):
    m = find(sec, r"Qualifying zone group lists[^\n]*\n\n(.*?)\n\n", "zone lists")
    zones = {}
    for cells in table_rows(m.group(1))[1:]:
        groups = [ints(g) for g in re.findall(r"\(([\d, ]+)\)", cells[1])]
        zones[int(cells[0])] = groups
        unique([t for g in groups for t in g], "zone %s" % cells[0])
    if sorted(zones) != [38, 39, 42, 43]:
        fail("zone lists for %s" % sorted(zones))
    return zones


def parse_series(sec):
    m = find(sec, r"Qualifier series opponents[^:]*: (type 44: .*?)\n", "series opponents")
    out = {}
    for t, ids in re.findall(r"type (\d+): ([\d, ]+?)(?=; type |\.$)", m.group(1)):
        out[int(t)] = unique(ints(ids), "series %s" % t)
    if sorted(out) != [44, 45, 46]:
        fail("series opponents for %s" % sorted(out))
    return out


def parse_orders(sec):
    m = find(sec, r"League team orders: a fixed starting order of the teams of (\d+) league database groups.*?\n\n"
                  r"(.*?)\n\n", "league orders")
    orders = []
    for cells in table_rows(m.group(2))[1:]:
        orders.append((int(cells[0]), unique(ints(cells[1]), "order of group %s" % cells[0])))
    if len(orders) != int(m.group(1)):
        fail("league orders: %d, the text says %s" % (len(orders), m.group(1)))
    return orders


def parse_lists(sec):
    out = []
    for name in ("List A", "List B"):
        m = find(sec, r"%s \([^)]*\): ([\d, ]+)\." % name, name)
        ids = unique(ints(m.group(1)), name)
        if len(ids) != 32:
            fail("%s has %d teams" % (name, len(ids)))
        out.append(ids)
    return out


def parse_cup_groups(sec):
    m = find(sec, r"The league's database group by competition type: ([\d ,]+)\. Its teams", "domestic cup groups")
    v = ints(m.group(1))
    return list(zip(v[0::2], v[1::2]))


def parse_fixed(sec):
    m = find(sec, r"in the first season group 0 gets teams ([\d, ]+), group 1 ([\d, ]+), group 2 ([\d, ]+); from",
             "fixed twelve")
    twelve = [ints(m.group(k)) for k in (1, 2, 3)]
    m = find(sec, r"`TM_placeFixedTen`: group 0 gets ([\d, ]+) and group 1 ([\d, ]+); teams-set", "fixed ten")
    ten = [ints(m.group(k)) for k in (1, 2)]
    unique([t for g in twelve for t in g], "fixed twelve")
    unique([t for g in ten for t in g], "fixed ten")
    return twelve, ten


def parse_db_groups(sec):
    m = find(sec, r"a start index by type \(([^)]*)\) into the database-group table ([\d, ]+); group k",
             "series database groups")
    starts = [(int(a), int(b)) for a, b in re.findall(r"(\d+) (\d+)", m.group(1))]
    table = ints(m.group(2))
    if len(table) != 22:
        fail("series database groups: %d" % len(table))
    return starts, table


def parse_ranking(sec):
    m = find(sec, r"Initial points: a built-in table of (\d+) \(team id, points\) pairs[^:]*: ([\d ,]+)\.",
             "ranking points")
    v = ints(m.group(2))
    pairs = list(zip(v[0::2], v[1::2]))
    if len(pairs) != int(m.group(1)):
        fail("ranking points: %d, the text says %s" % (len(pairs), m.group(1)))
    unique([t for t, _ in pairs], "ranking points")
    return pairs


def parse_league_codes(sec):
    m = find(sec, r"League-code table \(pairs of database group ids, in this order\): ([^\n]*)\.", "league codes")
    pairs = [(int(a), int(b)) for a, b in re.findall(r"(\d+) to (\d+)", m.group(1))]
    if len(pairs) != 16:
        fail("league codes: %d pairs" % len(pairs))
    return pairs


def parse_group_types(sec):
    m = find(sec, r"a fixed table of (\d+) pairs read in order.*?\n\n(.*?)\n\n", "group-to-type map")
    rows = table_rows(m.group(2))[1:]
    columns = []
    for c in range(4):
        col = []
        for cells in rows:
            if cells[2 * c]:
                col.append((int(cells[2 * c]), int(cells[2 * c + 1])))
        columns.append(col)
    pairs = [p for col in columns for p in col]
    if len(pairs) != int(m.group(1)):
        fail("group-to-type map: %d pairs, the text says %s" % (len(pairs), m.group(1)))
    return pairs


def parse_all(text):
    t = {}
    t["records"] = parse_records(section(text, "Tournament records and heaps"))
    t["league_groups"] = parse_league_groups(section(text, "Competition scripts"))
    sec = section(text, "Stage-end advancement and seasons")
    t["leagues"] = parse_leagues(sec)
    t["start"] = parse_start_status(sec)
    t["filler_direct"], t["filler_first"], t["default_direct_group"] = parse_fillers(sec)
    t["playoff"] = parse_playoff(sec)
    t["south_america"] = parse_south_america(sec)
    t["africa_group"] = parse_africa(sec)
    t["split"] = parse_split(sec)
    sec = section(text, "Competition creation and group filling")
    pots, t["pot_default"] = parse_pots_by_strength(sec)
    t["zones"] = parse_zones(sec)
    t["series"] = parse_series(sec)
    t["orders"] = parse_orders(sec)
    sec = section(text, "Team placement and group draw at creation")
    t["pots"] = parse_pot_pairs(sec)
    if dict(t["pots"]) != pots:
        diff = sorted(set(dict(t["pots"]).items()) ^ set(pots.items()))
        fail("the two pot-strength tables differ: %s" % diff)
    t["list_a"], t["list_b"] = parse_lists(sec)
    t["cup_groups"] = parse_cup_groups(sec)
    t["twelve"], t["ten"] = parse_fixed(sec)
    t["series_starts"], t["series_groups"] = parse_db_groups(sec)
    t["ranking"] = parse_ranking(section(text, "Ranking table of the qualifier competitions"))
    t["league_codes"] = parse_league_codes(section(text, "Match set-up of a competition fixture"))
    t["group_types"] = parse_group_types(
        section(text, "Tournament front end: context, competition start and match hand-over"))
    check(t)
    return t


def check(t):
    lg = dict(t["league_groups"])
    for i, r in enumerate(t["leagues"]):
        if r["league"] and lg.get(r["type"], r["league"]) != r["league"]:
            fail("type %d: league group %d against %d" % (r["type"], r["league"], lg[r["type"]]))
    orders = dict(t["orders"])
    for r in t["leagues"]:
        if r["league"] and r["league"] not in orders and r["type"] != 9:
            fail("league group %d has no order" % r["league"])
    for idx, s in t["start"].items():
        if not t["leagues"][idx]["places"] and idx not in (7, 15):
            fail("starting status of league %d without places" % idx)
    cups = dict(t["cup_groups"])
    for r in t["leagues"]:
        if r["league"] and r["type"] not in cups:
            fail("type %d has no domestic cup group" % r["type"])


LOOKUPS = """int TM_tableLookup(const TMTypeGroup *table, int count, int key, int fallback)
{
    for (int i = 0; i < count; i++)
        if (table[i].key == key)
            return table[i].value;
    return fallback;
}

const TMLeagueInfo *TM_leagueInfo(int type)
{
    return type >= 5 && type < 5 + TM_LEAGUE_COUNT ? &TM_LEAGUES[type - 5] : nullptr;
}

const TMStartStatus *TM_startStatus(int leagueIndex)
{
    for (const TMStartStatus &s : TM_START_STATUS)
        if (s.leagueIndex == leagueIndex)
            return &s;
    return nullptr;
}"""


def c_list(v):
    return ", ".join(str(x) for x in v)


def write_cpp(path, t):
    L = ["// Generated by tools/data/gen_tm_tables.py; do not edit.", '#include "tournament/tmtables.h"', ""]
    L.append("const uint16_t TM_RECORD_GROUPS[TM_RECORD_GROUP_COUNT] = {%s};" % c_list(t["records"]))
    L.append("")
    L.append("const TMLeagueInfo TM_LEAGUES[TM_LEAGUE_COUNT] = {")
    cups = dict(t["cup_groups"])
    for r in t["leagues"]:
        places = r["places"] + [(255, 0, 0)] * (6 - len(r["places"]))
        league = r["league"]
        L.append("    {%d, %d, %d, %d, %d, {%s}, %d, %d}," % (
            r["type"], league, r["lower"], cups.get(r["type"], 0), r["relegated"],
            ", ".join("{%d, %d, %d}" % p for p in places), r["direct"], r["first"]))
    L += ["};", ""]
    L.append("const TMStartStatus TM_START_STATUS[TM_START_STATUS_COUNT] = {")
    for idx in sorted(t["start"]):
        s = t["start"][idx]
        cc = s["cc"] + [(0, 0)] * (4 - len(s["cc"]))
        sc = s["sc"] + [0] * (3 - len(s["sc"]))
        L.append("    {%d, %d, {%s}, {%s}, %d, {%s}}," % (idx, len(s["cc"]), c_list(x for x, _ in cc),
                                                         c_list(f for _, f in cc), len(s["sc"]), c_list(sc)))
    L += ["};", ""]
    L.append("const uint16_t TM_FILLER_DIRECT[TM_FILLER_DIRECT_COUNT] = {%s};" % c_list(t["filler_direct"]))
    L.append("const uint16_t TM_FILLER_FIRST[TM_FILLER_FIRST_COUNT] = {%s};" % c_list(t["filler_first"]))
    L.append("const uint16_t TM_PLAYOFF_EUROPE[4] = {%s};" % c_list(t["playoff"][0]))
    L.append("const uint16_t TM_PLAYOFF_ASIA[4] = {%s};" % c_list(t["playoff"][1]))
    L.append("const uint16_t TM_PLAYOFF_OCEANIA[3] = {%s};" % c_list(t["playoff"][2]))
    L.append("const uint16_t TM_PLAYOFF_SOUTH_AMERICA[2] = {%s};" % c_list(t["south_america"]))
    L.append("const uint16_t TM_SPLIT_TEAMS[10] = {%s};" % c_list(t["split"]))
    L.append("")
    L.append("const TMPotEntry TM_POTS[TM_POT_COUNT] = {")
    L += ["    {%d, %d}," % p for p in t["pots"]]
    L += ["};", ""]
    L.append("const TMZoneList TM_ZONES[TM_ZONE_COUNT] = {")
    for ztype in sorted(t["zones"]):
        groups = t["zones"][ztype]
        L.append("    {%d, %d, {%s}}," % (ztype, len(groups), ", ".join("{%s}" % c_list(g) for g in groups)))
    L += ["};", ""]
    L.append("const TMSeriesList TM_SERIES[3] = {")
    for st in (44, 45, 46):
        L.append("    {%d, %d, {%s}}," % (st, len(t["series"][st]), c_list(t["series"][st])))
    L += ["};", ""]
    L.append("const TMLeagueOrder TM_LEAGUE_ORDERS[TM_LEAGUE_ORDER_COUNT] = {")
    for g, ids in t["orders"]:
        L.append("    {%d, %d, {%s}}," % (g, len(ids), c_list(ids)))
    L += ["};", ""]
    L.append("const uint16_t TM_LIST_A[32] = {%s};" % c_list(t["list_a"]))
    L.append("const uint16_t TM_LIST_B[32] = {%s};" % c_list(t["list_b"]))
    L.append("")
    L.append("const TMTypeGroup TM_CUP_GROUPS[TM_CUP_GROUP_COUNT] = {%s};" %
             ", ".join("{%d, %d}" % p for p in t["cup_groups"]))
    L.append("const TMTypeGroup TM_LEAGUE_GROUPS[TM_LEAGUE_GROUP_COUNT] = {%s};" %
             ", ".join("{%d, %d}" % p for p in t["league_groups"]))
    L.append("const uint16_t TM_FIXED_TWELVE[3][4] = {%s};" % ", ".join("{%s}" % c_list(g) for g in t["twelve"]))
    L.append("const uint16_t TM_FIXED_TEN[2][5] = {%s};" % ", ".join("{%s}" % c_list(g) for g in t["ten"]))
    L.append("const TMTypeGroup TM_SERIES_STARTS[TM_SERIES_START_COUNT] = {%s};" %
             ", ".join("{%d, %d}" % p for p in t["series_starts"]))
    L.append("const uint16_t TM_SERIES_GROUPS[22] = {%s};" % c_list(t["series_groups"]))
    L.append("")
    L.append("const TMTeamValue TM_RANKING_POINTS[TM_RANKING_POINT_COUNT] = {")
    for i in range(0, len(t["ranking"]), 6):
        L.append("    %s," % ", ".join("{%d, %d}" % p for p in t["ranking"][i:i + 6]))
    L += ["};", ""]
    L.append("const TMTypeGroup TM_LEAGUE_CODES[TM_LEAGUE_CODE_COUNT] = {%s};" %
             ", ".join("{%d, %d}" % p for p in t["league_codes"]))
    L.append("// Group, competition type.")
    L.append("const TMTypeGroup TM_GROUP_TYPES[TM_GROUP_TYPE_COUNT] = {")
    for i in range(0, len(t["group_types"]), 9):
        L.append("    %s," % ", ".join("{%d, %d}" % p for p in t["group_types"][i:i + 9]))
    L += ["};", ""]
    counts = {
        "TM_RECORD_GROUP_COUNT": len(t["records"]), "TM_START_STATUS_COUNT": len(t["start"]),
        "TM_FILLER_DIRECT_COUNT": len(t["filler_direct"]), "TM_FILLER_FIRST_COUNT": len(t["filler_first"]),
        "TM_POT_COUNT": len(t["pots"]), "TM_ZONE_COUNT": len(t["zones"]),
        "TM_LEAGUE_ORDER_COUNT": len(t["orders"]), "TM_CUP_GROUP_COUNT": len(t["cup_groups"]),
        "TM_LEAGUE_GROUP_COUNT": len(t["league_groups"]), "TM_SERIES_START_COUNT": len(t["series_starts"]),
        "TM_RANKING_POINT_COUNT": len(t["ranking"]), "TM_LEAGUE_CODE_COUNT": len(t["league_codes"]),
        "TM_GROUP_TYPE_COUNT": len(t["group_types"]),
    }
    for name, n in counts.items():
        L.append('static_assert(%s == %d, "%s follows the generated table");' % (name, n, name))
    L += ["", LOOKUPS]
    with open(path, "w") as f:
        f.write("\n".join(L) + "\n")


def write_ids(path, t):
    L = ["# Generated by tools/data/gen_tm_tables.py; do not edit. The ids the tournament",
         "# manager's tables name, for mkdb and the tests.",
         "#",
         "# league TYPE LEAGUE LOWER CUP RELEGATED   the national seasons (group 0: none)",
         "# order GROUP: teams                       a league's fixed starting order",
         "# start TYPE: team/flag... | teams          first-season champions' cup clubs and second cup clubs",
         "# list-a, list-b, filler-direct, filler-first: teams",
         "# direct-group GROUP                       the champions' cup's default direct entrants",
         "# pot TEAM STRENGTH                        pot strengths of the world draw (others: default)",
         "# series TYPE: teams                       the opponents of a qualifier series",
         "# ranking: teams                           the nations of the qualifier ranking, in its order",
         "# zone TYPE: teams | teams ...              a qualifying zone's fixed groups, slot by slot",
         "# fixed TYPE: teams | teams ...             the fixed groups of the two special leagues (types 12, 20)",
         "# playoff: teams                           the inter-zone play-off opponents and the South",
         "#                                          American play-off's two fixed teams",
         "# series-groups TYPE: groups               a second series' database groups, one per group",
         "# zone-group GROUP                         the African zone's play-off team comes first in it", ""]
    for r in t["leagues"]:
        if r["league"]:
            cups = dict(t["cup_groups"])
            L.append("league %d %d %d %d %d" % (r["type"], r["league"], r["lower"], cups[r["type"]], r["relegated"]))
    for g, ids in t["orders"]:
        L.append("order %d: %s" % (g, " ".join(map(str, ids))))
    for idx in sorted(t["start"]):
        s = t["start"][idx]
        L.append("start %d: %s | %s" % (idx + 5, " ".join("%d/%d" % p for p in s["cc"]), " ".join(map(str, s["sc"]))))
    L.append("list-a: %s" % " ".join(map(str, t["list_a"])))
    L.append("list-b: %s" % " ".join(map(str, t["list_b"])))
    L.append("filler-direct: %s" % " ".join(map(str, t["filler_direct"])))
    L.append("filler-first: %s" % " ".join(map(str, t["filler_first"])))
    L.append("direct-group %d" % t["default_direct_group"])
    for st in sorted(t["series"]):
        L.append("series %d: %s" % (st, " ".join(map(str, t["series"][st]))))
    L.append("ranking: %s" % " ".join(str(team) for team, _ in t["ranking"]))
    for ztype in sorted(t["zones"]):
        L.append("zone %d: %s" % (ztype, " | ".join(" ".join(map(str, g)) for g in t["zones"][ztype])))
    L.append("fixed 12: %s" % " | ".join(" ".join(map(str, g)) for g in t["twelve"]))
    L.append("fixed 20: %s" % " | ".join(" ".join(map(str, g)) for g in t["ten"]))
    L.append("playoff: %s" % " ".join(map(str, t["playoff"][0] + t["playoff"][1] + t["playoff"][2] +
                                              t["south_america"])))
    starts = sorted(t["series_starts"], key=lambda p: p[1])
    for i, (stype, start) in enumerate(starts):
        end = starts[i + 1][1] if i + 1 < len(starts) else len(t["series_groups"])
        L.append("series-groups %d: %s" % (stype, " ".join(map(str, t["series_groups"][start:end]))))
    L.append("zone-group %d" % t["africa_group"])
    L.append("pot-default %d" % t["pot_default"])
    for team, s in t["pots"]:
        L.append("pot %d %d" % (team, s))
    with open(path, "w") as f:
        f.write("\n".join(L) + "\n")


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        sys.exit(0 if len(sys.argv) == 2 else 2)
    with open(sys.argv[1], encoding="utf-8") as f:
        t = parse_all(f.read())
    root = sys.argv[2]
    write_cpp(os.path.join(root, "tournament", "tmtables.cpp"), t)
    write_ids(os.path.join(root, "datasrc", "db", "tmids.txt"), t)


if __name__ == "__main__":
    main()
