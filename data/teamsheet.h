// Team sheets: the tactic sets with their elevens, the bench and reserves,
// the set-piece takers and the captain, the stored "team manage" form, the
// automatic line-up and the pending substitutions of a match.
#pragma once

#include <cstdint>

struct TeamInfo;

// Position codes: 0 goalkeeper, 1-8 defence, 9-25 midfield, 26-31 attack;
// a squad or sheet entry's slot may also be the bench or the reserves.
enum {
    POS_GOALKEEPER = 0,
    POS_LAST_DEFENCE = 8,
    POS_LAST_MIDFIELD = 25,
    POS_LAST = 31,
    SLOT_BENCH = 32,
    SLOT_RESERVE = 33,
    SLOT_EMPTY = -1
};

struct LineupEntry {
    uint8_t shirt;
    int8_t slot;
    uint16_t player;
};
static_assert(sizeof(LineupEntry) == 4, "LineupEntry is 4 bytes");

struct TacticSet {
    uint8_t value0; // 0-4
    uint8_t value1; // 0-3
    uint8_t value2; // 0-3
    uint8_t flag3;  // 0-1
    uint8_t value4; // 0-3
    uint8_t goalkeepers;
    uint8_t lines[3]; // players in defence, midfield, attack
    uint8_t marker;
    uint8_t rows[3]; // defence row 0-10, midfield row 0-14, attack row 0-5
    uint8_t blocks[6];
    uint8_t further[5]; // set 0 keeps the team style in the last four bytes
    LineupEntry eleven[11];
};
static_assert(sizeof(TacticSet) == 68, "TacticSet is 68 bytes");

enum { SHEET_SETS = 3, SHEET_KICKERS = 9, SHEET_REST = 21, SHEET_ELEVEN = 11, SHEET_MAX_BENCH = 5 };

struct TeamSheet {
    uint16_t teamId;
    uint8_t spare;
    uint8_t formationSize;
    uint8_t benchSize;
    uint8_t starters;
    uint8_t activeSet;
    uint8_t option7;
    uint8_t options[4]; // options 8 to 11
    TacticSet sets[SHEET_SETS];
    uint16_t kickers[SHEET_KICKERS];
    uint16_t captain;
    LineupEntry rest[SHEET_REST]; // bench first, then reserves
    LineupEntry own[SHEET_ELEVEN];
};
static_assert(sizeof(TeamSheet) == 364, "TeamSheet is 364 bytes");

// Flags of the automatic line-up.
enum : uint32_t {
    SHEET_PENDING_SWAPS = 2,
    SHEET_BENCH_ONLY = 4,
    SHEET_LIGHT_FIRST_PASS = 8,
    SHEET_KEEP_OWN_PLACES = 0x40000000u,
    SHEET_STRICT_SWAPS = 0x80000000u
};

// One candidate of the automatic line-up: player, shirt number, slot.
struct LineupCandidate {
    uint16_t player;
    uint8_t shirt;
    uint8_t slot;
};
enum { SHEET_MAX_CANDIDATES = 32, SHEET_MAX_SWAPS = 32 };

struct PendingSwap {
    int32_t team; // 0: free entry
    uint16_t playerOn;
    uint16_t playerOff;
    uint8_t taken;
};

// Fills info->sheet for a team whose database part is unpacked.
int TEAMSHEET_build(TeamInfo *info, uint32_t flags);
int TEAMSHEET_get(TeamSheet *sheet, uint32_t team, uint32_t flags);
int TEAMSHEET_getWithSet(TeamSheet *sheet, uint32_t team, int spare, int set, uint32_t flags);
int TEAMSHEET_validate(TeamSheet *sheet, uint32_t team, uint32_t flags);
int TEAMSHEET_store(TeamSheet *sheet, uint32_t team, uint32_t flags);
int TEAMSHEET_hasManageRecord(uint32_t team);
int TEAMSHEET_deleteManageRecord(uint32_t team);
// Packing between a sheet and a 212-byte "team manage" record.
void TEAMSHEET_pack(const TeamSheet *sheet, uint8_t *rec);
void TEAMSHEET_unpack(const uint8_t *rec, TeamSheet *sheet);

// The player's entry among set 0's eleven (*index 0..10), else among the
// reserve entries (*index 11..31); null when absent.
LineupEntry *TEAMSHEET_findPlayer(TeamSheet *sheet, uint32_t player, int *index);
int TEAMSHEET_getShirtNumber(const TeamSheet *sheet, uint32_t player);
// Set 0's eleven, then (unless mode 1) the reserve entries with players,
// slot 32 for the bench and 33 for the others. entries may be null; room
// for 32 entries.
int TEAMSHEET_listPlayers(const TeamSheet *sheet, LineupEntry *entries, int mode);
uint32_t TEAMSHEET_findSubstitute(const TeamSheet *sheet, uint32_t player);

int TEAMSHEET_checkSwap(uint32_t team, uint32_t playerA, uint32_t playerB, int strict);
int TEAMSHEET_queueSwap(int team, int playerA, int playerB);
int TEAMSHEET_cancelSwap(uint32_t team, uint32_t player);
int TEAMSHEET_takeSwap(uint32_t team, uint32_t *playerOff, uint32_t *playerOn, int take);
void TEAMSHEET_clearSwaps();
int TEAMSHEET_swapCount();
const PendingSwap *TEAMSHEET_swapAt(int i);
int TEAMSHEET_applySwap(TeamSheet *sheet, uint32_t playerA, uint32_t playerB, int test);

void TEAMSHEET_setFlags(uint32_t value);
uint32_t TEAMSHEET_getFlags();
void TEAMSHEET_setBusyFlags(uint32_t bits);
void TEAMSHEET_clearBusyFlags(uint32_t bits);
uint32_t TEAMSHEET_getBusyFlags();
void TEAMSHEET_setMatchTeams(uint32_t home, uint32_t away);
void TEAMSHEET_getMatchTeams(uint32_t *home, uint32_t *away);

// The automatic line-up.
int TEAMSHEET_autoLineup(TeamSheet *sheet, LineupCandidate *candidates, int count, uint32_t flags);
int TEAMSHEET_buildSlots(LineupEntry *eleven, int defenceRow, int midfieldRow, int attackRow);
// line 0-2 moves that line to its smaller row, line 6 follows the reduction
// order; returns the line moved plus 1, or -1.
int TEAMSHEET_shrinkFormation(int line, TacticSet *set);
// The line count a row gives (line 0-2); 0 outside the table.
int TEAMSHEET_lineCount(int line, int row);
