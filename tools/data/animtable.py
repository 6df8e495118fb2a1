#!/usr/bin/env python3
"""Builds the animation-table data of the motion banks.

usage: animtable.py DESIGN_TEXT.md OUT_DIR [TABLE_SOURCE]

Reads the animation table (569 rows: clip names, mirrored, locomotion and
action rows, follow-on rows, blend frames) and the locomotion table from the
design text given, checks what it read against the counts the text states,
and writes into OUT_DIR (datasrc/motion):

  animtable.txt  one row per animation: index, clip name, flags, follow-on,
                 blend-in and blend-out frames
  moai.txt       the match bank: one template clip per distinct clip name
  mofe.txt       the front-end viewer's bank: the idles, runs and showcase
                 clips

and, when TABLE_SOURCE is given (match/animtable.cpp), the C++ source of the
built-in table that the actors start from.

Run it by hand when the table changes; its outputs are committed, and the
build reads only them.
"""
import re
import sys
import zlib

ROWS = 569
LOCO, ACTION, MIRRORED, LOOPS = 0x4, 0x10, 0x8000, 0x20000


def fail(msg):
    sys.stderr.write("animtable: " + msg + "\n")
    sys.exit(1)


def section(text, title):
    m = re.search(r"^# .*" + re.escape(title) + r".*$", text, re.M)
    if not m:
        fail("no section titled '%s'" % title)
    end = re.search(r"^# ", text[m.end():], re.M)
    return text[m.end(): m.end() + end.start()] if end else text[m.end():]


def ranges(spec):
    out = []
    for part in spec.split(","):
        part = part.strip().rstrip(".")
        if not part:
            continue
        if "–" in part:
            a, b = part.split("–")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def bullet(sec, start):
    """The text of a list item, with its continuation lines."""
    lines = sec.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("- " + start):
            text = line[len("- " + start):]
            for more in lines[i + 1:]:
                if more.startswith("- ") or not more.strip():
                    break
                text += " " + more.strip()
            return text
    fail("no line starting '%s'" % start)


def read_table(text):
    sec = section(text, "Player animation actor and animation table")
    names = [None] * ROWS
    for m in re.finditer(r"^- (\d+)–(\d+): (.*)$", sec, re.M):
        a, b = int(m.group(1)), int(m.group(2))
        row = [n.strip() for n in m.group(3).split(",")]
        if len(row) != b - a + 1:
            fail("rows %d-%d: %d names" % (a, b, len(row)))
        for i, n in enumerate(row):
            names[a + i] = n
    if any(n is None for n in names):
        fail("names missing for rows %s" % [i for i, n in enumerate(names) if n is None][:10])
    mirrored_text = bullet(sec, "Mirrored rows (flag 0x8000, 215 rows): ")
    mirrored = set(ranges(mirrored_text))
    if len(mirrored) != 215:
        fail("%d mirrored rows, not 215" % len(mirrored))
    loco = set(ranges(bullet(sec, "Locomotion rows (flag 0x4): ")))
    non_action_text = bullet(sec, "Rows without the action flag (0x10): ")
    non_action = set(ranges(non_action_text.split(";")[0]))
    if loco & (set(range(ROWS)) - non_action):
        fail("a row has both the locomotion and the action flag")
    nexts = list(range(ROWS))
    follow = bullet(sec, "Follow-on animation (`next`): ")
    follow = follow.split("listed here, each group as the follow-on index, a colon and the rows that have it:")[1]
    for m in re.finditer(r"(\d+): ([\d–, ]+)", follow.strip()):
        target = int(m.group(1))
        for r in ranges(m.group(2)):
            nexts[r] = target
    blend_in = [12] * ROWS
    blend_out = [12] * ROWS
    blends = bullet(sec, "Blend frames as built in ")
    for m in re.finditer(r"(\d+) for rows ([\d–, ]+?)(?=;)", blends):
        for r in ranges(m.group(2)):
            blend_in[r] = blend_out[r] = int(m.group(1))
    m = re.search(r"blend-in (\d+) and blend-out (\d+) for rows ([\d–, ]+?);", blends)
    for r in ranges(m.group(3)):
        blend_in[r], blend_out[r] = int(m.group(1)), int(m.group(2))
    flags = []
    for i in range(ROWS):
        f = 0
        if i in loco:
            f |= LOCO
        if i not in non_action:
            f |= ACTION
        if i in mirrored:
            f |= MIRRORED
        if nexts[i] == i:
            f |= LOOPS
        flags.append(f)
    # checks the text states
    if names[0] != "AAAAAA" or names[1] != "FSTNDA1" or names[568] != "JIJHFA1":
        fail("unexpected names at rows 0, 1, 568")
    if nexts[0] != 1 or nexts[568] != 120 or nexts[52] != 21 or blend_in[52] != 9:
        fail("follow-on or blend check failed")
    if blend_in[551] != 6 or blend_out[551] != 12:
        fail("blend of row 551")
    return names, flags, nexts, blend_in, blend_out


