// Commands and queries of the running competition.
#include "tournament/tmquery.h"

#include "tournament/tm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmresult.h"
#include "tournament/tmtable.h"
#include "tournament/tmtree.h"
#include "tournament/tmcalendar.h"
#include "tournament/tmseason.h"

#include <algorithm>
#include <cstring>

namespace {

// Ranks the final group's table first, because TM_teamAtPosition reads whatever order the table is
// in. Asking for a winner or runner-up therefore writes to the competition, and a missing final
// group gives 0.
uint16_t finalPlace(ZDTM_CUP *cup, int n, int place)
{
    const int g = TM_finalGroup(cup, n);
    if (g < 0)
        return 0;
    ZDTM_COMP *comp = TM_getComp(cup, n);
    TM_sortGroup(comp, &comp->stage.groups[g]);
    return TM_teamAtPosition(&comp->stage.groups[g], 14 + place);
}

} // namespace

void TM_advance(ZDTM_CUP *cup)
{
    if (TM_runsBySteps(cup->compType))
        TM_advanceStep(cup);
}

void TM_runExtraSteps(ZDTM_CUP *cup)
{
    if (cup->compType != 43)
        return;
    // The count is read once, so a step that changes extraSteps does not alter how many passes
    // this call makes.
    const int n = cup->comps[0].extraSteps;
    for (int k = 0; k < n; k++) {
        TM_advanceStep(cup);
        if (cup->stageStop) {
            // The stop has to be cleared before the second step. A stop raised by that second step
            // stays set, and after the last pass the caller finds it.
            cup->stageStop = 0;
            TM_advanceStep(cup);
        }
    }
}

void TM_clearStageStop(ZDTM_CUP *cup) { cup->stageStop = 0; }
int TM_stageStopped(const ZDTM_CUP *cup) { return cup->stageStop; }
int TM_isFinished(const ZDTM_CUP *cup) { return cup->finished; }

// The curFixtureComp and curFixtureIndex pair only tells whether a fixture has been chosen yet.
// The fixture itself comes from curComp and that competition's own curFixture, and the pointer
// leads into the cup's storage, not to a copy.
ZDTM_SCHEDULE *TM_getCurrentFixture(ZDTM_CUP *cup)
{
    if (cup->curFixtureComp < 0 || cup->curFixtureIndex < 0)
        return nullptr;
    ZDTM_COMP *comp = TM_getComp(cup, cup->curComp);
    return comp ? &comp->fixtures[comp->curFixture] : nullptr;
}

// The codes are characters and not consecutive: ':' lies between '9' and ';' and gives 0 like
// other unlisted codes. A curComp out of range falls back to competition 0.
int TM_getPlayoffRound(ZDTM_CUP *cup)
{
    const ZDTM_COMP &comp = cup->comps[cup->curComp < TM_COMPS ? cup->curComp : 0];
    switch (comp.stage.groups[comp.fixtureGroup % TM_GROUPS].playoffRound) {
    case '6': return 1;
    case '7': return 2;
    case '8': return 3;
    case '9': return 4;
    case ';': return 5;
    default: return 0;
    }
}

// Makes at most one step to reach an unplayed user fixture, then hands that fixture to
// TM_applyUserResult. It does nothing while a stage stop is pending, so the stop must be cleared
// first.
void TM_finishUserFixture(ZDTM_CUP *cup)
{
    if (cup->stageStop)
        return;
    // Taken before the step, since the step can move the current fixture into another round.
    const int round = TM_getPlayoffRound(cup);
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
    if ((!f || !TM_fixtureIsUser(f) || TM_fixturePlayed(f)) && TM_runsBySteps(cup->compType))
        TM_advanceStep(cup);
    if (cup->stageStop || cup->finished)
        return;
    // Fetched again because the step may have changed the current fixture; the earlier pointer
    // could name the one before it.
    f = TM_getCurrentFixture(cup);
    if (!f || !TM_fixtureIsUser(f) || TM_fixturePlayed(f))
        return;
    // In a tree, a changed round means the step has gone past the round the call began in, so the
    // new fixture is left unsettled.
    if (cup->comps[0].stage.stageType == TM_STAGE_TREE && TM_getPlayoffRound(cup) != round)
        return;
    TM_applyUserResult(cup);
}

