// In-game popups: the data tags, their texts, the line-up diagram and the
// table rows a popup shows (see popup.h).
#include "cmn/wstr.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "presentation/popuppriv.h"
#include "shell/options.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

using namespace popup;

namespace {

// ---- the data tags ----

struct Tag {
    char name[5];
    int id;
};

constexpr int TAG_COUNT = 176;
Tag tags[TAG_COUNT];
int tagCount = 0;

void addTag(const char *name, int id)
{
    if (tagCount >= TAG_COUNT)
        return;
    std::memcpy(tags[tagCount].name, name, 4);
    tags[tagCount].name[4] = '\0';
    tags[tagCount++].id = id;
}

void addRange(const char *prefix, int from, int to, int id)
{
    for (int n = from; n <= to; n++) {
        char name[8];
        std::snprintf(name, sizeof name, "%s%02d", prefix, n);
        addTag(name, id++);
    }
}

void buildTags()
{
    if (tagCount)
        return;
    static const char *const first[] = {"XYZY", "NAM1", "PLA1", "WIN1", "DRA1", "LOS1", "PFO1",
                                        "PAG1", "POI1", "NAM2", "PLA2", "WIN2", "DRA2", "LOS2",
                                        "PFO2", "PAG2", "POI2", "GOAT", "TMAW", "TMHM"};
    for (int i = 0; i < 20; i++)
        addTag(first[i], i);
    static const char *const second[] = {"STAW", "STHM", "MTCH", "IGMS", "SETS", "TMNM", "PLYR", "PNUM", "GOAL",
                                         "DURA", "TIM1", "TIM2", "TIM3", "TIM4", "CARD", "ONOF", "ONUM", "SNUM",
                                         "TSHH", "TSHA", "TSTH", "TSTA", "HSCR", "ASCR", "OSCR", "DSCR", "CORH",
                                         "CORA", "POSH", "POSA", "AWRD", "TORN", "CLIN", "PER1", "PER2", "PER3"};
    int id = 22;
    for (const char *n : second)
        addTag(n, id++);
    addRange("ST", 1, 14, 58);
    id = 72;
    for (const char *n : {"SHTH", "SHTA", "TITL", "ROST", "SARH", "SARN", "SALH", "SALN"})
        addTag(n, id++);
    addRange("RS", 1, 11, 80);
    addRange("NU", 1, 11, 91);
    addRange("PL", 1, 11, 102);
    addRange("NU", 12, 22, 156);
    addRange("PL", 12, 22, 167);
    addRange("HO", 1, 10, 113);
    addRange("EX", 1, 10, 123);
    addRange("BA", 1, 10, 133);
    addRange("PA", 1, 11, 143);
    addTag("LOGR", 154);
    addTag("LOGS", 155);
}

enum {
    T_NAM1 = 1, T_PLA1 = 2, T_POI1 = 8, T_NAM2 = 9, T_PLA2 = 10, T_POI2 = 16, T_GOAT = 17,
    T_TMAW = 18, T_TMHM = 19, T_STAW = 22, T_STHM = 23, T_MTCH = 24, T_TMNM = 27, T_PLYR = 28,
    T_PNUM = 29, T_GOAL = 30, T_DURA = 31, T_TIM3 = 34, T_TIM4 = 35, T_CARD = 36, T_ONOF = 37,
    T_ONUM = 38, T_SNUM = 39, T_TSHH = 40, T_TSHA = 41, T_TSTH = 42, T_TSTA = 43, T_HSCR = 44,
    T_ASCR = 45, T_CORH = 48, T_CORA = 49, T_POSH = 50, T_POSA = 51, T_AWRD = 52, T_TORN = 53,
    T_CLIN = 54, T_PER1 = 55, T_PER2 = 56, T_PER3 = 57, T_ST01 = 58, T_ST14 = 71, T_TITL = 74,
    T_ROST = 75, T_RS01 = 80, T_RS11 = 90, T_NU01 = 91, T_NU11 = 101, T_PL01 = 102, T_PL11 = 112,
    T_NU12 = 156, T_NU22 = 166, T_PL12 = 167, T_PL22 = 177,
};

// ---- text helpers ----

constexpr int OUT_CHARS = 512;
char16_t out[OUT_CHARS];

const char16_t *format(int textId, std::initializer_list<WSTR_Arg> args)
{
    WSTR_format(out, OUT_CHARS, TEXT_get(textId), args.begin(), (int)args.size());
    return out;
}

const char16_t *numberText(int n)
{
    const WSTR_Arg a = WSTR_num(n);
    WSTR_format(out, OUT_CHARS, u"%d", &a, 1);
    return out;
}

const char16_t *percentText(int n)
{
    const WSTR_Arg a = WSTR_num(n);
    WSTR_format(out, OUT_CHARS, u"%d%%", &a, 1);
    return out;
}

const char16_t *copyText(const char16_t *s, int n)
{
    WSTR_strncpy(out, s ? s : u"", n < OUT_CHARS - 1 ? n : OUT_CHARS - 1);
    return out;
}

const MatchTeam *teamOf(int t) { return t == 0 || t == 1 ? &MATCHSETUP_sides[t] : nullptr; }

// A team's name: 0 its full name (22), 1 its alternative name (15), 2 its
// short name (6).
const char16_t *teamName(int t, int form)
{
    const MatchTeam *m = teamOf(t);
    if (!m)
        return u"";
    return form == 0 ? copyText(m->team.name, 22) : form == 1 ? copyText(m->team.shortName, 15)
                                                               : copyText(m->team.abbreviation, 6);
}

int shootout() { return AI_clock.periodKind == PERIOD_SHOOTOUT; }

// The shirt number of a player of the match (0..21), -1 for none.
int shirtOf(int player)
{
    if (player < 0 || player >= AI_PLAYERS || AI_players[player].squadRow < 0)
        return -1;
    return AI_players[player].squadRow + 1;
}

const int32_t *rowOf(int side, int32_t *tmp)
{
    if (side == 0)
        return P.row;
    const MatchTeam *m = teamOf(P.request.side[1].team);
    if (!m) {
        std::memset(tmp, 0, 7 * sizeof(int32_t));
        return tmp;
    }
    const int32_t v[7] = {m->gamesPlayed, m->won, m->drawn, m->lost, m->goalsFor, m->goalsAgainst, m->points};
    std::memcpy(tmp, v, sizeof v);
    return tmp;
}

const char16_t *matchKind()
{
    const GameOptions *o = OPTIONS_getCurrent();
    const int cls = OPTIONS_getModeClass(o);
    const int sub = OPTIONS_getModeSubClass(o);
    const int tier = OPTIONS_getCompetitionTier(o);
    if (cls == 5) {
        if (sub == 1)
            return TEXT_get(5216);
        if (sub == 3)
            return TEXT_get(tier > 0 ? 5213 : 6672);
        if (sub != 0 && sub != 2)
            return nullptr;
        return TEXT_get(tier == 2 ? 3230 : tier == 3 ? 6204 : 12);
    }
    return TEXT_get(cls == 6 ? 6 : cls == 1 ? 21 : 4);
}

const char16_t *playerLine()
{
    const PopupRequest &r = P.request;
    const PopupSide &a = r.side[0], &b = r.side[1];
    const int language = OPTIONS_getLanguage(OPTIONS_getCurrent());
    const int slot = r.slot;
    if (slot == 11) {
        static const int injuries[4] = {7310, 7309, 7307, 7308};
        char16_t injury[128];
        WSTR_strcpy(injury, 128, TEXT_get(injuries[a.injuryKind & 3]));
        const bool light = a.injuryKind < 9;
        if (language == 10)
            return format(light ? 7284 : 7285, {WSTR_txt(injury), WSTR_txt(a.name)});
        return format(light ? 7305 : 7306, {WSTR_num(shirtOf(a.player)), WSTR_txt(a.name), WSTR_txt(injury)});
    }
    if (slot == 12 || slot == 13) {
        if (language == 10)
            return format(7283, {WSTR_txt(b.name), WSTR_txt(a.name)});
        return format(7311, {WSTR_num(a.number), WSTR_txt(a.name), WSTR_num(b.number), WSTR_txt(b.name)});
    }
    return copyText(a.name, POPUP_NAME_CHARS - 1);
}

const char16_t *goalText()
{
    const PopupSide &a = P.request.side[0];
    switch (P.request.slot) {
    case 4:
        return TEXT_get(6);
    case 5:
        return TEXT_get(2092);
    case 6:
        return TEXT_get(2080);
    case 7:
        return TEXT_get(2054);
    case 8: {
        char16_t nth[128], line[256];
        WSTR_strcpy(nth, 128, POPUP_ordinalText(a.goalCount));
        const WSTR_Arg arg = WSTR_txt(nth);
        WSTR_format(line, 256, TEXT_get(2007), &arg, 1);
        const WSTR_Arg both[2] = {WSTR_txt(TEXT_get(2087)), WSTR_txt(line)};
        WSTR_format(out, OUT_CHARS, u"%s %s", both, 2);
        return out;
    }
    default: {
        char16_t nth[128];
        WSTR_strcpy(nth, 128, POPUP_ordinalText(a.goalNumber));
        return format(2007, {WSTR_txt(nth)});
    }
    }
}

// Shares of play in the three zones: PER1 the first team's third, PER3 the
// second's, PER2 the rest of 100.
const char16_t *zoneShare(int tag)
{
    const TeamStats &a = STATS_match.teams[0], &b = STATS_match.teams[1];
    const int64_t near = (int64_t)a.defenceThirdTicks + b.attackThirdTicks;
    const int64_t far = (int64_t)a.attackThirdTicks + b.defenceThirdTicks;
    const int64_t total = near + far + a.middleThirdTicks + b.middleThirdTicks;
    int v = 0;
    if (total > 0) {
        const int p1 = (int)(near * 100 / total), p3 = (int)(far * 100 / total);
        v = tag == T_PER1 ? p1 : tag == T_PER3 ? p3 : 100 - p1 - p3;
    }
    return percentText(v);
}

const char16_t *title()
{
    int period = (int)AI_clock.periodIndex;
    if (period > 4)
        period = 4;
    if (period == 0 && (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER))
        period = 1;
    static const int stats[5] = {46, 40, 2038, 2039, 40};
    static const int other[5] = {2144, 2145, 2038, 2039, 40};
    return TEXT_get(P.request.slot == 25 ? stats[period] : other[period]);
}

int listIndex(int n, bool second)
{
    const int base = second ? P.lineup.listCount[0] : 0;
    return base + n;
}

const char16_t *roster()
{
    out[0] = 0;
    const int base = P.request.side[0].team == 1 ? P.lineup.listCount[0] : 0;
    for (int i = 0; i < 11 && base + i < 22; i++) {
        const auto &e = P.lineup.list[base + i];
        if (!e.inUse)
            continue;
        char16_t line[64];
        const WSTR_Arg a[2] = {WSTR_num(e.shirt), WSTR_txt(e.name)};
        WSTR_format(line, 64, u"%d\t%s\n\n\n", a, 2);
        TEXT_wcat(out, line, OUT_CHARS);
    }
    return out;
}

} // namespace

