// Knock-out trees, best-of-three series and replays, user-team elimination.
#include "tournament/tmtree.h"

#include "tournament/tm.h"
#include "tournament/tmfixture.h"
#include "tournament/tmcreate.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmtable.h"

#include <algorithm>
#include <cstring>

namespace {

// The rounds of a tree: the first tie of each round, and one past the last
// tie of the last round.
struct TreeRounds {
    // Compared with the stage's treeSize to find the entry.
    int code;
    int rounds;
    // Holds rounds + 1 used entries. For '>' round 0 is ties 0 to 3, round 1 is ties 4 and 5, and
    // tie 6 is the last.
    int start[6];
};
// 'D' narrows from 12 ties to 6 and then 3, so its last round has three ties instead of a single
// final.
constexpr TreeRounds kTrees[] = {
    {'<', 1, {0, 1}},
    {'=', 2, {0, 2, 3}},
    {'>', 3, {0, 4, 6, 7}},
    {'?', 4, {0, 8, 12, 14, 15}},
    {'@', 5, {0, 16, 24, 28, 30, 31}},
    {'D', 3, {0, 12, 18, 21}},
};

const TreeRounds *treeOf(int code)
{
    for (const TreeRounds &t : kTrees)
        if (t.code == code)
            return &t;
    return nullptr;
}

// Every type with trees but 28, which pairs its ties by table. The custom
// competitions of type 33 are built like those of 32 and use the lists too:
// their knock-out would otherwise never get past its first round.
bool usesRoundLists(int t)
{
    return (t >= 5 && t <= 20) || t == 25 || t == 26 || (t >= 29 && t <= 33) || (t >= 35 && t <= 47) ||
           (t >= 49 && t <= 58);
}

// Fixtures struck out by cancel() count as played, so a series decided early is done too.
bool tieDone(const ZDTM_GROUP &g) { return g.fixturesPlayed >= g.fixtureCount; }

// Sorts the tie's own table in place, then takes the top row; position code 14 is first place.
uint16_t tieWinner(ZDTM_COMP *comp, int tie)
{
    ZDTM_GROUP *g = &comp->stage.groups[tie];
    TM_sortGroup(comp, g);
    return TM_teamAtPosition(g, 14);
}

// Builds a filled tie's fixtures and gives the user fixtures their flag.
void fillTie(ZDTM_COMP *comp, int tie, uint16_t first, uint16_t second)
{
    ZDTM_GROUP *g = &comp->stage.groups[tie];
    g->teams[0] = first;
    g->teams[1] = second;
    g->teamsListed = 2;
    // The tie's fixtures follow every fixture built so far.
    comp->fixtureTotal = 0;
    // The tie being filled is left out, so stale numbers of its own cannot push the end further.
    // If the other ties end at fixtures 4 and 8, the total becomes 8.
    for (int k = 0; k < TM_GROUPS; k++) {
        const ZDTM_GROUP &o = comp->stage.groups[k];
        if (k != tie && o.fixtureCount)
            comp->fixtureTotal = (uint16_t)std::max<int>(comp->fixtureTotal, o.firstFixture + o.fixtureCount);
    }
    TM_buildTie(comp, tie);
    // TM_advanceTree stops once this count reaches treeGroups, so each filled tie must be counted
    // exactly once.
    comp->stage.groupCount++;
    for (int k = 0; k < g->fixtureCount; k++) {
        const int index = g->firstFixture + k;
        if (index >= TM_FIXTURES)
            break;
        const ZDTM_SCHEDULE &f = comp->fixtures[index];
        if (TM_isUserTeam(comp, f.home) || TM_isUserTeam(comp, f.away))
            TM_setUserFixture(comp, index, 1);
    }
    // When several ties are filled in a row, the last one's round is what stays in the save block.
    TM_savePut16(TM_getSaveBlock(), TMSAVE_ROUND_CODE, g->playoffRound);
}

void advanceByRounds(ZDTM_COMP *comp, const TreeRounds &tree)
{
    // The round is worked out from the competition's current tie. A tie outside the tree, or in
    // its last round, has nothing to advance to.
    const int tie = comp->fixtureGroup;
    int round = -1;
    for (int r = 0; r < tree.rounds; r++)
        if (tie >= tree.start[r] && tie < tree.start[r + 1])
            round = r;
    if (round < 0 || round + 1 >= tree.rounds)
        return;
    // The next round is drawn as a whole, so a single unfinished tie holds everything back.
    for (int t = tree.start[round]; t < tree.start[round + 1]; t++)
        if (!tieDone(comp->stage.groups[t]))
            return;
    // Sixteen is enough for the widest round in kTrees, the first round of '@'.
    uint16_t winners[16];
    int n = 0;
    for (int t = tree.start[round]; t < tree.start[round + 1] && n < 16; t++)
        winners[n++] = tieWinner(comp, t);
    TM_advanceFortnight(TM_compCup(comp));
    // Winners are paired in tie order. In '>' the winners of ties 0 and 1 meet in tie 4, those of
    // 2 and 3 in tie 5; a winner left without an opponent would get TM_BYE.
    int next = 0;
    for (int t = tree.start[round + 1]; t < tree.start[round + 2] && next + 1 < n + 1; t++, next += 2)
        fillTie(comp, t, winners[next], next + 1 < n ? winners[next + 1] : (uint16_t)TM_BYE);
    TM_buildFixtureOrder(comp, 2);
}

// Type 28: each tie's partner and the tie the pair's winners go to.
bool pairOf(int code, int tie, int *partner, int *target)
{
    // Flipping the lowest bit swaps 0 with 1 and 2 with 3, which gives the partner in all three
    // layouts.
    if (code == '=') {
        if (tie > 1)
            return false;
        *partner = tie ^ 1;
        *target = 2;
        return true;
    }
    // Ties 2 and 3 lead to 4 + 1 = 5, and ties 4 and 5 lead to 6, the final, which has no target
    // of its own.
    if (code == '>') {
        if (tie > 5)
            return false;
        *partner = tie ^ 1;
        *target = 4 + tie / 2;
        return true;
    }
    // Any other code is handled as a tree with eight first-round ties: 0 and 1 lead to 8, 12 and
    // 13 to 14.
    if (tie > 13)
        return false;
    *partner = tie ^ 1;
    *target = 8 + tie / 2;
    return true;
}

void advanceByPairs(ZDTM_COMP *comp)
{
    const int tie = comp->fixtureGroup;
    int partner = 0, target = 0;
    if (!pairOf(comp->stage.treeSize, tie, &partner, &target) || target >= TM_GROUPS)
        return;
    ZDTM_STAGE &s = comp->stage;
    // Unlike the round lists, a pair moves on without waiting for the rest of its round. An active
    // target is left alone.
    if (s.groups[target].active || !tieDone(s.groups[tie]) || !tieDone(s.groups[partner]))
        return;
    // The partner's winner takes the first slot, so the order of the teams depends on which tie of
    // the pair is the current one.
    const uint16_t first = tieWinner(comp, partner);
    const uint16_t second = tieWinner(comp, tie);
    fillTie(comp, target, first, second);
    TM_buildFixtureOrder(comp, 2);
}

// Type 20 keeps something besides goals in the top bit: 0x83 reads as 3 there, but as 131 for
// other types.
int goalsOf(int type, uint8_t goals) { return type == 20 ? (goals & 0x7F) : goals; }

// Marks a fixture that is no longer needed with 255:255. Counting it as played is what lets
// tieDone accept the tie.
void cancel(ZDTM_GROUP *g, ZDTM_SCHEDULE *f)
{
    f->homeGoals = 255;
    f->awayGoals = 255;
    TM_setFixturePlayed(f, 1);
    g->fixturesPlayed++;
}

bool nationalSeason(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 20) || t == 25; }