// Outside a tree the answer is group 0 for any valid n, whatever the number of groups. -1 comes
// from a bad n here, and callers treat any negative index as no final.
int TM_finalGroup(ZDTM_CUP *cup, int n)
{
    if (n < 0 || n >= TM_COMPS)
        return -1;
    const ZDTM_STAGE &s = cup->comps[n].stage;
    if (s.stageType != TM_STAGE_TREE)
        return 0;
    return TM_treeFinalTie(s.treeSize);
}

uint16_t TM_getWinner(ZDTM_CUP *cup, int n) { return finalPlace(cup, n, 0); }
uint16_t TM_getRunnerUp(ZDTM_CUP *cup, int n) { return finalPlace(cup, n, 1); }

namespace {

ZDTM_COMP *compAt(ZDTM_CUP *cup, int n) { return cup && n >= 0 && n < TM_COMPS ? &cup->comps[n] : nullptr; }

// The top bit of each goal byte is masked off before comparing. A team that is not the home side
// is taken as the away side, so the caller must first check that it plays in the fixture.
int outcomePoints(const ZDTM_SCHEDULE &f, uint16_t team)
{
    const int h = f.homeGoals & 0x7F, a = f.awayGoals & 0x7F;
    const int mine = f.home == team ? h : a, theirs = f.home == team ? a : h;
    return mine > theirs ? 3 : mine == theirs ? 1 : 0;
}

// Bracket-screen slots to ties by tree size code: table A, then table B.
struct BracketTable {
    // Compared with the stage's treeSize. Code 'A' has no row, so a stage of that size has no
    // bracket slots even though TM_getTreeSizeIndex answers 5 for it.
    char code;
    // Number of slots in use in both tables. The last of them repeats tie 0, while the slots
    // before it name each tie once: size '=' has ties 0, 2, 1 and then 0 again.
    int count;
    uint8_t a[32];
    uint8_t b[32];
};
const BracketTable kBrackets[] = {
    {'=', 4, {0, 2, 1, 0}, {0, 2, 1, 0}},
    {'>', 8, {0, 1, 5, 6, 2, 4, 3, 0}, {0, 1, 4, 6, 5, 2, 3, 0}},
    {'?', 16, {0, 1, 2, 3, 11, 12, 13, 14, 4, 5, 9, 10, 6, 8, 7, 0}, {0, 1, 2, 3, 8, 9, 12, 14, 13, 10, 11, 4, 5, 6, 7, 0}},
    {'@',
     32,
     {0, 1, 2, 3, 4, 5, 6, 7, 23, 24, 25, 26, 27, 28, 29, 30, 8, 9, 10, 11, 19, 20, 21, 22, 12, 13, 17, 18, 14, 16, 15, 0},
     {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 24, 25, 28, 30, 29, 26, 27, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15,
      0}},
    {'D', 22, {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 6, 7, 8, 12, 13, 14, 9, 10, 11, 0},
     {0, 1, 2, 3, 4, 5, 12, 13, 14, 18, 19, 20, 15, 16, 17, 6, 7, 8, 9, 10, 11, 0}},
};

// The tie at a bracket slot by table A (b false) or B; -1 when none.
int bracketTie(ZDTM_CUP *cup, int n, int slot, bool b)
{
    // A tie of 0 or more proves that cup and n are valid, which lets the callers index
    // cup->comps[n] without checking again.
    const ZDTM_COMP *comp = compAt(cup, n);
    if (!comp)
        return -1;
    for (const BracketTable &t : kBrackets)
        if (t.code == (char)comp->stage.treeSize)
            return slot >= 0 && slot < t.count ? (b ? t.b : t.a)[slot] : -1;
    return -1;
}

// Shifts a date back by n days within the calendar of month lengths.
void moveBack(int &month, int &day, int &year, int n, bool leapFebruary)
{
    // Borrows from one month at most, so n must be small. Going back 2 from 1 May gives day -1,
    // shortBy 2 and the last day of April less one, 29 April.
    day -= n;
    if (day >= 1)
        return;
    const int shortBy = 1 - day; // 1 when the day went to 0, 2 when one further
    month = month == 1 ? 12 : month - 1;
    if (month == 12)
        year--;
    // TM_monthLength counts months from 0, hence month - 1.
    const int length = month == 2 && leapFebruary ? 29 : TM_monthLength(month - 1);
    day = length - (shortBy - 1);
}

} // namespace

int TM_isDomesticLeagueType(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 19) || t == 25 || t == 26; }
int TM_getCurrentComp(ZDTM_CUP *cup) { return cup ? cup->curComp : 0; }
int TM_getCompRound(ZDTM_CUP *cup, int n) { return compAt(cup, n) ? compAt(cup, n)->stageIndex : 0; }
int TM_getCompDbGroup(ZDTM_CUP *cup) { return cup ? cup->comps[0].dbGroup : 0; }

