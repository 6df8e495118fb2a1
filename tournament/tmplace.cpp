// Pot strengths, the weighted count and the team index.
#include "tournament/tmplace.h"

#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmcreate.h"
#include "tournament/tmfixture.h"
#include "tournament/tmrandom.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The index's order is part of its meaning: a team's position is also its bit number in the save
// block's seen flags. TM_buildTeamIndex refills the array, so positions hold only until the next
// build and depend on the order in which teams are added.
uint16_t g_index[TM_INDEX_TEAMS];
int g_indexCount = 0;

// Appends a team at the next position. Team 0 and TM_BYE are places without a team and get no
// position. With unique set, a team already listed keeps its first position; when the array is
// full, the team is reported and dropped.
void addIndex(uint16_t team, bool unique)
{
    if (team == 0 || team == TM_BYE)
        return;
    if (unique)
        for (int i = 0; i < g_indexCount; i++)
            if (g_index[i] == team)
                return;
    if (g_indexCount >= TM_INDEX_TEAMS) {
        PRINT_print(PRINT_ALERT, "TM: the team index is full at %d teams; team %u left out\n", TM_INDEX_TEAMS, team);
        return;
    }
    g_index[g_indexCount++] = team;
}

// Gives the first position of a team, or -1. If a team was added twice, every lookup lands on the
// earlier entry, so both entries share one seen bit.
int indexOf(uint16_t team)
{
    for (int i = 0; i < g_indexCount; i++)
        if (g_index[i] == team)
            return i;
    return -1;
}

bool isLeagueType(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 20) || t == 25; }

std::vector<uint16_t> listGroup(int group) { return TM_listDbGroup(group); }

// The number of groups that take teams in the draw, which for a tree stage comes from its size
// code and not from groupCount.
int placedGroups(const ZDTM_STAGE &s) { return TM_firstRoundGroups(&s); }

// Fills the groups in order from a source; a place the source cannot fill is
// left empty (it becomes a bye). wrap: the source index restarts at 0 there.
void fillInOrder(ZDTM_COMP *comp, const std::vector<uint16_t> &source, int wrap, uint16_t skip)
{
    ZDTM_STAGE &s = comp->stage;
    const int groups = placedGroups(s);
    size_t next = 0;
    for (int g = 0; g < groups; g++) {
        const int count = std::min<int>(s.groups[g].teamCount, TM_GROUP_TEAMS);
        // TM_placeTeam raises teamsListed, which is what ends this loop. Teams already in the
        // group stay, and only the free places are filled.
        while (s.groups[g].teamsListed < count) {
            // With wrap 3 and four places, the source entries used are 0, 1, 2 and 0 again, so a
            // short list repeats its teams. Wrap 0 turns this off, and the fill stops at the end
            // of the source.
            if (wrap > 0 && next >= (size_t)wrap)
                next = 0;
            while (skip && next < source.size() && source[next] == skip)
                next++;
            if (next >= source.size())
                return;
            TM_placeTeam(comp, g, source[next++]);
        }
    }
}

bool inGroups(const ZDTM_COMP *comp, uint16_t team)
{
    const ZDTM_STAGE &s = comp->stage;
    for (int g = 0; g < TM_GROUPS; g++)
        for (int i = 0; i < s.groups[g].teamsListed && i < TM_GROUP_TEAMS; i++)
            if (s.groups[g].teams[i] == team)
                return true;
    return false;
}

// Competition 0 holds the user teams for the whole cup. The result is 0 when there is none, and
// callers test for that before using it.
uint16_t firstUser(ZDTM_CUP *cup) { return cup->comps[0].userTeamCount ? cup->comps[0].userTeams[0] : 0; }

} // namespace

// A team missing from TM_POTS gets the default strength 5.
int TM_getPotStrength(uint16_t team)
{
    for (const TMPotEntry &p : TM_POTS)
        if (p.team == team)
            return p.strength;
    return 5;
}

// Draws 1 to 9 with larger numbers more likely. A value a is kept only if b, from 0 to 8, is below
// it, so a has a winning values of b: of the 45 accepted pairs, 9 has nine and 1 has one. Each
// rejected round uses up two more random numbers.
int TM_drawWeightedCount(ZDTM_CUP *cup)
{
    for (;;) {
        const int a = TM_random(cup, "weighted count a") % 9 + 1;
        const int b = TM_random(cup, "weighted count b") % 9;
        if (b < a)
            return a;
    }
}

