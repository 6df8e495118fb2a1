// Competition creation and group filling.
#include "tournament/tmcreate.h"

#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmfixture.h"
#include "tournament/tminterp.h"
#include "tournament/tmplace.h"
#include "tournament/tmrandom.h"
#include "tournament/tmrank.h"
#include "tournament/tmscript.h"
#include "tournament/tmseason.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstring>

namespace {

// Kept outside the context because TM_create zeroes the whole context; the pointer is copied in
// after that clear, so a registration reaches only contexts created later.
void (*g_progress)(ZDTM_CUP *) = nullptr;

// The database groups the continental competitions fill from.
constexpr int kChampionsCupGroup = 65;
constexpr int kSecondCupGroup = 70;
constexpr int kType56Group = 79;

// The types for which TM_create also sets up competition 1, the domestic cup, and sometimes
// competition 2, the continental one. 12 and 20 fall in the gaps because they have their own fixed
// fill there.
bool isSeasonType(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 19) || t == 25; }

// Attempts of the world championship draw before its fallback.
constexpr int kWorldDrawAttempts = 20000;

// Decides whether a league stage skips its shuffle while the season number is 0. TM_create spells
// out the same set again, as exclusions from 5 to 58, for shuffling the user teams.
bool runsBySteps(int t)
{
    return (t >= 5 && t <= 20) || (t >= 25 && t <= 26) || (t >= 28 && t <= 33) || (t >= 35 && t <= 47) ||
           (t >= 49 && t <= 58);
}

// Lists the group into the database's sort table and copies the ids out at once, so the caller
// holds its own list. The answer is the number copied: with 70 teams and room for 64 it is 64, and
// the rest are dropped silently.
int listDbGroup(int group, uint16_t *out, int room)
{
    const int n = DB_listGroupTeams((uint32_t)group);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    const int take = n < room ? n : room;
    for (int i = 0; i < take; i++)
        out[i] = (uint16_t)DB_listAt(list, i);
    return take;
}

// The table rows: the group's teams sorted by id, every row cleared. A place
// nothing filled is a bye.
void initTable(ZDTM_GROUP *g)
{
    const int n = std::min<int>(g->teamCount, TM_GROUP_TEAMS);
    uint16_t ids[TM_GROUP_TEAMS];
    for (int i = 0; i < n; i++) {
        // The bye is written back into the group's places as well as into the table, so the
        // shuffle and the fixtures that follow find no zero among the first n places.
        if (g->teams[i] == 0)
            g->teams[i] = TM_BYE;
        ids[i] = g->teams[i];
    }
    // Only the copy is sorted. The group's own places keep the order the draw gave them, and a
    // later shuffle of those places leaves the table valid.
    std::sort(ids, ids + n);
    for (int i = 0; i < TM_GROUP_TEAMS; i++) {
        g->table[i] = {};
        if (i < n)
            g->table[i].team = ids[i];
    }
}

void shuffleGroup(ZDTM_CUP *cup, ZDTM_GROUP *g)
{
    const int n = std::min<int>(g->teamCount, TM_GROUP_TEAMS);
    // Drawn before the empty-group test, so even an empty group uses up one random number. Moving
    // it below the test would shift every later draw and change what a restored game looks like.
    const int swaps = TM_random(cup, "group shuffle count") & 63;
    if (n == 0)
        return;
    // Makes 0 to 63 swaps over all of the group's places, byes included. Each index is a masked
    // random number reduced modulo n: with n = 4, a draw of 70 gives place 2.
    for (int k = 0; k < swaps; k++) {
        const int a = (TM_random(cup, "group shuffle a") & 127) % n;
        const int b = (TM_random(cup, "group shuffle b") & 255) % n;
        std::swap(g->teams[a], g->teams[b]);
    }
}

void appendTeam(ZDTM_GROUP *g, uint16_t team)
{
    // The limit is the size of the array, not the group's teamCount, so a group can list more
    // teams than its script asked for. Callers that must stop at teamCount test it themselves.
    if (g->teamsListed >= TM_GROUP_TEAMS) {
        PRINT_print(PRINT_ALERT, "TM: a group holds %d teams; team %u left out\n", TM_GROUP_TEAMS, team);
        return;
    }
    g->teams[g->teamsListed++] = team;
}