int TM_compHasTeam(ZDTM_CUP *cup, int n, uint16_t team)
{
    const ZDTM_COMP *comp = compAt(cup, n);
    // Team 0 stands for no team and is refused before the lookup, so an empty slot never counts as
    // a user team.
    return comp && team && TM_isUserTeam(comp, team) ? 1 : 0;
}

int TM_getGroupCount(ZDTM_CUP *cup, int n) { return compAt(cup, n) ? compAt(cup, n)->stage.groupCount : 0; }

ZDTM_GROUP *TM_getGroup(ZDTM_CUP *cup, int n, int g)
{
    ZDTM_COMP *comp = compAt(cup, n);
    // The limit is the array size, not groupCount, so a group the stage does not use can still be
    // returned.
    return comp && g >= 0 && g < TM_GROUPS ? &comp->stage.groups[g] : nullptr;
}

int TM_getGroupTeamCount(ZDTM_CUP *cup, int n, int g)
{
    const ZDTM_GROUP *group = TM_getGroup(cup, n, g);
    return group ? group->teamCount : 0;
}

uint16_t TM_getGroupTeam(ZDTM_CUP *cup, int n, int g, int i)
{
    const ZDTM_GROUP *group = TM_getGroup(cup, n, g);
    // The limit is the slot count, not teamCount, so slots past the group's teams can be read too.
    return group && i >= 0 && i < TM_GROUP_TEAMS ? group->teams[i] : 0;
}

ZDTM_TEAMSTAT *TM_getTeamStat(ZDTM_CUP *cup, int n, int g, int i)
{
    ZDTM_GROUP *group = TM_getGroup(cup, n, g);
    return group && i >= 0 && i < TM_GROUP_TEAMS ? &group->table[i] : nullptr;
}

int TM_getTreeSizeIndex(ZDTM_CUP *cup, int n)
{
    const ZDTM_COMP *comp = compAt(cup, n);
    switch (comp ? comp->stage.treeSize : 0) {
    case '=': return 1;
    case '>': return 2;
    case '?': return 3;
    case '@': return 4;
    case 'A': return 5;
    case 'D': return 6;
    default: return 0;
    }
}

int TM_isBracketStage(ZDTM_CUP *cup)
{
    if (!cup)
        return 0;
    const int t = cup->compType, s = cup->comps[0].stageIndex;
    // The bracket starts at stage index 1 for types 38, 41 and 42, but at index 2 for type 39.
    return ((t == 38 && s >= 1) || (t == 39 && s >= 2) || ((t == 41 || t == 42) && s >= 1)) ? 1 : 0;
}

int TM_inPlayoffs12(ZDTM_CUP *cup)
{
    return cup && cup->compType == 12 && cup->comps[0].stage.stageType == TM_STAGE_TREE ? 1 : 0;
}

int TM_inPlayoffs20(ZDTM_CUP *cup)
{
    return cup && cup->compType == 20 && cup->comps[0].stage.stageType == TM_STAGE_TREE ? 1 : 0;
}

int TM_getUserGroup12(ZDTM_CUP *cup)
{
    if (!cup || cup->compType != 12 || !cup->comps[0].userTeamCount)
        return 0;
    const ZDTM_COMP &comp = cup->comps[0];
    int found = 0;
    for (int g = 0; g < comp.stage.groupCount && g < TM_GROUPS; g++)
        for (int i = 0; i < comp.stage.groups[g].teamCount && i < TM_GROUP_TEAMS; i++)
            if (comp.stage.groups[g].teams[i] == comp.userTeams[0])
                found = g;
    return found;
}

ZDTM_SCHEDULE *TM_getNextFixture(ZDTM_CUP *cup)
{
    TM_findNextFixture(cup);
    return TM_getCurrentFixture(cup);
}