// Stops at TM_USER_STATUS because the result indexes userTeamStatus.
int userIndex(const ZDTM_COMP *comp, uint16_t team)
{
    for (int i = 0; i < comp->userTeamCount && i < TM_USER_STATUS; i++)
        if (comp->userTeams[i] == team)
            return i;
    return -1;
}

// An empty storedTeam is 0 and never matches, not even when team is 0.
bool storedTeamOfAny(const ZDTM_CUP *cup, uint16_t team)
{
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++)
        if (cup->comps[c].storedTeam && cup->comps[c].storedTeam == team)
            return true;
    return false;
}

bool groupHolds(const ZDTM_GROUP &g, uint16_t team)
{
    for (int i = 0; i < g.teamCount && i < TM_GROUP_TEAMS; i++)
        if (g.teams[i] == team)
            return true;
    return false;
}

} // namespace

// For '>' this is 7 - 1 = 6. An unknown code gives -1, which must not be used as an index.
int TM_treeFinalTie(int code)
{
    const TreeRounds *t = treeOf(code);
    return t ? t->start[t->rounds] - 1 : -1;
}

int TM_isCancelledFixture(const ZDTM_SCHEDULE *f) { return f->homeGoals == 255 && f->awayGoals == 255; }

void TM_advanceTree(ZDTM_COMP *comp)
{
    ZDTM_STAGE &s = comp->stage;
    // Once every tie is filled there is nothing left to draw.
    if (s.stageType != TM_STAGE_TREE || s.groupCount >= s.treeGroups)
        return;
    const int type = TM_compCup(comp)->compType;
    if (type == 28) {
        advanceByPairs(comp);
        return;
    }
    if (!usesRoundLists(type))
        return;
    const TreeRounds *tree = treeOf(s.treeSize);
    if (tree)
        advanceByRounds(comp, *tree);
}