int buildFixtures(ZDTM_COMP *comp, int g)
{
    if (comp->stage.scheduleType == TMARG_SCHEDULE_BLOCKS)
        return TM_buildScheduledFixtures(comp, g);
    return TM_buildRoundRobin(TM_compCup(comp), g);
}

// Starts group g's fixtures at the stage's running total and adds its count.
bool scheduleGroup(ZDTM_COMP *comp, int g)
{
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    // Groups lie one after another in the competition's fixtures. If groups 0 and 1 have 6
    // fixtures each, they start at 0 and 6, and group 2 starts at 12. The groups must therefore be
    // scheduled in order.
    grp->firstFixture = comp->fixtureTotal;
    grp->fixtureBase = comp->fixtureTotal;
    grp->fixtureCount = 0;
    grp->fixturesPlayed = 0;
    if (buildFixtures(comp, g) < 0)
        return false;
    comp->fixtureTotal = (uint16_t)(comp->fixtureTotal + grp->fixtureCount);
    return true;
}

// Fills each group in a fixed sequence: database teams, then on later stages the qualifier list,
// the stored team, the entries sent to this group, and last the pool, which takes only places
// still free. Teams that TM_create's draws placed beforehand stay in front, since appending starts
// at teamsListed.
bool groupsStage(ZDTM_COMP *comp, bool shuffle)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    const int type = cup->compType;
    comp->fixtureTotal = 0;
    const int groups = std::min<int>(comp->stage.groupCount, TM_GROUPS);
    for (int g = 0; g < groups; g++) {
        ZDTM_GROUP *grp = &comp->stage.groups[g];
        // Marks where the database teams begin, so that only they join the context's list here.
        // The draws that ran earlier add their own teams, and a second pass over those would list
        // them twice.
        const int before = grp->teamsListed;
        TM_fillGroupFromDb(comp, grp);
        for (int i = before; i < grp->teamsListed; i++)
            TM_addContextTeam(cup, grp->teams[i]);
        if (comp->stageIndex > 0) {
            TM_fillFromQualifierList(comp, g);
            if (grp->fromStorage) {
                appendTeam(grp, comp->storedTeam);
                if (comp->copyTransferredTeam)
                    cup->transferredTeam = comp->storedTeam;
            }
            TM_placeAdvanceEntries(comp, g);
            TM_fillFromPool(comp, g);
        }
        initTable(grp);
        // These types keep the exact places their own fill in TM_create gave them, so shuffling
        // would undo that placement.
        const bool noShuffle = type == 12 || type == 20 || (type >= 38 && type <= 43) || (type >= 49 && type <= 55);
        if (shuffle && !noShuffle)
            shuffleGroup(cup, grp);
        if (!scheduleGroup(comp, g))
            return false;
    }
    TM_buildFixtureOrder(comp, 3);
    return true;
}

// Draws 32 different nations by repeated trial, puts the user's team in if it was missed, then
// deals them out. Group sizes must already be set by the scripts, because the dealing loop stops
// at each teamCount.
void worldDraw(ZDTM_CUP *cup)
{
    ZDTM_COMP *comp = &cup->comps[0];
    uint16_t list[64];
    const int count = listDbGroup(75, list, 64);
    uint16_t chosen[32];
    int n = 0;
    auto taken = [&](uint16_t t) { return std::find(chosen, chosen + n, t) != chosen + n; };
    if (count > 0) {
        // A nation already chosen still costs an attempt, and the limit ends the loop when fewer
        // than 32 nations can qualify.
        for (int attempt = 0; n < 32 && attempt < kWorldDrawAttempts; attempt++) {
            const uint16_t cand = list[TM_random(cup, "world draw candidate") % count];
            if (taken(cand))
                continue;
            // A fresh threshold is drawn for each untaken candidate, so a stronger nation passes
            // at more thresholds than a weaker one. A strength of 1 or less never passes.
            const int threshold = TM_drawWeightedCount(cup);
            const int strength = TM_getPotStrength(cand);
            if (strength >= threshold && strength > 1)
                chosen[n++] = cand;
        }
    }
    if (n < 32) {
        // Too few eligible nations for the draw: the list's eligible nations
        // in list order, then byes.
        PRINT_print(PRINT_ALERT, "TM: the world draw found %d of 32 nations; the rest in list order\n", n);
        for (int i = 0; i < count && n < 32; i++)
            if (TM_getPotStrength(list[i]) > 1 && !taken(list[i]))
                chosen[n++] = list[i];
        while (n < 32)
            chosen[n++] = TM_BYE;
    }
    // The user's team overwrites one of the 32 at random. The random number is drawn only when the
    // team was not chosen already.
    if (comp->userTeamCount > 0 && !taken(comp->userTeams[0]))
        chosen[TM_random(cup, "world draw user place") & 31] = comp->userTeams[0];
    // Fills group by group from the front of the list: with four places each, entries 0 to 3 go to
    // group 0 and 4 to 7 to group 1.
    int next = 0;
    for (int g = 0; g < 8; g++) {
        ZDTM_GROUP *grp = &comp->stage.groups[g];
        for (int s = 0; s < grp->teamCount && s < TM_GROUP_TEAMS && next < 32; s++) {
            grp->teams[s] = chosen[next++];
            grp->teamsListed = (uint8_t)(s + 1);
            TM_addContextTeam(cup, grp->teams[s]);
        }
    }
}

