// Stage ends: advance rules, the type hooks, storage rules, seeding.
#include "tournament/tmstage.h"

#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmrandom.h"
#include "tournament/tmseason.h"
#include "tournament/tmtable.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstring>

namespace {

// Ends a stage of a competition by deciding which teams go on and where to. TM_applyAdvanceRules
// empties the advance list and refills it from each group's rules, so it has to run before a type
// hook that only appends. TM_runStageEndHook then picks one hook by competition type; the hooks
// read table places and either append entries, replace the list, or record teams as qualified.
// Storage rules hand teams to other competitions of the same cup, and the list can be shuffled or
// paired afterwards. The draws come from the cup's random sequence, so their number and order are
// part of the result.
constexpr int kPool = 125;
constexpr int kAfricaGroup = 136;
constexpr int kDirectGroup = 66;


// Type 12 is left out; type 20 passes this test, but TM_runStageEndHook gives it a hook of its own
// earlier in the chain.
bool seasonLeague(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 20) || t == 25; }

void addEntry(ZDTM_COMP *comp, uint16_t team, int dest, int position)
{
    // A full list drops the entry with a message and the caller is not told. Team 0 is not
    // filtered here, so callers that can meet an empty place must test for it.
    if (comp->advanceCount >= TM_ADVANCE) {
        PRINT_print(PRINT_ALERT, "TM: the advance list is full; team %u left out\n", team);
        return;
    }
    TMAdvanceEntry &e = comp->advanceList[comp->advanceCount++];
    e.team = team;
    e.dest = (uint8_t)dest;
    e.position = (uint8_t)position;
    e.placed = 0;
}

void qualify(ZDTM_COMP *comp, uint16_t team, int kind)
{
    // An empty place or a full list is skipped silently. Nothing checks for a team that is already
    // listed, so callers keep out the duplicates they expect.
    if (!team || comp->qualifiedCount >= TM_QUALIFIED)
        return;
    comp->qualified[comp->qualifiedCount] = team;
    comp->qualifiedKind[comp->qualifiedCount] = (uint8_t)kind;
    comp->qualifiedCount++;
}

uint16_t firstUser(const ZDTM_COMP *comp) { return comp->userTeamCount ? comp->userTeams[0] : 0; }

int groupsOf(const ZDTM_COMP *comp) { return std::min<int>(comp->stage.groupCount, TM_GROUPS); }

uint16_t place(ZDTM_COMP *comp, int g, int p)
{
    // Position codes start at 14, so p = 0 asks for code 14, the top place, and p = 4 for code 18,
    // the fifth.
    return g < TM_GROUPS ? TM_teamAtPosition(&comp->stage.groups[g], 14 + p) : 0;
}

void winnersQualify(ZDTM_COMP *comp, int kind)
{
    for (int g = 0; g < groupsOf(comp); g++)
        qualify(comp, place(comp, g, 0), kind);
}

// A table of rows taken from the stage's groups, ranked with the given rules.
struct RowTable {
    // Used as a scratch group so that rows from different groups can be ranked by TM_sortGroup.
    // Rows are copies, which leaves the stage's own tables untouched. Call add for each row, then
    // rank, then at; before rank, at gives the order of adding.
    ZDTM_GROUP g;
    explicit RowTable(const ZDTM_RULES &rules)
    {
        // The clearing has to come before the rules are copied in, or it would wipe them.
        std::memset(&g, 0, sizeof g);
        g.rules = rules;
    }
    void add(const ZDTM_TEAMSTAT *row)
    {
        // A null row, as rowAt gives for a missing place, is skipped, so callers can pass its
        // result straight in. Rows past TM_GROUP_TEAMS are dropped.
        if (row && g.teamCount < TM_GROUP_TEAMS) {
            g.teams[g.teamCount] = row->team;
            g.table[g.teamCount++] = *row;
        }
    }
    void rank(ZDTM_COMP *comp) { TM_sortGroup(comp, &g); }
    uint16_t at(int i) const { return i < g.teamCount ? g.table[i].team : 0; }
};