def read_locomotion(text):
    """Row -> list of (direction, speed bucket) for every cell that names it."""
    sec = section(text, "Actor transitions and locomotion")
    cells = {}
    kind = None
    rows = {}
    for line in sec.splitlines():
        if not line.startswith("|") or "---" in line or "speed buckets" in line:
            continue
        cols = [c.strip() for c in line.strip("|").split("|")]
        if len(cols) < 7:
            continue
        if cols[0]:
            kind = int(cols[0])
        if cols[2]:
            cells.setdefault(int(cols[2]), []).append(("stand", 0))
        if "as kind" in cols[3]:
            continue
        m = re.match(r"(\d+)(?:–(\d+))?$", cols[1])
        if not m:
            continue
        lo, hi = int(m.group(1)), int(m.group(2) or m.group(1))
        for bucket in range(lo, hi + 1):
            for col, direction in zip(cols[3:7], ("forward", "back", "side", "side")):
                r = int(col)
                cells.setdefault(r, []).append((direction, bucket))
            rows.setdefault(kind, set()).add(bucket)
    if len(rows) != 7:
        fail("locomotion kinds read: %d, expected 7 (kind 5 copies kind 0)" % len(rows))
    return cells


SUBSTR = [
    ("DEK", "deke"), ("NDDS", "deke"),
    ("TWN", "turn"), ("TJN", "turn"), ("TN", "turn"), ("TRT", "turn"), ("CUT", "turn"),
    ("TTCH", "throw"), ("TBTH", "throw"), ("LITH", "throw"), ("TW", "throw"), ("QTIE", "throw"),
    ("JIJH", "header"), ("JIAH", "header"), ("JISH", "header"), ("HX", "header"), ("HATH", "header"),
    ("BRS", "fall"), ("QFSL", "fall"), ("NRSW", "stumble"), ("QSW", "stumble"), ("SFR", "stumble"),
    ("OFST", "stumble"), ("BAWUP", "stumble"),
    ("TK", "tackle"), ("SL", "tackle"),
    ("STP", "stop"), ("SPT", "stop"),
    ("DUCH", "touch"), ("DG", "crouch"), ("CH", "header"), ("CI", "touch"), ("LI", "touch"),
    ("QS", "kick"),
]


