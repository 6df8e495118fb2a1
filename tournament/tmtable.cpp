// Group tables and tie-breaks.
#include "tournament/tmtable.h"

#include "tournament/tm.h"

namespace {

// Ranks group tables and plays out a group's open fixtures to find the best and worst place a team
// can still reach. Ranking sorts the rows in place, by points and then by the group's tie-break
// rules, with head-to-head wins recounted between two passes when a rule asks for them. The
// projections overwrite goals, add simulated points and rank again after each result, so a row
// pointer holds its team only until the next ranking. The position queries read the table as it
// stands and expect it to be ranked already.
int teamsOf(const ZDTM_GROUP *g) { return g->teamCount < TM_GROUP_TEAMS ? g->teamCount : TM_GROUP_TEAMS; }

int compareValues(int a, int b) { return a > b ? 1 : a < b ? -1 : 0; }

// The index doubles as a rank: under rule 32 the lower one goes first, and -1 marks a team outside
// the list.
int userIndex(const ZDTM_COMP *comp, uint16_t team)
{
    for (int i = 0; i < comp->userTeamCount && i < TM_COMP_USER_TEAMS; i++)
        if (comp->userTeams[i] == team)
            return i;
    return -1;
}

// One rule on rows a (higher now) and b: 1 keeps a first, -1 puts b first,
// 0 passes to the next rule.
int applyRule(const ZDTM_COMP *comp, int rule, const ZDTM_TEAMSTAT &a, const ZDTM_TEAMSTAT &b)
{
    switch (rule) {
    case 22: return compareValues((uint16_t)a.goalsFor, (uint16_t)b.goalsFor);
    case 23: return compareValues((uint16_t)a.goalsHome, (uint16_t)b.goalsHome);
    // Doubling both values would not change which is larger, so codes 24 and 25 share one
    // comparison.
    case 24:
    case 25: return compareValues((uint16_t)a.goalsAway, (uint16_t)b.goalsAway);
    case 27: return compareValues((int16_t)(a.goalsFor - a.goalsAgainst), (int16_t)(b.goalsFor - b.goalsAgainst));
    case 28: return compareValues(a.won, b.won);
    case 29: return compareValues(a.awayWins, b.awayWins);
    case 30: return compareValues(a.headToHeadWins, b.headToHeadWins);
    case 31: return 1;
    // With a at user index 2 and b at 0 the answer is -1; with neither in the list it is 1. The
    // answer is never 0, so rules listed after this one are not reached.
    case 32: {
        const int ia = userIndex(comp, a.team), ib = userIndex(comp, b.team);
        if (ib >= 0 && (ia < 0 || ib < ia))
            return -1;
        return 1;
    }
    // Code 26 and unknown codes decide nothing and leave the rows to the next rule.
    default: return 0;
    }
}

void swapRows(ZDTM_TEAMSTAT &a, ZDTM_TEAMSTAT &b)
{
    const ZDTM_TEAMSTAT t = a;
    a = b;
    b = t;
}

// Decides which rows form a head-to-head run. Equal points are enough for type 29; other types
// also need the same goal difference and goals for.
bool level(int type, const ZDTM_TEAMSTAT &a, const ZDTM_TEAMSTAT &b)
{
    if (a.points != b.points)
        return false;
    if (type == 29)
        return true;
    return (int16_t)(a.goalsFor - a.goalsAgainst) == (int16_t)(b.goalsFor - b.goalsAgainst) && a.goalsFor == b.goalsFor;
}

bool hasRule(const ZDTM_GROUP *g, int rule)
{
    for (int k = 0; k < g->rules.tieBreakerCount && k < TM_TIEBREAKERS; k++)
        if (g->rules.tieBreakers[k] == rule)
            return true;
    return false;
}

// Plays one remaining fixture out: 1 home win, -1 away win, 0 a draw.
void applyOutcome(ZDTM_COMP *comp, ZDTM_GROUP *group, ZDTM_TEAMSTAT *home, ZDTM_TEAMSTAT *away, int outcome)
{
    // A win is worth a fixed three points here. Goals and win counts stay untouched, so the
    // tie-break rules see nothing of the simulated result.
    if (outcome > 0)
        home->points = (int16_t)(home->points + 3);
    else if (outcome < 0)
        away->points = (int16_t)(away->points + 3);
    else {
        home->points = (int16_t)(home->points + 1);
        away->points = (int16_t)(away->points + 1);
    }
    home->played++;
    away->played++;
    // The ranking moves rows, so home and away may point at other teams afterwards; the callers
    // look the rows up again for each fixture.
    TM_sortGroup(comp, group);
}

int placeOf(const ZDTM_GROUP *group, uint16_t team) { return TM_teamPosition(group, team) - 1; }

// The best-case choice between the two other teams of a fixture.
int choice(int h, int e, int f)
{
    // e is the projected team's points, h the home side's and f the away side's. With h 8, e 10
    // and f 10 the home side wins, which keeps the away side from passing e.
    if (h < e && e == f)
        return 1;
    // The away side is more than a win ahead. With e 10 and f 14, h 15 gives a draw and h 11 a
    // home win.
    if (e + 3 < f)
        return e + 3 < h ? 0 : (f < h ? -1 : 1);
    // The away side is at most three points ahead. With e 10 and f 12, h 13 gives a draw and h 14
    // an away win.
    return h <= e + 3 ? 0 : (f < h ? -1 : 1);
}

} // namespace

