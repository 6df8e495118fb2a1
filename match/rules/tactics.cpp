/*
 * Keeps each team's line-up and formation in step with its stored sheet during a match.
 * Substitutions are queued first and made later, one at a time, while a sending-off takes effect
 * at once; both then work on the stored sheet, store it again and rebuild the formation. Formation
 * rows are turned into blocks through the line tables, and the player statistics of the match are
 * copied to the database records. The sheet taken at the start is kept per side with the
 * substitution allowance, so that the commit can undo the match's changes. A separate function
 * rates how open a passing lane is.
 */
#include "match/rules/tactics.h"

#include "cmn/print.h"
#include "data/dbstats.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/actor.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstring>

namespace {

// In altBlock this marks a row without an alternative block.
constexpr int8_t NONE = -1;
constexpr uint8_t NO_ROW = 255;
// Stored in a tactic set's blocks where no block is used. It is a different value from NONE
// because blocks are unsigned there.
constexpr uint8_t NO_BLOCK = 255;

const TacticsLineRow kDefence[11] = {
    {0, 3, 0, 2, 4, 9},      {1, 3, 0, 3, 5, 9},       {2, 4, 0, 6, NONE, 0}, {3, 4, 0, 7, 8, 1},
    {4, 4, 1, 1, 6, 0},      {5, 5, 0, 9, NONE, 2},    {7, 5, 0, 10, NONE, 3}, {6, 5, 1, 4, 9, 4},
    {8, 5, 1, 5, 10, 4},     {9, 2, 0, 46, NONE, 10},  {10, 1, 0, 47, NONE, NO_ROW},
};
const TacticsLineRow kMidfield[15] = {
    {0, 2, 0, 44, NONE, 14}, {1, 3, 0, 19, 20, 0},  {2, 3, 0, 15, 17, 0},  {3, 3, 0, 15, 17, 0},
    {4, 3, 0, 16, 18, 0},    {5, 4, 0, 23, NONE, 1}, {6, 4, 0, 21, 24, 4}, {7, 4, 0, 22, 25, 4},
    {8, 4, 1, 13, 23, 1},    {9, 4, 1, 14, 21, 1},  {10, 5, 1, 18, 26, 8}, {11, 5, 1, 17, 27, 8},
    {12, 5, 0, 27, NONE, 7}, {13, 5, 0, 26, NONE, 7}, {14, 1, 0, 45, NONE, NO_ROW},
};
const TacticsLineRow kAttack[6] = {
    {0, 1, 0, 31, 32, NO_ROW}, {1, 2, 0, 33, 34, 0}, {2, 2, 0, 35, 36, 0},
    {3, 3, 0, 37, 38, 2},      {4, 3, 0, 41, 42, 1}, {5, 3, 0, 39, 40, 2},
};

// Per side: substitutions still allowed, the stored sheet as it was at the
// first application of the match, whether it has been taken, and whether
// the team had a "team manage" record then.
struct SideState {
    int subsLeft;
    TeamSheet savedSheet;
    int sheetTaken;
    int hadManageRecord;
};
SideState g_sides[2];

bool validTeam(int team) { return team == 0 || team == 1; }
bool validPlayer(int player) { return player >= 0 && player < AI_PLAYERS; }

// A row outside the table is moved to the nearest valid one, so a damaged sheet still gives a
// formation.
const TacticsLineRow &rowOf(int line, int row)
{
    const int n = TACTICS_lineRows[line];
    return TACTICS_lines[line][row < 0 ? 0 : row >= n ? n - 1 : row];
}

bool hasAlt(const TacticsLineRow &r) { return r.altBlock != NONE; }

// Any id other than team 0's counts as side 1, so callers must pass the id of a team in this
// match.
int sideOfTeamId(int teamId) { return (uint32_t)teamId == (uint32_t)MATCHSETUP_sides[0].teamId ? 0 : 1; }

uint32_t teamIdOf(int side) { return (uint32_t)MATCHSETUP_sides[side & 1].teamId; }

// The team's formation rebuilt for its sheet: every set resolved, slots
// assigned and loaded for the active set, records turned to the side.
void rebuildFormation(int team)
{
    TeamSheet &sheet = AI_teams[team].sheet;
    for (TacticSet &set : sheet.sets)
        TACTICS_resolveBlocks(&set);
    // An active set out of range falls back to the first set. The blocks of every set are resolved
    // before the slots are assigned from the active one.
    const int active = sheet.activeSet < SHEET_SETS ? sheet.activeSet : 0;
    FORMATION_assignSlots(team, active);
    FORMATION_loadSlots(team, active);
    FORMATION_update();
}

// Limits the stored count to the size of the squad array before anything loops over it.
int countSquad(int side)
{
    const int n = MATCHSETUP_sides[side].squadCount;
    return n < 0 ? 0 : n > MATCHTEAM_MAX_SQUAD ? MATCHTEAM_MAX_SQUAD : n;
}

} // namespace

