// The season select: the leagues, built-in and the user's own, as entries
// of a scrolling panel; a league goes on to the campaign team select.
#include "frontend/screens/msseason.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesimple.h"
#include "tournament/fetm.h"

#include <cstring>

namespace {

// Lists the leagues a season can use in a scrolling panel and prepares the chosen one. Entering
// fills places with group ids, and each panel entry carries 100 plus its place, so an activation
// can be turned back into a group. A built-in league sets the default home team and the season
// mode; a user's group has its saved cup copied into the tournament working slot, which decides
// the mode. Both then go to the campaign team select. The custom cup functions at the end also
// work without this screen being open.
const uint32_t builtinLeagues[FESCR_SEASON_BUILTIN] = {13, 19, 16, 31, 50, 53, 39, 4, 56, 28, 41, 80, 10, 83, 189};

enum { CUSTOM_CUPS = 10, CUP_NAME = 536, CUP_NAME_CHARS = 256, FORMAT_LEAGUE = 2 };
enum { GAME_MODE_SEASON = 11, GAME_MODE_CUSTOM = 35, GAME_MODE_CUSTOM_KNOCKOUT = 36 };

// The ids of the places, as the panel's entries show them.
uint32_t places[FESCR_SEASON_PLACES];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }

bool groupExists(uint32_t group)
{
    GroupInfo g;
    return DB_getGroup(&g, group) != 0;
}

// The default team of a league: the remembered campaign team when it plays
// there, else the league's first team.
uint32_t leagueTeam(uint32_t league)
{
    const uint32_t kept = MATCHSETUP_getDefaultHomeTeam();
    // The remembered team counts only if it is set and belongs to this league, so a team from
    // another league is never carried over.
    if (kept && FEHELP_groupHasTeam((int)kept, (int)league))
        return kept;
    // DB_listGroupTeams fills the team sort table that is read here, so it has to run first. An
    // empty league gives 0.
    return DB_listGroupTeams(league) > 0 ? DB_listAt(DB_table(DBT_SORT_TEAM), 0) : 0;
}

void chooseLeague(uint32_t league)
{
    GroupInfo g{};
    // An unknown group changes nothing and the player stays on this screen.
    if (!DB_getGroup(&g, league))
        return;
    FEHELP_setTitleText(g.name);
    MATCHSETUP_setDefaultHome(league, leagueTeam(league));
    FE_setGameMode(GAME_MODE_SEASON);
    FE_clearAllFocusMemory();
    FE_gotoScreen(SCR_CMPTEAM, 0);
}

// Builds the list anew on each entry, between panelBegin and panelEnd, then hides the buttons that
// got no league.
void enter(FEScreen *s)
{
    FE_setGameMode(0);
    FESCR_msseason_buildLeagues(places);
    FEHELP_panelBegin(s, 252, 130, 329, 210, id("SBR1"), id("BN00"));
    int used = 0;
    for (int l = 0; l < FESCR_SEASON_PLACES; l++) {
        if (!places[l])
            continue;
        const uint32_t button = FEHELP_makeNumberedId("BN", used);
        // A button number is used up only when the panel accepts the entry, so buttons stay
        // consecutive. The value comes from the place, not the button: if place 3 were refused,
        // place 4 would sit on button 3 with value 104.
        if (!FEHELP_panelAdd(s, button, 4, 0, 19, FESCR_SEASON_VALUE + l))
            continue;
        FEOBJ_send(FEOBJ_find(s, button), FEBUTTON_MSG_SETTEXT, (intptr_t)FEHELP_groupName((int)places[l]), 0);
        used++;
    }
    FE_buildNavTab(s);
    for (int b = used; b < FESCR_SEASON_PLACES; b++) {
        const uint32_t button = FEHELP_makeNumberedId("BN", b);
        if (FEObject *o = FEOBJ_find(s, button))
            FEOBJ_hide(o);
        // Done after FE_buildNavTab, so that the hidden buttons are switched off in the finished
        // table and cannot be reached.
        FE_setNavEnable(button, 0);
    }
    FEHELP_panelEnd(s);
    FEHELP_panelScroll();
}

