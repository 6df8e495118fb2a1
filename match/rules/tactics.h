// Tactics and substitutions: tactic sets resolved into formation blocks
// through the three line tables, tactic changes, substitutions through the
// team sheets' pending swaps, sendings-off, the computer's replacement of
// injured players, the squad's match records written to the database, and
// the stored team sheets restored when the simulation ends.
//
// Teams and players are indices; a "team id" is a database team id and a
// "side" 0 or 1.
#pragma once

#include <cstdint>
#include "match/geom.h"

struct TacticSet;
struct TeamSheet;

// One row of a line table: the row's number, players in the line, whether
// the line shares a junction block with its neighbour, the main and the
// alternate formation block (-1 none) and the row with one player fewer
// (255 none).
struct TacticsLineRow {
    int8_t id;
    int8_t players;
    int8_t split;
    int8_t mainBlock;
    int8_t altBlock;
    uint8_t smallerRow;
};
// Line 0 defence (11 rows), 1 midfield (15), 2 attack (6).
extern const TacticsLineRow *const TACTICS_lines[3];
extern const int TACTICS_lineRows[3];

// Sets the set's six formation block numbers (255 for none) from its three
// rows. Junction blocks: 11 and 12 between defence and midfield, 28, 29
// and 30 between midfield and attack.
void TACTICS_resolveBlocks(TacticSet *set);
// Line 0: 1 when players is 1, else 0; lines 1-3 (defence, midfield,
// attack): the id of the first row with that many players; -1 otherwise.
int TACTICS_findLineRow(int line, int players);
// After a tactic change: all three sets resolved, the formation slots
// assigned and loaded for the active set, the formation turned. 1.
int TACTICS_applyTactics(int team);
// The team's in-match sheet, validated, into the caller's buffer. 1.
int TACTICS_copySheet(TeamSheet *out, int team);

int TACTICS_getSubsLeft(int side);
void TACTICS_addSub(int side);
// Recorded at each team-sheet application from the options.
void TACTICS_setSubsLeft(int side, int count);
int TACTICS_getDbTeamId(int side);
// The squad row (0..21) of the team's on-pitch player (0..21); 0 when the
// player is not on that team's pitch.
int TACTICS_getSquadIndex(int team, int player);
// The slot of the team's on-pitch player with that database id; 0 when none.
int TACTICS_findPlayerSlot(int team, int playerId);
// The position (0..21) of the player in the side's squad; 0 when absent.
int TACTICS_findSquadPosition(int teamId, int playerId);
// Pending swaps of the side's team not yet taken.
int TACTICS_countPendingSwaps(int side);
// A bench player to replace the player: his id, 0 when none (or no
// substitution is left).
int TACTICS_findReplacement(int teamId, int playerId);
// Queues the substitution and takes one from the side's allowance. 1.
int TACTICS_substitute(int teamId, int playerOff, int playerOn);
// The first pending swap (side 0's team first) without taking it: 1 and
// its side, the slot of the outgoing player (0 when he is not on) and the
// incoming player's id; 0 when none is pending.
int TACTICS_peekPendingSub(int *side, int *slot, int *incoming);
// Carries out the first pending swap. 0.
int TACTICS_makePendingSub();
// The player in the team's slot is sent off.
void TACTICS_sendOff(int team, int slot);
// Computer teams ask for a substitute for each injured player once.
void TACTICS_autoReplaceInjured();
// Writes the squads' match records to the database statistics; returns the
// team-sheet busy word (nothing written) when it is set, else 0.
uint32_t TACTICS_flushPlayerStats();
// Clears the line-up flags and pending swaps, the squads' in-match
// statistics, and puts back each team's stored sheet as it was before the
// match (or deletes the one the match made).
void TACTICS_commitTeamChanges();
// Team-sheet busy flag 2: a card sent a player off. The older name is kept.
void TACTICS_setSheetBusy();
inline void TACTICS_flagSendingOff() { TACTICS_setSheetBusy(); }

// A plain 4-4-2 sheet (rows 3, 5 and 1 in all three tactic sets) for the
// players with the ids, in line-up order: the first eleven start, the next
// five sit on the bench, the rest are reserves. For tools and drills whose
// sides the database does not hold.
void TACTICS_makeDefaultSheet(TeamSheet *sheet, int teamId, const uint32_t *ids, int count);

// The side's sheet bookkeeping at a team-sheet application (the team
// start): the first of a match saves the stored sheet and marks it taken.
// 1 when this application took the sheet.
int TACTICS_takeSheet(int side);
int TACTICS_isSheetTaken(int side);

// How open the lane of a pass is: 2, less 1 for every opponent of the
// passer within 96 units of the line from the passer to the receiver (or
// along the vector, when one is given), less 2 for one within 48; never
// below 0. Nonzero: the lane is open.
int TACTICS_passLaneScore(int passer, int receiver, const GeomVector *vector);