const TacticsLineRow *const TACTICS_lines[3] = {kDefence, kMidfield, kAttack};
const int TACTICS_lineRows[3] = {11, 15, 6};

// Picks one block for each of the three lines and, where neighbouring lines interlock, a joining
// block in entry 3 or 4. Entry 5 stays empty. Rows 4, 1 and 1 give 1, 20, 34 and joining block 12:
// the defence is split, and the other two lines switch to their alternatives.
void TACTICS_resolveBlocks(TacticSet *set)
{
    if (!set)
        return;
    const TacticsLineRow *rows[3] = {&rowOf(0, set->rows[0]), &rowOf(1, set->rows[1]), &rowOf(2, set->rows[2])};
    const TacticsLineRow &D = *rows[0], &M = *rows[1], &A = *rows[2];
    uint8_t b[6] = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};
    // Marks the lines that take part in a join; an unsplit line then uses its alternative block.
    int u[3] = {0, 0, 0};
    // A split defence needs a partner in midfield, either another split row or one with an
    // alternative. The attack joins as well if it is unsplit and has an alternative of its own.
    if (D.split) {
        if (M.split) {
            b[3] = 11;
            u[0] = u[1] = 1;
        } else if (hasAlt(M)) {
            if (!A.split && hasAlt(A)) {
                b[3] = 12;
                u[0] = u[1] = u[2] = 1;
            } else {
                b[3] = 11;
                u[0] = u[1] = 1;
            }
        }
    }
    // A split midfield can join the attack (29), the defence (28) or both (30). A line qualifies
    // if it is unsplit and has an alternative; if neither does, entry 4 stays empty.
    if (M.split) {
        if (D.split || !hasAlt(D)) {
            if (!(A.split || !hasAlt(A))) {
                b[4] = 29;
                u[1] = u[2] = 1;
            }
        } else if (A.split || !hasAlt(A)) {
            b[4] = 28;
            u[0] = u[1] = 1;
        } else {
            b[4] = 30;
            u[0] = u[1] = u[2] = 1;
        }
    }
    for (int i = 0; i < 3; i++) {
        const TacticsLineRow &r = *rows[i];
        int8_t block;
        // A split row works the other way round from the rest: its main block is for the joined
        // case and its alternative for standing alone.
        if (r.split) {
            const bool junction = (i == 0 && b[3] != NO_BLOCK) || (i == 1 && b[4] != NO_BLOCK);
            block = junction ? r.mainBlock : r.altBlock;
        } else {
            block = u[i] ? r.altBlock : r.mainBlock;
        }
        b[i] = block < 0 ? NO_BLOCK : (uint8_t)block;
    }
    std::memcpy(set->blocks, b, sizeof b);
}

int TACTICS_findLineRow(int line, int players)
{
    if (line == 0)
        return players == 1 ? 1 : 0;
    if (line < 1 || line > 3)
        return -1;
    for (int r = 0; r < TACTICS_lineRows[line - 1]; r++)
        if (TACTICS_lines[line - 1][r].players == players)
            return TACTICS_lines[line - 1][r].id;
    return -1;
}