// Runs the real search and then puts back what it moved: the current competition, the fixture
// pair, and the fixture, group and group cursors of each competition. If the search comes to
// change another field, that field must be kept here as well.
ZDTM_SCHEDULE *TM_peekNextFixture(ZDTM_CUP *cup)
{
    if (!cup)
        return nullptr;
    struct Kept {
        uint16_t curFixture, fixtureGroup;
        uint16_t cursors[TM_GROUPS];
    } kept[TM_COMPS];
    const uint16_t curComp = cup->curComp;
    const int16_t fixtureComp = cup->curFixtureComp, fixtureIndex = cup->curFixtureIndex;
    for (int c = 0; c < TM_COMPS; c++) {
        kept[c].curFixture = cup->comps[c].curFixture;
        kept[c].fixtureGroup = cup->comps[c].fixtureGroup;
        for (int g = 0; g < TM_GROUPS; g++)
            kept[c].cursors[g] = cup->comps[c].stage.groups[g].cursor;
    }
    // The pointer is worked out while the search's cursors are still in place, so restoring them
    // afterwards does not change which fixture it names.
    ZDTM_SCHEDULE *next = TM_getNextFixture(cup);
    cup->curComp = curComp;
    cup->curFixtureComp = fixtureComp;
    cup->curFixtureIndex = fixtureIndex;
    for (int c = 0; c < TM_COMPS; c++) {
        cup->comps[c].curFixture = kept[c].curFixture;
        cup->comps[c].fixtureGroup = kept[c].fixtureGroup;
        for (int g = 0; g < TM_GROUPS; g++)
            cup->comps[c].stage.groups[g].cursor = kept[c].cursors[g];
    }
    return next;
}

ZDTM_SCHEDULE *TM_getFixture(ZDTM_CUP *cup, int n, int i)
{
    ZDTM_COMP *comp = compAt(cup, n);
    if (!comp || i < 0 || i >= comp->fixtureOrderCount || i >= TM_FIXTURES)
        return nullptr;
    // Position i is a place in date order; fixtureOrder turns it into an index into the fixtures
    // array.
    const int index = comp->fixtureOrder[i];
    return index < TM_FIXTURES ? &comp->fixtures[index] : nullptr;
}

int TM_getOrderedFixtureTotal(ZDTM_CUP *cup)
{
    int total = 0;
    // The null test sits in the loop condition, so a null cup gives a total of 0.
    for (int c = 0; cup && c < cup->compCount && c < TM_COMPS; c++)
        total += cup->comps[c].fixtureOrderCount;
    return total;
}

// Works on copies and leaves the stored fixture alone. Years are small numbers counted within the
// competition, not calendar years. Other types, a null cup or a month outside 1-12 give the stored
// date, and a null output pointer is skipped.
void TM_getFixtureDate(ZDTM_CUP *cup, const ZDTM_SCHEDULE *fixture, int *month, int *day, int *year)
{
    int m = TM_fixtureMonth(fixture), d = TM_fixtureDay(fixture), y = TM_fixtureYear(fixture);
    const int type = cup ? cup->compType : 0;
    const int seasons = TM_season()->seasonNumber;
    if (type >= 5 && type <= 26 && type != 21 && type != 22 && type != 23 && type != 24 && seasons > 0 && m >= 1 &&
        m <= 12) {
        // Each later season starts on the same weekday: the date moves back
        // a day a season (two across a leap day).
        static const uint8_t kEarly[13] = {1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1};
        static const uint8_t kLate[13] = {1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1};
        // A stored year of 2 starts one place further along the shift tables.
        const int own = y == 2 ? 1 : 0;
        // With 3 seasons, 10 March of year 1 moves back 1, 1 and 2 days to 6 March, and adding the
        // seasons makes it year 4.
        for (int k = 0; k < seasons; k++) {
            const int at = std::min(12, k + own);
            // The table is chosen again on each pass, since an earlier pass may have moved the
            // date into another month. Places past 12 reuse the last entry.
            const int shift = m <= 2 ? kEarly[at] : kLate[at];
            const bool leap = k == 1;
            const int before = d - shift;
            if (before >= 1) {
                d = before;
            } else if (before == 0) {
                // The year is lowered before the month changes, because the test needs the old
                // month.
                y -= m == 1 ? 1 : 0;
                m = m == 1 ? 12 : m - 1;
                d = m == 2 && leap ? 29 : TM_monthLength(m - 1);
            } else {
                const bool toLeapDay = m == 3 && leap;
                y -= m == 1 ? 1 : 0;
                m = m == 1 ? 12 : m - 1;
                d = toLeapDay ? 29 : TM_monthLength(m - 1) - 1;
            }
        }
        y += seasons;
    } else if (type == 47 && m >= 1 && m <= 12) {
        // moveBack lowers this copy when it crosses into December, and the result is one more than
        // it. 1 January of year 0 goes back 2 days to 30 December of year -1, shown as year 0.
        int shiftedYear = y;
        if (y == 0)
            moveBack(m, d, shiftedYear, m <= 2 ? 2 : 1, false);
        else
            moveBack(m, d, shiftedYear, 1, false);
        y = y + 1 + (shiftedYear - y);
    }
    if (month)
        *month = m;
    if (day)
        *day = d;
    if (year)
        *year = y;
}