// Rebuilds the index from the groups of every competition, then from the extra lists of certain
// types. It reads up to teamCount and not teamsListed, since addIndex drops the empty places.
// Changing the order of these steps would make existing seen bits refer to other teams.
int TM_buildTeamIndex(ZDTM_CUP *cup)
{
    g_indexCount = 0;
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++) {
        const ZDTM_STAGE &s = cup->comps[c].stage;
        for (const ZDTM_GROUP &g : s.groups)
            for (int i = 0; i < g.teamCount && i < TM_GROUP_TEAMS; i++)
                addIndex(g.teams[i], true);
    }
    const int type = cup->compType;
    if (isLeagueType(type) && TM_getContinentalStatus() == 2) {
        // The season's champions' cup direct entrants.
        for (int i = 0; i < TMSEASON_DIRECT; i++)
            addIndex(TM_season()->champsDirect[i], true);
    }
    if (type == 37) {
        const int n = DB_listGroupTeams(66);
        DbTable *list = DB_table(DBT_SORT_TEAM);
        // Duplicates are let in here, unlike in the steps above, so a team already indexed takes a
        // second position and the returned count includes it.
        for (int i = 0; i < n; i++)
            addIndex((uint16_t)DB_listAt(list, i), false);
    }
    return g_indexCount;
}

int TM_teamIndexCount() { return g_indexCount; }
uint16_t TM_teamIndexAt(int i) { return i >= 0 && i < g_indexCount ? g_index[i] : 0; }

// Position 13 is bit 5 of byte 1. A team that is not indexed, or lies beyond the bits the save
// block keeps, reads as not seen.
int TM_isTeamSeen(ZDTM_CUP *, uint16_t team)
{
    const int i = indexOf(team);
    if (i < 0 || i >= TMSAVE_SEEN_BYTES * 8)
        return 0;
    return (TM_getSaveBlock()[TMSAVE_SEEN + i / 8] >> (i % 8)) & 1;
}

// Does nothing for a team without a stored bit, so the index must be built before teams are
// marked.
void TM_markTeamSeen(ZDTM_CUP *, uint16_t team)
{
    const int i = indexOf(team);
    if (i < 0 || i >= TMSAVE_SEEN_BYTES * 8)
        return;
    TM_getSaveBlock()[TMSAVE_SEEN + i / 8] |= (uint8_t)(1 << (i % 8));
}

// Appends to the group's next slot and registers the team with the cup. The check covers the array
// size only; keeping within the group's teamCount is up to the caller. As it appends, a group to
// be filled afresh needs teamsListed set to 0 first.
void TM_placeTeam(ZDTM_COMP *comp, int g, uint16_t team)
{
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    if (grp->teamsListed >= TM_GROUP_TEAMS) {
        PRINT_print(PRINT_ALERT, "TM: a group holds %d teams; team %u left out\n", TM_GROUP_TEAMS, team);
        return;
    }
    grp->teams[grp->teamsListed++] = team;
    TM_addContextTeam(TM_compCup(comp), team);
    TM_noteParticipant(team);
}

// Makes sure the first user team takes part: if no group holds it, it takes the first slot of
// group 0 from whichever team is there. It has to run after the fill, when the places are known.
void TM_forceUserTeam(ZDTM_COMP *comp)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    const uint16_t user = firstUser(cup);
    if (!user || inGroups(comp, user))
        return;
    ZDTM_GROUP *grp = &comp->stage.groups[0];
    const uint16_t displaced = grp->teamsListed ? grp->teams[0] : 0;
    grp->teams[0] = user;
    if (!grp->teamsListed)
        grp->teamsListed = 1;
    // The user team takes over the displaced team's entry in the cup's list, so the list does not
    // grow. It is added as a new entry only when no such entry is found.
    for (int i = 0; i < cup->teamCount; i++)
        if (cup->teams[i] == displaced) {
            cup->teams[i] = user;
            return;
        }
    TM_addContextTeam(cup, user);
}