int TM_checkBestOfThree(ZDTM_COMP *comp)
{
    if (comp->stage.stageType != TM_STAGE_TREE)
        return 0;
    const int type = TM_compCup(comp)->compType;
    ZDTM_GROUP *g = &comp->stage.groups[comp->fixtureGroup];
    // Acts only at the moment two matches are played and a third exists. The answer 1 means the
    // competition is in a tree stage, not that a match was cancelled.
    if (g->fixturesPlayed != 2 || g->fixtureCount < 3 || g->firstFixture + 2 >= TM_FIXTURES)
        return 1;
    const ZDTM_SCHEDULE &f1 = comp->fixtures[g->firstFixture];
    const ZDTM_SCHEDULE &f2 = comp->fixtures[g->firstFixture + 1];
    // A 2:1 home win followed by 0:1 in the second match gives team A both wins, and the third
    // match is cancelled. A draw in either match keeps it.
    const int h1 = goalsOf(type, f1.homeGoals), a1 = goalsOf(type, f1.awayGoals);
    const int h2 = goalsOf(type, f2.homeGoals), a2 = goalsOf(type, f2.awayGoals);
    // Team A is the first match's home team and the second's away team.
    if ((h1 > a1 && a2 > h2) || (h1 < a1 && a2 < h2))
        cancel(g, &comp->fixtures[g->firstFixture + 2]);
    return 1;
}

int TM_checkReplay(ZDTM_COMP *comp)
{
    if (comp->stage.stageType != TM_STAGE_TREE)
        return 0;
    const int type = TM_compCup(comp)->compType;
    ZDTM_GROUP *g = &comp->stage.groups[comp->fixtureGroup];
    if (g->fixturesPlayed != 1 || g->fixtureCount < 2 || g->firstFixture + 1 >= TM_FIXTURES)
        return 1;
    const ZDTM_SCHEDULE &f1 = comp->fixtures[g->firstFixture];
    // A decided first match makes the second unnecessary; 1:1 leaves it to be played.
    if (goalsOf(type, f1.homeGoals) != goalsOf(type, f1.awayGoals))
        cancel(g, &comp->fixtures[g->firstFixture + 1]);
    return 1;
}

// The answer is inverted: 0 when the team holds, or can still reach, one of the listed positions,
// 1 when it cannot.
int TM_checkQualificationRule(ZDTM_COMP *comp, int group, uint16_t team, int list)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    if (!TM_teamTakesPart(cup, team))
        return 1;
    ZDTM_GROUP *g = &comp->stage.groups[group];
    const ZDTM_RULES &r = g->rules;
    const uint8_t *codes = nullptr;
    int count = 0;
    if (list == 0) {
        codes = r.advancePos;
        count = std::min<int>(r.advanceCount, TM_ADVANCE_RULES);
    } else if (list == 1) {
        codes = r.qualifyRules;
        count = std::min<int>(r.qualifyCount, TM_QUALIFY_RULES);
    } else {
        codes = &r.storePosition;
        count = r.storePosition ? 1 : 0;
    }
    int answer = 1;
    const bool complete = g->fixturesPlayed >= g->fixtureCount;
    for (int k = 0; k < count; k++) {
        const int code = codes[k];
        if (complete) {
            ZDTM_TEAMSTAT saved[TM_GROUP_TEAMS];
            // Ranking reorders the table in place, so it is saved and put back; the check leaves
            // the rows as they were.
            std::memcpy(saved, g->table, sizeof saved);
            TM_sortGroup(comp, g);
            if (TM_teamAtPosition(g, code) == team)
                answer = 0;
            std::memcpy(g->table, saved, sizeof saved);
        } else {
            // While matches remain, the row now at that position is the mark to reach. Codes that
            // point outside the table are skipped.
            const int at = code - 14;
            if (at < 0 || at >= g->teamCount || at >= TM_GROUP_TEAMS)
                continue;
            const ZDTM_TEAMSTAT *me = TM_findTeamStat(comp, g, team);
            if (!me)
                continue;
            const uint16_t leader = (uint16_t)g->table[at].points;
            // With 4 teams, 2 legs, 3 points a win, 4 played and 6 points, the most is (6 - 4) * 3
            // + 6 = 12. A mark of 12 still counts as reachable, since equal points are accepted
            // without looking at tie-breaks; 13 does not.
            const int most = ((g->teamCount - 1) * g->matchNum - me->played) * g->pointsWin + me->points;
            if (leader <= (uint16_t)most)
                answer = 0;
        }
    }
    return answer;
}