int TACTICS_applyTactics(int team)
{
    if (validTeam(team))
        rebuildFormation(team);
    return 1;
}

// The check runs on the copy, so the team's own sheet is not altered.
int TACTICS_copySheet(TeamSheet *out, int team)
{
    if (!out || !validTeam(team))
        return 1;
    *out = AI_teams[team].sheet;
    TEAMSHEET_validate(out, teamIdOf(team), 0);
    return 1;
}

int TACTICS_getSubsLeft(int side) { return g_sides[side & 1].subsLeft; }
void TACTICS_addSub(int side) { g_sides[side & 1].subsLeft++; }
void TACTICS_setSubsLeft(int side, int count) { g_sides[side & 1].subsLeft = count; }
int TACTICS_getDbTeamId(int side) { return (int)teamIdOf(side); }

// Row 0 is also the answer for a player who is not in the team, so the result alone does not prove
// that he was found.
int TACTICS_getSquadIndex(int team, int player)
{
    if (!validPlayer(player) || AI_players[player].team != team)
        return 0;
    const int row = AI_players[player].squadRow;
    return row >= 0 && row < MATCHTEAM_MAX_SQUAD ? row : 0;
}

// Returns the index kept in the player's record, not the loop position, so the two must agree
// whenever slots are moved. A 0 means either the first slot or nobody found.
int TACTICS_findPlayerSlot(int team, int playerId)
{
    if (!validTeam(team) || playerId == 0)
        return 0;
    for (int k = 0; k < AI_teams[team].playerCount && k < AI_TEAM_PLAYERS; k++) {
        const int p = AI_teams[team].slots[k];
        if (validPlayer(p) && AI_players[p].dbId == playerId)
            return AI_players[p].index & 0xFFFF;
    }
    return 0;
}

// An unknown player gives 0, the same as the first squad entry.
int TACTICS_findSquadPosition(int teamId, int playerId)
{
    const MatchTeam &side = MATCHSETUP_sides[sideOfTeamId(teamId)];
    for (int i = 0; i < MATCHTEAM_MAX_SQUAD; i++)
        if (playerId != 0 && side.squad[i].id == (uint32_t)playerId)
            return i;
    return 0;
}

int TACTICS_countPendingSwaps(int side)
{
    const uint32_t team = teamIdOf(side);
    int n = 0;
    for (int i = 0; i < SHEET_MAX_SWAPS; i++) {
        const PendingSwap *s = TEAMSHEET_swapAt(i);
        if (s && s->team != 0 && (uint32_t)s->team == team && !s->taken)
            n++;
    }
    return n;
}

// Returns 0 when the side has no substitutions left or the sheet offers nobody. The player id is
// in the low 16 bits of the answer.
int TACTICS_findReplacement(int teamId, int playerId)
{
    const int side = sideOfTeamId(teamId);
    if (g_sides[side].subsLeft <= 0)
        return 0;
    TeamSheet sheet;
    TEAMSHEET_get(&sheet, (uint32_t)teamId, 8);
    const uint32_t found = TEAMSHEET_findSubstitute(&sheet, (uint32_t)playerId);
    return (found & 0xFFFF) ? (int)(found & 0xFFFF) : 0;
}

// Queues the change without making it; TACTICS_makePendingSub does that later. The allowance is
// used up here and is not checked, so callers should ask TACTICS_findReplacement or
// TACTICS_getSubsLeft first.
int TACTICS_substitute(int teamId, int playerOff, int playerOn)
{
    TACTICS_flushPlayerStats();
    TEAMSHEET_queueSwap(teamId, playerOff, playerOn);
    g_sides[sideOfTeamId(teamId)].subsLeft--;
    return 1;
}