void TM_drawDomesticCup(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = TM_getComp(cup, 1);
    const int group = TM_tableLookup(TM_CUP_GROUPS, TM_CUP_GROUP_COUNT, cup->compType, 0);
    const std::vector<uint16_t> listed = listGroup(group);
    const int count = (int)listed.size();
    const uint32_t b = TM_random(cup, "cup draw start");
    // The result is dropped, but the call still takes a number from the random sequence. Removing
    // it would change the later draws.
    TM_random(cup, "cup draw unused");
    uint16_t drawn[16];
    int n = 0;
    if (count <= 16) {
        for (; n < count; n++)
            drawn[n] = listed[(size_t)n];
    } else {
        // Takes 16 neighbouring clubs from a random start, wrapping at the end of the list. With
        // 20 clubs and a start of 18, the entries are 18, 19 and then 0 to 13.
        for (; n < 16; n++)
            drawn[n] = listed[(size_t)((b % (uint32_t)count + (uint32_t)n) % (uint32_t)count)];
    }
    if (count < 16)
        PRINT_print(PRINT_ALERT, "TM: the cup group %d holds %d clubs; %d ties are byes\n", group, count, 16 - count);
    // A short list is filled with byes before the draw, so that every draw
    // stays within the 16 places.
    for (int i = n; i < 16; i++)
        drawn[i] = TM_BYE;
    const uint16_t user = firstUser(cup);
    // A user team outside the 16 replaces a random place, which may hold a club or a bye. The
    // extra random number is drawn only in this case.
    if (user && std::find(drawn, drawn + 16, user) == drawn + 16)
        drawn[TM_random(cup, "cup draw user place") & 15] = user;
    const int swaps = (int)(TM_random(cup, "cup draw swaps") & 63);
    const int season = TM_season()->seasonNumber;
    for (int k = 0; k < swaps; k++) {
        // Seasons 1 and 2 draw one more number per swap than the others. It moves the first
        // position and also shifts the random sequence for what follows.
        uint32_t e = 0, f = 0;
        if (season == 1)
            f = TM_random(cup, "cup draw second season") & 127;
        else if (season == 2)
            e = TM_random(cup, "cup draw third season") & 127;
        // Two separate statements fix the order of the draws; as arguments of a single call their
        // order would be unspecified. Masking with 15 keeps both positions inside the 16 places,
        // and equal positions change nothing.
        const uint32_t h = TM_random(cup, "cup draw swap a");
        const uint32_t l = TM_random(cup, "cup draw swap b");
        std::swap(drawn[(e + h + f) & 15], drawn[l & 15]);
    }
    TM_random(cup, "cup draw unused");
    TM_random(cup, "cup draw unused");
    int next = 0;
    // Neighbouring entries meet: 0 and 1 in group 0, 2 and 3 in group 1. The entry index moves
    // only when a team is placed, so at most 16 are read.
    for (int g = 0; g < 8; g++)
        for (int slot = 0; slot < 2 && slot < comp->stage.groups[g].teamCount; slot++)
            TM_placeTeam(comp, g, drawn[next++]);
}

void TM_placeFixedTwelve(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = &cup->comps[0];
    const TMSeason *season = TM_season();
    for (int g = 0; g < 3; g++) {
        // Resetting the count makes TM_placeTeam write from slot 0 again, replacing an earlier
        // fill.
        comp->stage.groups[g].teamsListed = 0;
        // Season 0 uses the fixed table, later seasons the seeds kept in the season record. These
        // lie in one row of four per group, so group 2, slot 1 reads seed 9.
        for (int i = 0; i < 4; i++)
            TM_placeTeam(comp, g, season->seasonNumber ? season->conferenceSeeds[4 * g + i] : TM_FIXED_TWELVE[g][i]);
        comp->stage.groups[g].teamsListed = 4;
    }
}

void TM_placeFixedTen(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = &cup->comps[0];
    for (int g = 0; g < 2; g++) {
        comp->stage.groups[g].teamsListed = 0;
        for (int i = 0; i < 5; i++)
            TM_placeTeam(comp, g, TM_FIXED_TEN[g][i]);
        comp->stage.groups[g].teamsListed = 5;
    }
}

