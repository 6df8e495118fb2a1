/*
 * Turns stored formation records into a place on the pitch for each player. Records are copied per
 * team out of the shared data, turned to the side the team plays on, and then sampled: a reference
 * point picks a grid cell, and the four stored corners of that cell are blended into one position.
 * The order matters: FORMATION_init and FORMATION_setData come first, then FORMATION_loadSlots,
 * then FORMATION_update, and only then do target computations match the team's side. Targets live
 * in AI_teams, while the records, reference point and fixed flags live here.
 */
#include "match/rules/formation.h"

#include "cmn/math.h"
#include "data/teamsheet.h"
#include "match/geom.h"
#include "match/pitch.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/rules/tactics.h"

#include <cstdlib>
#include <cstring>

// The counts add up to 131, the same as FORMATION_RECORDS. FORMATION_init turns them into start
// indexes by a running sum, so changing one count shifts the records of every later block. Blocks
// 28 and 43 hold no records.
const uint8_t FORMATION_blockCount[FORMATION_BLOCKS] = {
    1, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 2, // 0-11
    2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, // 12-23
    4, 4, 5, 5, 0, 2, 2, 1, 1, 2, 2, 2, // 24-35
    2, 3, 3, 3, 3, 3, 3, 0, 2, 1, 2, 1, // 36-47
};

namespace {

constexpr int NO_BLOCK = 255;
constexpr int32_t ONE = 65536;

// The records are private copies because mirroring rewrites them in place. mirrored tells which
// way they are turned at present: 0 after loading, 1 once turned for side 1.
struct TeamFormation {
    int8_t records[AI_TEAM_PLAYERS][FORMATION_RECORD_BYTES];
    int mirrored;
    WorldPos refPoint;
    bool fixed[AI_TEAM_PLAYERS];
};

const int8_t *g_data;
size_t g_bytes;
int g_firstRecord[FORMATION_BLOCKS];
TeamFormation g_teams[2];

bool validTeam(int team) { return team == 0 || team == 1; }
bool validPlayer(int player) { return player >= 0 && player < AI_PLAYERS; }

int clampCount(int n) { return n < 0 ? 0 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n; }

// The record's first byte in the formation data; null past its end.
const int8_t *dataRecord(int n)
{
    // The whole record must fit, not just its first byte: n = 130 needs 131 x 104 = 13,624 bytes
    // and passes with exactly that many. The sign test comes before the cast, which would make a
    // negative n huge.
    if (!g_data || n < 0 || (size_t)(n + 1) * FORMATION_RECORD_BYTES > g_bytes)
        return nullptr;
    return g_data + (size_t)n * FORMATION_RECORD_BYTES;
}

// The row (or column) of a reference coordinate and the fraction beyond it:
// s is the coordinate from the pitch's low edge, span the whole length (or
// width).
void gridCell(int32_t s, int32_t span, int *cell, int32_t *fraction)
{
    // Worked in 16.16 to keep the remainder of spans that do not divide by 4. The 32-bit casts
    // below hold as long as a quarter of the span stays under 32,768 units. With span 4000 and s
    // 2500, the cell is 2 and the fraction one half, 32,768.
    const int64_t quarter = (int64_t)span * ONE / 4;
    const int64_t at = (int64_t)s * ONE;
    int64_t l = quarter > 0 ? at / quarter : 0;
    // The far edge counts as the end of cell 3, not the start of a cell 4, so that the caller's
    // cell + 1 never passes the fifth row or column. Points beyond the pitch are held at its edge.
    if (l >= 4) {
        *cell = 3;
        *fraction = ONE;
    } else if (l < 0) {
        *cell = 0;
        *fraction = 0;
    } else {
        *cell = (int)l;
        // Division truncates towards zero, so a point just below the low edge still lands in cell
        // 0 with a negative remainder; the next line holds it at 0.
        int32_t f = MATH_fixdiv64((int32_t)(at - l * quarter), (int32_t)quarter);
        *fraction = f < 0 ? 0 : f;
    }
}

WorldPos corner(const int8_t *record, int grid, int row, int column)
{
    const int o = FORMATION_cellOffset(grid, row, column);
    return WorldPos{record[o] * FORMATION_UNIT, 0, record[o + 1] * FORMATION_UNIT};
}

// (1 - f) p + f q, each product rounded.
WorldPos lerp(const WorldPos &p, const WorldPos &q, int32_t f)
{
    return WorldPos{MATH_fixmul(ONE - f, p.x) + MATH_fixmul(f, q.x), 0, MATH_fixmul(ONE - f, p.z) + MATH_fixmul(f, q.z)};
}

// Sets x and z only; the y of out stays as the caller left it.
void positionFromRecord(const int8_t *record, int grid, const WorldPos *ref, WorldPos *out)
{
    int l, r;
    int32_t a, b;
    const int32_t halfLength = PITCH_geometry.halfLength, halfWidth = PITCH_geometry.halfWidth;
    // Pitch coordinates are centred on 0, while gridCell counts from the low edge, hence the half
    // added. Rows follow z and columns follow x.
    gridCell(ref->z + halfLength, 2 * halfLength, &l, &a);
    gridCell(ref->x + halfWidth, 2 * halfWidth, &r, &b);
    grid = grid ? 1 : 0;
    const WorldPos A = corner(record, grid, l, r), B = corner(record, grid, l + 1, r);
    const WorldPos C = corner(record, grid, l + 1, r + 1), D = corner(record, grid, l, r + 1);
    FORMATION_interpolate(&A, &B, &C, &D, a, b, out);
}

} // namespace