void TM_getFormResults(ZDTM_CUP *cup, uint16_t team, int count, int32_t *out)
{
    for (int i = 0; i < count; i++)
        out[i] = -1;
    ZDTM_COMP *comp = compAt(cup, 0);
    if (!comp || count <= 0)
        return;
    // Stays -1 when the current fixture is not in the order list; the backward walk then never
    // starts and the results keep their -1.
    int at = -1;
    for (int i = 0; i < comp->fixtureOrderCount && i < TM_FIXTURES; i++)
        if (comp->fixtureOrder[i] == comp->curFixture)
            at = i;
    int found = 0;
    for (int i = at - 1; i >= 0 && found < count; i--) {
        const ZDTM_SCHEDULE &f = comp->fixtures[comp->fixtureOrder[i] % TM_FIXTURES];
        // Unplayed and cancelled fixtures are passed over without using up a place, so the walk
        // continues further back until count results are found.
        if ((f.home == team || f.away == team) && TM_fixturePlayed(&f) && !TM_isCancelledFixture(&f))
            out[found++] = outcomePoints(f, team);
    }
}

int TM_getFormPoints(ZDTM_CUP *cup, uint16_t team, int count)
{
    // 64 is the size of the local buffer, so a larger request is refused, not shortened.
    if (count <= 0 || count > 64)
        return -1;
    int32_t results[64];
    TM_getFormResults(cup, team, count, results);
    int points = 0;
    for (int i = 0; i < count; i++) {
        // One missing result voids the sum: a team with 4 played fixtures gets -1 when 5 are asked
        // for. A win, a draw and a loss give 4.
        if (results[i] < 0)
            return -1;
        points += results[i];
    }
    return points;
}

// Fills out[0] to out[5] with places counted from 0. Without a current fixture, or with a null
// out, nothing is written, so the caller must set its own defaults.
void TM_predictTablePositions(ZDTM_CUP *cup, int32_t *out, int side)
{
    const ZDTM_SCHEDULE *f = cup ? TM_getCurrentFixture(cup) : nullptr;
    if (!f || !out)
        return;
    ZDTM_COMP *comp = TM_getComp(cup, cup->curComp);
    ZDTM_GROUP &group = comp->stage.groups[comp->fixtureGroup % TM_GROUPS];
    const uint16_t team = side == 0 ? f->home : f->away, opponent = side == 0 ? f->away : f->home;
    const ZDTM_TEAMSTAT *own = TM_findTeamStat(comp, &group, team);
    const int played = own ? own->played : 0;
    // Before about half the matches the full range is given without any calculation: last place as
    // worst, first as best. With 20 teams and matchNum 2 the limit is 2 * 19 / 2 - 1 = 18 matches
    // played.
    if (group.teamCount >= 5 && played < (group.matchNum * (group.teamCount - 1)) / 2 - 1) {
        out[0] = out[1] = out[2] = group.teamCount - 1;
        out[3] = out[4] = out[5] = 0;
        return;
    }
    // Win, loss, draw: the team's points and the opponent's.
    const int teamPoints[3] = {group.pointsWin, group.pointsLose, group.pointsDraw};
    // Lines up with teamPoints entry by entry, so the opponent gets a loss's points where the team
    // gets a win's.
    const int otherPoints[3] = {group.pointsLose, group.pointsWin, group.pointsDraw};
    for (int view = 0; view < 2; view++)
        for (int c = 0; c < 3; c++) {
            // A fresh copy for each of the six cases keeps one outcome's points out of the next
            // and leaves the real table untouched.
            ZDTM_GROUP copy = group;
            ZDTM_TEAMSTAT *mine = TM_findTeamStat(comp, &copy, team);
            ZDTM_TEAMSTAT *theirs = TM_findTeamStat(comp, &copy, opponent);
            if (mine) {
                mine->points = (int16_t)(mine->points + teamPoints[c]);
                mine->played++;
            }
            if (theirs) {
                theirs->points = (int16_t)(theirs->points + otherPoints[c]);
                theirs->played++;
            }
            // The match itself is counted: the rest of the group plays out.
            ZDTM_SCHEDULE *current = &comp->fixtures[comp->curFixture];
            // The group is a copy but the fixture is the real one, so its flags are saved and must
            // be put back before the next case or the match would remain marked as played.
            const uint8_t flags = current->flags;
            TM_setFixturePlayed(current, 1);
            const int place = view == 0 ? TM_worstPosition(cup, comp, &copy, team)
                                        : TM_bestPosition(cup, comp, &copy, team);
            current->flags = flags;
            // The worst places go to 0-2 and the best to 3-5; the best place after a loss is
            // out[4].
            out[view * 3 + c] = place;
        }
}