void TM_placeFromList(ZDTM_COMP *comp, int group, int type)
{
    const std::vector<uint16_t> listed = listGroup(group);
    std::vector<uint16_t> source = listed;
    // Types 36 and 37 take their teams from a fixed list of 32, but the database group's size
    // still decides where the fill wraps and whether it runs at all.
    if (type == 37 || type == 36)
        source.assign(type == 37 ? TM_LIST_A : TM_LIST_B, (type == 37 ? TM_LIST_A : TM_LIST_B) + 32);
    if (listed.empty())
        PRINT_print(PRINT_ALERT, "TM: database group %d holds no teams; its places are byes\n", group);
    else
        fillInOrder(comp, source, (int)listed.size(), 0);
    TM_forceUserTeam(comp);
}

void TM_placeContinental(ZDTM_COMP *comp, int group)
{
    TMSeason *season = TM_season();
    const int status = season->continentalStatus;
    // After the first season the field comes from the season record as it stands, and the user
    // team is not forced in.
    if (season->seasonNumber != 0) {
        const uint16_t *list = status == 2 ? season->champsFirst : season->secondField;
        fillInOrder(comp, std::vector<uint16_t>(list, list + 32), 0, 0);
        return;
    }
    TM_listDefaultChampionsCup();
    std::vector<uint16_t> source = listGroup(group);
    if (status == 2)
        source.assign(TM_LIST_A, TM_LIST_A + 32);
    else if (status == 1)
        source.assign(TM_LIST_B, TM_LIST_B + 32);
    const uint16_t user = firstUser(TM_compCup(comp));
    // A user team with direct entry is passed over in the source and not forced in afterwards, so
    // it stays out of these groups. The teams behind it move up one place, and if the source runs
    // out the last places stay empty.
    const bool direct = status == 2 && season->directEntry;
    fillInOrder(comp, source, 0, direct ? user : 0);
    if (!direct)
        TM_forceUserTeam(comp);
}

void TM_placeCyclic(ZDTM_COMP *comp, int group)
{
    const std::vector<uint16_t> listed = listGroup(group);
    if (listed.empty())
        PRINT_print(PRINT_ALERT, "TM: database group %d holds no teams; its places are byes\n", group);
    else
        fillInOrder(comp, listed, (int)listed.size(), 0);
    TM_forceUserTeam(comp);
}

void TM_placeFromDbGroups(ZDTM_CUP *cup, int type)
{
    ZDTM_COMP *comp = &cup->comps[0];
    const int start = TM_tableLookup(TM_SERIES_STARTS, TM_SERIES_START_COUNT, type, 0);
    // Group k takes its teams from the k-th database group after the type's start entry, and 22
    // bounds the index into the table. Teams beyond a group's teamCount are left out.
    for (int k = 0; k < comp->stage.groupCount && start + k < 22; k++) {
        ZDTM_GROUP *grp = &comp->stage.groups[k];
        for (uint16_t t : listGroup(TM_SERIES_GROUPS[start + k]))
            if (grp->teamsListed < grp->teamCount)
                TM_placeTeam(comp, k, t);
    }
}

namespace {

// The fixture counts are cleared before the fixtures are built from the new groups. The user's
// fixtures are marked after that, because they must exist first.
void rebuildAfterDraw(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = &cup->comps[0];
    comp->fixtureTotal = 0;
    comp->fixtureOrderCount = 0;
    TM_buildStageFixtures(comp);
    TM_markUserFixtures(cup);
    TM_buildTeamIndex(cup);
}

} // namespace