int POPUP_tagId(const char *name)
{
    buildTags();
    for (int i = 0; i < tagCount; i++)
        if (std::strcmp(tags[i].name, name) == 0)
            return tags[i].id;
    return 0;
}

const char *POPUP_tagName(int id)
{
    buildTags();
    for (int i = 0; i < tagCount; i++)
        if (tags[i].id == id)
            return tags[i].name;
    return nullptr;
}

const char16_t *POPUP_ordinalText(int n)
{
    const int last = (n < 0 ? -n : n) % 10, teens = (n < 0 ? -n : n) % 100;
    int id = 2006;
    if (teens < 11 || teens > 13)
        id = last == 1 ? 2005 : last == 2 ? 2003 : last == 3 ? 2004 : 2006;
    static char16_t text[64];
    const WSTR_Arg a = WSTR_num(n);
    WSTR_format(text, 64, TEXT_get(id), &a, 1);
    return text;
}

const char16_t *POPUP_text(PopupObject *object, int tag)
{
    const PopupRequest &r = P.request;
    const PopupSide &a = r.side[0], &b = r.side[1];
    const int slot = r.slot;
    const bool fullNames = slot == 0 || slot == 17 || slot == 25 || slot == 27 || slot == 28;
    int32_t tmp[7];
    if (tag >= T_PLA1 && tag <= T_POI1)
        return numberText(P.row[tag - T_PLA1]);
    if (tag >= T_PLA2 && tag <= T_POI2)
        return numberText(rowOf(1, tmp)[tag - T_PLA2]);
    if (tag >= T_ST01 && tag <= T_ST14) {
        static const int words[6] = {POPSTAT_SHOTS, POPSTAT_ON_TARGET, POPSTAT_CORNERS,
                                     POPSTAT_FOULS, POPSTAT_BOOKINGS, POPSTAT_OFFSIDES};
        const int k = tag - T_ST01;
        const PopupSide &s = r.side[k & 1];
        if (k / 2 == 6)
            return percentText(s.possession);
        return numberText(s.stat[words[k / 2]]);
    }
    if (tag >= T_RS01 && tag <= T_RS11) {
        const int n = tag - T_RS01;
        const PopupLineup &L = P.lineup;
        if (!L.inUse[n])
            return u"";
        if (object && P.current) {
            const PopupTransition *t = object->transition;
            object->x = P.current->cornerX + L.x[n] + 8 - (t ? t->cornerX : 0);
            object->y = P.current->cornerY + L.y[n] + 37 - (t ? t->cornerY : 0);
        }
        const int i = listIndex(n, a.team == 1);
        return i < 22 && L.list[i].inUse ? numberText(L.list[i].shirt) : u"";
    }
    if ((tag >= T_NU01 && tag <= T_NU11) || (tag >= T_PL01 && tag <= T_PL11) || (tag >= T_NU12 && tag <= T_NU22) ||
        (tag >= T_PL12 && tag <= T_PL22)) {
        const bool second = tag >= T_NU12;
        const bool name = (tag >= T_PL01 && tag <= T_PL11) || tag >= T_PL12;
        const int n = tag - (tag >= T_PL12 ? T_PL12 : tag >= T_NU12 ? T_NU12 : tag >= T_PL01 ? T_PL01 : T_NU01);
        const int i = listIndex(n, second);
        if (i >= 22 || !P.lineup.list[i].inUse)
            return u"";
        return name ? copyText(P.lineup.list[i].name, POPUP_NAME_CHARS - 1) : numberText(P.lineup.list[i].shirt);
    }
    switch (tag) {
    case T_NAM1:
        return teamName(a.team, 0);
    case T_NAM2:
        return teamName(b.team, 0);
    case T_GOAT: {
        const WSTR_Arg args[2] = {WSTR_num(a.goalCount), WSTR_txt(TEXT_get(44))};
        WSTR_format(out, OUT_CHARS, u"%d %s", args, 2);
        return out;
    }
    case T_TMAW:
        return teamName(1, fullNames ? 0 : 1);
    case T_TMHM:
        return teamName(0, fullNames ? 0 : 1);
    case T_STAW:
        return teamName(1, fullNames ? 0 : 2);
    case T_STHM:
        return teamName(0, fullNames ? 0 : 2);
    case T_MTCH:
        return matchKind();
    case T_TMNM:
        return copyText(b.other, POPUP_NAME_CHARS - 1);
    case T_PLYR:
        return playerLine();
    case T_PNUM:
        if (slot == 12 || slot == 13)
            return numberText(a.number);
        if ((a.team == 0 || a.team == 1) && shirtOf(a.player) >= 0)
            return numberText(shirtOf(a.player));
        return u"";
    case T_GOAL:
        return goalText();
    case T_DURA:
    case T_TORN:
        return u"";
    case T_TIM3:
    case T_TIM4:
        if (slot == 15 && shootout())
            return u"";
        return format(2002, {WSTR_num((int)(r.time / 60))});
    case T_CARD:
        return TEXT_get(slot == 10 ? 7303 : 7302);
    case T_ONOF:
        return TEXT_get(slot == 13 ? 5742 : 5740);
    case T_ONUM:
        return numberText(a.stat[POPSTAT_OFFSIDES]);
    case T_SNUM:
        return numberText(b.stat[POPSTAT_OFFSIDES]);
    case T_TSHH:
    case T_TSHA:
        return numberText(r.side[tag - T_TSHH].stat[POPSTAT_SHOTS]);
    case T_TSTH:
    case T_TSTA:
        return numberText(r.side[tag - T_TSTH].stat[POPSTAT_ON_TARGET]);
    case T_HSCR:
    case T_ASCR:
        return numberText(r.side[tag - T_HSCR].stat[POPSTAT_SCORE] % 100);
    case T_CORH:
    case T_CORA:
        return numberText(r.side[tag - T_CORH].stat[POPSTAT_CORNERS]);
    case T_POSH:
    case T_POSA:
        return percentText(r.side[tag - T_POSH].possession);
    case T_AWRD:
        return format(2000, {WSTR_txt(b.other)});
    case T_CLIN:
        return format(1232, {WSTR_txt(b.other)});
    case T_PER1:
    case T_PER2:
    case T_PER3:
        return zoneShare(tag);
    case T_TITL:
        return title();
    case T_ROST:
        return roster();
    default:
        return nullptr;
    }
}