intptr_t FESCR_msseason_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_ACTIVATE: {
        const int value = FEHELP_panelItemIndex(reinterpret_cast<FEObject *>(p1));
        // Accepts 100 to 124 only, which keeps the index within places; value 103 means places[3].
        if (value < FESCR_SEASON_VALUE || value >= FESCR_SEASON_VALUE + FESCR_SEASON_PLACES)
            return 1;
        const uint32_t group = places[value - FESCR_SEASON_VALUE];
        // Ids from 3000 up are handled as the user's groups. If no saved cup is found the mode is
        // 0 and nothing happens.
        if (group >= 3000) {
            if (const int mode = FESCR_takeCustomCup(group)) {
                FE_setGameMode(mode);
                FE_clearAllFocusMemory();
                FE_gotoScreen(SCR_CMPTEAM, 0);
            }
        } else if (group) {
            chooseLeague(group);
        }
        return 1;
    }
    case FESLIDER_SCREEN_CHANGED:
        FEHELP_panelOnScroll(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        // The panel's step is handed back through the integer p1 points to; without one nothing is
        // written.
        if (auto *step = reinterpret_cast<int32_t *>(p1))
            *step = (message & 0xFFFF) == FESLIDER_MSG_STEPUP ? FEHELP_panelStepDown() : FEHELP_panelStepUp();
        return 0;
    case FEMSG_FORWARD:
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == id("IBAC")) {
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

} // namespace

const uint8_t *FESCR_customCupOf(uint32_t group)
{
    const uint8_t *block = FESCR_cccreat_getData();
    if (!block || !group)
        return nullptr;
    // Walks the ten fixed-size slots and compares each key word. Group 0 was turned away above, so
    // a slot whose key is 0 cannot match. The result points into the saved block and is not a
    // copy.
    for (int i = 0; i < CUSTOM_CUPS; i++) {
        const uint8_t *cup = block + i * FETM_CUSTOM_SLOT_BYTES;
        if (bytes::getLE16(cup + FETM_CUSTOM_KEY) == group)
            return cup;
    }
    return nullptr;
}

// Null gives -1, which equals no format, so the result of FESCR_customCupOf can be passed in
// directly.
int FESCR_customCupFormat(const uint8_t *cup) { return cup ? bytes::getLE16(cup + FETM_CUSTOM_FORMAT) : -1; }

int FESCR_takeCustomCup(uint32_t group)
{
    const uint8_t *cup = FESCR_customCupOf(group);
    if (!cup)
        return 0;
    uint8_t *slot = FETM_getCustomCupSlot();
    // The whole record is copied, so the later steps work on the slot and leave the saved cup
    // unchanged.
    std::memcpy(slot, cup, FETM_CUSTOM_SLOT_BYTES);
    const int format = FESCR_customCupFormat(cup);
    FETM_setCupFormat(format);
    // The name as the slot keeps it, ended within its field.
    char16_t name[CUP_NAME_CHARS];
    // Read as little-endian byte pairs from offset 536. Ending the local copy at its last
    // character bounds a name that fills the whole field.
    for (int i = 0; i < CUP_NAME_CHARS; i++)
        name[i] = (char16_t)bytes::getLE16(slot + CUP_NAME + 2 * i);
    name[CUP_NAME_CHARS - 1] = 0;
    FEHELP_setTitleText(name);
    return format == 1 ? GAME_MODE_CUSTOM_KNOCKOUT : GAME_MODE_CUSTOM;
}

// Gathers candidates in out, then uses the group sort table to filter and sort them. Out must have
// room for 25 ids: 15 built-in leagues and at most 10 of the user's.
int FESCR_msseason_buildLeagues(uint32_t *out)
{
    for (int i = 0; i < FESCR_SEASON_PLACES; i++)
        out[i] = 0;
    int n = 0;
    for (uint32_t league : builtinLeagues)
        out[n++] = league;
    // The user's groups whose cup is a league, while the list still holds them.
    DbTable *sort = DB_table(DBT_SORT_GROUP);
    if (!sort)
        return 0;
    const int users = DB_listUserGroups();
    for (int i = 0; i < users && n < FESCR_SEASON_PLACES; i++) {
        const uint32_t group = DB_listAt(sort, i);
        // A group without a cup gives -1 and is left out just like one with a knockout format.
        if (FESCR_customCupFormat(FESCR_customCupOf(group)) == FORMAT_LEAGUE)
            out[n++] = group;
    }
    // The user groups are in out by now, so their table can be emptied and refilled with the
    // groups that exist. Emptying it any earlier would lose them.
    sort->count = 0;
    for (int i = 0; i < n; i++)
        if (groupExists(out[i]))
            DB_listAppend(sort, out[i]);
    DB_listSort(sort, 0);
    const int count = (int)sort->count;
    for (int i = 0; i < FESCR_SEASON_PLACES; i++)
        out[i] = i < count ? DB_listAt(sort, i) : 0;
    return count;
}

void FESCR_msseason_register() { FE_registerScreen(SCR_MSSEASON, FESCR_msseason_proc, 12); }
