// Player statistics of a competition and pending transfers between teams.
#pragma once

#include <cstdint>

// Holds one player's statistics for one team in unpacked form, the constants and answers of the
// transfer functions, and the functions over both. A caller reads a PlayerStatsInfo with
// DB_getPlayerStats, changes it and hands it back with the index it got. Injury, update date and
// fitness share the word condition, built by STATS_condition and read through the small accessors.
struct PlayerStatsInfo {
    uint32_t key;
    uint16_t playerId;
    uint16_t teamId;
    uint16_t goals;
    uint8_t cardPoints;
    uint8_t yellowCards;
    uint8_t redCards;
    uint8_t banned;
    uint8_t suspension;
    uint8_t unused;
    // bits 0-3 injury kind, 5-12 injury days, 13-14 update year,
    // 15-23 update day, 24-31 fitness
    uint32_t condition;
    uint8_t matchSaved;
    uint8_t matchA;
    uint8_t matchB;
    uint8_t matchC;
    uint8_t matchD;
    uint8_t matchE;
    uint8_t matchF;
    uint8_t matchG;
    uint8_t matchBookings;
    uint8_t matchSentOff;
    uint8_t matchH;
    uint8_t matchFitness;
};

// Fields of PlayerStatsInfo.condition.
inline int STATS_injuryKind(uint32_t c) { return (int)(c & 15); }
inline int STATS_injuryDays(uint32_t c) { return (int)((c >> 5) & 0xFF); }
inline int STATS_updateYear(uint32_t c) { return (int)((c >> 13) & 3); }
inline int STATS_updateDay(uint32_t c) { return (int)((c >> 15) & 0x1FF); }
inline int STATS_fitness(uint32_t c) { return (int)(c >> 24); }
uint32_t STATS_condition(int injuryKind, int injuryDays, int year, int day, int fitness);

enum {
    // Stands for no team where a transfer record expects a team table position.
    TRANSFER_NONE = 0x7FFF,
    TRANSFER_NO_FEE = 1,
    TRANSFER_MIN_SQUAD = 16,
    // Pending transfers the user file's transfer section has room for.
    TRANSFER_MAX_PENDING = 300
};

// Transfer check answers.
enum { TRANSFER_OK = 0, TRANSFER_REFUSED = 1, TRANSFER_SELLER_SHORT = 2, TRANSFER_BUYER_FULL = 3, TRANSFER_NO_MONEY = 4 };

int DB_getPlayerStats(PlayerStatsInfo *info, uint32_t team, uint32_t player);
// Removes the record when info has nothing worth keeping.
int DB_setPlayerStats(PlayerStatsInfo *info, uint32_t team, uint32_t player, int index);
int DB_deletePlayerStats(uint32_t key);
int DB_clearMatchStats(uint32_t team, uint32_t player);
int DB_moveStatsToTeam(uint32_t player, uint32_t team);
int DB_saveStatsBlock(uint8_t *buffer, int capacity);
int DB_loadStatsBlock(const uint8_t *block, int size);

int DB_checkTransfer(uint32_t player, uint32_t from, uint32_t to, int noFee);
int DB_addTransfer(uint32_t player, uint32_t from, uint32_t to, int noFee);
// teamIndex is a position in the team table, not an id; useFrom alone selects the side compared.
int DB_findTransfer(const struct DbTable *transfers, uint32_t player, int useFrom, int useTo, uint32_t teamIndex);
// The arrays need room for n ids.
int DB_listTransfers(uint32_t team, uint16_t *inList, uint16_t *outList, int *inCount, int *outCount, int n);
int32_t DB_transferBalance(uint32_t team);
int DB_releasePlayer(uint32_t player, int remove);