// ---- the line-up diagram ----

namespace {

struct Point {
    int8_t x, y;
};
struct Shape {
    int n;
    Point p[5];
};

const Shape defence[11] = {
    {3, {{21, 73}, {42, 73}, {61, 73}}},
    {3, {{21, 73}, {42, 79}, {61, 73}}},
    {4, {{1, 73}, {21, 73}, {61, 73}, {80, 73}}},
    {4, {{21, 73}, {42, 73}, {42, 85}, {61, 73}}},
    {4, {{1, 73}, {21, 73}, {61, 73}, {80, 73}}},
    {5, {{1, 73}, {21, 73}, {42, 73}, {61, 73}, {80, 73}}},
    {5, {{1, 73}, {21, 73}, {42, 73}, {61, 73}, {80, 73}}},
    {5, {{1, 73}, {21, 73}, {42, 84}, {61, 73}, {80, 73}}},
    {5, {{1, 73}, {21, 73}, {42, 84}, {61, 73}, {80, 73}}},
    {0, {}},
    {0, {}},
};

const Shape midfield[15] = {
    {2, {{21, 49}, {61, 49}}},
    {3, {{21, 49}, {42, 49}, {61, 49}}},
    {3, {{21, 49}, {42, 55}, {61, 49}}},
    {3, {{21, 49}, {42, 44}, {61, 49}}},
    {4, {{1, 49}, {21, 49}, {61, 49}, {80, 49}}},
    {4, {{21, 49}, {42, 44}, {42, 56}, {61, 49}}},
    {4, {{21, 56}, {21, 44}, {61, 44}, {61, 56}}},
    {4, {{1, 49}, {21, 49}, {61, 49}, {80, 49}}},
    {4, {{21, 49}, {42, 44}, {42, 56}, {61, 49}}},
    {5, {{1, 49}, {21, 56}, {42, 49}, {61, 56}, {80, 49}}},
    {5, {{1, 49}, {21, 44}, {42, 49}, {61, 44}, {80, 49}}},
    {5, {{1, 49}, {21, 44}, {42, 49}, {61, 44}, {80, 49}}},
    {5, {{1, 49}, {21, 56}, {42, 49}, {61, 56}, {80, 49}}},
    {0, {}},
    {0, {}},
};

const Shape attack[6] = {
    {1, {{42, 20}}},
    {2, {{21, 20}, {61, 20}}},
    {2, {{42, 15}, {42, 27}}},
    {3, {{21, 20}, {42, 20}, {61, 20}}},
    {3, {{21, 20}, {42, 27}, {61, 20}}},
    {3, {{21, 20}, {42, 16}, {61, 20}}},
};

// A squad member's name: the short form (up to 19 characters) when he has
// one, else the full name (up to 21).
int infoName(const PlayerInfo *info, char16_t *dst)
{
    dst[0] = 0;
    if (!info)
        return 0;
    const int len = WSTR_strlen(info->fullName);
    const int first = info->firstNameLength;
    if (first > 0 && first + 1 < len) {
        if (info->knownByFirstName)
            WSTR_strncpy(dst, info->fullName, first < 19 ? first : 19);
        else
            WSTR_strncpy(dst, info->fullName + first + 1, 19);
    } else {
        WSTR_strncpy(dst, info->fullName, 21);
    }
    return WSTR_strlen(dst);
}

// The line-up team's tactics and both teams' lists: the starters of each
// side's squad, shirt number by squad row as the players wear them.
void copyLineup()
{
    PopupLineup &L = P.lineup;
    std::memset(&L, 0, sizeof L);
    const int t = P.request.side[0].team == 1 ? 1 : 0;
    const TeamSheet &sheet = MATCHSETUP_sides[t].sheet;
    const TacticSet &set = sheet.sets[sheet.activeSet < SHEET_SETS ? sheet.activeSet : 0];
    L.shapes[0] = set.rows[0] < 11 ? set.rows[0] : 0;
    L.shapes[1] = set.rows[1] < 15 ? set.rows[1] : 0;
    L.shapes[2] = set.rows[2] < 6 ? set.rows[2] : 0;
    int n = 0;
    for (int team = 0; team < 2; team++) {
        const MatchTeam &m = MATCHSETUP_sides[team];
        const int starters = m.onPitch > 0 && m.onPitch < AI_TEAM_PLAYERS ? m.onPitch : AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
            auto &e = L.list[n++];
            const PlayerInfo *info = i < starters ? MATCHSETUP_player(team, i) : nullptr;
            if (!info)
                continue;
            e.inUse = 1;
            e.shirt = i + 1;
            infoName(info, e.name);
        }
        L.listCount[team] = AI_TEAM_PLAYERS;
    }
}