def choose(index, name, flags, nexts, cells):
    """Template line for a clip name, from its first row's flags and name."""
    h = zlib.crc32(name.encode())
    store = " store=delta" if h % 4 == 0 else ""
    if index == 0:
        return "ref", ""
    if flags & LOCO:
        if index in cells:
            dirs = cells[index]
            if all(b == 0 for _, b in dirs):
                pass
            else:
                moving = [(d, b) for d, b in dirs if b > 0]
                direction = max(set(d for d, _ in moving), key=[d for d, _ in moving].count)
                buckets = sorted(b for d, b in moving if d == direction)
                speed = buckets[len(buckets) // 2] / 2.0
                return "cycle", " speed=%g dir=%s%s" % (speed, direction, store)
        if index in cells or "ST" in name[1:5] or name.startswith(("DG", "CB")):
            return ("crouch" if name.startswith("DG") else "stand"), store
        for key, speed in (("SPR", 7.5), ("RUN", 5.5), ("JOG", 2.5), ("WLK", 1.0), ("WL", 1.0)):
            if key in name:
                return "cycle", " speed=%g dir=forward%s" % (speed, store)
        return "cycle", " speed=2 dir=forward" + store
    if not (flags & ACTION) and (flags & LOOPS):
        return ("crouch" if name.startswith("DG") else "stand"), store
    # goalkeeping rows: the block whose follow-ons are the keeper's idles
    if 290 <= index <= 380 or name.startswith(("DC", "DP", "EP", "EV", "EC", "QW")):
        if name.startswith(("DC", "EC")):
            return "catch", ""
        if name.startswith("TW"):
            return "throw", ""
        return "dive", " distance=%d" % (40 + h % 40)
    # A standing idle stands still whatever else its name holds: the idle at
    # the target must neither move nor turn the actor.
    if "STND" in name:
        return "stand", store
    for key, kind in SUBSTR:
        if key in name:
            if kind == "turn":
                return kind, " angle=%d" % (90 if h % 2 else 180)
            if kind in ("crouch", "stand"):
                return kind, store
            return kind, ""
    if name.startswith("JI"):
        return "touch", ""
    if "K" in name[:3] or name.startswith(("PC", "AF")):
        speed = {120: 2.5, 181: 5.0}.get(nexts[index], 0)
        return "kick", " speed=%g power=%g" % (speed, 0.7 + (h % 5) / 10)
    return "gesture", ""


# The goalkeeper's save rows, by row: explicit templates, so that every save
# animation meets the ball at a contact frame at least 4 frames in, the dives
# reach every height from the ground to above the bar (each height within 24
# of some dive's contact), the two held catches meet the ball at different
# heights and the low saves by reach meet it below their ball heights.
KEEPER_DIVE = {
    "ground": "dive reach=24 height=0",
    "low": "dive reach=14 height=18",
    "mid": "dive reach=14 height=45",
    "high": "dive reach=14 height=70",
    "top": "dive reach=14 height=95",
}
KEEPER_ROWS = {
    110: "catch reach=10 height=30",  # the held catch of a high ball
    109: "catch reach=10",            # the contested catch at the chest
    463: KEEPER_DIVE["ground"],       # the low save by reach
    234: KEEPER_DIVE["ground"],       # the smothers outside the box
    239: KEEPER_DIVE["ground"],
    235: KEEPER_DIVE["ground"],
}
# The dives (animation A of each dive row) in row order, by height class.
# The first 23 rows only get a hand to the ball: stretched out full length,
# they reach farther to the side than the dives that gather it, and push
# the ball on round the post, PARRY_BACK degrees back from straight out.
_PARRY_DIVES = 23
PARRY_BACK = 30
_DIVE_A = [373, 375, 377, 379, 334, 336, 338, 340, 342, 344, 346, 348, 350, 352, 354, 357, 358, 360, 362, 366,
           368, 370, 372, 327, 332, 290, 296, 298, 300, 301, 307, 309, 311, 313, 314, 316, 318, 320, 322, 324,
           326]
_CLASSES = ["low", "mid", "high", "top", "ground"]
# The penalty saves of a keeper who guessed the side of a kick at his
# hands (311, 305/306) or below them (357, 334/335) meet the ball early, so
# that the dive takes it before it crosses the line: their contact window
# starts at frame 5.
PENALTY_ROWS = {
    311: "catch reach=5",
    305: "catch reach=5",
    357: "dive reach=5 height=18 distance=90",
    334: "dive reach=5 height=0 distance=90",
}
KEEPER_ROWS.update(PENALTY_ROWS)
for _i, _row in enumerate(_DIVE_A):
    _t = KEEPER_DIVE[_CLASSES[_i % len(_CLASSES)]]
    KEEPER_ROWS.setdefault(_row, _t + (" distance=100 parry=" + str(PARRY_BACK) if _i < _PARRY_DIVES else ""))
# The goalkeeper with the ball: gathering it at his feet (180), dropping it
# standing (56) or walking on (55), and turning on the spot with it
# (RPBLSY2: 270 turns him clockwise, its mirror 269 the other way).
KEEPER_ROWS.update({
    180: "pickup reach=8",
    56: "drop release=6",
    55: "drop release=6 speed=3",
    270: "turn angle=-90",
})


# The dead-ball rows, by row: the kick-off's side-foot pass (461, 462 its
# mirror) and the goal kick (437) meet the ball at a contact window that is
# also their key frame (their run-up is measured to it), the throw-in
# stance (3) holds the ball above the head at its key frame, and the wall
# members stand, fidget, jump and break from the wall (119, 197-202).
SETPIECE_ROWS = {
    461: "kick speed=1 power=0.4 contact=10 key=1",
    437: "kick speed=2.5 power=1 key=1",
    3: "hold",
    202: "wall frames=20",
    201: "wall frames=40",
    197: "wall frames=16 sway=8",
    198: "wall frames=24 sway=12",
    199: "wall frames=16 sway=6",
    200: "wall frames=24 sway=20",
    119: "wall frames=30 jump=16",
}
KEEPER_ROWS.update(SETPIECE_ROWS)
# The rows that meet a ball on the move, by row: the two headers of the
# aerial challenge meet it at the head, and the first-touch rows (the
# controlled touch at the ball's low point) have a ball event at the foot.
REACH_ROWS = {125: "header", 126: "header"}
for _row in range(225, 234):
    REACH_ROWS[_row] = "touch"
# The traps of the seek, by row: a touch whose ball event lies at the height
# its chooser picks it for (foot below 33, thigh 33..64, chest above), with
# root travel up to it; the lunges at a ball a stride away and the
# stop-and-flick trick meet it at the foot. Row 239/240's clip is also the
# goalkeeper's smother, which keeps its save template.
_FOOT, _THIGH, _CHEST = "touch speed=2", "touch speed=1.5 height=48", "touch speed=1 height=88"
TRAP_ROWS = {
    237: _FOOT, 238: _FOOT, 500: _FOOT, 501: _FOOT, 486: _FOOT, 487: _FOOT, 488: _FOOT, 489: _FOOT,
    490: _FOOT, 491: _FOOT, 502: _FOOT, 480: "touch speed=1", 481: "touch speed=1", 482: "touch speed=1",
    483: "touch speed=1", 492: "touch speed=1", 493: "touch speed=1",
    531: _THIGH, 532: _THIGH, 533: _THIGH, 534: _THIGH, 535: _THIGH, 536: _THIGH, 541: _THIGH, 542: _THIGH,
    543: _THIGH, 544: _THIGH, 547: "touch speed=1 height=52",
    545: "touch speed=1 height=72", 546: "touch speed=1 height=72", 539: "touch speed=1 height=72",
    540: "touch speed=1 height=72",
    529: _CHEST, 530: _CHEST, 537: _CHEST, 538: _CHEST, 231: _CHEST, 232: _CHEST, 233: _CHEST,
    521: "touch speed=4 contact=10", 522: "touch speed=4 contact=10", 562: "touch contact=6",
}
REACH_ROWS.update(TRAP_ROWS)
# The ball carrier's turns with the ball, by row: the sharp turn (221, its
# mirror 222 the other way) and the turn (223/224). The foot meets the ball
# at a ball event and the root steps off along the new heading, so that the
# carrier comes out of the clip moving in the direction he chose.
CARRIER_ROWS = {221: "dribbleturn angle=165", 223: "dribbleturn angle=115 frames=16"}
REACH_ROWS.update(CARRIER_ROWS)
# The tackles, by row: every animation of the tackle-kind table, the slides
# (523, 527), the shoulder challenges (563, 564) and the reactions of the
# tackled (91, 273, 274, 565-567). Each meets the ball with the right foot at
# its key frame, standing or sliding.
TACKLE_STANDING = [206, 207, 208, 209, 213, 214, 256, 257, 563, 564, 91, 273, 274, 565, 566, 567]
TACKLE_SLIDING = [205, 210, 211, 212, 215, 216, 217, 218, 219, 220, 258, 259, 523, 527]
for _row in TACKLE_STANDING:
    REACH_ROWS[_row] = "tackle standing=1"
for _row in TACKLE_SLIDING:
    REACH_ROWS[_row] = "tackle"

# The skill move, by row: the settling touch (73) meets the ball at the foot
# at its first event and leaves it still there, and the two side-steps (183 and its mirror 182) take
# the ball across at their key frame and step the root aside past it.
SKILL_ROWS = {73: "touch speed=1 contact=8 roll=0", 182: "feint", 183: "feint"}
REACH_ROWS.update(SKILL_ROWS)


def keeper_templates(names):
    """Clip name -> (kind, params) for the rows with an explicit template
    (the goalkeeper's saves, the headers and first touches); a clip shared
    by several rows takes the first row's template."""
    out = {}
    rows = dict(REACH_ROWS)
    rows.update(KEEPER_ROWS)
    for row in sorted(rows):
        kind, _, params = rows[row].partition(" ")
        out.setdefault(names[row], (kind, " " + params if params else ""))
    return out


def face_set():
    """A small face set: rest, blink, open mouth and a smile (17 face bones,
    x, y, z each, in 1/1024 unit)."""
    def frame(moves):
        v = [0] * 51
        for bone, axis, value in moves:
            v[bone * 3 + axis] = value
        return "    frame " + " ".join(str(x) for x in v)
    lids, jaw, corners = (10, 11), 14, (12, 13)
    out = ["faceset !FACES", "  faceclip 0 4", frame([])]
    out.append("  faceclip 1 1")
    for d in (0, -120, -240, -120, 0):
        out.append(frame([(b, 1, d) for b in lids]))
    out.append("  faceclip 2 2")
    for d in (0, -300, -600, -600, -300, 0):
        out.append(frame([(jaw, 1, d)]))
    out.append("  faceclip 3 3")
    for d in (0, 80, 160, 160, 80):
        out.append(frame([(corners[0], 0, d), (corners[1], 0, -d), (corners[0], 1, d // 2), (corners[1], 1, d // 2)]))
    out.append("end")
    return "\n".join(out) + "\n"


def write_source(path, names, flags, nexts, bin_, bout):
    """The built-in rows as C++: the flags the table is built with (the loop
    flag and the event flag are given at start-up), heading offsets 0 and no
    clip linked."""
    rows = []
    for i in range(ROWS):
        f = flags[i] & ~LOOPS
        rows.append("    {%d, %d, 0, nullptr, \"%s\", %d, %d, 0x%x}," % (i, nexts[i], names[i], bin_[i], bout[i], f))
    text = ("// The built-in animation table: clip names, follow-on rows, blend frames\n"
            "// and flags. Written by tools/data/animtable.py; do not edit by hand.\n"
            "#include \"match/animtable.h\"\n\n"
            "const AnimDef ANIMTABLE_builtin[ANIM_ROWS] = {\n" + "\n".join(rows) + "\n};\n")
    with open(path, "w") as f:
        f.write(text)


def check_counts(flags, nexts):
    """Counts that the text states or that follow from its lists."""
    mirrored = sum(1 for f in flags if f & MIRRORED)
    loco = sum(1 for f in flags if f & LOCO)
    action = sum(1 for f in flags if f & ACTION)
    if mirrored != 215:
        fail("%d mirrored rows" % mirrored)
    if loco != 69 or action != 490:
        fail("%d locomotion and %d action rows, expected 69 and 490" % (loco, action))
    for r, n in enumerate(nexts):
        if not 0 <= n < ROWS:
            fail("row %d follows on to %d" % (r, n))


# The player preview's idles: the rest loops (the preview marks it), the
# others play once, 3 to 6 seconds, and hand back to the rest.
VIEWER_IDLES = [
    ("QSEDIZ", "move=rest frames=60"),
    ("QSEDZZ2", "move=shift frames=150"),
    ("TRIDLZ4", "move=look frames=180"),
    ("TRIDLB17", "move=bounce frames=120"),
    ("TRIDLA2", "move=stretch frames=200"),
    ("QSEDIB4", "move=swing frames=160"),
]


def viewer_idles():
    return "# The player preview's idles.\n" + "".join(
        "template %s idle %s\n" % (n, p) for n, p in VIEWER_IDLES)


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write(__doc__)
        sys.exit(2)
    text = open(sys.argv[1], encoding="utf-8").read()
    out = sys.argv[2]
    names, flags, nexts, bin_, bout = read_table(text)
    check_counts(flags, nexts)
    cells = read_locomotion(text)
    if len(sys.argv) == 4:
        write_source(sys.argv[3], names, flags, nexts, bin_, bout)
    with open(out + "/animtable.txt", "w") as f:
        f.write("# The animation table: index, clip name, flags, follow-on, blend-in and\n"
                "# blend-out frames. Flags: 0x4 locomotion, 0x10 action, 0x8000 mirrored,\n"
                "# 0x20000 loops. Written by tools/data/animtable.py.\n")
        for i in range(ROWS):
            f.write("%d %s 0x%x %d %d %d\n" % (i, names[i], flags[i], nexts[i], bin_[i], bout[i]))
    first = {}
    for i, n in enumerate(names):
        first.setdefault(n, i)
    lines = []
    keeper = keeper_templates(names)
    for n, i in first.items():
        kind, params = keeper.get(n) or choose(i, n, flags[i], nexts, cells)
        lines.append((n, "template %s %s%s" % (n, kind, params), kind))
    with open(out + "/moai.txt", "w") as f:
        f.write("# The match motion bank: one clip for every clip name of the animation\n"
                "# table, made from the templates of tools/mkmotion. Written by\n"
                "# tools/data/animtable.py.\n")
        for _, line, _ in lines:
            f.write(line + "\n")
        f.write(face_set())
    showcase = {"ref", "stand", "crouch", "cycle", "turn"}
    kinds_seen = set()
    with open(out + "/mofe.txt", "w") as f:
        f.write("# The front-end viewer's motion bank: the idles, locomotion cycles and\n"
                "# one clip of each action template. Written by tools/data/animtable.py.\n")
        for n, line, kind in lines:
            if kind in showcase or kind not in kinds_seen:
                f.write(line + "\n")
                kinds_seen.add(kind)
        f.write(viewer_idles())
        f.write(face_set())
    print("animtable: %d rows, %d clip names" % (ROWS, len(first)))


if __name__ == "__main__":
    main()