// Shuffles the teams already placed with 20 random swaps, so the same teams stay in the stage and
// only their places change. Outside a restore, it stores the outcome for TM_restoreGroupDraw.
void TM_redrawGroups(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = &cup->comps[0];
    ZDTM_STAGE &s = comp->stage;
    cup->redrawCount++;
    const int groups = placedGroups(s);
    for (int k = 0; k < 20 && groups > 0; k++) {
        const int i = (int)(TM_random(cup, "redraw group i") % (uint32_t)groups);
        const int j = (int)(TM_random(cup, "redraw group j") % (uint32_t)groups);
        const int ci = std::min<int>(s.groups[i].teamCount, TM_GROUP_TEAMS);
        const int cj = std::min<int>(s.groups[j].teamCount, TM_GROUP_TEAMS);
        const uint32_t ra = TM_random(cup, "redraw team a");
        const uint32_t rb = TM_random(cup, "redraw team b");
        // The test comes after all four draws, so a pass that swaps nothing uses as many random
        // numbers as one that does.
        if (ci == 0 || cj == 0)
            continue;
        std::swap(s.groups[i].teams[ra % (uint32_t)ci], s.groups[j].teams[rb % (uint32_t)cj]);
    }
    uint8_t *save = TM_getSaveBlock();
    if (!cup->restoring) {
        // The generator state is stored as it stands after the swaps, so a restored cup carries on
        // from this point without repeating them.
        for (int w = 0; w < 6; w++)
            TM_savePut32(save, TMSAVE_REDRAW_RNG + 4 * w, cup->rng[w]);
        TM_savePut16(save, TMSAVE_REDRAWS, cup->redrawCount);
        // The placed teams in group and slot order (the index of competition
        // 0 alone), at most the 80 the block keeps.
        int n = 0;
        for (int g = 0; g < groups; g++)
            for (int i = 0; i < s.groups[g].teamCount && i < TM_GROUP_TEAMS; i++)
                if (n < TMSAVE_INDEX_TEAMS)
                    TM_savePut16(save, TMSAVE_TEAM_INDEX + 2 * n++, s.groups[g].teams[i]);
        // Zeroes the unused entries, so that teams of an earlier, larger draw do not remain in the
        // block.
        while (n < TMSAVE_INDEX_TEAMS)
            TM_savePut16(save, TMSAVE_TEAM_INDEX + 2 * n++, 0);
    }
    TM_buildTeamIndex(cup);
    rebuildAfterDraw(cup);
}

// Puts the stored teams back instead of repeating the swaps. The groups and slots must be walked
// in the same order as in TM_redrawGroups, because the block holds a flat list without group
// numbers.
void TM_restoreGroupDraw(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = &cup->comps[0];
    ZDTM_STAGE &s = comp->stage;
    const uint8_t *save = TM_getSaveBlock();
    const int groups = placedGroups(s);
    int n = 0;
    for (int g = 0; g < groups; g++)
        for (int i = 0; i < s.groups[g].teamCount && i < TM_GROUP_TEAMS && n < TMSAVE_INDEX_TEAMS; i++)
            s.groups[g].teams[i] = TM_saveGet16(save, TMSAVE_TEAM_INDEX + 2 * n++);
    for (int w = 0; w < 6; w++)
        cup->rng[w] = TM_saveGet32(save, TMSAVE_REDRAW_RNG + 4 * w);
    cup->redrawCount = TM_saveGet16(save, TMSAVE_REDRAWS);
    rebuildAfterDraw(cup);
}

// Returns 1 or -1, never 0, so callers must compare the value; used as a plain condition, both
// results count as true.
int TM_allPotTeamsListed(const uint16_t *list, int count)
{
    for (const TMPotEntry &p : TM_POTS)
        if (TM_isNotInList(p.team, list, count))
            return -1;
    return 1;
}

// The sense is inverted: 1 means the team is absent, which is also the answer for an empty list.
int TM_isNotInList(uint16_t team, const uint16_t *list, int count)
{
    for (int i = 0; i < count; i++)
        if (list[i] == team)
            return 0;
    return 1;
}

int TM_isIndexedTeam(uint16_t team) { return indexOf(team) >= 0 ? 1 : 0; }

// Copies the team numbers out of the database's sort table, which TM_buildTeamIndex reads as well.
// A group of 0 or less, such as a failed table lookup with default 0, gives an empty list.
std::vector<uint16_t> TM_listDbGroup(int group)
{
    std::vector<uint16_t> out;
    if (group <= 0)
        return out;
    const int n = DB_listGroupTeams((uint32_t)group);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    for (int i = 0; i < n; i++)
        out.push_back((uint16_t)DB_listAt(list, i));
    return out;
}

// For a tree stage the size code decides, for example 16 groups for code 64. Other stages, and
// trees with a code not in the table, use groupCount, limited to TM_GROUPS.
int TM_firstRoundGroups(const ZDTM_STAGE *s)
{
    if (s->stageType == TM_STAGE_TREE) {
        static const int kFirstRound[][2] = {{60, 1}, {61, 2}, {62, 4}, {63, 8}, {64, 16}, {65, 32}, {68, 12}};
        for (const auto &t : kFirstRound)
            if (s->treeSize == t[0])
                return t[1];
    }
    return std::min<int>(s->groupCount, TM_GROUPS);
}