// Keeps the pointer, not a copy. It is read when slots are loaded; after that each team works from
// its own records.
void FORMATION_setData(const void *data, size_t bytes)
{
    g_data = static_cast<const int8_t *>(data);
    g_bytes = data ? bytes : 0;
}

int FORMATION_hasData() { return g_data && g_bytes >= (size_t)FORMATION_DATA_BYTES ? 1 : 0; }

size_t FORMATION_dataBytes() { return g_bytes; }

// Block 3, for example, starts at 1 + 2 + 3 = 6. Must run before FORMATION_loadSlots, which reads
// these indexes. It also drops fixed targets and reference points.
void FORMATION_init()
{
    int sum = 0;
    for (int b = 0; b < FORMATION_BLOCKS; b++) {
        g_firstRecord[b] = 0;
        if (FORMATION_blockCount[b] == 0)
            continue;
        g_firstRecord[b] = sum;
        sum += FORMATION_blockCount[b];
    }
    std::memset(g_teams, 0, sizeof g_teams);
}

int FORMATION_firstRecord(int block)
{
    return block >= 0 && block < FORMATION_BLOCKS ? g_firstRecord[block] : 0;
}

void FORMATION_assignSlots(int team, int set)
{
    if (!validTeam(team) || set < 0 || set >= SHEET_SETS)
        return;
    AITeam &t = AI_teams[team];
    // The blocks are resolved on a copy, which keeps the result out of the team's sheet.
    TacticSet scratch = t.sheet.sets[set];
    TACTICS_resolveBlocks(&scratch);
    int n = scratch.marker == 1 ? 1 : 0;
    for (uint8_t b : scratch.blocks)
        if (b < FORMATION_BLOCKS)
            n += FORMATION_blockCount[b];
    if (t.playerCount < 7)
        return;
    if (n > SHEET_ELEVEN)
        n = SHEET_ELEVEN;
    const int count = clampCount(t.playerCount);
    int listed[AI_TEAM_PLAYERS];
    int found = 0;
    for (int e = 0; e < n; e++) {
        const uint32_t id = t.sheet.sets[0].eleven[e].player;
        // Empty or unmatched ids leave no gap: the next player found takes the next number in the
        // list.
        if (id == 0)
            continue;
        for (int k = 0; k < count && found < AI_TEAM_PLAYERS; k++) {
            const int player = t.slots[k];
            if (validPlayer(player) && (uint32_t)AI_players[player].dbId == id)
                listed[found++] = player;
        }
    }
    // Unless the marker is 1, the first player found keeps the formationSlot he had.
    for (int i = scratch.marker == 1 ? 0 : 1; i < found; i++)
        AI_players[listed[i]].formationSlot = i;
}