void zoneDraw(ZDTM_CUP *cup)
{
    const int type = cup->compType;
    ZDTM_COMP *comp = &cup->comps[0];
    const TMZoneList *zone = nullptr;
    for (const TMZoneList &z : TM_ZONES)
        if (z.type == type)
            zone = &z;
    if (!zone)
        return;
    // Starts true when there are no user teams, so the function returns before looking for a place
    // for one.
    bool userPlaced = comp->userTeamCount == 0;
    for (int g = 0; g < zone->groups; g++) {
        ZDTM_GROUP *grp = &comp->stage.groups[g];
        // A zero in the zone table ends that group's list early; places after it are turned into
        // byes by initTable.
        for (int s = 0; s < grp->teamCount && s < 10 && zone->teams[g][s]; s++) {
            grp->teams[s] = zone->teams[g][s];
            grp->teamsListed = (uint8_t)(s + 1);
            TM_addContextTeam(cup, grp->teams[s]);
            userPlaced = userPlaced || grp->teams[s] == comp->userTeams[0];
        }
    }
    if (userPlaced)
        return;
    const uint16_t user = comp->userTeams[0];
    // A user team outside the zone's table gets a place only in these cases, replacing whatever
    // the table put there. For other teams the groups stay as the table gives them.
    if (type == 38 && user == 1335)
        comp->stage.groups[5].teams[4] = user;
    else if (type == 39 && (user == 1411 || user == 974))
        comp->stage.groups[9].teams[0] = user;
}

// A qualifier series: the host (the first user team) in place 0 of group 0,
// its opponents from the type's list after it; places past the list are byes.
void placeSeries(ZDTM_CUP *cup, int type)
{
    ZDTM_COMP *comp = &cup->comps[0];
    ZDTM_GROUP *grp = &comp->stage.groups[0];
    DB_listGroupTeams(TM_RANKING_GROUP);
    const TMSeriesList *series = nullptr;
    for (const TMSeriesList &s : TM_SERIES)
        if (s.type == type)
            series = &s;
    const int n = std::min<int>(grp->teamCount, TM_GROUP_TEAMS);
    for (int i = 0; i < n; i++) {
        uint16_t team = TM_BYE;
        // The opponents are shifted by one place. With 5 places and a list of 3, place 0 is the
        // host, places 1 to 3 take list entries 0 to 2, and place 4 is a bye.
        if (i == 0 && comp->userTeamCount)
            team = comp->userTeams[0];
        else if (i > 0 && series && i - 1 < series->count)
            team = series->teams[i - 1];
        grp->teams[i] = team;
        TM_addContextTeam(cup, team);
    }
    grp->teamsListed = (uint8_t)n;
}

} // namespace

void TM_registerProgressCallback(void (*callback)(ZDTM_CUP *cup)) { g_progress = callback; }

void TM_addContextTeam(ZDTM_CUP *cup, uint16_t team)
{
    // A full list costs only an alert and the team; creation goes on. Duplicates are not looked
    // for, so callers must add each team once.
    if (cup->teamCount >= TM_CONTEXT_TEAMS) {
        PRINT_print(PRINT_ALERT, "TM: the context lists %d teams; team %u left out\n", TM_CONTEXT_TEAMS, team);
        return;
    }
    cup->teams[cup->teamCount++] = team;
}

const uint16_t *TM_leagueOrder(int dbGroup, int *count)
{
    for (const TMLeagueOrder &o : TM_LEAGUE_ORDERS)
        if (o.group == dbGroup) {
            *count = o.count;
            // Points into the constant table, so the caller must not free or change it.
            return o.teams;
        }
    *count = 0;
    return nullptr;
}

