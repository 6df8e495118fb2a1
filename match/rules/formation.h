// Team formations: the formation data ("formdata.kpr", 131 formation slot
// records of 104 bytes), the 48 formation blocks, each team's eleven loaded
// slot records turned to its side, and the targets they give for a
// reference point.
//
// A formation slot record (all values signed bytes, positions in units of
// 32 world units): kick-off x and z when the team kicks off (bytes 0, 1),
// when the opponents do (2, 3); then grid 0 (team in possession) and grid 1
// (not in possession), 5 rows x 5 columns of (x, z) pairs, row-major. Row l
// stands for reference points at z = -halfLength + l x length/4, column r
// for x = -halfWidth + r x width/4. The file holds side-0 shapes with x
// negated; the loader turns every record left-right.
#pragma once

#include <cstddef>
#include <cstdint>

struct WorldPos;
struct TacticSet;

constexpr int FORMATION_RECORD_BYTES = 104;
constexpr int FORMATION_RECORDS = 131;
constexpr int FORMATION_DATA_BYTES = FORMATION_RECORD_BYTES * FORMATION_RECORDS; // 13,624
constexpr int FORMATION_BLOCKS = 48;
constexpr int FORMATION_GRID = 5;
constexpr int FORMATION_UNIT = 32; // world units per stored step
constexpr const char *FORMATION_FILE = "formdata.kpr";

// Offset of cell (row, column) of a grid (0 or 1) in a record: its x byte;
// the z byte follows.
constexpr int FORMATION_cellOffset(int grid, int row, int column)
{
    return 4 + 50 * grid + 10 * row + 2 * column;
}

// The records in each block, by block number.
extern const uint8_t FORMATION_blockCount[FORMATION_BLOCKS];

// The formation data the match reads (held by the caller until AI_purge).
void FORMATION_setData(const void *data, size_t bytes);
// 1 when formation data of at least FORMATION_DATA_BYTES is set.
int FORMATION_hasData();
size_t FORMATION_dataBytes();

// Start-up: every block's first record; the teams' formations cleared.
void FORMATION_init();
// The first record of a block (0 for a block without records).
int FORMATION_firstRecord(int block);
// Gives the team's players their formationSlot from tactic set 0's eleven,
// counting the positions of the given set; nothing below 7 players.
void FORMATION_assignSlots(int team, int set);
// Loads the team's eleven slot records: the goalkeeper's block, then the
// set's blocks, at most eleven, each turned left-right.
void FORMATION_loadSlots(int team, int set);
// Mode 1 turns a record left-right, mode 0 end-to-end; other modes nothing.
void FORMATION_mirror(int8_t *record, int mode);
// Turns each team's records to its side (after a period start or a
// formation change).
void FORMATION_update();
// Scale words from the pitch size (match start): the grids follow
// PITCH_geometry, so there is nothing to keep.
inline void FORMATION_setPitchScale() {}
// The interpolated place of the player's slot record in grid 0 or 1 for a
// reference point: sets x and z of out.
void FORMATION_gridPosition(int player, int grid, const WorldPos *ref, WorldPos *out);
// The same for a team's slot record k.
void FORMATION_recordPosition(int team, int k, int grid, const WorldPos *ref, WorldPos *out);
// The crossing of the line at fraction a between the cell's rows with the
// line at fraction b between its columns (A (l, r), B (l+1, r), C (l+1,
// r+1), D (l, r+1); a and b in 16.16): x and z of out.
void FORMATION_interpolate(const WorldPos *A, const WorldPos *B, const WorldPos *C, const WorldPos *D, int32_t a,
                           int32_t b, WorldPos *out);
// Every team's targets for its first playerCount slot records: team 0 from
// grid0 and refs[0], team 1 from grid1 and refs[1].
void FORMATION_computeTargets(int grid0, int grid1, const WorldPos refs[2]);
// The player's formation position for a restart type (0 kick-off, 4
// penalty, 6 shoot-out, others from the team's reference point), held
// onside.
void FORMATION_getRestartPosition(int restartType, int player, WorldPos *out);
// A slot's target fixed from outside (a tool's or a drill's own place):
// computing the targets leaves it. Null frees the slot again.
void FORMATION_fixTarget(int team, int slot, const WorldPos *target);
// Sets a slot's target unless it is fixed from outside.
void FORMATION_setTarget(int team, int slot, const WorldPos *target);
// The player's current formation target; 0 when he has none.
int FORMATION_getTarget(int player, WorldPos *out);
// The team's formation reference point (the restart positioning sets it).
void FORMATION_setRefPoint(int team, const WorldPos *ref);
const WorldPos *FORMATION_getRefPoint(int team);
// The team's loaded record k (null outside 0..10) and whether its records
// are turned for side 1.
const int8_t *FORMATION_getSlotRecord(int team, int k);
int FORMATION_isMirrored(int team);