void TM_sortGroupTable(ZDTM_COMP *comp, ZDTM_GROUP *group)
{
    const int n = teamsOf(group);
    ZDTM_TEAMSTAT *t = group->table;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (t[i].points < t[j].points)
                swapRows(t[i], t[j]);
    const ZDTM_RULES &r = group->rules;
    const int rules = r.tieBreakerCount < TM_TIEBREAKERS ? r.tieBreakerCount : TM_TIEBREAKERS;
    // Rows are already in points order, and this pass swaps only rows with equal points, so that
    // order survives.
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            if (t[i].points != t[j].points)
                continue;
            for (int k = 0; k < rules; k++) {
                const int d = applyRule(comp, r.tieBreakers[k], t[i], t[j]);
                if (d < 0)
                    swapRows(t[i], t[j]);
                if (d != 0)
                    break;
            }
        }
    }
}

void TM_sortGroup(ZDTM_COMP *comp, ZDTM_GROUP *group)
{
    const int n = teamsOf(group);
    ZDTM_TEAMSTAT *t = group->table;
    // Leftover counts must not sway the first pass: with zeros on both sides rule 30 passes on,
    // and the other rules order the rows provisionally.
    for (int i = 0; i < n; i++)
        t[i].headToHeadWins = 0;
    TM_sortGroupTable(comp, group);
    if (hasRule(group, 30)) {
        const int type = TM_compCup(comp)->compType;
        for (int b = 0; b + 1 < n; b++) {
            // The run covers rows b to end - 1. It can be found by scanning forward because the
            // first pass has already sorted the table.
            int end = b + 1;
            while (end < n && level(type, t[b], t[end]))
                end++;
            if (end == b + 1)
                continue;
            for (int i = b; i < end; i++)
                t[i].headToHeadWins = 0;
            // Both teams of a match must be in the run for it to count, so wins over the rest of
            // the group give no head-to-head credit.
            auto inRun = [&](uint16_t team) {
                for (int i = b; i < end; i++)
                    if (t[i].team == team)
                        return i;
                return -1;
            };
            for (int k = 0; k < group->fixtureCount; k++) {
                const int at = group->fixtureBase + k;
                if (at < 0 || at >= TM_FIXTURES)
                    break;
                const ZDTM_SCHEDULE &f = comp->fixtures[at];
                if (!TM_fixturePlayed(&f))
                    continue;
                const int h = inRun(f.home), a = inRun(f.away);
                if (h < 0 || a < 0)
                    continue;
                // The top bit of homeGoals is not part of the score: 0x82 counts as 2 goals.
                const int hg = f.homeGoals & 0x7F, ag = f.awayGoals;
                if (hg > ag)
                    t[h].headToHeadWins++;
                else if (ag > hg)
                    t[a].headToHeadWins++;
            }
        }
    }
    TM_sortGroupTable(comp, group);
}

ZDTM_TEAMSTAT *TM_findTeamStat(ZDTM_COMP *comp, ZDTM_GROUP *group, uint16_t team)
{
    const int type = TM_compCup(comp)->compType;
    // For these types the group argument is not consulted, and the row returned may belong to
    // another group of the stage.
    if ((type == 12 || type == 57) && comp->stage.stageType == TM_STAGE_GROUPS) {
        for (ZDTM_GROUP &g : comp->stage.groups)
            for (int i = 0; i < teamsOf(&g); i++)
                if (g.table[i].team == team)
                    return &g.table[i];
        return nullptr;
    }
    for (int i = 0; i < teamsOf(group); i++)
        if (group->table[i].team == team)
            return &group->table[i];
    return nullptr;
}

int TM_teamPosition(const ZDTM_GROUP *group, uint16_t team)
{
    const int n = teamsOf(group);
    for (int i = 0; i < n; i++)
        if (group->table[i].team == team)
            return i + 1;
    return group->teamCount + 1;
}

uint16_t TM_teamAtPosition(const ZDTM_GROUP *group, int code)
{
    // Code 14 is row 0 and code 16 is row 2; codes below 14 or past the last row answer 0.
    const int i = code - 14;
    return i >= 0 && i < teamsOf(group) ? group->table[i].team : 0;
}