void TM_fillGroupFromDb(ZDTM_COMP *, ZDTM_GROUP *group)
{
    // A request of 0 means the group takes nothing from the database and is no error.
    if (!group->dbRequest)
        return;
    uint16_t list[64];
    const int n = listDbGroup(group->dbRequest, list, 64);
    int orderCount = 0;
    const uint16_t *order = TM_leagueOrder(group->dbRequest, &orderCount);
    // A later season's league takes the order the last season left; a first
    // season the league's fixed starting order.
    const TMSeason *season = TM_season();
    const bool later = season->seasonNumber != 0 && TM_isSeasonLeagueGroup(group->dbRequest);
    if (order && n > orderCount)
        PRINT_print(PRINT_ALERT, "TM: database group %u has more teams than its order\n", group->dbRequest);
    // The database listing decides how many teams there are, and the order only which comes where.
    // With 20 teams listed and an order of 18, places 0 to 17 follow the order and the last two
    // keep the listing's teams.
    for (int i = 0; i < n; i++) {
        uint16_t team = list[i];
        if (later && i < TMSEASON_LIST)
            team = season->nextOrder[i];
        else if (!later && order && i < orderCount)
            team = order[i];
        appendTeam(group, team);
        TM_noteParticipant(team);
    }
}

void TM_placeAdvanceEntries(ZDTM_COMP *comp, int g)
{
    if (comp->stageIndex == 0)
        return;
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    const bool bySlot = TM_compCup(comp)->compType == 35;
    for (int i = 0; i < comp->advanceCount && i < TM_ADVANCE; i++) {
        TMAdvanceEntry &e = comp->advanceList[i];
        // The placed mark lets each entry be used once, so later calls for the same group skip it.
        if (e.dest != g || e.placed)
            continue;
        // Type 35 puts a team at the exact place its entry names, while other types append in list
        // order. Here teamsListed is only a count and need not be the next free place.
        if (bySlot) {
            if (e.position < TM_GROUP_TEAMS) {
                grp->teams[e.position] = e.team;
                grp->teamsListed++;
            }
        } else {
            appendTeam(grp, e.team);
        }
        e.placed = 1;
    }
}

void TM_fillFromPool(ZDTM_COMP *comp, int g)
{
    if (comp->stageIndex == 0)
        return;
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    // Entries with destination 125 belong to no particular group. They go in list order to
    // whichever group is filled first, and only until its teamCount is reached.
    for (int i = 0; i < comp->advanceCount && i < TM_ADVANCE && grp->teamCount > grp->teamsListed; i++) {
        TMAdvanceEntry &e = comp->advanceList[i];
        if (e.dest != 125 || e.placed)
            continue;
        appendTeam(grp, e.team);
        e.placed = 1;
    }
}

void TM_fillFromQualifierList(ZDTM_COMP *comp, int g)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    if (!grp->seedQualifier)
        return;
    // The cursor lives in the context and moves on across groups, so each qualifier is handed out
    // once.
    while (grp->teamCount > grp->teamsListed && cup->qualifierCursor < cup->qualifierCount &&
           cup->qualifierCursor < TM_QUALIFIERS) {
        // The id is stored low byte first: bytes 0x34 and 0x12 give 0x1234, team 4660.
        const uint8_t *q = cup->qualifierList[cup->qualifierCursor++];
        appendTeam(grp, (uint16_t)(q[0] | (q[1] << 8)));
    }
}

void TM_dealGeneratedTeams(ZDTM_COMP *comp)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    ZDTM_STAGE &s = comp->stage;
    int groups = s.groupCount;
    // A tree's groupCount is set only later, in TM_buildStageFixtures, so the number of
    // first-round ties is worked out here from the size code: 62 gives 4 ties.
    if (s.stageType == TM_STAGE_TREE) {
        static const int kFirstRound[5] = {1, 2, 4, 8, 16};
        groups = s.treeSize >= 60 && s.treeSize <= 64 ? kFirstRound[s.treeSize - 60] : 0;
    }
    int next = 0;
    for (int g = 0; g < groups && g < TM_GROUPS; g++) {
        ZDTM_GROUP *grp = &s.groups[g];
        int dealt = 0;
        while (dealt < grp->teamCount && dealt < TM_GROUP_TEAMS && next < TMREQUEST_GENERATED_TEAMS) {
            grp->teams[dealt++] = cup->request.generatedTeams[next];
            TM_addContextTeam(cup, cup->request.generatedTeams[next]);
            next++;
        }
        grp->teamsListed = (uint8_t)dealt;
        // The group shrinks to what it was dealt, so when the generated teams run out the group
        // gets smaller instead of being padded with byes.
        grp->teamCount = (uint8_t)dealt;
    }
}

