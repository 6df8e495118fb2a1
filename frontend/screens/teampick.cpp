// The team selects' shared pickers: default teams by language, the friendly
// leagues, rating bars, the attract pair and the one-off competition.
#include "frontend/screens/teampick.h"

#include "data/db.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "frontend/fenet.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/widgets/fesimple.h"
#include "match/rng.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmsave.h"

#include <cstring>
#include <initializer_list>

namespace {

// By language index; the last row serves every other language.
const FescrDefaults defaultRows[13] = {
    {39, 13, 688, 11, 39, 688, 1387, 1335, 1411, 9, 8},       // 1
    {16, 16, 71, 66, 16, 69, 1335, 1335, 1411, 71, 59},       // 2
    {19, 19, 21, 34, 19, 21, 1337, 1337, 1411, 21, 166},      // 3
    {31, 31, 52, 45, 31, 46, 1343, 1343, 1411, 52, 44},       // 4
    {53, 53, 243, 241, 53, 243, 1362, 1362, 1411, 243, 461},  // 5
    {56, 56, 321, 432, 56, 321, 1363, 1363, 1411, 321, 432},  // 6
    {76, 76, 247, 246, 10, 247, 1339, 1339, 1411, 247, 77},   // 7
    {7, 7, 568, 567, 13, 1041, 1370, 1335, 1411, 47, 77},     // 8
    {76, 76, 280, 393, 22, 280, 1338, 1338, 1411, 280, 77},   // 9
    {28, 28, 399, 720, 28, 720, 1342, 1342, 1411, 399, 720},  // 10
    {86, 86, 1411, 974, 31, 52, 1411, 1335, 1411, 47, 77},    // 11
    {83, 83, 983, 1476, 83, 982, 974, 1335, 974, 47, 77},     // 12
    {13, 13, 11, 1, 13, 11, 1318, 1318, 1411, 9, 8},          // any other
};

// FESCR_pickAttractPair indexes this by a remainder of FESCR_ATTRACT_TEAMS and compares only the
// indexes, so the entries must fill the array and differ from each other. A repeated team could be
// drawn against itself.
const int attractCandidates[FESCR_ATTRACT_TEAMS] = {11, 243, 21, 45, 73};

// The friendly leagues, each list ended by 0.
const uint32_t leaguesA[] = {FESCR_USER_GROUP, 80, 4, 7, 10, 13, 16, 19, 28, 31, 83, 39, 41, 50, 53, 56, 189, 76, 204, 0};
const uint32_t leaguesB[] = {86, 90, 200, 84, 0};

// The user's pair while the attract match borrows the selection.
uint32_t keptTeams[2];
// Stays 0 until the first FESCR_pickAttractPair, so that an earlier FESCR_restorePair cannot write
// the zeroed pair over the user's selection.
int kept;

GameOptions *options() { return OPTIONS_getCurrent(); }

bool groupExists(uint32_t id)
{
    GroupInfo g;
    return DB_getGroup(&g, id) != 0;
}

} // namespace

// Languages count from 1 and rows from 0: language 3 reads defaultRows[2], with home team 21.
// Zero, negative values and 13 upwards get the last row, so the result is never null.
const FescrDefaults *FESCR_defaultsFor(int language)
{
    if (language >= 1 && language <= 12)
        return &defaultRows[language - 1];
    return &defaultRows[12];
}

// The slots are the ones FESCR_setCompetitionDefaults fills; a mode given a new slot here needs
// its default written there too.
int FESCR_defaultSlot(int mode)
{
    switch (mode) {
    case 14: return FESCR_DEFAULT_MODE14;
    case 15: return FESCR_DEFAULT_MODE15;
    case 19: return FESCR_DEFAULT_MODE19;
    case 20: return FESCR_DEFAULT_MODE20;
    case 23: return FESCR_DEFAULT_MODE23;
    case 24: return FESCR_DEFAULT_MODE24;
    case 21: case 22: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
        return FESCR_DEFAULT_OTHER;
    default: return -1;
    }
}