const ZDTM_TEAMSTAT *rowAt(ZDTM_COMP *comp, int g, int p)
{
    // Reads the table in its present order and does not check g, so the caller keeps g below the
    // group count and sorts first if the order may be stale.
    const ZDTM_GROUP &grp = comp->stage.groups[g];
    return p < grp.teamCount && p < TM_GROUP_TEAMS ? &grp.table[p] : nullptr;
}

int listGroup(int group, uint16_t *out, int room)
{
    // The query leaves its result in the shared team list, replacing what was there. The result is
    // cut to room, so out is never overrun.
    const int n = DB_listGroupTeams((uint32_t)group);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    const int take = std::min(n, room);
    for (int i = 0; i < take; i++)
        out[i] = (uint16_t)DB_listAt(list, i);
    return take;
}

} // namespace

void TM_applyAdvanceRules(ZDTM_CUP *, ZDTM_COMP *comp)
{
    if (comp->stage.stageType == TM_STAGE_TREE)
        return;
    // Entries added earlier are lost here.
    comp->advanceCount = 0;
    for (int g = 0; g < groupsOf(comp); g++) {
        const ZDTM_GROUP &grp = comp->stage.groups[g];
        const ZDTM_RULES &r = grp.rules;
        for (int k = 0; k < r.advanceCount && k < TM_ADVANCE_RULES; k++) {
            const int code = r.advancePos[k];
            // Destination code 49 means the pool, 125; other codes count from 90. A rule with
            // position code 15 and destination code 92 gives dest 2 and position 1.
            const int dest = r.advanceDest[k] == 49 ? kPool : r.advanceDest[k] - 90;
            addEntry(comp, TM_teamAtPosition(&grp, code), dest, code - 14);
        }
    }
}

void TM_seedConferencePlayoffs(ZDTM_CUP *, ZDTM_COMP *comp)
{
    if (comp->stage.stageType == TM_STAGE_TREE)
        return;
    TMSeason *season = TM_season();
    // At most three groups are used, because conferenceSeeds is filled four to a group: second
    // place in group 1 lands at index 5.
    const int groups = std::min(groupsOf(comp), 3);
    RowTable winners(comp->stage.groups[0].rules), others(comp->stage.groups[0].rules);
    for (int g = 0; g < groups; g++) {
        ZDTM_GROUP *grp = &comp->stage.groups[g];
        // rowAt reads rows by index, so the group must be in order before its rows are taken.
        TM_sortGroup(comp, grp);
        for (int p = 0; p < 4; p++)
            season->conferenceSeeds[g * 4 + p] = place(comp, g, p);
        winners.add(rowAt(comp, g, 0));
        for (int p = 1; p < 4; p++)
            others.add(rowAt(comp, g, p));
    }
    winners.rank(comp);
    others.rank(comp);
    // With three full groups the three winners take seeds 1 to 3 and the best five of the other
    // nine follow. Places that cannot be filled stay 0 and are still entered as team 0.
    uint16_t seeds[8] = {};
    int n = 0;
    for (int i = 0; i < winners.g.teamCount && n < 8; i++)
        seeds[n++] = winners.at(i);
    for (int i = 0; i < 5 && n < 8; i++)
        seeds[n++] = others.at(i);
    // The pairings replace whatever the advance rules put in the list.
    comp->advanceCount = 0;
    static const int kDest[4] = {0, 3, 2, 1};
    // Seed k meets seed 7 - k, counted from 0: the first and eighth go to dest 0, second and
    // seventh to 3, third and sixth to 2, fourth and fifth to 1.
    for (int k = 0; k < 4; k++) {
        addEntry(comp, seeds[k], kDest[k], 2);
        addEntry(comp, seeds[7 - k], kDest[k], 2);
    }
}