// Adds one tie to the stage. The running fixture total is not reset here, so the tie's fixtures
// follow those already built; the caller starting a new tree sets it to 0 first.
int TM_buildTie(ZDTM_COMP *comp, int g)
{
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    TM_fillFromPool(comp, g);
    TM_placeAdvanceEntries(comp, g);
    grp->active = 1;
    initTable(grp);
    return scheduleGroup(comp, g) ? 1 : 0;
}

int TM_buildStageFixtures(ZDTM_COMP *comp)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    ZDTM_STAGE &s = comp->stage;
    const int type = cup->compType;
    switch (s.stageType) {
    case TM_STAGE_GROUPS:
        return groupsStage(comp, true) ? 1 : 0;
    case TM_STAGE_SCRIPTED:
        // Forces the block schedule whatever the script set, which sends buildFixtures to the
        // scheduled builder.
        s.scheduleType = TMARG_SCHEDULE_BLOCKS;
        return groupsStage(comp, false) ? 1 : 0;
    case TM_STAGE_TREE: {
        comp->fixtureTotal = 0;
        // Each row holds a size code, the ties of the first round and the ties of the whole tree:
        // code 63 has 8 and 8 + 4 + 2 + 1 = 15. Only the first-round ties are built here.
        static const int kTree[][3] = {{61, 2, 3}, {62, 4, 7}, {63, 8, 15}, {64, 16, 31}, {68, 12, 21}};
        for (const auto &t : kTree)
            if (s.treeSize == t[0]) {
                s.groupCount = (uint8_t)t[1];
                s.treeGroups = (uint8_t)t[2];
            }
        for (int g = 0; g < s.groupCount && g < TM_GROUPS; g++)
            if (!TM_buildTie(comp, g))
                return 0;
        TM_buildFixtureOrder(comp, 2);
        return 1;
    }
    case TM_STAGE_LEAGUE: {
        ZDTM_GROUP *grp = &s.groups[0];
        // TM_create has already placed the teams of these types, so database group 19 only adds to
        // the context's list and leaves the group's places alone.
        if (type == 33 || (type >= 44 && type <= 47)) {
            uint16_t list[64];
            const int n = listDbGroup(19, list, 64);
            for (int i = 0; i < n; i++)
                TM_addContextTeam(cup, list[i]);
        } else {
            comp->dbGroup = (uint8_t)grp->dbRequest;
            const int before = grp->teamsListed;
            TM_fillGroupFromDb(comp, grp);
            for (int i = before; i < grp->teamsListed; i++)
                TM_addContextTeam(cup, grp->teams[i]);
            // The league becomes as large as the number of teams actually listed, whatever size
            // the script gave.
            grp->teamCount = grp->teamsListed;
        }
        initTable(grp);
        // A first season of a stepped league keeps its fixed order.
        if (!(type >= 44 && type <= 46) && (!runsBySteps(type) || TM_season()->seasonNumber != 0))
            shuffleGroup(cup, grp);
        comp->fixtureTotal = 0;
        if (!scheduleGroup(comp, 0))
            return 0;
        TM_buildFixtureOrder(comp, 3);
        return 1;
    }
    default:
        return 1;
    }
}