void FESCR_setFriendlyDefaults()
{
    // Only the low 16 bits count, read as signed: 0 and values such as 0xFFFF (-1) both mean that
    // no team is chosen. An existing choice is left alone.
    if ((int16_t)MATCHSETUP_getTeam(0) <= 0) {
        uint32_t language = (uint32_t)OPTIONS_getLanguage(options());
        // The call gets the address of the language, so the row is looked up afterwards, from
        // whatever value it leaves there.
        FENET_service(FENET_OP_SHARE, &language, 4);
        const FescrDefaults *row = FESCR_defaultsFor((int)language);
        MATCHSETUP_setGroup(0, (uint32_t)row->homeGroup);
        MATCHSETUP_setGroup(1, (uint32_t)row->awayGroup);
        MATCHSETUP_setTeam(0, (uint32_t)row->homeTeam);
        MATCHSETUP_setTeam(1, (uint32_t)row->awayTeam);
    }
    FESCR_setCompetitionDefaults();
}

void FESCR_setCompetitionDefaults()
{
    // These fixed values come first because the language's row then overwrites two of them. With
    // language 12, mode 20 goes from 1411 to 974, while modes 23 and 24 keep 1370 and 1387.
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE20, 1411);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE23, 1370);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE24, 1387);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE19, 1335);
    const FescrDefaults *row = FESCR_defaultsFor(OPTIONS_getLanguage(options()));
    MATCHSETUP_setDefaultHome((uint32_t)row->campaignLeague, (uint32_t)row->campaignTeam);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_OTHER, (uint32_t)row->other);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE19, (uint32_t)row->mode19);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE20, (uint32_t)row->mode20);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE14, (uint32_t)row->mode14);
    MATCHSETUP_setDefaultTeam(FESCR_DEFAULT_MODE15, (uint32_t)row->mode15);
}

// Uses the database's group sort table as scratch space, so whatever that table held before the
// call is lost.
int FESCR_buildLeagueArray(uint32_t *out, int withUserGroup)
{
    int n = 0;
    DbTable *sort = DB_table(DBT_SORT_GROUP);
    for (const uint32_t *list : {leaguesA, leaguesB}) {
        if (!sort)
            break;
        // Emptied for each list, otherwise list A's leagues would be sorted in with list B's and
        // copied out a second time.
        sort->count = 0;
        for (const uint32_t *id = list; *id; id++) {
            if (*id == FESCR_USER_GROUP && !withUserGroup)
                continue;
            if (!groupExists(*id))
                continue;
            DB_listAppend(sort, *id);
        }
        DB_listSort(sort, 0);
        // The bound keeps the last word free for the closing 0. The lists hold 19 and 4 ids, so at
        // most 23 leagues plus the 0 fill the 24 words exactly; a longer list needs a larger
        // FESCR_LEAGUES.
        for (int i = 0; i < (int)sort->count && n < FESCR_LEAGUES - 1; i++)
            out[n++] = DB_listAt(sort, i);
        for (int i = n; i < FESCR_LEAGUES; i++)
            out[i] = 0;
        // Runs once per list, first with list A alone and then with both. The full 96 bytes are
        // passed each time whatever n is, which is why the tail is zeroed first.
        FENET_service(FENET_OP_SHARE, out, FESCR_LEAGUES * 4);
    }
    // Without a sort table the loop is left before its own clearing; this still gives the caller
    // an ended, empty array and a count of 0.
    for (int i = n; i < FESCR_LEAGUES; i++)
        out[i] = 0;
    return n;
}

// Five ratings become four bars: the fifth moves up to second place and the third and fourth share
// the last bar as their average, rounded down (70 and 75 give 72).
void FESCR_ratingBarValues(int team, int out[4])
{
    int r[5] = {};
    MATCHSETUP_getTeamRatings((uint32_t)team, &r[0], &r[1], &r[2], &r[3], &r[4]);
    out[0] = r[0];
    out[1] = r[4];
    out[2] = r[1];
    out[3] = (r[2] + r[3]) / 2;
}

