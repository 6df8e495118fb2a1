// The league, club and player picker of the team-management screens.
#include "frontend/screens/tmlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/tm.h"
#include "tournament/tmseason.h"
#include "tournament/tmstats.h"

namespace {

// Every league with the created teams and the national groups; the
// transfer market's leagues (the free agents follow them).
const uint16_t kAllLeagues[] = {193, 80, 4, 7, 10, 13, 16, 19, 28, 31, 83, 39,
                                41,  50, 53, 56, 189, 76, 204, 86, 90, 200, 84};
// These are the ids above without 193, 204, 86, 90, 200 and 84. Their order here does not matter,
// because sortedIds sorts them before they are shown.
const uint16_t kMarketLeagues[] = {80, 4, 7, 10, 13, 16, 19, 28, 31, 83, 39, 41, 50, 53, 56, 189, 76};

// The league of a competition type, types 5-27.
const uint16_t kTypeLeague[] = {13, 19, 16, 31, 25, 50, 53, 39, 4, 189, 56, 28, 80, 41, 10, 83, 0, 0, 0, 0, 59, 7, 22};
// Type 5 sits at index 0 of kTypeLeague and type 27 at index 22; types 21-24 hold 0, which means
// no league.
constexpr int FIRST_TYPE = 5;

// In this game mode fillClubs can take a league's clubs from the competition's own team list
// instead of the database.
constexpr int SEASON_MODE = 11;
// Mode 3's competition rows by type.
constexpr int TYPE_NONE = 28, TYPE_FIXED_FIRST = 29, TYPE_FIXED_LAST = 31, TYPE_NAMED_A = 32, TYPE_NAMED_B = 33;
// Pairs a competition type with the group that replaces the game mode's group in competitionRow.
struct TypeGroup {
    int type, group;
};
const TypeGroup kCompGroups[] = {{35, 75}, {36, 69}, {37, 64}, {56, 79}};

// Answers null for a zero id as well, so a widget the screen does not have is simply skipped by
// the callers.
FEObject *find(const TmList *l, uint32_t id) { return l && l->screen && id ? FEOBJ_find(l->screen, id) : nullptr; }

// A missing widget gives -1, so callers must test the row before using it as an index.
int selectedRow(FEObject *o) { return o ? (int)FEOBJ_send(o, FELIST_MSG_GETSEL, 0, 0) : -1; }

// The ids of "sort group" sorted by value.
int sortedIds(const uint16_t *ids, int n, uint32_t *out, int cap)
{
    // The shared sort-group table serves as scratch space here: resetting its count drops whatever
    // list it held before.
    DbTable *sg = DB_table(DBT_SORT_GROUP);
    sg->count = 0;
    for (int i = 0; i < n; i++)
        DB_listAppend(sg, ids[i]);
    // The cut to cap comes before the sort, so too long a list would lose the ids appended last,
    // not the highest ones.
    const int count = std::min(sg->count, cap);
    for (int i = 0; i < count; i++)
        out[i] = DB_listAt(sg, i);
    std::sort(out, out + count);
    return count;
}

bool groupExists(uint32_t id)
{
    GroupInfo g;
    return id && DB_getGroup(&g, id);
}

// Mode 3's one row: its id (a group, or 0 for a row of text) and its text.
int competitionRow(const ZDTM_CUP *cup, uint32_t *id, char16_t *text, int n)
{
    // Without a competition the type is -1, which matches no special case below and ends at the
    // game mode's group.
    const int type = cup ? cup->compType : -1;
    *id = 0;
    text[0] = 0;
    if (type == TYPE_NONE)
        return 0;
    if (type >= TYPE_FIXED_FIRST && type <= TYPE_FIXED_LAST) {
        DB_copyName(text, u"xxx", n);
        return 1;
    }
    if (type == TYPE_NAMED_A || type == TYPE_NAMED_B) {
        DB_copyName(text, cup->request.name, n);
        return 1;
    }
    // The game mode gives the group unless kCompGroups names one for the type: type 36 takes group
    // 69 whatever the mode.
    int group = FEHELP_modeGroupId(OPTIONS_getGameMode(OPTIONS_getCurrent()));
    for (const TypeGroup &t : kCompGroups)
        if (t.type == type)
            group = t.group;
    GroupInfo g;
    if (group <= 0 || !DB_getGroup(&g, (uint32_t)group))
        return 0;
    *id = (uint32_t)group;
    DB_copyName(text, g.name, n);
    return 1;
}

void fillLeagues(TmList *l)
{
    FEObject *o = find(l, l->leagueListId);
    if (o) {
        FEOBJ_send(o, FELIST_MSG_EMPTY, 0, 0);
        FEOBJ_send(o, FELIST_MSG_SELECT, 0, 0);
    }
    l->leagueCount = 0;
    // A match pair shows one blank league row with id 0; its two clubs come from the match setup,
    // not from a league.
    if (l->matchPair) {
        l->leagueIds[l->leagueCount++] = 0;
        if (o)
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)u"", 0);
        return;
    }
    if (l->mode == TMLIST_COMPETITION) {
        uint32_t id = 0;
        char16_t text[64];
        if (competitionRow(l->competition, &id, text, 64)) {
            l->leagueIds[l->leagueCount++] = id;
            if (o)
                FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)text, 0);
        }
        return;
    }
    // These ids have already been checked against the database, so the loop below adds one list
    // row per id and row i stays leagueIds[i].
    l->leagueCount = TMLIST_leagueIds(l->mode, l->competition, l->leagueIds, TMLIST_LEAGUES);
    for (int i = 0; o && i < l->leagueCount; i++) {
        GroupInfo g;
        if (l->leagueIds[i] == TMLIST_FREE_AGENTS)
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)TEXT_get(TMLIST_TEXT_FREE_AGENTS), 0);
        else if (DB_getGroup(&g, l->leagueIds[i]))
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)g.name, 0);
    }
}