void TM_splitSeasonEnd(ZDTM_CUP *, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 0) {
        // When the first user team is in the top two of a group, the list is left as the rules
        // made it. Otherwise, or with no user team, the competition jumps to stage 1, marks it as
        // the last and falls through to the fixed list of ten.
        const uint16_t user = firstUser(comp);
        for (int g = 0; g < groupsOf(comp); g++)
            if (user && (place(comp, g, 0) == user || place(comp, g, 1) == user))
                return;
        comp->stageIndex = 1;
        comp->lastStageFlag = 1;
    } else if (comp->stageIndex != 1) {
        return;
    }
    comp->advanceCount = 0;
    // The position keeps the 14 offset here, unlike the entries of TM_applyAdvanceRules, so the
    // ten run from 14 to 23.
    for (int k = 0; k < 10; k++)
        addEntry(comp, TM_SPLIT_TEAMS[k], 0, 14 + k);
}

void TM_zoneEuropeEnd(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 0) {
        // Team 1335 qualifies outside the groups, except when it is the first user team.
        if (firstUser(comp) != 1335)
            qualify(comp, 1335, 1);
        winnersQualify(comp, 0);
        addEntry(comp, TM_PLAYOFF_EUROPE[TM_random(cup, "play-off opponent") & 3], 4, 1);
    } else if (comp->stageIndex == 1) {
        const int groups = groupsOf(comp);
        // The last group's winner gets kind 2 and the others kind 3; with five groups, groups 0 to
        // 3 give kind 3 and group 4 gives kind 2.
        for (int g = 0; g < groups; g++)
            qualify(comp, place(comp, g, 0), g == groups - 1 ? 2 : 3);
    }
}

void TM_zoneAsiaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 1) {
        // These two teams qualify outside the groups with kind 1; the one that is the first user
        // team is passed over.
        for (uint16_t team : {(uint16_t)1411, (uint16_t)974})
            if (firstUser(comp) != team)
                qualify(comp, team, 1);
        winnersQualify(comp, 0);
        addEntry(comp, TM_PLAYOFF_ASIA[TM_random(cup, "play-off opponent") & 3], 1, 1);
        // The bye fills position 0 of the same destination, opposite the drawn opponent at
        // position 1.
        addEntry(comp, TM_BYE, 1, 0);
    } else if (comp->stageIndex == 2) {
        // The place is taken from group index 2, so the stage must have its third group filled by
        // now.
        qualify(comp, place(comp, 2, 0), 2);
    }
}

void TM_zoneOceaniaEnd(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 0) {
        // Appends to the list without clearing it, so entries made by the advance rules stay.
        addEntry(comp, TM_PLAYOFF_OCEANIA[TM_random(cup, "play-off opponent") % 3], 1, 1);
        addEntry(comp, TM_BYE, 1, 0);
    } else if (comp->stageIndex == 1) {
        winnersQualify(comp, 0);
    }
}

void TM_zoneSouthAmericaEnd(ZDTM_CUP *, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 0) {
        for (int p = 0; p < 4; p++)
            qualify(comp, place(comp, 0, p), 0);
        const uint16_t fifth = place(comp, 0, 4);
        // The list is built anew: two fixed teams meet in dest 0, and the fifth-placed team is set
        // against a bye in dest 1. If there is no fifth team, a bye takes its place so that dest 1
        // still has both entries.
        comp->advanceCount = 0;
        addEntry(comp, TM_PLAYOFF_SOUTH_AMERICA[0], 0, 0);
        addEntry(comp, TM_PLAYOFF_SOUTH_AMERICA[1], 0, 1);
        addEntry(comp, fifth ? fifth : (uint16_t)TM_BYE, 1, 0);
        addEntry(comp, TM_BYE, 1, 1);
    } else if (comp->stageIndex == 1) {
        qualify(comp, place(comp, 2, 0), 2);
    }
}

