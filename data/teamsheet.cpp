// Team sheets: building, validating and storing them, the automatic
// line-up, and the pending substitutions of a match.
#include "data/teamsheet.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/lineuptables.h"
#include "match/rules/tactics.h"

#include <algorithm>
#include <cstring>

namespace {

// An entry with team 0 is free. A taken swap keeps its team, so it goes on occupying its entry
// until TEAMSHEET_clearSwaps empties the array.
PendingSwap g_swaps[SHEET_MAX_SWAPS];
// Counts the swaps still waiting, not the entries in use: queueing adds one, taking or cancelling
// removes one.
int g_swapCount = 0;
// These flags are merged into those of each automatic line-up, and the strict bit is read when a
// swap is queued.
uint32_t g_flags = 0;
uint32_t g_busy = 0;
uint32_t g_home = 0, g_away = 0;

// The width must stay below 32, because shifting a 32-bit value by 32 is undefined. The widest
// field used here has 11 bits.
uint32_t bits(uint32_t w, int lo, int width) { return (w >> lo) & ((1u << width) - 1); }
// Bits of v beyond the width are masked off, so an oversized value cannot spill into the
// neighbouring field: put(0, 15, 2, 5) stores 5 & 3 = 1 at bit 15.
uint32_t put(uint32_t w, int lo, int width, uint32_t v)
{
    const uint32_t mask = ((1u << width) - 1) << lo;
    return (w & ~mask) | ((v << lo) & mask);
}

const LineupEntry kEmpty = {0, SLOT_EMPTY, 0};

bool onPitch(int slot) { return slot >= 0 && slot <= POS_LAST; }

// The line of a position code: 0 goalkeeper, 1 defence, 2 midfield, 3 attack.
int lineOf(int pos) { return pos <= 0 ? 0 : pos <= POS_LAST_DEFENCE ? 1 : pos <= POS_LAST_MIDFIELD ? 2 : 3; }

// The upper bound is the last row, so the line's table needs at least one row for the clamp to be
// valid.
int clampRow(int line, int row) { return std::clamp(row, 0, LINEUP_rowCount[line] - 1); }

// The player counts in lines are derived from rows. Call this after changing a row, or the counts
// and the resolved blocks still describe the previous formation.
void refreshSet(TacticSet *set)
{
    for (int l = 0; l < 3; l++)
        set->lines[l] = (uint8_t)TEAMSHEET_lineCount(l, set->rows[l]);
    TACTICS_resolveBlocks(set);
}

// Returns a pointer into the table's own storage, or null when the team has no record. Do not hold
// it across other database work; TEAMSHEET_store looks its record up a second time for that
// reason.
uint8_t *manageRecord(uint32_t team)
{
    DbTable *t = DB_table(DBT_TEAM_MANAGE);
    const int at = DB_findRecord(t, team, nullptr);
    return at >= 0 ? DB_recordAt(t, at) : nullptr;
}

// Copies entries up to the first empty one.
void packEntries(uint8_t *out, const LineupEntry *e, int n)
{
    // Each entry takes four bytes: shirt, slot, then the player as a little-endian 16-bit number.
    // Bytes after the last copied entry are left alone, so the caller must have cleared them.
    for (int i = 0; i < n && e[i].player; i++) {
        out[4 * i] = e[i].shirt;
        out[4 * i + 1] = (uint8_t)e[i].slot;
        bytes::putLE16(out + 4 * i + 2, e[i].player);
    }
}

void unpackEntries(const uint8_t *in, LineupEntry *e, int n)
{
    // Once a zero player is read, this and all later entries become empty, whatever bytes follow.
    // It mirrors packEntries, which stops at the same point.
    bool ended = false;
    for (int i = 0; i < n; i++) {
        const uint16_t player = bytes::getLE16(in + 4 * i + 2);
        ended = ended || player == 0;
        e[i] = ended ? kEmpty : LineupEntry{in[4 * i], (int8_t)in[4 * i + 1], player};
    }
}

// Pending swaps.
bool inUntakenSwap(uint32_t player)
{
    // The search covers the swaps of all teams, and either role counts. Swaps already taken no
    // longer block a player.
    for (const PendingSwap &s : g_swaps)
        if (s.team && !s.taken && (s.playerOn == player || s.playerOff == player))
            return true;
    return false;
}

// Where a player stands in a sheet: 0 absent, 1 on the pitch, 2 bench, 3 reserve.
int placeOf(TeamSheet *sheet, uint32_t player, int *index)
{
    int at;
    if (!TEAMSHEET_findPlayer(sheet, player, &at))
        return 0;
    // The index is written only when the player is found, so callers that need to tell the
    // difference preset it to -1.
    if (index)
        *index = at;
    if (at < SHEET_ELEVEN)
        return 1;
    // The index runs on from the eleven into the rest list, so subtracting SHEET_ELEVEN gives the
    // position there. The first benchSize entries are the bench: with a bench of 7, rest entry 6
    // is bench and entry 7 is a reserve.
    return at - SHEET_ELEVEN < sheet->benchSize ? 2 : 3;
}

// The player coming on and going off for a swap of A and B.
void swapRoles(int placeA, int placeB, uint32_t a, uint32_t b, uint32_t *on, uint32_t *off)
{
    // The arguments may come in either order. Places 2 and 1 mean A leaves the bench for B; places
    // 1 and 2 fall to the other branch, where B comes on for A.
    if (placeA == 2 && placeB == 1) {
        *on = a;
        *off = b;
    } else {
        *on = b;
        *off = a;
    }
}

bool mayComeOn(uint32_t team, uint32_t player)
{
    PlayerStatsInfo s;
    DB_getPlayerStats(&s, team, player);
    // Without saved match data the suspension and the ban decide. Once matchSaved is 1 they are
    // not consulted, and the two match fields decide alone.
    if (s.matchSaved != 1)
        return s.suspension == 0 && !s.banned;
    return !s.matchH && !s.matchG;
}

bool mayGoOff(uint32_t team, uint32_t player)
{
    PlayerStatsInfo s;
    DB_getPlayerStats(&s, team, player);
    // Only matchH in saved match data stops a player from going off; matchG, a suspension or a ban
    // does not.
    return !(s.matchSaved == 1 && s.matchH);
}

// ---------------------------------------------------------------------------
// The automatic line-up's work entries

struct Work {
    uint16_t player;
    // Starts as the listed or natural position and is overwritten with the position actually given
    // whenever matchPass places the player.
    int8_t slot;
    // The position held in set 0, or -1 if not placed there. The other sets are filled from it,
    // and 0 keeps the goalkeeper out of the first kicker ranking.
    int8_t set0Slot;
    uint8_t kick0, kick7;
    // The array is sorted by this, highest first, so index order means preference in all later
    // loops.
    int rating;
    bool doubtful, unavailable;
    // mayPlace is recomputed for each pass and placed is reset for each tactic set, while picked
    // below is never reset and so spans all sets.
    bool mayPlace, placed;
    // Keeps the slot the candidate came with, since slot itself changes. The bench is filled first
    // from those listed on it.
    int listedSlot;
    bool fixed, picked, bench;
    // The row of the compatibility table used in the current pass, which depends on the pass and
    // not only on the player.
    int row;
    int natural;
    uint8_t shirt;
};

// An index outside the table gives length 0, so loops over the row's choices simply do not run.
int rowLength(int row) { return row >= 0 && row < LINEUP_PLACES ? LINEUP_compatLength[row] : 0; }

// Places up to wanted players and returns how many found a place. Each entry needs mayPlace and
// row set beforehand, which pass() does.
int matchPass(Work *w, int n, LineupEntry *eleven, int wanted)
{
    int placed = 0;
    if (wanted <= 0)
        return 0;
    // The choice rank is the outer loop, so everyone's first choice is tried before anyone's
    // second. If two players share a first choice and one such place is free, the higher rated
    // gets it at k = 0 and the other tries his next choice at k = 1.
    for (int k = 0; k < LINEUP_PLACES; k++) {
        for (int i = 0; i < n; i++) {
            Work &e = w[i];
            if (!e.mayPlace || e.placed || k >= rowLength(e.row))
                continue;
            const int want = LINEUP_compat[e.row][k];
            for (int p = 0; p < SHEET_ELEVEN; p++) {
                LineupEntry &place = eleven[p];
                if (place.slot != want || place.player)
                    continue;
                place.player = e.player;
                place.shirt = e.shirt;
                e.placed = e.picked = true;
                e.slot = (int8_t)want;
                if (++placed == wanted)
                    return placed;
                // Leaves the loop over places, so that one player cannot fill two places with the
                // same position code.
                break;
            }
        }
    }
    return placed;
}

// Counts places that have a position but no player. Entries beyond the formation have no position
// and must not be counted as room.
int emptyPlaces(const LineupEntry *eleven)
{
    int n = 0;
    for (int p = 0; p < SHEET_ELEVEN; p++)
        n += eleven[p].slot >= 0 && !eleven[p].player;
    return n;
}

// One placing pass: entries chosen by keep() are matched by row().
template <typename Keep, typename Row>
void pass(Work *w, int n, LineupEntry *eleven, int *room, Keep keep, Row row)
{
    if (*room <= 0)
        return;
    for (int i = 0; i < n; i++) {
        // Set for every entry, eligible or not, so nothing selected by an earlier pass lingers.
        // Players already placed in this set are left out.
        w[i].mayPlace = w[i].player && !w[i].placed && keep(w[i]);
        if (w[i].mayPlace)
            w[i].row = std::clamp(row(w[i]), 0, (int)POS_LAST);
    }
    *room -= matchPass(w, n, eleven, std::min(*room, emptyPlaces(eleven)));
}

// Mode 0 chooses the players of set 0 from the whole squad. Mode 1 first refits those already
// picked to another set's positions, and both modes then place the listed starters. The passes run
// from strictest to loosest and share one room counter, so a later pass gets only what earlier
// ones left.
void placePlayers(int mode, Work *w, int n, LineupEntry *eleven, int wanted, uint32_t flags)
{
    for (int i = 0; i < n; i++)
        w[i].placed = false;
    int room = wanted;
    // The row is the player's set 0 position, so he goes to the place in this formation that best
    // matches the one he has there.
    if (mode == 1)
        pass(w, n, eleven, &room, [](const Work &e) { return e.picked && e.set0Slot >= 0; },
             [](const Work &e) { return (int)e.set0Slot; });
    // With this flag, listed starters with an injury keep their claim in this pass. Without it
    // they must wait for the looser passes of mode 0.
    const bool light = (flags & SHEET_LIGHT_FIRST_PASS) != 0;
    pass(w, n, eleven, &room, [&](const Work &e) { return e.fixed && !e.unavailable && (light || !e.doubtful); },
         [](const Work &e) { return (int)e.slot; });
    if (mode != 0)
        return;
    // Natural goalkeepers are tried before the outfield fill, matched by row 0, so a keeper gets
    // his chance before the general pass runs.
    pass(w, n, eleven, &room,
         [](const Work &e) { return e.natural == 0 && !e.unavailable && !e.doubtful && !e.picked; },
         [](const Work &) { return 0; });
    pass(w, n, eleven, &room, [](const Work &e) { return !e.unavailable && !e.doubtful && !e.picked; },
         [](const Work &e) { return e.natural; });
    // Injured players become eligible only here, after all fit ones have been tried at their
    // natural position.
    pass(w, n, eleven, &room, [](const Work &e) { return !e.unavailable && !e.picked; },
         [](const Work &e) { return (int)e.slot; });
    // The last resort ignores the player's own position and uses row 1 for everyone still
    // unpicked, so that remaining gaps can be filled.
    pass(w, n, eleven, &room, [](const Work &e) { return !e.unavailable && !e.picked; },
         [](const Work &) { return 1; });
}

// Writes up to SHEET_ELEVEN players to list and returns the count. Fit outfield players come
// first, ordered by kick0 + kick7; the remaining available picked players follow in rating order.
int rankKickers(const LineupEntry *eleven, Work *w, int n, uint16_t *list)
{
    int rounds = 0;
    for (int p = 0; p < SHEET_ELEVEN; p++)
        rounds += eleven[p].slot >= 0 && eleven[p].player != 0;
    bool ranked[SHEET_MAX_CANDIDATES] = {};
    int len = 0;
    for (int r = 0; r < rounds && len < SHEET_ELEVEN; r++) {
        int best = -1, bestSum = 0;
        for (int i = 0; i < n; i++) {
            const Work &e = w[i];
            if (ranked[i] || !e.picked || e.set0Slot == 0 || e.doubtful || e.unavailable)
                continue;
            const int sum = e.kick0 + e.kick7;
            // The comparison is strict, so on equal sums the earlier, higher rated entry wins:
            // sums of 150, 160 and 160 choose the second entry. A sum of 0 is never chosen here
            // and is left to the loop below.
            if (sum > bestSum) {
                best = i;
                bestSum = sum;
            }
        }
        if (best >= 0) {
            ranked[best] = true;
            list[len++] = w[best].player;
        }
    }
    // Adds those the ranking passed over, such as the goalkeeper and injured players, so they can
    // still hold a role when nobody better is left.
    for (int i = 0; i < n && len < SHEET_ELEVEN; i++)
        if (!ranked[i] && w[i].picked && !w[i].unavailable) {
            ranked[i] = true;
            list[len++] = w[i].player;
        }
    return len;
}

bool inEleven(const LineupEntry *eleven, uint32_t player)
{
    // Player 0 never matches, although empty entries hold 0. A sheet with no captain therefore
    // counts as having one outside the eleven.
    for (int p = 0; p < SHEET_ELEVEN; p++)
        if (player && eleven[p].player == player)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Tables

int TEAMSHEET_lineCount(int line, int row)
{
    // An invalid line or row counts as 0 players, so the tables are never read outside their
    // bounds.
    if (line < 0 || line >= LINEUP_LINES || row < 0 || row >= LINEUP_rowCount[line])
        return 0;
    return LINEUP_lineCounts[line][row];
}

// Clears the eleven, gives entry 0 the goalkeeper's position and appends defence, midfield and
// attack in that order. It returns the number of places: rows of 4, 4 and 2 players give 1 + 10 =
// 11. Existing players are lost, so callers must have gathered them first.
int TEAMSHEET_buildSlots(LineupEntry *eleven, int defenceRow, int midfieldRow, int attackRow)
{
    for (int p = 0; p < SHEET_ELEVEN; p++)
        eleven[p] = kEmpty;
    eleven[0].slot = 0;
    int n = 1;
    const int rows[3] = {defenceRow, midfieldRow, attackRow};
    for (int l = 0; l < 3; l++) {
        if (rows[l] < 0 || rows[l] >= LINEUP_rowCount[l])
            continue;
        const LineupRow &r = LINEUP_rows[l][rows[l]];
        // A row whose first position is 0 is treated as empty, and a line supplies at most five
        // places.
        const int positions = r.positions[0] ? std::min<int>(r.players, 5) : 0;
        for (int k = 0; k < positions && n < SHEET_ELEVEN; k++)
            eleven[n++].slot = (int8_t)r.positions[k];
    }
    return n;
}

int TEAMSHEET_shrinkFormation(int line, TacticSet *set)
{
    int moved = -1;
    auto tryLine = [&](int l, int above) {
        const int row = set->rows[l];
        if (row >= LINEUP_rowCount[l])
            return false;
        const LineupRow &r = LINEUP_rows[l][row];
        // A line at or below the threshold is left alone, and 255 marks a row that has no smaller
        // one. The value is used as a row index, so it must not get through.
        if (r.players <= above || r.smaller == 255)
            return false;
        set->rows[l] = r.smaller;
        moved = l + 1;
        return true;
    };
    if (line >= 0 && line < 3) {
        // A threshold of -1 lets any player count pass, so only a missing smaller row can stop the
        // reduction.
        tryLine(line, -1);
    } else if (line == 6) {
        // The entries are tried in table order and the first that succeeds ends the search, so one
        // call changes at most one line.
        for (const LineupReduction &red : LINEUP_reduction)
            if (tryLine(red.line, red.above))
                break;
    }
    refreshSet(set);
    return moved;
}

// ---------------------------------------------------------------------------
// The automatic line-up

int TEAMSHEET_autoLineup(TeamSheet *sheet, LineupCandidate *cand, int count, uint32_t flags)
{
    flags |= g_flags;
    // Keeps the count within the fixed work array below.
    count = std::clamp(count, 0, (int)SHEET_MAX_CANDIDATES);
    // The old bench and reserves are wiped here, so the caller must already have copied them into
    // the candidates, as TEAMSHEET_build and TEAMSHEET_validate do.
    for (LineupEntry &e : sheet->rest)
        e = kEmpty;
    const uint32_t team = sheet->teamId;

    if (flags & SHEET_PENDING_SWAPS) {
        for (const PendingSwap &s : g_swaps) {
            if (!s.team || s.taken || (uint32_t)s.team != team)
                continue;
            int on = -1, off = -1;
            for (int i = 0; i < count; i++) {
                if (cand[i].player == s.playerOn)
                    on = i;
                if (cand[i].player == s.playerOff)
                    off = i;
            }
            // Skipped if either player is not a candidate, or if the one coming on already has a
            // position on the pitch, since a second exchange would undo the swap.
            if (on < 0 || off < 0 || onPitch(cand[on].slot))
                continue;
            // Player and shirt change places while the slots stay, so the player coming on
            // inherits the other's position. This alters the caller's candidate array.
            std::swap(cand[on].player, cand[off].player);
            std::swap(cand[on].shirt, cand[off].shirt);
        }
    }

    Work w[SHEET_MAX_CANDIDATES] = {};
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (!cand[i].player)
            continue;
        Work &e = w[n++];
        PlayerInfo p;
        // An unknown player is kept with all attributes zero. That gives natural position 0 and
        // rating 0, which sorts him behind anyone with a positive rating.
        const bool known = DB_getPlayer(&p, cand[i].player);
        if (!known)
            std::memset(&p, 0, sizeof p);
        const uint8_t *s = p.skills;
        e.player = cand[i].player;
        e.natural = std::min<int>(p.attrF, POS_LAST);
        // Goalkeepers and outfield players are rated on different skills, but both sums have eight
        // terms, so they can share one sorted list.
        e.rating = e.natural == 0 ? s[0] + s[1] + s[2] + s[5] + s[8] + s[9] + s[10] + s[11]
                                  : s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[7] + s[8];
        e.kick0 = s[0];
        e.kick7 = s[7];
        e.listedSlot = cand[i].slot;
        e.fixed = onPitch(cand[i].slot);
        e.slot = (int8_t)(e.fixed ? cand[i].slot : e.natural);
        // With this flag a listed starter is matched by his entry in the own list, if it has one
        // on the pitch, rather than by the slot he occupies now.
        if (e.fixed && (flags & SHEET_KEEP_OWN_PLACES))
            for (const LineupEntry &o : sheet->own)
                if (o.player == e.player && onPitch(o.slot))
                    e.slot = o.slot;
        PlayerStatsInfo st;
        DB_getPlayerStats(&st, team, e.player);
        e.doubtful = STATS_injuryDays(st.condition) != 0;
        e.unavailable = st.suspension != 0 || st.banned || (st.matchSaved == 1 && st.matchH);
        // The number in the player's data wins over the one in the sheet. If both are 0, a number
        // is assigned further down.
        e.shirt = p.attrJ ? p.attrJ : cand[i].shirt;
        e.set0Slot = -1;
    }
    // The stable sort keeps equally rated players in candidate order, so those listed in the
    // eleven stay ahead of those added later.
    std::stable_sort(w, w + n, [](const Work &a, const Work &b) { return a.rating > b.rating; });

    int available = 0;
    for (int i = 0; i < n; i++)
        available += !w[i].unavailable;
    // Too few available players would leave no usable side, so the best rated unavailable ones are
    // readmitted until there are six. With 4 available, two are readmitted. Injured players
    // already count as available.
    for (int i = 0; i < n && available < 6; i++)
        if (w[i].unavailable) {
            w[i].unavailable = false;
            available++;
        }

    // Numbers are written into w as they are given, so used() also sees those assigned in earlier
    // rounds. The search tries the list for the player's line, then 22 to 99, and falls back to
    // 255.
    for (int i = 0; i < n; i++) {
        if (w[i].shirt)
            continue;
        auto used = [&](int number) {
            for (int k = 0; k < n; k++)
                if (w[k].shirt == number)
                    return true;
            return false;
        };
        const int line = lineOf(w[i].natural);
        int pick = 0;
        for (int k = 0; k < LINEUP_shirtCount[line] && !pick; k++)
            if (!used(LINEUP_shirts[line][k]))
                pick = LINEUP_shirts[line][k];
        for (int number = 22; number <= 99 && !pick; number++)
            if (!used(number))
                pick = number;
        w[i].shirt = (uint8_t)(pick ? pick : 255);
    }

    TacticSet &s0 = sheet->sets[0];
    const int size = s0.goalkeepers + s0.lines[0] + s0.lines[1] + s0.lines[2];
    // Taken before the formation shrinks. With 9 available and a formation of 11, starters is 11,
    // while formationSize below is computed from the reduced lines.
    sheet->starters = (uint8_t)(available < 7 ? available : size);
    // Makes one reduction in each set for every missing player: with a formation of 11 and 9
    // available, each set is reduced twice. All sets shrink together because the same players must
    // fill them.
    for (int k = available; k < size; k++)
        for (TacticSet &set : sheet->sets)
            TEAMSHEET_shrinkFormation(6, &set);
    sheet->formationSize = (uint8_t)(s0.goalkeepers + s0.lines[0] + s0.lines[1] + s0.lines[2]);

    int places[SHEET_SETS];
    for (int k = 0; k < SHEET_SETS; k++) {
        TacticSet &set = sheet->sets[k];
        // This also removes the previous players from each eleven, leaving only positions to be
        // filled.
        places[k] = TEAMSHEET_buildSlots(set.eleven, set.rows[0], set.rows[1], set.rows[2]);
    }
    places[0] = sheet->formationSize;
    // With no places to fill, the function still reports success, but kickers, captain and bench
    // are not worked out.
    if (places[0] <= 0)
        return 1;

    // Set 0 has to be filled first, because its picks and positions drive the other sets.
    placePlayers(0, w, n, s0.eleven, places[0], flags);
    // Saved now because placePlayers resets placed and rewrites slot for every further set.
    for (int i = 0; i < n; i++)
        w[i].set0Slot = w[i].placed ? w[i].slot : -1;

    if (!(flags & SHEET_KEEP_OWN_PLACES)) {
        std::memcpy(sheet->own, s0.eleven, sizeof sheet->own);
    } else {
        // Players who dropped out of the eleven lose their entry. Those who stay keep their own
        // slot, even where the automatic line-up placed them elsewhere.
        for (LineupEntry &o : sheet->own)
            if (!o.player || !inEleven(s0.eleven, o.player))
                o = kEmpty;
        // Starters missing from the own list are added in the first free entry, with the position
        // they were just given.
        for (const LineupEntry &e : s0.eleven) {
            if (!e.player)
                continue;
            bool has = false;
            for (const LineupEntry &o : sheet->own)
                has = has || o.player == e.player;
            for (LineupEntry &o : sheet->own)
                if (!has && !o.player) {
                    o = e;
                    break;
                }
        }
    }

    for (int k = 1; k < SHEET_SETS; k++)
        placePlayers(1, w, n, sheet->sets[k].eleven, places[k], flags);

    // Designated kickers.
    uint16_t ranking[SHEET_ELEVEN];
    const int ranked = rankKickers(s0.eleven, w, n, ranking);
    auto isRanked = [&](uint16_t p) { return std::find(ranking, ranking + ranked, p) != ranking + ranked; };
    // A role is kept only by a player in the new ranking. The rest are cleared so that the steps
    // below refill them.
    for (uint16_t &k : sheet->kickers)
        if (k && !isRanked(k))
            k = 0;
    for (int c = 0; c < 2; c++) {
        if (sheet->kickers[c])
            continue;
        // The positions in the table are tried in order, and the player standing on the first
        // occupied one gets the role.
        for (int k = 0; k < LINEUP_PLACES && !sheet->kickers[c]; k++)
            for (const LineupEntry &e : s0.eleven)
                if (e.player && e.slot == LINEUP_cornerPlaces[c][k]) {
                    sheet->kickers[c] = e.player;
                    break;
                }
    }
    // Both roles fall to the best ranked kicker, so one player may hold the two of them.
    for (int c = 2; c < 4; c++)
        if (!sheet->kickers[c] && ranked)
            sheet->kickers[c] = ranking[0];
    // From index 4 on, a player may appear only once. The first mention stays: entries 10, 12, 10
    // become 10, 12, 0, and the last is refilled below.
    for (int a = 4; a < SHEET_KICKERS; a++)
        for (int b = 4; b < a; b++)
            if (sheet->kickers[a] && sheet->kickers[a] == sheet->kickers[b])
                sheet->kickers[a] = 0;
    int next = 0;
    auto taken = [&](uint16_t p) {
        for (int b = 4; b < SHEET_KICKERS; b++)
            if (sheet->kickers[b] == p)
                return true;
        return false;
    };
    for (int a = 4; a < SHEET_KICKERS; a++) {
        if (sheet->kickers[a])
            continue;
        // next only moves forward, because every player passed has been used or already holds one
        // of these roles. When the ranking runs out, the remaining roles stay 0.
        while (next < ranked && taken(ranking[next]))
            next++;
        if (next < ranked)
            sheet->kickers[a] = ranking[next++];
    }

    // The captain keeps the role as long as he is in the new eleven. Otherwise the best ranked
    // kicker takes over, or nobody if the ranking is empty.
    if (!inEleven(s0.eleven, sheet->captain)) {
        uint16_t fresh[SHEET_ELEVEN];
        sheet->captain = rankKickers(s0.eleven, w, n, fresh) ? fresh[0] : 0;
    }

    // The bench, then the reserves.
    const int benchRoom = std::clamp(count - sheet->formationSize, 0, (int)SHEET_MAX_BENCH);
    int rest = 0;
    auto benchable = [](const Work &e) { return e.player && !e.picked && !e.bench && !e.doubtful && !e.unavailable; };
    // Players listed on the bench get the first claim, in rating order. The second loop fills what
    // is left with any other fit, available player.
    for (int i = 0; i < n && rest < benchRoom; i++)
        if (w[i].listedSlot == SLOT_BENCH && benchable(w[i])) {
            w[i].bench = true;
            sheet->rest[rest++] = {w[i].shirt, SLOT_BENCH, w[i].player};
        }
    for (int i = 0; i < n && rest < benchRoom; i++)
        if (benchable(w[i])) {
            w[i].bench = true;
            sheet->rest[rest++] = {w[i].shirt, SLOT_BENCH, w[i].player};
        }
    // The bench size is what the bench holds, so that no reserve is ever
    // counted on it.
    sheet->benchSize = (uint8_t)rest;
    // Reserves take whoever is left, including injured and suspended players, so they are not lost
    // from the sheet.
    if (!(flags & SHEET_BENCH_ONLY))
        for (int i = 0; i < n && rest < SHEET_REST; i++)
            if (!w[i].picked && !w[i].bench)
                sheet->rest[rest++] = {w[i].shirt, SLOT_RESERVE, w[i].player};
    return 1;
}

// ---------------------------------------------------------------------------
// Building, validating, storing

void TEAMSHEET_pack(const TeamSheet *sheet, uint8_t *rec)
{
    // Clearing first is required: packEntries stops at the first empty entry, and the zeros after
    // it are what tells unpackEntries where the list ends.
    std::memset(rec, 0, DB_TEAM_MANAGE_REC_SIZE);
    const TacticSet *s = sheet->sets;
    bytes::putLE16(rec, sheet->teamId);
    bytes::putLE16(rec + 2, sheet->captain);
    uint32_t w = 0;
    w = put(w, 14, 1, sheet->option7);
    w = put(w, 15, 2, sheet->options[1]);
    w = put(w, 17, 2, sheet->options[2]);
    // This field has two bits, while value0 can be 4, which needs three. TEAMSHEET_unpack reads
    // the three-bit copy in the next word.
    w = put(w, 19, 2, s[0].value0);
    w = put(w, 21, 11, sheet->benchSize);
    bytes::putLE32(rec + 4, w);
    w = 0;
    w = put(w, 0, 2, sheet->options[0]);
    w = put(w, 6, 4, s[0].rows[0]);
    w = put(w, 10, 5, s[0].rows[1]);
    w = put(w, 15, 5, s[0].rows[2]);
    w = put(w, 20, 3, s[0].value0);
    w = put(w, 23, 2, s[0].value1);
    w = put(w, 25, 2, s[0].value2);
    w = put(w, 27, 2, s[0].value4);
    w = put(w, 29, 1, s[0].flag3);
    bytes::putLE32(rec + 8, w);
    // The other sets keep their fields two bits lower than set 0, whose word begins with
    // options[0]. Change these positions only together with those in TEAMSHEET_unpack.
    for (int k = 1; k < SHEET_SETS; k++) {
        w = 0;
        w = put(w, 4, 4, s[k].rows[0]);
        w = put(w, 8, 5, s[k].rows[1]);
        w = put(w, 13, 5, s[k].rows[2]);
        w = put(w, 18, 3, s[k].value0);
        w = put(w, 21, 2, s[k].value1);
        w = put(w, 23, 2, s[k].value2);
        w = put(w, 25, 2, s[k].value4);
        w = put(w, 27, 1, s[k].flag3);
        bytes::putLE32(rec + 8 + 4 * k, w);
    }
    // Only set 0's players are stored. Eleven entries of four bytes fill offsets 20 to 63, so the
    // rest list starts at 64.
    packEntries(rec + 20, s[0].eleven, SHEET_ELEVEN);
    packEntries(rec + 64, sheet->rest, SHEET_REST);
    for (int k = 0; k < SHEET_KICKERS; k++)
        bytes::putLE16(rec + 148 + 2 * k, sheet->kickers[k]);
    packEntries(rec + 166, sheet->own, SHEET_ELEVEN);
}

void TEAMSHEET_unpack(const uint8_t *rec, TeamSheet *sheet)
{
    // The team comes from the caller's sheet, not from the record, and has to be saved across the
    // clearing.
    const uint16_t team = sheet->teamId;
    std::memset(sheet, 0, sizeof *sheet);
    sheet->teamId = team;
    sheet->captain = bytes::getLE16(rec + 2);
    uint32_t w = bytes::getLE32(rec + 4);
    sheet->option7 = (uint8_t)bits(w, 14, 1);
    sheet->options[1] = (uint8_t)bits(w, 15, 2);
    sheet->options[2] = (uint8_t)bits(w, 17, 2);
    // The field can hold up to 2047, so it is capped before being used as a count of rest entries.
    sheet->benchSize = (uint8_t)std::min<uint32_t>(bits(w, 21, 11), SHEET_MAX_BENCH);
    TacticSet *s = sheet->sets;
    w = bytes::getLE32(rec + 8);
    sheet->options[0] = (uint8_t)bits(w, 0, 2);
    s[0].rows[0] = (uint8_t)bits(w, 6, 4);
    s[0].rows[1] = (uint8_t)bits(w, 10, 5);
    s[0].rows[2] = (uint8_t)bits(w, 15, 5);
    s[0].value0 = (uint8_t)bits(w, 20, 3);
    s[0].value1 = (uint8_t)bits(w, 23, 2);
    s[0].value2 = (uint8_t)bits(w, 25, 2);
    s[0].value4 = (uint8_t)bits(w, 27, 2);
    s[0].flag3 = (uint8_t)bits(w, 29, 1);
    for (int k = 1; k < SHEET_SETS; k++) {
        w = bytes::getLE32(rec + 8 + 4 * k);
        s[k].rows[0] = (uint8_t)bits(w, 4, 4);
        s[k].rows[1] = (uint8_t)bits(w, 8, 5);
        s[k].rows[2] = (uint8_t)bits(w, 13, 5);
        s[k].value0 = (uint8_t)bits(w, 18, 3);
        s[k].value1 = (uint8_t)bits(w, 21, 2);
        s[k].value2 = (uint8_t)bits(w, 23, 2);
        s[k].value4 = (uint8_t)bits(w, 25, 2);
        s[k].flag3 = (uint8_t)bits(w, 27, 1);
    }
    // A five-bit row can be as high as 31, so rows are clamped before they index the tables. Line
    // counts are not stored and are derived again from the rows.
    for (int k = 0; k < SHEET_SETS; k++) {
        for (int l = 0; l < 3; l++)
            s[k].rows[l] = (uint8_t)clampRow(l, s[k].rows[l]);
        s[k].goalkeepers = 1;
        s[k].marker = 1;
        refreshSet(&s[k]);
        // The record holds no players for the other sets. They stay empty until the automatic
        // line-up fills them.
        for (LineupEntry &e : s[k].eleven)
            e = kEmpty;
    }
    unpackEntries(rec + 20, s[0].eleven, SHEET_ELEVEN);
    unpackEntries(rec + 64, sheet->rest, SHEET_REST);
    for (int k = 0; k < SHEET_KICKERS; k++)
        sheet->kickers[k] = bytes::getLE16(rec + 148 + 2 * k);
    unpackEntries(rec + 166, sheet->own, SHEET_ELEVEN);
}

int TEAMSHEET_build(TeamInfo *info, uint32_t flags)
{
    TeamSheet *sheet = &info->sheet;
    std::memset(sheet, 0, sizeof *sheet);
    sheet->teamId = info->id;
    const int pos = DB_teamPosition(info->id);
    const uint8_t *rec = pos >= 0 ? DB_teamAt(pos) : nullptr;
    uint16_t ins[SHEET_MAX_CANDIDATES], outs[SHEET_MAX_CANDIDATES];
    int inCount = 0, outCount = 0;
    DB_listTransfers(info->id, ins, outs, &inCount, &outCount, SHEET_MAX_CANDIDATES);
    const int squad = DB_teamSquadCount(rec);
    auto leaving = [&](uint16_t p) { return std::find(outs, outs + outCount, p) != outs + outCount; };
    auto arriving = [&](uint16_t p) { return std::find(ins, ins + inCount, p) != ins + inCount; };
    auto inSquad = [&](uint16_t p) {
        for (int i = 0; i < squad; i++)
            if (bytes::getLE16(rec + TEAMREC_SQUAD + 4 * i) == p)
                return true;
        return false;
    };

    LineupCandidate cand[SHEET_MAX_CANDIDATES];
    int n = 0;
    // Ignores player 0 and anyone already listed. The first mention wins, so the order of the
    // calls decides which shirt and slot a player keeps.
    auto add = [&](uint16_t p, uint8_t shirt, uint8_t slot) {
        if (!p || n >= SHEET_MAX_CANDIDATES)
            return;
        for (int i = 0; i < n; i++)
            if (cand[i].player == p)
                return;
        cand[n++] = {p, shirt, slot};
    };

    const uint8_t *manage = manageRecord(info->id);
    for (int k = 0; k < SHEET_SETS; k++)
        for (LineupEntry &e : sheet->sets[k].eleven)
            e = kEmpty;
    for (LineupEntry &e : sheet->rest)
        e = kEmpty;
    for (LineupEntry &e : sheet->own)
        e = kEmpty;
    // Without a managed record, the tactics come from the team's attributes and the players from
    // the squad list in the team record.
    if (!manage) {
        const uint8_t *a = info->attr;
        for (int k = 0; k < SHEET_SETS; k++) {
            TacticSet &s = sheet->sets[k];
            s.value1 = a[13];
            s.value2 = a[12];
            s.flag3 = a[14];
            s.value4 = a[11];
            s.goalkeepers = 1;
            s.marker = 1;
        }
        TacticSet *s = sheet->sets;
        s[0].value0 = (uint8_t)std::min<int>(a[18], 4);
        const uint8_t rows0[3] = {a[17], a[16], a[15]};
        const uint8_t rows1[3] = {5, 5, 0};
        const uint8_t rows2[3] = {0, 5, 3};
        s[1].value0 = 4;
        s[2].value0 = 0;
        for (int l = 0; l < 3; l++) {
            // Only set 0's rows come from data and need clamping; those of the other two sets are
            // constants.
            s[0].rows[l] = (uint8_t)clampRow(l, rows0[l]);
            s[1].rows[l] = rows1[l];
            s[2].rows[l] = rows2[l];
        }
        for (TacticSet &set : sheet->sets)
            refreshSet(&set);
        if (rec) {
            for (int k = 0; k < SHEET_KICKERS; k++)
                sheet->kickers[k] = bytes::getLE16(rec + TEAMREC_KICKERS + 2 * k);
            sheet->captain = bytes::getLE16(rec + TEAMREC_CAPTAIN);
        }
        int own = 0;
        for (int i = 0; i < squad; i++) {
            const uint8_t *e = rec + TEAMREC_SQUAD + 4 * i;
            const uint16_t p = bytes::getLE16(e);
            if (!leaving(p))
                add(p, e[2], e[3]);
            // A squad slot below SLOT_BENCH is a position on the pitch, so these players form the
            // initial own list.
            if (e[3] < SLOT_BENCH && own < SHEET_ELEVEN && p)
                sheet->own[own++] = {e[2], (int8_t)e[3], p};
        }
    } else {
        TEAMSHEET_unpack(manage, sheet);
        const int bench = sheet->benchSize;
        for (const LineupEntry &e : sheet->sets[0].eleven)
            if (e.player && !leaving(e.player) && (arriving(e.player) || inSquad(e.player)))
                add(e.player, e.shirt, onPitch(e.slot) ? (uint8_t)e.slot : (uint8_t)SLOT_RESERVE);
        for (int i = 0; i < SHEET_REST; i++) {
            const LineupEntry &e = sheet->rest[i];
            // Position in the list, not the stored slot, separates bench from reserves here.
            if (e.player && !leaving(e.player) && (arriving(e.player) || inSquad(e.player)))
                add(e.player, e.shirt, (uint8_t)(i < bench ? SLOT_BENCH : SLOT_RESERVE));
        }
    }
    // Arrivals not listed yet join as reserves with shirt 0, which makes the automatic line-up
    // find them a number.
    for (int i = 0; i < inCount; i++)
        add(ins[i], 0, SLOT_RESERVE);

    // Six players or fewer get no line-up: the eleven is emptied, everyone goes to the rest list
    // with his listed slot, and both sizes are 0.
    if (n > 6)
        return TEAMSHEET_autoLineup(sheet, cand, n, flags);
    for (LineupEntry &e : sheet->sets[0].eleven)
        e = kEmpty;
    for (int i = 0; i < n; i++)
        sheet->rest[i] = {cand[i].shirt, (int8_t)cand[i].slot, cand[i].player};
    sheet->formationSize = 0;
    sheet->starters = 0;
    return 1;
}

int TEAMSHEET_get(TeamSheet *sheet, uint32_t team, uint32_t flags)
{
    TeamInfo info;
    if (!DB_getTeam(&info, team, flags)) {
        // On failure the caller gets an all-zero sheet instead of leftovers.
        std::memset(sheet, 0, sizeof *sheet);
        return 0;
    }
    *sheet = info.sheet;
    return 1;
}

int TEAMSHEET_getWithSet(TeamSheet *sheet, uint32_t team, int, int set, uint32_t flags)
{
    const int ok = TEAMSHEET_get(sheet, team, flags);
    // Set even when the team was not found; the return value is what tells the two cases apart.
    sheet->activeSet = (uint8_t)std::clamp(set, 0, SHEET_SETS - 1);
    return ok;
}

int TEAMSHEET_validate(TeamSheet *sheet, uint32_t team, uint32_t flags)
{
    // The call with a null target only asks whether the team exists.
    if (!sheet || !DB_getTeam(nullptr, team, 0))
        return 0;
    sheet->teamId = (uint16_t)team;
    for (uint8_t &o : sheet->options)
        o = std::min<uint8_t>(o, 3);
    sheet->option7 = std::min<uint8_t>(sheet->option7, 1);
    sheet->activeSet = std::min<uint8_t>(sheet->activeSet, SHEET_SETS - 1);
    // Only the active set has its values and line counts limited, whereas the rows of all sets are
    // clamped below because each of them indexes the tables.
    TacticSet &active = sheet->sets[sheet->activeSet];
    active.value0 = std::min<uint8_t>(active.value0, 4);
    active.goalkeepers = std::min<uint8_t>(active.goalkeepers, 1);
    for (uint8_t &l : active.lines)
        l = std::min<uint8_t>(l, 5);
    // Rows index the line tables: a row outside them is brought inside.
    for (TacticSet &set : sheet->sets)
        for (int l = 0; l < 3; l++)
            set.rows[l] = (uint8_t)clampRow(l, set.rows[l]);
    // The players are copied out first because the automatic line-up clears the eleven and the
    // rest list before refilling them.
    LineupCandidate cand[SHEET_MAX_CANDIDATES];
    int n = 0;
    auto add = [&](const LineupEntry &e, uint8_t slot) {
        if (!e.player || n >= SHEET_MAX_CANDIDATES)
            return;
        for (int i = 0; i < n; i++)
            if (cand[i].player == e.player)
                return;
        cand[n++] = {e.player, e.shirt, slot};
    };
    for (const LineupEntry &e : sheet->sets[0].eleven)
        add(e, onPitch(e.slot) ? (uint8_t)e.slot : (uint8_t)SLOT_RESERVE);
    for (const LineupEntry &e : sheet->rest)
        add(e, (uint8_t)(e.slot == SLOT_BENCH ? SLOT_BENCH : SLOT_RESERVE));
    // The flag keeps the positions in the own list, which would otherwise be overwritten by set
    // 0's new eleven.
    return TEAMSHEET_autoLineup(sheet, cand, n, flags | SHEET_KEEP_OWN_PLACES);
}

int TEAMSHEET_store(TeamSheet *sheet, uint32_t team, uint32_t flags)
{
    if (!sheet || !DB_getTeam(nullptr, team, 0))
        return 0;
    DbTable *t = DB_table(DBT_TEAM_MANAGE);
    uint8_t *made = DB_recordAt(t, DB_findOrInsert(t, team, 0));
    if (!made)
        return 0;
    // The new record is blank except for the team until packing, so validation runs against a
    // valid key. The caller's sheet is changed by that validation as well.
    std::memset(made, 0, DB_TEAM_MANAGE_REC_SIZE);
    bytes::putLE16(made, (uint16_t)team);
    TEAMSHEET_validate(sheet, team, flags);
    // Validation reads the database; the record is found again afterwards.
    const int at = DB_findRecord(t, team, nullptr);
    uint8_t *rec = DB_recordAt(t, at);
    if (!rec)
        return 0;
    TEAMSHEET_pack(sheet, rec);
    return 1;
}

int TEAMSHEET_hasManageRecord(uint32_t team) { return manageRecord(team) ? 1 : 0; }

// Afterwards TEAMSHEET_build falls back to the team's attributes and squad list.
int TEAMSHEET_deleteManageRecord(uint32_t team) { return DB_removeRecord(DB_table(DBT_TEAM_MANAGE), team); }

// ---------------------------------------------------------------------------
// Reading a sheet

LineupEntry *TEAMSHEET_findPlayer(TeamSheet *sheet, uint32_t player, int *index)
{
    // Player 0 is refused because every empty entry holds 0 and would match.
    if (!sheet || !player)
        return nullptr;
    // Only set 0 is searched, then the rest list. Indices run on from one to the other, so rest
    // entry 2 is reported as SHEET_ELEVEN + 2.
    for (int i = 0; i < SHEET_ELEVEN; i++)
        if (sheet->sets[0].eleven[i].player == player) {
            if (index)
                *index = i;
            return &sheet->sets[0].eleven[i];
        }
    for (int i = 0; i < SHEET_REST; i++)
        if (sheet->rest[i].player == player) {
            if (index)
                *index = SHEET_ELEVEN + i;
            return &sheet->rest[i];
        }
    return nullptr;
}

int TEAMSHEET_getShirtNumber(const TeamSheet *sheet, uint32_t player)
{
    // The cast is harmless because the search only reads the sheet and the result is held as
    // const.
    const LineupEntry *e = TEAMSHEET_findPlayer(const_cast<TeamSheet *>(sheet), player, nullptr);
    return e ? e->shirt : 0;
}

int TEAMSHEET_listPlayers(const TeamSheet *sheet, LineupEntry *entries, int mode)
{
    // A null entries pointer just counts. Otherwise the array needs room for SHEET_MAX_CANDIDATES
    // entries. Mode 1 stops after the players on the pitch.
    int n = 0;
    for (const LineupEntry &e : sheet->sets[0].eleven)
        if (e.player && e.slot >= 0 && n < SHEET_MAX_CANDIDATES) {
            if (entries)
                entries[n] = e;
            n++;
        }
    if (mode == 1)
        return n;
    for (int i = 0; i < SHEET_REST; i++) {
        const LineupEntry &e = sheet->rest[i];
        if (!e.player || n >= SHEET_MAX_CANDIDATES)
            continue;
        // The slot is derived from the bench size, so callers can rely on SLOT_BENCH whatever the
        // sheet's entry says.
        if (entries)
            entries[n] = {e.shirt, (int8_t)(i < sheet->benchSize ? SLOT_BENCH : SLOT_RESERVE), e.player};
        n++;
    }
    return n;
}

uint32_t TEAMSHEET_findSubstitute(const TeamSheet *sheet, uint32_t player)
{
    if (!sheet || inUntakenSwap(player))
        return 0;
    LineupEntry e[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(sheet, e, 0);
    int natural[SHEET_MAX_CANDIDATES];
    int slot = -1;
    for (int i = 0; i < n; i++) {
        PlayerInfo p;
        natural[i] = DB_getPlayer(&p, e[i].player) ? p.attrF : -1;
        // A player on the pitch is replaced according to the position he fills now; anyone else
        // according to his natural one.
        if (e[i].player == player)
            slot = onPitch(e[i].slot) ? e[i].slot : natural[i];
    }
    // The slot is still -1 if the player is not in the sheet or his data could not be read.
    if (slot < 0 || slot > POS_LAST)
        return 0;
    // Goes through the compatible positions from best to worst and returns the first bench player
    // whose natural position fits. A later bench player who fits the first choice therefore beats
    // an earlier one who fits only the second.
    for (int k = 0; k < rowLength(slot); k++)
        for (int i = 0; i < n; i++)
            if (e[i].slot == SLOT_BENCH && natural[i] == LINEUP_compat[slot][k] && !inUntakenSwap(e[i].player))
                return e[i].player;
    return 0;
}

// ---------------------------------------------------------------------------
// Pending swaps

int TEAMSHEET_checkSwap(uint32_t team, uint32_t a, uint32_t b, int strict)
{
    if (a == b || inUntakenSwap(a) || inUntakenSwap(b))
        return 0;
    TeamSheet sheet;
    // The sheet is read with waiting swaps applied, so a new swap is judged against the line-up
    // they lead to.
    if (!TEAMSHEET_get(&sheet, team, SHEET_PENDING_SWAPS))
        return 0;
    const int pa = placeOf(&sheet, a, nullptr), pb = placeOf(&sheet, b, nullptr);
    if (!pa || !pb || (pa == 2 && pb == 2) || (pa == 3 && pb == 3))
        return 0;
    // Two players on the pitch merely exchange positions. Nobody comes on, so no eligibility check
    // is needed.
    if (pa == 1 && pb == 1)
        return 1;
    uint32_t on, off;
    swapRoles(pa, pb, a, b, &on, &off);
    if (!mayComeOn(team, on) || !mayGoOff(team, off))
        return 0;
    if (strict)
        for (const PendingSwap &s : g_swaps)
            if (s.team && (uint32_t)s.team == team) {
                if (s.playerOff == on)
                    return 0;
                break;
            }
    return 1;
}

int TEAMSHEET_queueSwap(int team, int playerA, int playerB)
{
    const uint32_t t = (uint32_t)team, a = (uint32_t)playerA, b = (uint32_t)playerB;
    if (team <= 0 || !TEAMSHEET_checkSwap(t, a, b, (g_flags & SHEET_STRICT_SWAPS) ? 1 : 0))
        return 0;
    TeamSheet sheet;
    TEAMSHEET_get(&sheet, t, SHEET_PENDING_SWAPS);
    const int pa = placeOf(&sheet, a, nullptr), pb = placeOf(&sheet, b, nullptr);
    // An exchange on the pitch passes the check but is no substitution, so it is not queued.
    if (pa == 1 && pb == 1)
        return 0;
    for (PendingSwap &s : g_swaps) {
        // Uses the first free entry. Taken swaps still occupy theirs, so queueing can fail even
        // when nothing is waiting.
        if (s.team)
            continue;
        uint32_t on, off;
        swapRoles(pa, pb, a, b, &on, &off);
        s = {team, (uint16_t)on, (uint16_t)off, 0};
        g_swapCount++;
        return 1;
    }
    return 0;
}

int TEAMSHEET_cancelSwap(uint32_t, uint32_t player)
{
    // The team argument is ignored: the player alone identifies the swap, and either role matches.
    // A taken swap cannot be cancelled.
    for (PendingSwap &s : g_swaps)
        if (s.team && !s.taken && (s.playerOn == player || s.playerOff == player)) {
            s = PendingSwap{};
            if (g_swapCount > 0)
                g_swapCount--;
            return 1;
        }
    return 0;
}

int TEAMSHEET_takeSwap(uint32_t team, uint32_t *playerOff, uint32_t *playerOn, int take)
{
    if (g_swapCount == 0)
        return 0;
    for (PendingSwap &s : g_swaps)
        if (s.team && (uint32_t)s.team == team && !s.taken) {
            if (playerOff)
                *playerOff = s.playerOff;
            if (playerOn)
                *playerOn = s.playerOn;
            // Any other value only peeks, and the next call returns the same swap. Taking it
            // leaves the entry in place, marked, so it is not returned again.
            if (take == 1) {
                s.taken = 1;
                g_swapCount--;
            }
            return 1;
        }
    return 0;
}

void TEAMSHEET_clearSwaps()
{
    for (PendingSwap &s : g_swaps)
        s = PendingSwap{};
    g_swapCount = 0;
}

int TEAMSHEET_swapCount() { return g_swapCount; }
// The index covers the whole array, free and taken entries included, so TEAMSHEET_swapCount is not
// its upper bound.
const PendingSwap *TEAMSHEET_swapAt(int i) { return i >= 0 && i < SHEET_MAX_SWAPS ? &g_swaps[i] : nullptr; }

int TEAMSHEET_applySwap(TeamSheet *sheet, uint32_t a, uint32_t b, int test)
{
    int ia = -1, ib = -1;
    const int pa = placeOf(sheet, a, &ia), pb = placeOf(sheet, b, &ib);
    if (!pa || !pb || (pa == 2 && pb == 2) || (pa == 3 && pb == 3))
        return 0;
    // A test run reports whether the exchange is possible without touching the sheet.
    if (test == 1)
        return 1;
    // Both entries are located before anything changes, because a search after the exchange would
    // return the other one. Slots stay put, so each player takes over the other's place.
    LineupEntry *ea = TEAMSHEET_findPlayer(sheet, a, nullptr);
    LineupEntry *eb = TEAMSHEET_findPlayer(sheet, b, nullptr);
    std::swap(ea->player, eb->player);
    std::swap(ea->shirt, eb->shirt);
    if (pa == 1) {
        LineupEntry *oa = nullptr, *ob = nullptr;
        for (LineupEntry &o : sheet->own) {
            if (o.player == a && !oa)
                oa = &o;
            else if (o.player == b && !ob)
                ob = &o;
        }
        // If both are in the own list, they trade entries, and each entry then takes the slot its
        // new player has on the pitch.
        if (oa && ob) {
            std::swap(oa->player, ob->player);
            for (LineupEntry *o : {oa, ob}) {
                const LineupEntry *now = TEAMSHEET_findPlayer(sheet, o->player, nullptr);
                int at = -1;
                TEAMSHEET_findPlayer(sheet, o->player, &at);
                if (now && at < SHEET_ELEVEN)
                    o->slot = now->slot;
            }
        } else if (ob) {
            // Only one of the two is in the own list, so the other replaces him there and inherits
            // the stored slot.
            ob->player = (uint16_t)a;
        } else if (oa) {
            oa->player = (uint16_t)b;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Module words

void TEAMSHEET_setFlags(uint32_t value) { g_flags = value; }
uint32_t TEAMSHEET_getFlags() { return g_flags; }
// Busy bits accumulate and are cleared one by one, unlike the flags above, which are replaced as a
// whole.
void TEAMSHEET_setBusyFlags(uint32_t b) { g_busy |= b; }
void TEAMSHEET_clearBusyFlags(uint32_t b) { g_busy &= ~b; }
uint32_t TEAMSHEET_getBusyFlags() { return g_busy; }
void TEAMSHEET_setMatchTeams(uint32_t home, uint32_t away)
{
    // Team numbers are kept to 16 bits, the width of teamId in a sheet.
    g_home = home & 0xFFFF;
    g_away = away & 0xFFFF;
}
void TEAMSHEET_getMatchTeams(uint32_t *home, uint32_t *away)
{
    if (home)
        *home = g_home;
    if (away)
        *away = g_away;
}