// Club ids from the "sort team" list, clamped to the row table.
void takeSortTeams(TmList *l, int n, const char *what)
{
    // Reads the list that the caller's DB or TM query has just left in the shared table, so no
    // other query on that table may come between. It appends at clubCount, which must be 0 for the
    // limit to protect clubs.
    DbTable *st = DB_table(DBT_SORT_TEAM);
    n = std::min(n, st->count);
    // With 70 clubs listed, the first 65 in the table's order stay; fillClubs sorts by id only
    // afterwards.
    if (n > TMLIST_CLUBS) {
        PRINT_print(PRINT_ALERT, "TMLIST: %s lists %d clubs; the first %d kept\n", what, n, TMLIST_CLUBS);
        n = TMLIST_CLUBS;
    }
    for (int i = 0; i < n; i++)
        l->clubs[l->clubCount++] = DB_listAt(st, i);
}

// Answers 0 when no valid row is selected; unlike selectedClub it does not fall back to the first
// row.
uint32_t currentLeague(TmList *l)
{
    const int row = selectedRow(find(l, l->leagueListId));
    return row >= 0 && row < l->leagueCount ? l->leagueIds[row] : 0;
}

// Rebuilds the clubs for the league row now selected. It first saves the old league's club, then
// picks the source, sorts, and selects the club remembered for the new league.
void fillClubs(TmList *l)
{
    FEObject *o = find(l, l->clubListId);
    FEObject *leagues = find(l, l->leagueListId);
    // leagueRow still names the league of the previous fill, although the league widget may
    // already be on another row. The club must be saved under it before the list is emptied, while
    // clubs and the selection still belong together. The first fill has -1 here and saves nothing.
    if (l->leagueRow >= 0 && l->leagueRow < TMLIST_LEAGUES) {
        const int row = selectedRow(o);
        if (row >= 0 && row < l->clubCount)
            l->rememberedClub[l->leagueRow] = l->clubs[row];
    }
    if (o) {
        FEOBJ_send(o, FELIST_MSG_EMPTY, 0, 0);
        FEOBJ_send(o, FELIST_MSG_SELECT, 0, 0);
    }
    l->clubCount = 0;
    // Without a league list, or with a selection outside the rows, the first league is used.
    int leagueRow = leagues ? selectedRow(leagues) : 0;
    if (leagueRow < 0 || leagueRow >= l->leagueCount)
        leagueRow = 0;
    const uint32_t league = l->leagueCount ? l->leagueIds[leagueRow] : 0;
    bool freeAgents = false;
    // The order of these cases matters: a match pair wins over every mode, and the special ids are
    // handled before the general league query at the end.
    if (l->matchPair) {
        l->clubs[l->clubCount++] = (uint32_t)MATCHSETUP_sides[0].teamId;
        l->clubs[l->clubCount++] = (uint32_t)MATCHSETUP_sides[1].teamId;
    } else if (l->mode == TMLIST_MARKET && league == TMLIST_FREE_AGENTS) {
        freeAgents = true;
        l->clubs[l->clubCount++] = TMLIST_FREE_AGENTS;
    } else if (l->mode == TMLIST_COMPETITION) {
        if (l->competition)
            takeSortTeams(l, TM_listAllTeams(l->competition), "the competition");
    } else if (league == TMLIST_USER_TEAMS) {
        takeSortTeams(l, DB_listUserTeams(), "the created teams");
    } else if (league && OPTIONS_getGameMode(OPTIONS_getCurrent()) == SEASON_MODE && l->competition &&
               TM_isSeasonLeagueGroup((int)league)) {
        // The season's league: its teams as the competition has them now.
        const ZDTM_CUP *cup = l->competition;
        int n = cup->teamCount;
        if (n > TMLIST_CLUBS) {
            PRINT_print(PRINT_ALERT, "TMLIST: the season lists %d clubs; the first %d kept\n", n, TMLIST_CLUBS);
            n = TMLIST_CLUBS;
        }
        for (int i = 0; i < n; i++)
            l->clubs[l->clubCount++] = cup->teams[i];
    } else if (league) {
        takeSortTeams(l, DB_listGroupTeams(league), "the league");
    }
    // Clubs are shown in ascending id order. A match pair keeps side 0 above side 1, because
    // TMLIST_getSelection reads the side from the row number.
    if (!l->matchPair && !freeAgents)
        std::sort(l->clubs, l->clubs + l->clubCount);
    // A remembered id of 0, or a club that is no longer in the league, leaves the selection on row
    // 0.
    const uint32_t remembered = leagueRow < TMLIST_LEAGUES ? l->rememberedClub[leagueRow] : 0;
    int select = 0;
    for (int i = 0; i < l->clubCount; i++) {
        if (l->clubs[i] == remembered && remembered)
            select = i;
        // Without a club widget the ids are still collected, so selectedClub can answer the first
        // one.
        if (!o)
            continue;
        TeamInfo info;
        if (freeAgents)
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)TEXT_get(TMLIST_TEXT_FREE_CLUB), 0);
        else if (DB_getTeam(&info, l->clubs[i], 0))
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)MATCHSETUP_fitTeamName(&info, (int)l->rowWidth), 0);
        else
            FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)u"", 0);
    }
    if (o)
        FEOBJ_send(o, FELIST_MSG_SELECT, 0, select);
    // Recorded last, so that the next call knows which league the clubs now in the table belong
    // to.
    l->leagueRow = leagueRow;
}