// Reports the next swap, side 0 before side 1, in the order in which TACTICS_makePendingSub would
// take it. Any of the three outputs may be null.
int TACTICS_peekPendingSub(int *side, int *slot, int *incoming)
{
    for (int s = 0; s < 2; s++) {
        uint32_t off = 0, on = 0;
        if (!TEAMSHEET_takeSwap(teamIdOf(s), &off, &on, 0))
            continue;
        if (side)
            *side = s;
        if (slot) {
            *slot = 0;
            for (int k = 0; k < AI_teams[s].playerCount && k < AI_TEAM_PLAYERS; k++) {
                const int p = AI_teams[s].slots[k];
                if (validPlayer(p) && (uint32_t)AI_players[p].dbId == off)
                    *slot = AI_players[p].index;
            }
        }
        if (incoming)
            *incoming = (int)on;
        return 1;
    }
    return 0;
}

// Makes at most one change per call, so several queued swaps need several calls. The return value
// is 0 whether or not a swap was made.
int TACTICS_makePendingSub()
{
    for (int s = 0; s < 2; s++) {
        uint32_t off = 0, on = 0;
        if (!TEAMSHEET_takeSwap(teamIdOf(s), &off, &on, 1))
            continue;
        AITeam &t = AI_teams[s];
        int slot = 0;
        for (int k = 0; k < t.playerCount && k < AI_TEAM_PLAYERS; k++) {
            const int p = t.slots[k];
            if (validPlayer(p) && (uint32_t)AI_players[p].dbId == off)
                slot = k;
        }
        const int player = t.slots[slot];
        // Read before the incoming player is bound to the slot, while the record still describes
        // the man going off.
        const bool wasInjured = validPlayer(player) && (AI_players[player].flags & PLAYERFLAG_INJURED);
        TEAM_bindSquadMember(s, (int)on, slot);
        if (wasInjured && t.injuredCount > 0)
            t.injuredCount--;
        // The newcomer uses the same player record, so the old injury and the open replacement
        // request must be cleared or he would inherit them.
        if (validPlayer(player)) {
            AI_players[player].flags &= ~PLAYERFLAG_INJURED;
            AI_players[player].injuryType = 0;
            AI_players[player].replaceRequested = 0;
            STATS_markSubstitution(s, TACTICS_getSquadIndex(s, player));
        }
        // The swap is applied to the stored sheet, not the one in use, and the result is checked
        // and stored before the formation is rebuilt from it.
        TEAMSHEET_get(&t.sheet, teamIdOf(s), 8);
        TEAMSHEET_applySwap(&t.sheet, off, on, 0);
        TEAMSHEET_validate(&t.sheet, teamIdOf(s), 0);
        TEAMSHEET_store(&t.sheet, teamIdOf(s), 0);
        rebuildFormation(s);
        return 0;
    }
    return 0;
}