// The object names run backwards: the first value goes to BAR4 and the last to BAR1. A bar the
// screen does not have is skipped.
void FESCR_showRatingBars(FEScreen *screen, int index, int team)
{
    static const char *const bars[3][4] = {
        {"BAR4", "BAR3", "BAR2", "BAR1"}, {"BAR8", "BAR7", "BAR6", "BAR5"}, {"SBR4", "SBR3", "SBR2", "SBR1"}};
    if (!screen || index < 0 || index > 2)
        return;
    int v[4];
    FESCR_ratingBarValues(team, v);
    for (int i = 0; i < 4; i++)
        if (FEObject *o = FEOBJ_find(screen, FEUTIL_strToId(bars[index][i])))
            FEOBJ_send(o, FEBAR_MSG_SETVALUE, 0, v[i]);
}

void FESCR_pickAttractPair()
{
    const uint32_t a = RNG_next();
    uint32_t b = RNG_next();
    // The remainders are compared, not the raw numbers: 7 and 12 differ but both pick candidate 2.
    // Only b is drawn again, so the count of numbers taken from the generator varies.
    while (b % FESCR_ATTRACT_TEAMS == a % FESCR_ATTRACT_TEAMS)
        b = RNG_next();
    const int home = attractCandidates[a % FESCR_ATTRACT_TEAMS];
    const int away = attractCandidates[b % FESCR_ATTRACT_TEAMS];
    MATCHSETUP_setAltTeam(0, (uint32_t)home);
    MATCHSETUP_setAltTeam(1, (uint32_t)away);
    // Must be read before the setTeam calls below replace the selection. A second pick without a
    // restore in between would remember the first attract pair instead of the user's.
    keptTeams[0] = MATCHSETUP_getTeam(0);
    keptTeams[1] = MATCHSETUP_getTeam(1);
    kept = 1;
    MATCHSETUP_setTeam(0, (uint32_t)home);
    MATCHSETUP_setTeam(1, (uint32_t)away);
}

// Puts back the two selected teams only; the alternate teams set for the attract match stay.
void FESCR_restorePair()
{
    if (!kept)
        return;
    MATCHSETUP_setTeam(0, keptTeams[0]);
    MATCHSETUP_setTeam(1, keptTeams[1]);
}

int FESCR_buildOneOffRequest(int mode, TMRequest *request)
{
    // Cleared before the mode is looked at, so even a refused mode leaves the caller a zeroed
    // request.
    std::memset(request, 0, sizeof *request);
    int type = 0, count = 2;
    uint32_t teams[2] = {};
    switch (mode) {
    case 1:
        type = 34;
        teams[0] = MATCHSETUP_getAltTeam(0);
        teams[1] = MATCHSETUP_getAltTeam(1);
        break;
    case 2:
    case 3:
        // Mode 2 gives type 1 and mode 3 type 4, both from the selected teams; modes 1, 4 and 5
        // read the alternate teams instead.
        type = mode == 2 ? 1 : 4;
        teams[0] = MATCHSETUP_getTeam(0);
        teams[1] = MATCHSETUP_getTeam(1);
        break;
    case 4:
        type = 3;
        count = 1;
        teams[0] = MATCHSETUP_getAltTeam(0);
        break;
    case 5:
        type = 1;
        teams[0] = MATCHSETUP_getAltTeam(0);
        teams[1] = MATCHSETUP_getAltTeam(1);
        break;
    default:
        return 0;
    }
    request->compType = (uint8_t)type;
    request->userTeamCount = (uint8_t)count;
    for (int i = 0; i < count; i++)
        request->userTeams[i] = (uint16_t)teams[i];
    // Reached only by modes that start a competition, so a refused mode takes no numbers from the
    // generator.
    for (uint32_t &s : request->seeds)
        s = RNG_next();
    return 1;
}

// The argument is ignored: the mode comes from the current options. A mode without a one-off
// competition returns before FETM_initCup, leaving the existing competition alone.
void FESCR_startOneOffMatch(int)
{
    TMRequest request;
    if (!FESCR_buildOneOffRequest(OPTIONS_getGameMode(options()), &request))
        return;
    // The context is one: a new competition replaces the one before it.
    FETM_initCup(&request);
}