void FORMATION_loadSlots(int team, int set)
{
    if (!validTeam(team) || set < 0 || set >= SHEET_SETS)
        return;
    TeamFormation &f = g_teams[team];
    f.mirrored = 0;
    const TacticSet &ts = AI_teams[team].sheet.sets[set];
    int loaded = 0;
    auto loadBlock = [&](int block) {
        for (int i = 0; i < FORMATION_blockCount[block] && loaded < AI_TEAM_PLAYERS; i++) {
            const int8_t *rec = dataRecord(g_firstRecord[block] + i);
            if (rec)
                std::memcpy(f.records[loaded], rec, FORMATION_RECORD_BYTES);
            // Counted even when the data has no such record, so that the records after it keep
            // their slot numbers.
            loaded++;
        }
    };
    // Block 0 goes first so that its single record is always slot 0.
    loadBlock(0);
    for (uint8_t b : ts.blocks)
        if (b != NO_BLOCK && b < FORMATION_BLOCKS)
            loadBlock(b);
    // Leaves the records facing as side 0, which is what mirrored = 0 stands for. A team on side 1
    // needs FORMATION_update afterwards.
    for (auto &rec : f.records)
        FORMATION_mirror(rec, 1);
}

// Turning moves cells as well as changing signs, because the reference point is mirrored along
// with the player. In mode 1, grid 0, row 0, column 1 (byte 6) takes the negated x of column 3
// (byte 10) and its z unchanged. The source is a copy, since cells swap in pairs and one would
// otherwise be overwritten before it is read.
void FORMATION_mirror(int8_t *record, int mode)
{
    if (!record || (mode != 0 && mode != 1))
        return;
    int8_t old[FORMATION_RECORD_BYTES];
    std::memcpy(old, record, sizeof old);
    const int8_t negated = mode == 1 ? 0 : 1; // the byte negated in a cell and in the header pairs
    record[negated] = (int8_t)-old[negated];
    record[2 + negated] = (int8_t)-old[2 + negated];
    for (int g = 0; g < 2; g++)
        for (int l = 0; l < FORMATION_GRID; l++)
            for (int r = 0; r < FORMATION_GRID; r++) {
                const int from = mode == 1 ? FORMATION_cellOffset(g, l, 4 - r) : FORMATION_cellOffset(g, 4 - l, r);
                const int to = FORMATION_cellOffset(g, l, r);
                record[to + negated] = (int8_t)-old[from + negated];
                record[to + 1 - negated] = old[from + 1 - negated];
            }
}

void FORMATION_update()
{
    for (int team = 0; team < 2; team++) {
        TeamFormation &f = g_teams[team];
        const int side = AI_teams[team].side & 1;
        // Acts only when the side and the flag disagree, so repeated calls change nothing. Both
        // turns together are a half turn: the cell at row 1, column 0 ends up at row 3, column 4
        // with x and z negated.
        if ((side == 0 && f.mirrored == 1) || (side == 1 && f.mirrored == 0)) {
            f.mirrored ^= 1;
            for (auto &rec : f.records) {
                FORMATION_mirror(rec, 0);
                FORMATION_mirror(rec, 1);
            }
        }
    }
}

void FORMATION_interpolate(const WorldPos *A, const WorldPos *B, const WorldPos *C, const WorldPos *D, int32_t a,
                           int32_t b, WorldPos *out)
{
    // E and G lie on the two column edges, F and H on the two row edges. The result is where line
    // EG crosses line HF. For a square of side 100 with A at the origin, a one half and b one
    // quarter, num is 2,500 and den 10,000, so s is one quarter and the point is x 25, z 50.
    const WorldPos E = lerp(*A, *B, a), G = lerp(*D, *C, a);
    const WorldPos F = lerp(*B, *C, b), H = lerp(*A, *D, b);
    const int64_t num = (int64_t)(E.x - H.x) * (H.z - F.z) - (int64_t)(E.z - H.z) * (H.x - F.x);
    const int64_t den = (int64_t)(H.x - F.x) * (G.z - E.z) - (int64_t)(H.z - F.z) * (G.x - E.x);
    int32_t s = ONE;
    // False when den is 0, so the division below cannot be by zero. Parallel lines, or four equal
    // corners, then keep s at ONE and give G. The range check after the division covers quotients
    // too large for 32 bits.
    if (std::llabs(den) >= ONE || std::llabs(den) * 32768 > std::llabs(num)) {
        const int64_t q = (num * ONE) / den;
        s = q > INT32_MAX ? INT32_MAX : q < INT32_MIN ? INT32_MIN : (int32_t)q;
    }
    out->x = E.x + MATH_fixmul(s, G.x - E.x);
    out->z = E.z + MATH_fixmul(s, G.z - E.z);
}

void FORMATION_recordPosition(int team, int k, int grid, const WorldPos *ref, WorldPos *out)
{
    if (!validTeam(team) || k < 0 || k >= AI_TEAM_PLAYERS || !ref || !out)
        return;
    positionFromRecord(g_teams[team].records[k], grid, ref, out);
}

