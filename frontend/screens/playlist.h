// The player-list builder: a team's players in line-up order (starters,
// bench, reserves) or in id order, each with a summary of his status (ban,
// injury, cards), for the team-management lists. In match mode (the pause
// menus) the status comes from this match's records instead of the
// competition's.
#pragma once

#include <cstdint>

#include "data/dbplayer.h"

struct TeamSheet;
struct ZDTM_CUP;
struct PlayerStatsInfo;

enum {
    PLAYLIST_MATCH_ENTRIES = 32,
    PLAYLIST_ENTRIES = 664,
    PLAYLIST_FREE_AGENTS = 0xFFFF, // the team id of the created players in no squad
};

// Filters: line-up order, the squad in id order; any other lists nothing.
enum { PLAYLIST_LINEUP = 0, PLAYLIST_BY_ID = 1 };

// Groups of an entry.
enum { PLAYLIST_STARTER = 0, PLAYLIST_BENCH = 1, PLAYLIST_OTHER = 2 };

// Status bits of an entry.
enum : uint32_t {
    PLAYLIST_BANNED = 1,  // a ban, or sent off in this match
    PLAYLIST_INJURED = 2,
    PLAYLIST_BAN_7 = 4,   // the ban value 7
    PLAYLIST_SERIOUS = 8, // an injury of a kind above 27
};

// Injury kinds from this one up are serious.
enum { PLAYLIST_SERIOUS_KIND = 28 };

struct PlayListEntry {
    PlayerInfo player;
    int32_t slot;      // the line-up slot of a starter, else the position code
    int32_t group;     // PLAYLIST_STARTER, _BENCH, _OTHER
    uint32_t status;   // PLAYLIST_* bits
    int32_t cardValue; // an odd yellow count (competitions), or this match's cards
    int32_t matchFlag; // sent off in this match
};

// Fetches a team's sheet (value: the caller's value of the build); returns
// nonzero when it did.
typedef int (*PLAYLIST_SheetFn)(TeamSheet *sheet, uint32_t team, int value);

// The block; its entries follow it (PLAYLIST_entries).
struct PlayList {
    int32_t teamId;    // the team of the last build, -1 after creation
    int32_t matchMode; // nonzero: the block serves a match in progress
    int32_t extra;     // the caller's value of the last build, -1 after creation
    int32_t filter;
    PLAYLIST_SheetFn sheetFn; // null: the team's stored sheet
    ZDTM_CUP *competition;    // null: none
    int32_t count;
    int32_t capacity; // 32 in match mode, else 664
};

// A new block ("PLAYLIST Static"), null when the memory could not be had.
PlayList *PLAYLIST_create(int matchMode, ZDTM_CUP *competition, int filter);
void PLAYLIST_setSheetFn(PlayList *list, PLAYLIST_SheetFn fn);
// Refills the block with the team's players (team PLAYLIST_FREE_AGENTS: the
// free created players); returns the count, the entries through entriesOut
// when not null.
int PLAYLIST_build(PlayList *list, uint32_t team, int extra, PlayListEntry **entriesOut);
PlayListEntry *PLAYLIST_entries(PlayList *list);
// Null is allowed.
void PLAYLIST_free(PlayList *list);

// The status of a player from his competition record (outside match mode):
// the status bits and the card value. competitionMode: the running
// competition's mode, -1 without one.
void PLAYLIST_statusOf(const PlayerStatsInfo *stats, int competitionMode, uint32_t *status, int32_t *cardValue);
// The part this match's record decides in match mode: injury value and the
// record's flag byte (bits 0 and 1 cards, bit 2 sent off); hasRecord 0 for
// a player without one.
void PLAYLIST_matchStatusOf(int hasRecord, int injury, int flags, uint32_t *status, int32_t *cardValue,
                            int32_t *matchFlag);