uint32_t selectedClub(TmList *l)
{
    // A missing widget or an invalid selection falls back to the first club; 0 comes back only
    // when there is no club or the entry itself is 0.
    int row = selectedRow(find(l, l->clubListId));
    if (row < 0 || row >= l->clubCount)
        row = 0;
    return l->clubCount ? l->clubs[row] : 0;
}

void showFlag(TmList *l)
{
    FEObject *flag = find(l, l->flagId);
    if (!flag)
        return;
    const uint32_t club = selectedClub(l);
    TeamInfo info;
    // The flag is hidden for the free agents, for clubs without a record and for user-managed
    // teams.
    if (club && club != TMLIST_FREE_AGENTS && DB_getTeam(&info, club, 0) && info.attr[TEAMATTR_USER_MANAGED] == 0) {
        char name[8];
        // The picture's name is the last four digits of the club id, padded with zeros: club 11
        // gives "0011", and so would 10011.
        std::snprintf(name, sizeof name, "%04d", (int)(club % 10000));
        FEOBJ_send(flag, FEPIC_MSG_BYID, 0, (intptr_t)FEUTIL_strToId(name));
        FEOBJ_send(flag, FEPIC_MSG_FREEEXTRA, 0, 0);
        FEOBJ_show(flag);
    } else {
        FEOBJ_hide(flag);
    }
}