int TM_bestPosition(ZDTM_CUP *, ZDTM_COMP *comp, ZDTM_GROUP *group, uint16_t team)
{
    TM_sortGroup(comp, group);
    ZDTM_TEAMSTAT *me = TM_findTeamStat(comp, group, team);
    if (!me)
        return group->teamCount;
    // Goals of 99 favour the team under the goal rules when points are equal. They are set after
    // the first ranking, on the row just looked up.
    me->goalsFor = 99;
    me->goalsHome = 99;
    const int legs = group->matchNum, n = teamsOf(group);
    for (int k = group->fixturesPlayed + 1; k < group->fixtureCount; k++) {
        const int at = group->fixtureBase + k;
        if (at < 0 || at >= TM_FIXTURES)
            break;
        const ZDTM_SCHEDULE &f = comp->fixtures[at];
        ZDTM_TEAMSTAT *home = TM_findTeamStat(comp, group, f.home);
        ZDTM_TEAMSTAT *away = TM_findTeamStat(comp, group, f.away);
        me = TM_findTeamStat(comp, group, team);
        if (!home || !away || !me)
            continue;
        int outcome;
        if (f.away == team)
            outcome = -1;
        else if (f.home == team)
            outcome = 1;
        else {
            const int h = home->points, e = me->points, fp = away->points;
            // The most points the team can still reach: with 4 teams, 2 legs, 4 matches played and
            // 7 points, 7 + 18 - 12 = 13. A side already above that is beyond catching, so it is
            // given the win and its opponent gains nothing.
            const int g = e + 3 * legs * (n - 1) - 3 * me->played;
            if (g < fp)
                outcome = -1;
            else if (g < h)
                outcome = 1;
            else if (e == fp && e == h)
                outcome = 0;
            else if (e == fp + 3 && h >= e)
                outcome = -1;
            else if (e != h + 3 && fp >= e)
                outcome = choice(h, e, fp);
            else if (fp >= e)
                outcome = 1;
            else if (e == h)
                outcome = -1;
            else
                outcome = choice(h, e, fp);
        }
        applyOutcome(comp, group, home, away, outcome);
    }
    return placeOf(group, team);
}

int TM_worstPosition(ZDTM_CUP *, ZDTM_COMP *comp, ZDTM_GROUP *group, uint16_t team)
{
    const int n = teamsOf(group);
    // The mirror of the best case: every other row gets the high goals, so the team loses goal
    // comparisons on equal points.
    for (int i = 0; i < n; i++) {
        if (group->table[i].team != team) {
            group->table[i].goalsFor = 99;
            group->table[i].goalsHome = 99;
        }
    }
    TM_sortGroup(comp, group);
    const int F = group->matchNum * (n - 1);
    for (int k = group->fixturesPlayed + 1; k < group->fixtureCount; k++) {
        const int at = group->fixtureBase + k;
        if (at < 0 || at >= TM_FIXTURES)
            break;
        const ZDTM_SCHEDULE &f = comp->fixtures[at];
        ZDTM_TEAMSTAT *home = TM_findTeamStat(comp, group, f.home);
        ZDTM_TEAMSTAT *away = TM_findTeamStat(comp, group, f.away);
        const ZDTM_TEAMSTAT *me = TM_findTeamStat(comp, group, team);
        if (!home || !away || !me)
            continue;
        int outcome;
        if (f.home == team)
            outcome = -1;
        else if (f.away == team)
            outcome = 1;
        else {
            const int b = home->points, c = away->points, e = me->points;
            // G and H are the most points home and away can reach. With F 6, 4 played and 5
            // points, G is 11. A side that cannot reach e loses to the other; a side that could
            // drop these three points and still reach e also gives them away. The remaining cases
            // prefer results that bring a side level with or above e.
            const int G = 3 * (F - home->played) + b, H = 3 * (F - away->played) + c;
            if (G < e)
                outcome = -1;
            else if (H < e)
                outcome = 1;
            else if (G >= 4 && G - 3 >= e)
                outcome = -1;
            else if (H >= 4 && H - 3 >= e)
                outcome = 1;
            else if (c + 1 >= e && b + 1 >= e)
                outcome = 0;
            else if (c < e && c + 3 >= e)
                outcome = -1;
            else if (b >= e)
                outcome = c < e ? -1 : (b >= c ? -1 : 1);
            else if (b + 3 >= e)
                outcome = 1;
            else if (b < e && c < e)
                outcome = b >= c ? -1 : 1;
            else if (c < e)
                outcome = -1;
            else
                outcome = (b >= e && b >= c) ? -1 : 1;
        }
        applyOutcome(comp, group, home, away, outcome);
    }
    return placeOf(group, team);
}