// A slot without a tie also gives 0, so the caller cannot tell it from tie 0.
int TM_getBracketTie(ZDTM_CUP *cup, int n, int slot) { return std::max(0, bracketTie(cup, n, slot, false)); }

int TM_isBracketTieInUse(ZDTM_CUP *cup, int n, int slot)
{
    // This reads table B, while the other bracket queries read table A. The same slot can mean
    // different ties: for size '>' slot 2 is tie 4 here and tie 5 there.
    const int tie = bracketTie(cup, n, slot, true);
    return tie >= 0 ? cup->comps[n].stage.groups[tie].active : 0;
}

int TM_getBracketTieFixtureCount(ZDTM_CUP *cup, int n, int slot)
{
    const int tie = bracketTie(cup, n, slot, false);
    return tie >= 0 ? cup->comps[n].stage.groups[tie].fixtureCount & 0xFF : 0;
}

ZDTM_SCHEDULE *TM_getBracketTieFixture(ZDTM_CUP *cup, int n, int slot, int k)
{
    const int tie = bracketTie(cup, n, slot, false);
    if (tie < 0)
        return nullptr;
    ZDTM_COMP &comp = cup->comps[n];
    const ZDTM_GROUP &g = comp.stage.groups[tie];
    // A tie's fixtures lie side by side from fixtureBase, so both k and the resulting index are
    // checked. With base 40 and two fixtures, k may be 0 or 1, giving 40 or 41.
    if (k < 0 || k >= g.fixtureCount || g.fixtureBase < 0 || g.fixtureBase + k >= TM_FIXTURES)
        return nullptr;
    return &comp.fixtures[g.fixtureBase + k];
}

int TM_userWonType20(ZDTM_CUP *cup)
{
    // The answer is 1 only while the stage stop is set, so ask before TM_clearStageStop is called.
    if (!cup || cup->compType != 20 || !cup->stageStop || !cup->comps[0].userTeamCount)
        return 0;
    return TM_getWinner(cup, 0) == cup->comps[0].userTeams[0] ? 1 : 0;
}

int TM_getQualifiedCount(ZDTM_CUP *cup, int n)
{
    const ZDTM_COMP *comp = compAt(cup, n);
    return comp ? std::min<int>(comp->qualifiedCount, TM_QUALIFIED) : 0;
}

uint16_t TM_getQualifiedTeam(ZDTM_CUP *cup, int n, int i)
{
    // A bad n or a null cup gives a count of 0, so the range test fails before the cup is read.
    return i >= 0 && i < TM_getQualifiedCount(cup, n) ? cup->comps[n].qualified[i] : 0;
}

int TM_isQualified(ZDTM_CUP *cup, int n, uint16_t team)
{
    for (int i = 0; i < TM_getQualifiedCount(cup, n); i++)
        if (cup->comps[n].qualified[i] == team)
            return 1;
    return 0;
}

void TM_copyQualifiedList(ZDTM_CUP *cup, uint8_t *out)
{
    // Clearing the whole block first makes the entries past the count 0. The buffer must hold all
    // 194 bytes even when the list is empty.
    std::memset(out, 0, TM_QUALIFIED_COPY_BYTES);
    const int n = TM_getQualifiedCount(cup, 0);
    out[0] = (uint8_t)n;
    out[1] = (uint8_t)(n >> 8);
    for (int i = 0; i < n; i++) {
        // Entry 3 puts its id in bytes 8 and 9, low byte first, and its kind in byte 133. The
        // fixed offsets hold only while TM_QUALIFIED is at most 64.
        out[2 + 2 * i] = (uint8_t)cup->comps[0].qualified[i];
        out[3 + 2 * i] = (uint8_t)(cup->comps[0].qualified[i] >> 8);
        out[2 + 128 + i] = cup->comps[0].qualifiedKind[i];
    }
}