void runClubCallback(TmList *l)
{
    if (!l->clubFn)
        return;
    TeamInfo info;
    const uint32_t club = selectedClub(l);
    const bool found = club && club != TMLIST_FREE_AGENTS && DB_getTeam(&info, club, 2);
    // The record lives on this stack frame, so the callback must copy what it wants to keep. It
    // gets null for the free agents as well as for a club that is not found.
    l->clubFn(l, l->clubScreen, found ? &info : nullptr);
}

void fillPlayers(TmList *l, int row)
{
    // Cleared before the early return, so a picker without a player list or builder reports no
    // players.
    l->keptCount = 0;
    std::memset(l->kept, 0, sizeof l->kept);
    FEObject *o = find(l, l->playerListId);
    if (!o || !l->builder)
        return;
    FEOBJ_send(o, FELIST_MSG_EMPTY, 0, 0);
    PlayListEntry *entries = nullptr;
    int n = PLAYLIST_build(l->builder, selectedClub(l), l->buildValue, &entries);
    if (n > TMLIST_PLAYERS) {
        PRINT_print(PRINT_ALERT, "TMLIST: %d players listed; the first %d kept\n", n, TMLIST_PLAYERS);
        n = TMLIST_PLAYERS;
    }
    // kept is indexed by builder entry while list rows count only the accepted ones. If rowText
    // refuses entry 1 of four, rows 0, 1 and 2 stand for entries 0, 2 and 3, and
    // TMLIST_getPlayerRecord undoes this shift.
    for (int i = 0; i < n; i++) {
        char16_t text[TMLIST_ROW_CHARS];
        text[0] = 0;
        // Without a rowText function all entries are kept, with blank text.
        if (l->rowText && !l->rowText(&entries[i], text, TMLIST_ROW_CHARS))
            continue;
        text[TMLIST_ROW_CHARS - 1] = 0;
        l->kept[i] = 1;
        l->keptCount++;
        FEOBJ_send(o, FELIST_MSG_ADD, (intptr_t)text, 0);
    }
    // A filter can shorten the list below the row asked for; the selection then returns to the
    // top.
    if (row < 0 || row >= l->keptCount)
        row = 0;
    FEOBJ_send(o, FELIST_MSG_SELECT, 0, row);
    if (l->rowDecoration) {
        const int first = (int)FEOBJ_send(o, FELIST_MSG_FIRSTROW, 0, 0);
        const int visible = (int)FEOBJ_send(o, FELIST_MSG_VISROWS, 0, 0);
        // The decoration gets the row's place on the screen, not in the list: with first at 5,
        // list row 7 is passed as 2.
        for (int r = std::max(first, 0); r < l->keptCount && r < first + visible; r++)
            l->rowDecoration(l->screen, TMLIST_getPlayerRecord(l, r), r - first);
    }
}

} // namespace