int TM_create(ZDTM_CUP *cup, TMRequest *request)
{
    const int type = request->compType;
    // Tested before anything is cleared, so a refused request leaves the context and the save
    // block as they were.
    if (request->userTeamCount > TMREQUEST_USER_TEAMS) {
        TM_setScriptError("TM: a request of %d user teams; at most %d", request->userTeamCount, TMREQUEST_USER_TEAMS);
        return -1;
    }
    std::memset(cup, 0, sizeof *cup);
    if (!request->keepState)
        std::memset(TM_getSaveBlock(), 0, TMSAVE_BYTES);
    ZDTM_COMP *comp0 = TM_getComp(cup, 0);
    for (int c = 1; c < TM_COMPS; c++)
        TM_getComp(cup, c);
    // After the clear a partner of 0 would point at the first fixture, so -1 has to mark having
    // none.
    for (ZDTM_COMP &c : cup->comps)
        for (ZDTM_SCHEDULE &f : c.fixtures)
            f.partner = -1;
    cup->curFixtureComp = -1;
    cup->curFixtureIndex = -1;
    cup->compCount = 1;
    cup->compType = (uint8_t)type;
    TM_copySeasonToContext(cup);
    // The flag is read and then cleared in the caller's request before the request is copied into
    // the context, so the stored copy does not ask for loading again.
    const bool load = request->loadScripts != 0;
    request->loadScripts = 0;
    request->customFlag = type == 47 ? 1 : 0;
    cup->request = *request;
    // Must come after the clear and before the first draw, which is the user list shuffle just
    // below.
    TM_seedRandom(cup, request->seeds);
    cup->feCallback = g_progress;
    for (int i = 0; i < request->userTeamCount; i++)
        TM_addEntrant(comp0, request->userTeams[i]);
    if (type >= 5 && type <= 58 && !(type >= 21 && type <= 24) && type != 27 && type != 34 && type != 48 &&
        comp0->userTeamCount > 0) {
        // Always 20 swaps, even for a single user team, so 40 random numbers are used whatever the
        // list's length. The test above keeps the modulo from dividing by zero.
        for (int k = 0; k < 20; k++) {
            const int a = TM_random(cup, "user list shuffle a") % comp0->userTeamCount;
            const int b = TM_random(cup, "user list shuffle b") % comp0->userTeamCount;
            std::swap(comp0->userTeams[a], comp0->userTeams[b]);
        }
    }
    if (load && !(type >= 1 && type <= 3) && type != 34 && !TM_loadScripts(cup, type))
        return -1;
    // The draws below fill groups up to teamCount, which is zero after the clear, so the scripts
    // must run first.
    if (TM_runCompScripts(comp0, type) == -1)
        return -1;
    if (isSeasonType(type)) {
        ZDTM_COMP *cupComp = TM_getComp(cup, 1);
        if (comp0->userTeamCount)
            TM_addEntrant(cupComp, comp0->userTeams[0]);
        TM_drawDomesticCup(cup);
        if (!TM_buildStageFixtures(cupComp))
            return -1;
        // Status 1 enters the continental competition filled from group 70 and status 2 the one
        // from group 65. With another status, or without a third competition, the season has no
        // continental part.
        const int status = TM_seasonCopyStatus(cup);
        if ((status == 1 || status == 2) && cup->compCount > 2) {
            ZDTM_COMP *cont = TM_getComp(cup, 2);
            if (comp0->userTeamCount)
                TM_addEntrant(cont, comp0->userTeams[0]);
            TM_placeContinental(cont, status == 1 ? kSecondCupGroup : kChampionsCupGroup);
            if (!TM_buildStageFixtures(cont))
                return -1;
        }
    } else if (type == 12 || type == 57) {
        TM_placeFixedTwelve(cup);
    } else if (type == 20) {
        TM_placeFixedTen(cup);
    } else if (type == 32 || type == 33) {
        TM_dealGeneratedTeams(comp0);
    } else if (type == 35) {
        worldDraw(cup);
    } else if (type == 36 || type == 37 || type == 56) {
        TM_placeFromList(comp0, type == 36 ? kSecondCupGroup : type == 37 ? kChampionsCupGroup : kType56Group, type);
    } else if (type >= 38 && type <= 43) {
        zoneDraw(cup);
    } else if (type == 47) {
        TM_placeCyclic(comp0, cup->request.customGroup);
    } else if (type >= 49 && type <= 55) {
        TM_placeFromDbGroups(cup, type);
    } else if (type >= 44 && type <= 46) {
        placeSeries(cup, type);
    }
    cup->lastFixtureKey = 0xFFFF;
    // The main competition is built last, after its teams are placed and after the season's cups.
    // Changing this order would change which random numbers each draw receives.
    if (!TM_buildStageFixtures(comp0))
        return -1;
    TM_markUserFixtures(cup);
    const int teams = TM_buildTeamIndex(cup);
    TM_savePut16(TM_getSaveBlock(), TMSAVE_ROUND_CODE, comp0->stage.groups[0].playoffRound);
    if (type >= 44 && type <= 46)
        TM_initRanking(comp0);
    return teams;
}
