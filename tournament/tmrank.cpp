// The qualifier series' ranking table.
#include "tournament/tmrank.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmrandom.h"
#include "tournament/tmresult.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Rows: win, loss, draw, per goal scored, per goal conceded; columns: the
// category of the match for the team.
constexpr int kPoints[5][5] = {
    {170, 190, 200, 210, 230},
    {-30, -10, 0, 10, 30},
    {70, 90, 100, 110, 130},
    {15, 20, 22, 25, 28},
    {20, 18, 16, 12, 10},
};

// The level is attr[4] from the database. Team 1370 and a team that is not found both get 1, so
// callers have no error case to handle.
int level(uint16_t team)
{
    if (team == 1370)
        return 1;
    TeamInfo info;
    if (!DB_getTeam(&info, team, 0))
        return 1;
    return info.attr[4];
}

// Picks the column of kPoints from the level gap: 80 against 78 is 1, 80 against 76 is 0, and 76
// against 80 is 4. The higher the column, the stronger the opponent and the more a win pays.
int category(int own, int other)
{
    if (own == other)
        return 2;
    if (own > other)
        return own - other <= 3 ? 1 : 0;
    return other - own <= 3 ? 3 : 4;
}

TMRankEntry *entryOf(TMRanking *t, uint16_t team)
{
    // The second bound keeps the scan inside the array whatever count holds.
    for (int i = 0; i < t->count && i < TM_RANK_ENTRIES; i++)
        if (t->entries[i].team == team)
            return &t->entries[i];
    return nullptr;
}

void addPoints(TMRanking *t, uint16_t team, int points)
{
    // A team outside the table gains nothing, so a match against one moves just the listed side.
    TMRankEntry *e = entryOf(t, team);
    if (!e)
        return;
    e->points = (uint16_t)(e->points + points);
    e->monthPoints = (uint16_t)(e->monthPoints + points);
}

// Counts a match in the table (after the monthly reset).
void countMatch(TMRanking *t, uint16_t home, uint16_t away, int hg, int ag)
{
    const int h = level(home), a = level(away);
    // Results are 0 win, 1 loss, 2 draw; 1 - homeResult turns a win into a loss and back, and a
    // draw is kept apart.
    const int homeResult = hg > ag ? 0 : hg < ag ? 1 : 2;
    const int awayResult = homeResult == 2 ? 2 : 1 - homeResult;
    // Both awards depend on levels and goals, not on the table's points, so the order of the two
    // additions does not matter.
    addPoints(t, home, TM_rankPoints(category(h, a), hg, ag, homeResult, 0));
    addPoints(t, away, TM_rankPoints(category(a, h), ag, hg, awayResult, 1));
    TM_sortRanking(t);
}

} // namespace

int TM_rankStartPoints(uint16_t team)
{
    for (const TMTeamValue &v : TM_RANKING_POINTS)
        if (v.team == team)
            return v.value;
    return 0;
}

// Works in tenths of a point and drops the remainder. A 2-1 away win in category 3 is 210 + 2 * 25
// - 12 + 30 = 278, so 27 points; a 0-5 home loss in category 0 is -30 - 100, which is raised to 0.
// A match therefore never costs points.
int TM_rankPoints(int cat, int goalsFor, int goalsAgainst, int result, int away)
{
    cat = std::clamp(cat, 0, 4);
    const int row = result == 0 ? 0 : result == 1 ? 1 : 2;
    int v = kPoints[row][cat] + goalsFor * kPoints[3][cat] - goalsAgainst * kPoints[4][cat] + (away ? 30 : 0);
    return v < 0 ? 0 : v / 10;
}

void TM_sortRanking(TMRanking *t)
{
    const int n = std::min<int>(t->count, TM_RANK_ENTRIES);
    // Starting again from entry order makes ties independent of the previous ranking.
    for (int i = 0; i < n; i++)
        t->order[i] = (uint8_t)i;
    for (bool swapped = true; swapped;) {
        swapped = false;
        // The strict comparison leaves equal teams in entry order and lets the loop end: points
        // 50, 70, 70 give the order 1, 2, 0.
        for (int i = 0; i + 1 < n; i++)
            if (t->entries[t->order[i + 1]].points > t->entries[t->order[i]].points) {
                std::swap(t->order[i], t->order[i + 1]);
                swapped = true;
            }
    }
    // The rank is the inverse of order, with 0 at the top.
    for (int r = 0; r < n; r++)
        t->entries[t->order[r]].rank = (uint8_t)r;
}

// Needs ranks fresh from TM_sortRanking. Going from rank 9 to 6 gives a movement of 3; prevRank is
// overwritten last, so a second call without a new sort would turn all movements to 0.
void TM_updateRankMoves(TMRanking *t)
{
    const int n = std::min<int>(t->count, TM_RANK_ENTRIES);
    for (int r = 0; r < n; r++) {
        TMRankEntry &e = t->entries[t->order[r]];
        if (e.rank < e.bestRank)
            e.bestRank = e.rank;
        e.movement = (int8_t)(e.prevRank - e.rank);
        e.prevRank = e.rank;
    }
}