// The steps depend on their order: the sheet is read and reduced first, then the slots are closed
// up, the remaining players placed again, and the formation rebuilt and stored. The count drops
// before the slots move, so loops up to playerCount no longer reach the man sent off.
void TACTICS_sendOff(int team, int slot)
{
    if (!validTeam(team) || slot < 0 || slot >= AI_TEAM_PLAYERS)
        return;
    AITeam &t = AI_teams[team];
    const uint32_t teamId = teamIdOf(team);
    const int sentOff = t.slots[slot];
    // Reading the stored sheet overwrites the active set, so the one in use is kept here and put
    // back below.
    const int activeBefore = t.sheet.activeSet;
    // 1: the stored sheet; a pending swap of his is cancelled.
    TEAMSHEET_get(&t.sheet, teamId, 8);
    // The substitution was charged when it was queued, so cancelling it gives one back.
    if (validPlayer(sentOff) && TEAMSHEET_cancelSwap(teamId, (uint32_t)AI_players[sentOff].dbId))
        g_sides[team].subsLeft++;
    // 2: each set loses a player while the formation is above 7.
    if (t.sheet.formationSize > 7) {
        for (TacticSet &set : t.sheet.sets)
            TEAMSHEET_shrinkFormation(6, &set);
        t.sheet.formationSize--;
    }
    // 3.
    TEAMSHEET_clearBusyFlags(2);
    TACTICS_flushPlayerStats();
    t.sheet.activeSet = (uint8_t)activeBefore;
    if (t.playerCount > 0)
        t.playerCount--;
    TEAMSHEET_validate(&t.sheet, teamId, 0);
    // 4: he goes to the last entry, the others move down.
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        if (t.slots[k] != sentOff || !validPlayer(sentOff))
            continue;
        // With eleven slots and k at 2, entries 3 to 10 move to 2 to 9 and he goes to 10. The
        // indexes from k onwards are then renewed to match, as TACTICS_findPlayerSlot returns
        // them.
        for (int j = k; j < AI_TEAM_PLAYERS - 1; j++)
            t.slots[j] = t.slots[j + 1];
        t.slots[AI_TEAM_PLAYERS - 1] = sentOff;
        for (int j = k; j < AI_TEAM_PLAYERS; j++)
            if (validPlayer(t.slots[j]))
                AI_players[t.slots[j]].index = j;
        break;
    }
    // 5: the line-up again for the players still on.
    LineupEntry entries[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&t.sheet, entries, 0);
    for (int e = 0; e < n; e++) {
        // Players on the bench keep their records; only those on the pitch get a new position.
        if (entries[e].slot >= SLOT_BENCH && entries[e].slot <= SLOT_BENCH + 3)
            continue;
        for (int k = 0; k < t.playerCount && k < AI_TEAM_PLAYERS; k++) {
            const int p = t.slots[k];
            if (!validPlayer(p) || (uint32_t)AI_players[p].dbId != entries[e].player)
                continue;
            TEAM_setPosition(p, entries[e].slot);
            const int line = e == 0 ? 0 : e <= 5 ? 1 : e <= 10 ? 2 : 3;
            AI_players[p].line = AI_players[p].lineKey = line;
            AI_players[p].index = k;
            TEAM_bindSquadMember(team, entries[e].player, k);
            if (entries[e].slot == 0)
                t.slots[ROLE_KEEPER] = p;
        }
    }
    // 6.
    if (validPlayer(sentOff)) {
        AI_players[sentOff].index = AI_TEAM_PLAYERS - 1;
        TEAM_bindSquadMember(team, AI_players[sentOff].dbId, AI_TEAM_PLAYERS - 1);
    }
    // 7.
    rebuildFormation(team);
    // Stored last, because later substitutions start again from the stored sheet.
    TEAMSHEET_store(&t.sheet, teamId, 0);
}

// Acts for teams without a human controller; the others choose for themselves.
void TACTICS_autoReplaceInjured()
{
    for (int team = 0; team < 2; team++) {
        AITeam &t = AI_teams[team];
        if (t.humanControllers > 0)
            continue;
        for (int k = 0; k < t.playerCount && k < AI_TEAM_PLAYERS; k++) {
            const int p = t.slots[k];
            if (!validPlayer(p))
                continue;
            AIPlayer &pl = AI_players[p];
            // An injury stays set until the change is made, so the request flag prevents a second
            // swap for the same man. Without a replacement the flag stays clear and the next call
            // tries again.
            if (!(pl.flags & PLAYERFLAG_INJURED) || pl.replaceRequested)
                continue;
            const int on = TACTICS_findReplacement((int)teamIdOf(team), pl.dbId);
            if (on) {
                TACTICS_substitute((int)teamIdOf(team), pl.dbId, on);
                pl.replaceRequested = 1;
            }
        }
    }
}