void TM_updateUserTeamStatus(ZDTM_COMP *comp, uint16_t team, int compIndex)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    const int u = userIndex(comp, team);
    if (u < 0)
        return;
    if (std::find(cup->teams, cup->teams + std::min<int>(cup->teamCount, TM_CONTEXT_TEAMS), team) ==
        cup->teams + std::min<int>(cup->teamCount, TM_CONTEXT_TEAMS))
        return;
    // A status already set is never cleared here, and a team stored by any competition of the cup
    // is not marked.
    if (storedTeamOfAny(cup, team) || comp->userTeamStatus[u])
        return;
    bool out = false;
    if (!TM_teamTakesPart(cup, team)) {
        out = true;
    } else {
        const ZDTM_STAGE &s = comp->stage;
        // Pairs can fill tie 9 before tie 8. With nine ties counted, groupCount alone would stop
        // the scan at index 8, so a tree uses treeGroups when that is larger.
        const int groups = std::min<int>(s.stageType == TM_STAGE_TREE ? std::max(s.treeGroups, s.groupCount)
                                                                      : s.groupCount,
                                         TM_GROUPS);
        bool found = false;
        // Runs backwards so that the latest group holding the team decides, not an earlier round
        // it has already left.
        for (int g = groups - 1; g >= 0 && !found; g--) {
            const ZDTM_GROUP &grp = s.groups[g];
            if (!groupHolds(grp, team))
                continue;
            if (s.stageType == TM_STAGE_TREE && !grp.active)
                continue;
            found = true;
            const ZDTM_RULES &r = grp.rules;
            // One reachable position in any of the three lists keeps the team in; a group with
            // none of these rules leaves it out.
            bool stillIn = false;
            if (r.advanceCount && !TM_checkQualificationRule(comp, g, team, 0))
                stillIn = true;
            if (r.qualifyCount && !TM_checkQualificationRule(comp, g, team, 1))
                stillIn = true;
            if (r.storePosition && !TM_checkQualificationRule(comp, g, team, 2))
                stillIn = true;
            out = !stillIn;
        }
        if (!found)
            out = true;
    }
    // An exception for national seasons: in competition index 2, at stage index 0 and with
    // continental status 2, a team listed in champsDirect is not marked as out.
    if (out && nationalSeason(cup->compType) && compIndex == 2 && TM_getContinentalStatus() == 2 &&
        comp->stageIndex == 0) {
        const TMSeason *season = TM_season();
        for (int i = 0; i < TMSEASON_DIRECT; i++)
            if (season->champsDirect[i] == team)
                out = false;
    }
    if (out)
        comp->userTeamStatus[u] = 1;
}

// The competition's index is passed along because the champsDirect exception depends on it.
void TM_updateAllUserTeamStatus(ZDTM_CUP *cup)
{
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++) {
        ZDTM_COMP *comp = TM_getComp(cup, c);
        for (int u = 0; u < comp->userTeamCount && u < TM_USER_STATUS; u++)
            TM_updateUserTeamStatus(comp, comp->userTeams[u], c);
    }
}

int TM_hasPlaceholder(ZDTM_CUP *, const ZDTM_SCHEDULE *f) { return f->home == TM_BYE || f->away == TM_BYE ? 1 : 0; }