void TM_initRanking(ZDTM_COMP *comp)
{
    TMRanking *t = &TM_compCup(comp)->ranking;
    *t = {};
    const int listed = DB_listGroupTeams(TM_RANKING_GROUP);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    const int n = std::min(listed, TM_RANK_ENTRIES);
    for (int i = 0; i < n; i++) {
        TMRankEntry &e = t->entries[i];
        e.team = (uint16_t)DB_listAt(list, i);
        e.points = (uint16_t)TM_rankStartPoints(e.team);
    }
    t->count = (uint8_t)n;
    t->month = 0;
    TM_sortRanking(t);
    for (int i = 0; i < n; i++) {
        TMRankEntry &e = t->entries[i];
        // This has to follow the sort, which sets the ranks; best and previous then start level
        // with the current rank.
        e.bestRank = e.prevRank = e.rank;
    }
}

void TM_rankMatch(ZDTM_COMP *comp, const ZDTM_SCHEDULE *f)
{
    TMRanking *t = &TM_compCup(comp)->ranking;
    const int month = TM_fixtureMonth(f);
    // The monthly points are cleared before the match is counted, so the first match of a new
    // month is kept.
    if (month != t->month) {
        t->month = (uint8_t)month;
        for (int i = 0; i < t->count && i < TM_RANK_ENTRIES; i++)
            t->entries[i].monthPoints = 0;
    }
    countMatch(t, f->home, f->away, f->homeGoals, f->awayGoals);
}

// Runs after TM_rankMatch: its closing TM_updateRankMoves covers the fixture and the random
// matches as one movement.
void TM_rankOtherMatches(ZDTM_COMP *comp, const ZDTM_SCHEDULE *f)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    TMRanking *t = &cup->ranking;
    uint16_t list[TM_RANK_ENTRIES];
    int n = 0;
    for (int i = 0; i < t->count && i < TM_RANK_ENTRIES; i++)
        if (t->entries[i].team != f->home && t->entries[i].team != f->away)
            list[n++] = t->entries[i].team;
    const int swaps = TM_random(cup, "ranking shuffle count") & 63;
    for (int k = 0; k < swaps; k++) {
        // Both draws are taken even when nothing is swapped, so the shuffle's share of the
        // generator depends on the swap count alone.
        const uint16_t a = TM_random(cup, "ranking shuffle a") & 127;
        const uint16_t b = TM_random(cup, "ranking shuffle b") & 127;
        if (n > 0 && a % n != b % n)
            std::swap(list[a % n], list[b % n]);
    }
    // Neighbours in the shuffled list meet; with an odd number the last team sits out.
    for (int i = 0; i + 1 < n; i += 2) {
        const uint16_t home = list[i], away = list[i + 1];
        const int h = level(home), a = level(away);
        int drawLimit = 20, upsetLimit = 35;
        if (std::abs(h - a) < 3) {
            drawLimit = 50;
            upsetLimit = 70;
        }
        const int r = TM_random(cup, "ranking match") % 100;
        const uint16_t g = TM_random(cup, "ranking match goals");
        int v = g & 1;
        // For g = 61443 the loser gets 2 * 1 + 1 = 3 and the winner 4; for g = 1000 the loser gets
        // 0 and the winner 3.
        if (g > 40960)
            v = 2 * (g & 1) + (g > 61440 ? 1 : 0);
        const int w = v + 1 + (g < 4096 ? 1 : 0) + (g < 1024 ? 1 : 0);
        int hg = v, ag = v;
        if (r >= drawLimit) {
            // Upsets go to the weaker team (the home team between equals),
            // the rest to the stronger (the away team between equals).
            const bool upset = r > drawLimit && r < upsetLimit;
            const bool homeWins = h == a ? upset : (upset ? h < a : h > a);
            hg = homeWins ? w : v;
            ag = homeWins ? v : w;
        }
        countMatch(t, home, away, hg, ag);
    }
    TM_updateRankMoves(t);
}

int TM_getRankingCount(ZDTM_CUP *cup) { return cup->ranking.count; }

// The rank counts from 0, as does the best rank written out. The movement goes out as a raw signed
// byte, so a fall of 2 reads as 254. Nothing is written when 0 is returned.
int TM_getRankingEntry(ZDTM_CUP *cup, uint8_t *out, int rank)
{
    const TMRanking &t = cup->ranking;
    if (rank < 0 || rank >= t.count || rank >= TM_RANK_ENTRIES)
        return 0;
    const TMRankEntry &e = t.entries[t.order[rank]];
    bytes::putLE16(out, e.team);
    bytes::putLE16(out + 2, e.points);
    bytes::putLE16(out + 4, e.monthPoints);
    out[6] = e.bestRank;
    out[7] = (uint8_t)e.movement;
    return 1;
}

int TM_getMatchKind(ZDTM_CUP *cup, int n)
{
    const int t = cup->compType;
    if (t < 44 || t > 46 || n < 0 || n > 22)
        return 0;
    const ZDTM_COMP &comp = cup->comps[0];
    // The first user team of competition 0 picks the schedule; with no user team the value 0 falls
    // through to the general one. For n = 7, team 1335 gets 2, team 1411 gets 1 and the others get
    // 2.
    const uint16_t user = comp.userTeamCount ? comp.userTeams[0] : 0;
    if (user == 1335)
        return n <= 3 ? 0 : n <= 8 ? 2 : 0;
    if (user == 1411)
        return n <= 1 ? 0 : n <= 6 ? 2 : n <= 8 ? 1 : 0;
    return n <= 6 ? 1 : n <= 9 ? 2 : 0;
}