// Copies the match figures of both squads into their database records. While the sheets are busy
// it writes nothing and returns the flags; 0 means the copy was made.
uint32_t TACTICS_flushPlayerStats()
{
    const uint32_t busy = TEAMSHEET_getBusyFlags();
    if (busy)
        return busy;
    for (int side = 0; side < 2; side++) {
        const uint32_t teamId = teamIdOf(side);
        const int n = countSquad(side);
        for (int i = 0; i < n; i++) {
            const uint32_t id = MATCHSETUP_sides[side].squad[i].id;
            const SquadMatchRec *r = STATS_getSquadRecord(side, i);
            if (id == 0 || !r)
                continue;
            PlayerStatsInfo info;
            // The record is read first so that fields not set below keep their values.
            const int at = DB_getPlayerStats(&info, teamId, id);
            info.matchSaved = 1;
            info.matchA = (uint8_t)r->spare0;
            info.matchB = (uint8_t)r->goals;
            info.matchC = (uint8_t)r->ownGoals;
            info.matchD = (uint8_t)r->offsides;
            info.matchE = (uint8_t)r->fouls;
            info.matchF = (uint8_t)r->fouled;
            info.matchG = (r->cardFlags & CARDFLAG_SUBSTITUTED) ? 1 : 0;
            // Each of the two lowest card bits counts as one booking, so both set give 2.
            info.matchBookings = (uint8_t)((r->cardFlags & 1) + ((r->cardFlags >> 1) & 1));
            info.matchSentOff = (r->cardFlags & CARDFLAG_SENT_OFF) ? 1 : 0;
            info.matchH = (r->cardFlags & CARDFLAG_DISMISSAL_RECORDED) ? 1 : 0;
            info.matchFitness = (uint8_t)(int)r->stamina;
            DB_setPlayerStats(&info, teamId, id, at);
        }
    }
    return 0;
}

// Ends what TACTICS_takeSheet began: queued swaps are dropped, the match figures cleared and the
// saved sheet put back. A side whose sheet was not taken has nothing to restore and is skipped.
void TACTICS_commitTeamChanges()
{
    TEAMSHEET_setFlags(0);
    TEAMSHEET_clearSwaps();
    for (int side = 0; side < 2; side++) {
        SideState &s = g_sides[side];
        const uint32_t teamId = teamIdOf(side);
        if (!s.sheetTaken) {
            continue;
        }
        for (int i = 0; i < countSquad(side); i++)
            if (MATCHSETUP_sides[side].squad[i].id)
                DB_clearMatchStats(teamId, MATCHSETUP_sides[side].squad[i].id);
        // A team without a record before the match must not be left with one, so it is deleted
        // instead of restored.
        if (s.hadManageRecord)
            TEAMSHEET_store(&s.savedSheet, teamId, 0);
        else
            TEAMSHEET_deleteManageRecord(teamId);
        s.sheetTaken = 0;
    }
}

void TACTICS_setSheetBusy() { TEAMSHEET_setBusyFlags(2); }

// Builds a 4-4-2 from the ids in the order given: up to eleven starters, then the bench, then the
// reserves. The array must hold count ids. Every tactic set gets the same line-up.
void TACTICS_makeDefaultSheet(TeamSheet *sheet, int teamId, const uint32_t *ids, int count)
{
    if (!sheet)
        return;
    std::memset(sheet, 0, sizeof *sheet);
    count = count < 0 ? 0 : count > SHEET_ELEVEN + SHEET_REST ? SHEET_ELEVEN + SHEET_REST : count;
    sheet->teamId = (uint16_t)teamId;
    const int starters = count < SHEET_ELEVEN ? count : SHEET_ELEVEN;
    sheet->starters = (uint8_t)starters;
    sheet->formationSize = (uint8_t)starters;
    for (TacticSet &set : sheet->sets) {
        set.goalkeepers = 1;
        set.marker = 1;
        const uint8_t rows[3] = {3, 5, 1}; // 4-4-2
        for (int l = 0; l < 3; l++) {
            set.rows[l] = rows[l];
            set.lines[l] = (uint8_t)TEAMSHEET_lineCount(l, rows[l]);
        }
        TEAMSHEET_buildSlots(set.eleven, rows[0], rows[1], rows[2]);
        for (int k = 0; k < SHEET_ELEVEN; k++) {
            set.eleven[k].player = k < starters ? (uint16_t)ids[k] : 0;
            set.eleven[k].shirt = (uint8_t)(k + 1);
            // With fewer than eleven ids the remaining places are kept but marked empty.
            if (k >= starters)
                set.eleven[k].slot = SLOT_EMPTY;
        }
        TACTICS_resolveBlocks(&set);
    }
    for (int i = starters; i < count; i++) {
        LineupEntry &e = sheet->rest[i - starters];
        e.player = (uint16_t)ids[i];
        e.shirt = (uint8_t)(i + 1);
        e.slot = (int8_t)(i - starters < SHEET_MAX_BENCH ? SLOT_BENCH : SLOT_RESERVE);
    }
    sheet->benchSize = (uint8_t)(count - starters < SHEET_MAX_BENCH ? count - starters : SHEET_MAX_BENCH);
    // These are positions in ids, and one beyond the starters gives 0. The five shoot-out places
    // that follow stay 0 from the clearing, so SHOOTOUT_buildOrder goes by the slots instead.
    const int takers[4] = {9, 10, 6, 9}; // the forwards at corners and penalties, a midfielder at free kicks
    for (int k = 0; k < 4; k++)
        sheet->kickers[k] = takers[k] < starters ? (uint16_t)ids[takers[k]] : 0;
    sheet->captain = starters > 5 ? (uint16_t)ids[5] : 0;
}