void TM_zoneAfricaEnd(ZDTM_CUP *, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 0) {
        uint16_t first = 0;
        // Only the first team of the database group is wanted, so room is 1 and a result other
        // than 1 means the group is empty.
        if (listGroup(kAfricaGroup, &first, 1) == 1)
            addEntry(comp, first, 4, 1);
        else
            PRINT_print(PRINT_ALERT, "TM: database group %d has no team for the play-off\n", kAfricaGroup);
    } else if (comp->stageIndex == 1) {
        winnersQualify(comp, 0);
    }
}

void TM_zoneNorthAmericaEnd(ZDTM_CUP *, ZDTM_COMP *comp)
{
    if (comp->stageIndex == 1)
        for (int p = 0; p < 3; p++)
            qualify(comp, place(comp, 0, p), 0);
}

void TM_secondSeriesEnd(ZDTM_CUP *, ZDTM_COMP *comp)
{
    // Compares the second-placed rows of all groups under the rules of group 0. The best goes to
    // dest 2 and the next to dest 3; with a single group only dest 2 gets an entry.
    RowTable seconds(comp->stage.groups[0].rules);
    for (int g = 0; g < groupsOf(comp); g++)
        seconds.add(rowAt(comp, g, 1));
    seconds.rank(comp);
    if (seconds.g.teamCount > 0)
        addEntry(comp, seconds.at(0), 2, 2);
    if (seconds.g.teamCount > 1)
        addEntry(comp, seconds.at(1), 3, 2);
}

void TM_type29End(ZDTM_CUP *, ZDTM_COMP *comp)
{
    ZDTM_RULES rules{};
    // Tie-breakers apply in this order, in place of the groups' own rules.
    const uint8_t kRules[5] = {28, 27, 22, 24, 32};
    rules.tieBreakerCount = 5;
    std::copy(kRules, kRules + 5, rules.tieBreakers);
    RowTable table(rules);
    // Stops at five rows over all groups: two groups of four give four rows from group 0 and one
    // from group 1.
    for (int g = 0; g < groupsOf(comp) && table.g.teamCount < 5; g++)
        for (int p = 0; p < comp->stage.groups[g].teamCount && table.g.teamCount < 5; p++)
            table.add(rowAt(comp, g, p));
    table.rank(comp);
    for (int i = 0; i < 2 && i < table.g.teamCount; i++)
        addEntry(comp, table.at(i), kPool, 0);
}

void TM_drawChampionsCupEntrants(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    // Drawn before the stage test, so a call takes a number from the cup's sequence even when it
    // adds nothing. Moving it below would shift every later draw.
    const uint16_t first = TM_random(cup, "cup entrants");
    if (comp->stageIndex != 0)
        return;
    const TMSeason *season = TM_season();
    uint16_t entrants[TMSEASON_DIRECT] = {};
    int n;
    // Later seasons use the entrants kept in the season record; season 0 has none yet and starts
    // from the database group.
    if (season->seasonNumber != 0) {
        n = TMSEASON_DIRECT;
        std::copy(season->champsDirect, season->champsDirect + TMSEASON_DIRECT, entrants);
    } else {
        n = listGroup(kDirectGroup, entrants, TMSEASON_DIRECT);
        // Returning here also keeps the % n below from dividing by zero.
        if (n == 0) {
            PRINT_print(PRINT_ALERT, "TM: database group %d lists no direct entrants\n", kDirectGroup);
            return;
        }
        const uint16_t club = season->userClub;
        // The user's club replaces a drawn entrant only if it is entitled to direct entry and not
        // listed already. With first = 35 and n = 32 it takes slot 3.
        if (club && season->directEntry && std::find(entrants, entrants + n, club) == entrants + n)
            entrants[first % n] = club;
        for (int k = 0; k < season->forcedDirectCount && k < TMSEASON_FORCED; k++)
            entrants[TM_random(cup, "cup entrants forced") % n] = season->forcedDirect[k];
    }
    for (int i = 0; i < n; i++)
        if (entrants[i])
            addEntry(comp, entrants[i], kPool, 0);
}