// A formationSlot out of range is caught by FORMATION_recordPosition, which then leaves out
// untouched.
void FORMATION_gridPosition(int player, int grid, const WorldPos *ref, WorldPos *out)
{
    if (!validPlayer(player))
        return;
    const AIPlayer &p = AI_players[player];
    FORMATION_recordPosition(p.team & 1, p.formationSlot, grid, ref, out);
}

// Slots from playerCount upwards keep their earlier targets, as do fixed ones.
void FORMATION_computeTargets(int grid0, int grid1, const WorldPos refs[2])
{
    for (int team = 0; team < 2; team++) {
        const int count = clampCount(AI_teams[team].playerCount);
        for (int k = 0; k < count; k++)
            if (!g_teams[team].fixed[k])
                FORMATION_recordPosition(team, k, team == 0 ? grid0 : grid1, &refs[team],
                                     &AI_teams[team].formationTargets[k]);
    }
}

void FORMATION_getRestartPosition(int restartType, int player, WorldPos *out)
{
    if (!validPlayer(player) || !out)
        return;
    RESTART_updateFocus(restartType);
    const AIPlayer &p = AI_players[player];
    const int team = p.team & 1;
    // A player without a valid slot borrows slot 0 here, whereas FORMATION_getTarget refuses him.
    const int slot = p.formationSlot >= 0 && p.formationSlot < AI_TEAM_PLAYERS ? p.formationSlot : 0;
    const int8_t *rec = g_teams[team].records[slot];
    WorldPos at{0, 0, 0};
    if (restartType == 0) {
        // The pairs were turned with the rest of the record, so they are used without looking at
        // the side. A stored -10 gives -320.
        const int o = AI_state.restartTeam == team ? 0 : 2;
        at.x = rec[o] * FORMATION_UNIT;
        at.z = rec[o + 1] * FORMATION_UNIT;
    } else if (restartType == 6) {
        at.x = at.z = 0;
    } else if (restartType == 4) {
        // Takes the target as it stands, so it has to be set before this call.
        at = AI_teams[team].formationTargets[slot];
    } else {
        const int grid = RESTART_getPossessionTeam() == team ? 0 : 1;
        positionFromRecord(rec, grid, &g_teams[team].refPoint, &at);
    }
    at.y = 0;
    // Applied last so that it covers every restart type.
    PLAYER_limitToOnside(player, &at, out);
    out->y = 0;
}

int FORMATION_getTarget(int player, WorldPos *out)
{
    if (!validPlayer(player) || !out)
        return 0;
    const AIPlayer &p = AI_players[player];
    const int slot = p.formationSlot;
    if (slot < 0 || slot >= AI_TEAM_PLAYERS)
        return 0;
    const WorldPos &t = AI_teams[p.team & 1].formationTargets[slot];
    *out = WorldPos{t.x, 0, t.z};
    return 1;
}

// Freeing a slot leaves its target in place until something sets it anew.
void FORMATION_fixTarget(int team, int slot, const WorldPos *target)
{
    if (!validTeam(team) || slot < 0 || slot >= AI_TEAM_PLAYERS)
        return;
    g_teams[team].fixed[slot] = target != nullptr;
    if (target)
        AI_teams[team].formationTargets[slot] = WorldPos{target->x, 0, target->z};
}

void FORMATION_setTarget(int team, int slot, const WorldPos *target)
{
    if (validTeam(team) && slot >= 0 && slot < AI_TEAM_PLAYERS && target && !g_teams[team].fixed[slot])
        AI_teams[team].formationTargets[slot] = WorldPos{target->x, 0, target->z};
}

// Copied, so the caller's point need not outlive the call.
void FORMATION_setRefPoint(int team, const WorldPos *ref)
{
    if (validTeam(team) && ref)
        g_teams[team].refPoint = *ref;
}

const WorldPos *FORMATION_getRefPoint(int team) { return validTeam(team) ? &g_teams[team].refPoint : nullptr; }

// Points into the live record: loading and turning rewrite what it shows.
const int8_t *FORMATION_getSlotRecord(int team, int k)
{
    return validTeam(team) && k >= 0 && k < AI_TEAM_PLAYERS ? g_teams[team].records[k] : nullptr;
}

int FORMATION_isMirrored(int team) { return validTeam(team) ? g_teams[team].mirrored : 0; }