int TMLIST_leagueOfType(int type)
{
    // Type 7 gives index 2 and so league 16; types 4 and 28 fall outside the table and give 0.
    const int i = type - FIRST_TYPE;
    return i >= 0 && i < (int)(sizeof kTypeLeague / sizeof kTypeLeague[0]) ? kTypeLeague[i] : 0;
}

int TMLIST_leagueIds(int mode, ZDTM_CUP *competition, uint32_t *out, int n)
{
    uint32_t ids[TMLIST_LEAGUES];
    int count = 0;
    switch (mode) {
    case TMLIST_ALL:
        count = sortedIds(kAllLeagues, (int)(sizeof kAllLeagues / sizeof kAllLeagues[0]), ids, TMLIST_LEAGUES);
        break;
    // One place is held back from the cap for the free agents, which are added after the sort and
    // so come last.
    case TMLIST_MARKET:
        count = sortedIds(kMarketLeagues, (int)(sizeof kMarketLeagues / sizeof kMarketLeagues[0]), ids,
                          TMLIST_LEAGUES - 1);
        ids[count++] = TMLIST_FREE_AGENTS;
        break;
    case TMLIST_COMP_LEAGUE:
        // A type without a league puts 0 here, which the groupExists test below drops, leaving an
        // empty list.
        ids[count++] = (uint32_t)TMLIST_leagueOfType(competition ? competition->compType : -1);
        break;
    default:
        break;
    }
    int kept = 0;
    for (int i = 0; i < count && kept < n; i++)
        if (ids[i] == TMLIST_FREE_AGENTS || groupExists(ids[i]))
            out[kept++] = ids[i];
    return kept;
}

TmList *TMLIST_create(FEScreen *screen, const char *leagueListId, const char *clubListId, const char *flagId,
                      uint32_t leagueId, uint32_t clubId, int mode, ZDTM_CUP *competition, int matchPair,
                      float rowWidth)
{
    void *block = MEM_alloc("TMLIST", (int)sizeof(TmList), 0);
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof(TmList));
    // The object is built inside a MEM block, so TMLIST_free must return it with MEM_free and not
    // with delete. Value initialisation leaves the callbacks and the builder null.
    TmList *l = new (block) TmList{};
    l->screen = screen;
    l->leagueListId = leagueListId ? FEUTIL_strToId(leagueListId) : 0;
    l->clubListId = clubListId ? FEUTIL_strToId(clubListId) : 0;
    l->flagId = flagId ? FEUTIL_strToId(flagId) : 0;
    l->leagueRow = -1;
    l->mode = mode;
    // Held as a pointer and read again at later club fills, so the competition must stay alive as
    // long as the picker is used.
    l->competition = competition;
    l->matchPair = matchPair;
    FEObject *clubs = find(l, l->clubListId);
    // Set before the first fillClubs, which fits the team names to this width; without a club
    // widget a negative width becomes 0.
    l->rowWidth = rowWidth < 0 ? (clubs ? clubs->width : 0.0f) : rowWidth;
    fillLeagues(l);
    FEObject *leagues = find(l, l->leagueListId);
    // The league is selected first because fillClubs reads the league widget; an unknown leagueId
    // leaves row 0 selected.
    for (int i = 0; i < l->leagueCount; i++)
        if (l->leagueIds[i] == leagueId && leagues)
            FEOBJ_send(leagues, FELIST_MSG_SELECT, 0, i);
    fillClubs(l);
    for (int i = 0; i < l->clubCount; i++)
        if (l->clubs[i] == clubId && clubs)
            FEOBJ_send(clubs, FELIST_MSG_SELECT, 0, i);
    // The second fill saves the club just selected into rememberedClub for this league and selects
    // it again, so the starting choice is remembered like one made by the user.
    fillClubs(l);
    showFlag(l);
    runClubCallback(l);
    fillPlayers(l, 0);
    return l;
}