void TM_runStageEndHook(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    const int t = cup->compType;
    const int stage = comp->stageIndex;
    // The first match wins, so the order matters: type 20 must be tested before the seasonLeague
    // branch. For type 37 at stages 1 and 2 the call adds no entrants but still takes one random
    // number.
    if (t == 12 || t == 57)
        TM_seedConferencePlayoffs(cup, comp);
    else if (t == 20)
        TM_splitSeasonEnd(cup, comp);
    else if (t == 38)
        TM_zoneEuropeEnd(cup, comp);
    else if (t == 39)
        TM_zoneAsiaEnd(cup, comp);
    else if (t == 41)
        TM_zoneOceaniaEnd(cup, comp);
    else if (t == 42)
        TM_zoneSouthAmericaEnd(cup, comp);
    else if (t == 40)
        TM_zoneAfricaEnd(cup, comp);
    else if (t == 43)
        TM_zoneNorthAmericaEnd(cup, comp);
    else if (t == 53 || t == 50)
        TM_secondSeriesEnd(cup, comp);
    else if (t == 29 && stage == 1)
        TM_type29End(cup, comp);
    else if (t == 37 && stage <= 2)
        TM_drawChampionsCupEntrants(cup, comp);
    else if (seasonLeague(t) && t != 12 && TM_getContinentalStatus() == 2 && stage == 0)
        TM_drawChampionsCupEntrants(cup, comp);
}

void TM_applyStorageRules(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    for (int g = 0; g < groupsOf(comp); g++) {
        const ZDTM_GROUP &grp = comp->stage.groups[g];
        // Store position 0 means the group has no storage rule. If two groups name the same
        // competition, the later group's team remains.
        if (!grp.rules.storePosition)
            continue;
        const int target = grp.rules.storeComp;
        if (target >= TM_COMPS)
            continue;
        cup->comps[target].storedTeam = TM_teamAtPosition(&grp, grp.rules.storePosition);
    }
}

void TM_shuffleAdvanceList(ZDTM_COMP *comp)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    const int n = std::min<int>(comp->advanceCount, TM_ADVANCE);
    for (int k = 0; k < 50; k++) {
        // Both numbers are drawn even for an empty list, so each call uses 100 draws whatever the
        // list holds; the test on n only guards the remainder.
        const uint16_t a = TM_random(cup, "advance shuffle a");
        const uint16_t b = TM_random(cup, "advance shuffle b");
        if (n > 0)
            std::swap(comp->advanceList[a % n], comp->advanceList[b % n]);
    }
}

void TM_seedAdvanceList(ZDTM_COMP *comp)
{
    const int n = std::min<int>(comp->advanceCount, TM_ADVANCE);
    TMAdvanceEntry *list = comp->advanceList;
    // The stable sort keeps entries of equal position in list order, so the pairing is repeatable.
    std::stable_sort(list, list + n,
                     [](const TMAdvanceEntry &a, const TMAdvanceEntry &b) { return a.position > b.position; });
    TMAdvanceEntry paired[TM_ADVANCE];
    int k = 0;
    // Five sorted entries A B C D E become A E B D C; with an odd count the middle one ends up
    // last and alone.
    for (int i = 0; k < n; i++) {
        paired[k++] = list[i];
        if (k < n)
            paired[k++] = list[n - 1 - i];
    }
    std::copy(paired, paired + n, list);
}

int TM_userTeamAdvancing(ZDTM_COMP *comp)
{
    for (int i = 0; i < comp->advanceCount && i < TM_ADVANCE; i++)
        if (TM_isUserTeam(comp, comp->advanceList[i].team))
            return 1;
    // Reading the answer can change state: an extra step is spent only when no user team was
    // found. With extraSteps at 2, two such calls give 1 and the third gives 0.
    if (comp->extraSteps) {
        comp->extraSteps--;
        return 1;
    }
    return 0;
}