// Takes the snapshot once and returns 0 on later calls. Taking it again would save a sheet already
// changed by the match.
int TACTICS_takeSheet(int side)
{
    SideState &s = g_sides[side & 1];
    if (s.sheetTaken)
        return 0;
    const uint32_t teamId = teamIdOf(side);
    s.hadManageRecord = TEAMSHEET_hasManageRecord(teamId);
    TEAMSHEET_get(&s.savedSheet, teamId, 0);
    s.sheetTaken = 1;
    return 1;
}

int TACTICS_isSheetTaken(int side) { return g_sides[side & 1].sheetTaken; }

// ---- the lane of a pass ----

namespace {

// Squared distance from point p to the segment a..b (plane units).
int64_t segmentDistance2(int64_t ax, int64_t az, int64_t bx, int64_t bz, int64_t px, int64_t pz)
{
    const int64_t dx = bx - ax, dz = bz - az;
    const int64_t len2 = dx * dx + dz * dz;
    int64_t qx = ax, qz = az;
    if (len2 > 0) {
        const int64_t t = (px - ax) * dx + (pz - az) * dz; // position along, times len2
        if (t >= len2) {
            qx = bx;
            qz = bz;
        } else if (t > 0) {
            qx = ax + dx * t / len2;
            qz = az + dz * t / len2;
        }
    }
    return (px - qx) * (px - qx) + (pz - qz) * (pz - qz);
}

} // namespace

// Rates the lane from 2, open, down to 0, blocked. With a vector the end point is the passer's
// position plus the vector and the receiver is not used. An invalid passer or receiver also gives
// 0.
int TACTICS_passLaneScore(int passer, int receiver, const GeomVector *vector)
{
    if (passer < 0 || passer >= AI_PLAYERS)
        return 0;
    const WorldPos &a = *ACTOR_getPosition(AI_players[passer].actor);
    WorldPos b;
    if (vector) {
        b = WorldPos{a.x + vector->dx, 0, a.z + vector->dz};
    } else {
        if (receiver < 0 || receiver >= AI_PLAYERS)
            return 0;
        b = *ACTOR_getPosition(AI_players[receiver].actor);
    }
    const AITeam &opp = AI_teams[AI_teams[AI_players[passer].team & 1].opponent & 1];
    int score = 2;
    for (int i = 0; i < AI_TEAM_PLAYERS && score > 0; i++) {
        const int o = opp.slots[i];
        if (o < 0 || o >= AI_PLAYERS)
            continue;
        const WorldPos &p = *ACTOR_getPosition(AI_players[o].actor);
        const int64_t d2 = segmentDistance2(a.x, a.z, b.x, b.z, p.x, p.z);
        // Squared limits spare a root. One opponent within 48 units blocks the lane alone, while
        // two between 48 and 96 are needed for the same effect.
        if (d2 < 48 * 48)
            score -= 2;
        else if (d2 < 96 * 96)
            score -= 1;
    }
    // One opponent at the outer distance followed by one at the inner gives 2 - 1 - 2 = -1, which
    // is raised to 0.
    return score > 0 ? score : 0;
}