void tableRow(bool running)
{
    const int t = P.request.side[0].team;
    const MatchTeam *m = teamOf(t);
    std::memset(P.row, 0, sizeof P.row);
    if (!m)
        return;
    int32_t *row = P.row;
    row[0] = m->gamesPlayed;
    row[1] = m->won;
    row[2] = m->drawn;
    row[3] = m->lost;
    row[4] = m->goalsFor;
    row[5] = m->goalsAgainst;
    row[6] = m->points;
    if (!running)
        return;
    const bool so = shootout();
    const int mine = so ? SHOOTOUT_state.goals[t] : STATS_match.score[t];
    const int theirs = so ? SHOOTOUT_state.goals[t ^ 1] : STATS_match.score[t ^ 1];
    row[0] += 1;
    if (mine > theirs) {
        row[1] += 1;
        row[6] += 3;
    } else if (mine == theirs && !so) {
        row[2] += 1;
        row[6] += 1;
    } else {
        row[3] += 1;
    }
    row[4] += mine;
    row[5] += theirs;
}

} // namespace

int POPUP_playerName(int player, char16_t *dst)
{
    dst[0] = 0;
    if (player < 0 || player >= AI_PLAYERS)
        return 0;
    const AIPlayer &p = AI_players[player];
    return infoName(MATCHSETUP_player(p.team & 1, p.squadRow), dst);
}