// Only stores the pair. The callback first runs at the next TMLIST_refreshTeams or
// TMLIST_refreshPlayers.
void TMLIST_setClubCallback(TmList *l, FEScreen *screen, TMLIST_ClubFn fn)
{
    if (!l)
        return;
    l->clubScreen = screen;
    l->clubFn = fn;
}

// Sets up the player list without filling it; the rows appear with the next refresh or filter
// change.
void TMLIST_attachPlayers(FEScreen *screen, TmList *l, const char *playerListId, TMLIST_RowTextFn rowText,
                          TMLIST_RowDecorationFn rowDecoration, PLAYLIST_SheetFn sheetFn, int matchMode,
                          int builderFilter)
{
    if (!l)
        return;
    if (screen)
        l->screen = screen;
    l->playerListId = playerListId ? FEUTIL_strToId(playerListId) : 0;
    l->rowText = rowText;
    l->rowDecoration = rowDecoration;
    // A second call keeps the existing builder with its first matchMode and builderFilter; the
    // sheet function and the row functions are replaced.
    if (!l->builder)
        l->builder = PLAYLIST_create(matchMode, l->competition, builderFilter);
    PLAYLIST_setSheetFn(l->builder, sheetFn);
}

void TMLIST_refreshTeams(TmList *l)
{
    if (!l)
        return;
    fillClubs(l);
    TMLIST_refreshPlayers(l);
}

void TMLIST_refreshPlayers(TmList *l)
{
    if (!l)
        return;
    showFlag(l);
    runClubCallback(l);
    fillPlayers(l, 0);
}

void TMLIST_setFilter(TmList *l, int value)
{
    if (!l)
        return;
    l->buildValue = value;
    // The row is read before fillPlayers empties the list. The row number is kept, not the player,
    // who may differ under the new filter.
    fillPlayers(l, TMLIST_getPlayerRow(l));
}

void TMLIST_getSelection(TmList *l, uint32_t *league, uint32_t *club)
{
    if (league)
        *league = 0;
    if (club)
        *club = 0;
    if (!l)
        return;
    if (league) {
        if (l->matchPair) {
            // The league row of a match pair has id 0, so the group comes from the match setup
            // instead: club row 1 is side 1, and anything else counts as side 0.
            const int side = selectedRow(find(l, l->clubListId));
            *league = MATCHSETUP_getGroup(side == 1 ? 1 : 0);
        } else {
            *league = currentLeague(l);
        }
    }
    if (club)
        *club = selectedClub(l);
}

int TMLIST_getPlayerCount(TmList *l) { return l ? l->keptCount : 0; }

PlayListEntry *TMLIST_getPlayerRecord(TmList *l, int row)
{
    if (!l || !l->builder || row < 0 || row >= TMLIST_PLAYERS)
        return nullptr;
    PlayListEntry *entries = PLAYLIST_entries(l->builder);
    const int n = std::min<int>(l->builder->count, TMLIST_PLAYERS);
    // row counts down on kept entries only. With kept at 1, 0, 1 and row 1, entry 0 lowers it to
    // 0, entry 1 is skipped and entry 2 is returned.
    for (int i = 0; i < n; i++)
        if (l->kept[i] && row-- == 0)
            return &entries[i];
    return nullptr;
}

PlayListEntry *TMLIST_getSelectedPlayer(TmList *l)
{
    if (!l || !l->keptCount)
        return nullptr;
    // With nothing selected the row is -1, for which TMLIST_getPlayerRecord answers null.
    return TMLIST_getPlayerRecord(l, TMLIST_getPlayerRow(l));
}

int TMLIST_getPlayerRow(TmList *l)
{
    const int row = l ? selectedRow(find(l, l->playerListId)) : -1;
    return row >= 0 && row < TMLIST_PLAYERS ? row : -1;
}

void TMLIST_free(TmList *l)
{
    if (!l)
        return;
    PLAYLIST_free(l->builder);
    MEM_free(l);
}
