// The league, club and player picker of the team-management screens: a
// league list, the club list under it and, when attached, a player list,
// each a list widget of the screen, and an optional flag picture. It fills
// the lists from the database, remembers the club chosen in each league,
// and calls back into its screen when the club changes and to write each
// player row.
#pragma once

#include <cstdint>

#include "frontend/screens/playlist.h"

struct FEScreen;
struct FEObject;
struct TeamInfo;
struct ZDTM_CUP;

enum {
    TMLIST_LEAGUES = 32,  // league rows a picker holds
    TMLIST_CLUBS = 65,    // club rows of a league
    TMLIST_PLAYERS = PLAYLIST_ENTRIES,
    TMLIST_FREE_AGENTS = 0xFFFF, // the league and club id of the free agents' rows
    TMLIST_USER_TEAMS = 193,     // the group of the created teams
    TMLIST_ROW_CHARS = 256,
};

// Modes: every league with the created teams and the national groups (0),
// the transfer market's leagues and the free agents (1), the competition's
// league (2), the competition itself (3).
enum { TMLIST_ALL = 0, TMLIST_MARKET = 1, TMLIST_COMP_LEAGUE = 2, TMLIST_COMPETITION = 3 };

// Texts of the picker.
enum { TMLIST_TEXT_FREE_AGENTS = 7577, TMLIST_TEXT_FREE_CLUB = 7576 };

struct TmList;
// After every club change: the club's record (null when it is not found).
typedef void (*TMLIST_ClubFn)(TmList *list, FEScreen *screen, const TeamInfo *club);
// Writes an entry's row (at most n characters with the end mark); answers
// whether the row is kept.
typedef int (*TMLIST_RowTextFn)(const PlayListEntry *entry, char16_t *out, int n);
// Decorates a visible row.
typedef void (*TMLIST_RowDecorationFn)(FEScreen *screen, const PlayListEntry *entry, int row);

struct TmList {
    FEScreen *screen;
    uint32_t clubListId;
    uint32_t leagueListId;
    int32_t leagueRow; // the league row selected at the last club fill, -1 before
    int32_t leagueCount;
    uint32_t leagueIds[TMLIST_LEAGUES];
    uint32_t rememberedClub[TMLIST_LEAGUES]; // 0: none
    uint32_t clubs[TMLIST_CLUBS];
    int32_t clubCount;
    int32_t mode;
    ZDTM_CUP *competition;
    TMLIST_ClubFn clubFn;
    FEScreen *clubScreen;
    float rowWidth;
    int32_t matchPair;
    uint32_t flagId; // 0: none
    uint32_t playerListId; // 0: none attached
    TMLIST_RowTextFn rowText;
    TMLIST_RowDecorationFn rowDecoration;
    PlayList *builder;
    int32_t buildValue;
    int32_t kept[TMLIST_PLAYERS]; // per builder entry: 1 when it is a row
    int32_t keptCount;
};

// Allocates and fills the picker (ids are four-letter object ids; flagId
// may be null). rowWidth -1: the club list's own width. The league row of
// leagueId and the club row of clubId are selected. Null when the memory
// could not be had.
TmList *TMLIST_create(FEScreen *screen, const char *leagueListId, const char *clubListId, const char *flagId,
                      uint32_t leagueId, uint32_t clubId, int mode, ZDTM_CUP *competition, int matchPair,
                      float rowWidth);
void TMLIST_setClubCallback(TmList *list, FEScreen *screen, TMLIST_ClubFn fn);
void TMLIST_attachPlayers(FEScreen *screen, TmList *list, const char *playerListId, TMLIST_RowTextFn rowText,
                          TMLIST_RowDecorationFn rowDecoration, PLAYLIST_SheetFn sheetFn, int matchMode,
                          int builderFilter);
// The clubs again, the flag, the club callback, the players from row 0.
void TMLIST_refreshTeams(TmList *list);
// The same without the clubs.
void TMLIST_refreshPlayers(TmList *list);
// The value every build is given; the players again, keeping the row.
void TMLIST_setFilter(TmList *list, int value);
// Both outputs optional.
void TMLIST_getSelection(TmList *list, uint32_t *league, uint32_t *club);
int TMLIST_getPlayerCount(TmList *list);
// The row-th kept entry, null outside 0-663 or past the kept entries.
PlayListEntry *TMLIST_getPlayerRecord(TmList *list, int row);
PlayListEntry *TMLIST_getSelectedPlayer(TmList *list);
// The player list's selected row, -1 outside 0-663.
int TMLIST_getPlayerRow(TmList *list);
// Null is allowed.
void TMLIST_free(TmList *list);

// The league ids of a mode, as the league list shows them (groups that do
// not exist left out); returns the count.
int TMLIST_leagueIds(int mode, ZDTM_CUP *competition, uint32_t *out, int n);
// The league of a competition type (mode 2), 0 for none.
int TMLIST_leagueOfType(int type);