void POPUP_computeLineup(int w, int h)
{
    PopupLineup &L = P.lineup;
    std::memset(L.x, 0, sizeof L.x);
    std::memset(L.y, 0, sizeof L.y);
    std::memset(L.inUse, 0, sizeof L.inUse);
    L.x[0] = w * 50 / 100;
    L.y[0] = h * 97 / 100;
    L.inUse[0] = 1;
    const int base = P.request.side[0].team == 1 ? L.listCount[0] : 0;
    int e = 1;
    const Shape *lines[3] = {&defence[L.shapes[0] % 11], &midfield[L.shapes[1] % 15], &attack[L.shapes[2] % 6]};
    for (const Shape *s : lines)
        for (int k = s->n - 1; k >= 0 && e < AI_TEAM_PLAYERS; k--, e++) {
            L.x[e] = w * (s->p[k].x + 10) / 100;
            L.y[e] = h * s->p[k].y / 100;
            L.inUse[e] = base + e < 22 ? L.list[base + e].inUse : 0;
        }
}

int POPUP_getLineupPoint(int i, int *x, int *y)
{
    if (i < 0 || i >= 22)
        return 0;
    *x = P.lineup.x[i];
    *y = P.lineup.y[i];
    return P.lineup.inUse[i];
}

namespace popup {

void fillSlotData()
{
    const int slot = P.request.slot;
    if (slot == 0 || slot == 27 || slot == 28) {
        copyLineup();
        POPUP_computeLineup(180, 250);
    } else if (slot == 1 || slot == 26) {
        tableRow(slot == 26);
    }
}

} // namespace popup
