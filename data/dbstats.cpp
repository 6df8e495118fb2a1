// Player statistics records and pending transfers.
#include "data/dbstats.h"

#include "cmn/bytes.h"
#include "cmn/rand.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Keeps player statistics per team and the pending transfers between teams, both as packed
// little-endian records in shared tables. Statistics are unpacked into PlayerStatsInfo for reading
// and packed again for writing, and a record with nothing left to tell is removed instead of
// stored. A transfer is first checked against both teams, then recorded by team table position,
// and the player's statistics follow him to the new team. Insertions and deletions shift later
// records, so an index holds just until its table next changes. Saving and loading statistics walk
// the team list in DBT_SORT_TEAM, which must be filled in the same order before both.
uint32_t bits(uint32_t w, int lo, int width) { return (w >> lo) & ((1u << width) - 1); }
// Bits of v above the field's width are cut off and do not spill into the neighbouring field:
// put(c, 9, 4, 20) stores 4. Callers that want a limit instead of a wrapped value clamp first, as
// pack does.
uint32_t put(uint32_t w, int lo, int width, uint32_t v)
{
    const uint32_t mask = ((1u << width) - 1) << lo;
    return (w & ~mask) | ((v << lo) & mask);
}

DbTable *stats() { return DB_table(DBT_PLAYER_STATS); }
DbTable *transfers() { return DB_table(DBT_TRANSFER); }

// What a player without a record looks like: nothing counted, no injury, fitness 100. worthKeeping
// rejects exactly this state, so storing unchanged defaults creates no record.
void defaults(PlayerStatsInfo *info, uint32_t team, uint32_t player)
{
    std::memset(info, 0, sizeof *info);
    info->key = DB_makeStatsKey(team, player);
    info->playerId = (uint16_t)player;
    info->teamId = (uint16_t)team;
    info->condition = STATS_condition(0, 0, 0, 0, 100);
    info->matchFitness = 100;
}

// The stored condition word is laid out differently from PlayerStatsInfo.condition: here the days
// sit in bits 0-7 and the kind in bits 9-12, there in bits 5-12 and 0-3. The word is therefore
// rebuilt through STATS_condition and must not be copied across.
void unpack(const uint8_t *r, PlayerStatsInfo *info)
{
    std::memset(info, 0, sizeof *info);
    info->playerId = bytes::getLE16(r);
    info->teamId = bytes::getLE16(r + 2);
    // The first four bytes read as one word are the key, with the player id in the low half and
    // the team id in the high half. Team 2 and player 5 give 0x00020005, so records sort by team
    // first.
    info->key = bytes::getLE32(r);
    const uint32_t c = bytes::getLE32(r + 4);
    info->condition = STATS_condition((int)bits(c, 9, 4), (int)bits(c, 0, 8), (int)bits(c, 13, 2), (int)bits(c, 15, 9),
                                      (int)bits(c, 24, 8));
    info->yellowCards = r[9];
    info->redCards = r[10];
    info->suspension = r[11];
    // Byte 11 serves two fields: the value 7 means banned, and pack writes 7 for a banned player
    // whatever his suspension says.
    info->banned = r[11] == 7;
    // Derived on reading and not written by pack: 3 yellow cards and 1 red card give 5.
    info->cardPoints = (uint8_t)(info->yellowCards + 2 * info->redCards);
    info->goals = bytes::getLE16(r + 12);
    const uint32_t m = bytes::getLE32(r + 20);
    info->matchSaved = (uint8_t)bits(m, 0, 1);
    info->matchF = (uint8_t)bits(m, 1, 1);
    info->matchG = (uint8_t)bits(m, 2, 1);
    info->matchH = (uint8_t)bits(m, 3, 1);
    info->matchB = (uint8_t)bits(m, 4, 8);
    info->matchA = (uint8_t)bits(m, 12, 8);
    info->matchBookings = (uint8_t)bits(m, 20, 2);
    info->matchSentOff = (uint8_t)bits(m, 22, 2);
    info->matchFitness = (uint8_t)bits(m, 24, 8);
    info->matchC = r[24];
    info->matchE = r[25];
    info->matchD = r[26];
}

// The ids come from the arguments, not from info, so a record can be written under a new key
// without touching info's ids. Counts are clamped to their stored limits before packing, where a
// larger value would otherwise lose its high bits. Bytes of the record that are not written here
// keep their old content.
void pack(uint8_t *r, const PlayerStatsInfo *info, uint32_t team, uint32_t player)
{
    bytes::putLE16(r, (uint16_t)player);
    bytes::putLE16(r + 2, (uint16_t)team);
    const uint32_t ci = info->condition;
    uint32_t c = 0;
    // Days are capped at 100 although the field could hold 255; DB_loadStatsBlock applies the same
    // cap to an entry's separate days byte.
    c = put(c, 0, 8, (uint32_t)std::min(STATS_injuryDays(ci), 100));
    c = put(c, 9, 4, (uint32_t)STATS_injuryKind(ci));
    c = put(c, 13, 2, (uint32_t)STATS_updateYear(ci));
    c = put(c, 15, 9, (uint32_t)STATS_updateDay(ci));
    c = put(c, 24, 8, (uint32_t)std::min(STATS_fitness(ci), 127));
    bytes::putLE32(r + 4, c);
    r[9] = (uint8_t)std::min<int>(info->yellowCards, 15);
    r[10] = (uint8_t)std::min<int>(info->redCards, 15);
    r[11] = info->banned ? 7 : (uint8_t)std::min<int>(info->suspension, 7);
    bytes::putLE16(r + 12, (uint16_t)std::min<int>(info->goals, 2047));
    uint32_t m = 0;
    m = put(m, 0, 1, info->matchSaved);
    m = put(m, 1, 1, info->matchF);
    m = put(m, 2, 1, info->matchG);
    m = put(m, 3, 1, info->matchH);
    m = put(m, 4, 8, info->matchB);
    m = put(m, 12, 8, info->matchA);
    m = put(m, 20, 2, info->matchBookings);
    m = put(m, 22, 2, info->matchSentOff);
    m = put(m, 24, 8, info->matchFitness);
    bytes::putLE32(r + 20, m);
    r[24] = info->matchC;
    r[25] = info->matchE;
    r[26] = info->matchD;
}

// Decides whether a record earns its place in the table. The match fields do not count by
// themselves unless matchSaved is 1, while fitness below 100 is enough even with no goals, cards
// or injury.
bool worthKeeping(const PlayerStatsInfo *i)
{
    return i->matchSaved == 1 || i->goals || i->yellowCards || i->redCards || i->banned || i->suspension ||
           STATS_injuryDays(i->condition) || STATS_fitness(i->condition) < 100;
}

// Transfer records hold team table positions, and this turns one back into an id. A position
// outside the table, which is how TRANSFER_NONE normally reads, gives 0, the id used here for no
// team.
uint32_t teamIdAt(int position)
{
    DbTable *t = DB_table(DBT_TEAM);
    if (position < 0 || position >= t->count)
        return 0;
    return bytes::getLE16(DB_teamAt(position));
}

// The reverse of teamIdAt. DB_teamPosition answers -1 for id 0 as well as for an unknown id, so
// both become TRANSFER_NONE.
uint16_t positionOf(uint32_t team)
{
    const int at = DB_teamPosition(team);
    return at >= 0 ? (uint16_t)at : (uint16_t)TRANSFER_NONE;
}

// An unknown player is worth 0, so a transfer record naming one leaves the balances unchanged.
uint32_t playerValue(uint32_t player)
{
    PlayerInfo p;
    return DB_getPlayer(&p, player) ? p.value : 0;
}

bool listed(const LineupEntry *e, int n, uint32_t player)
{
    for (int i = 0; i < n; i++)
        if (e[i].player == player)
            return true;
    return false;
}

} // namespace

// Bit 4 stays 0, since the kind takes bits 0-3 and the days start at bit 5. Kind 3, 10 days, year
// and day 0 and fitness 100 give 3 + 10 * 32 + (100 << 24), which is 0x64000143.
uint32_t STATS_condition(int injuryKind, int injuryDays, int year, int day, int fitness)
{
    uint32_t c = 0;
    c = put(c, 0, 4, (uint32_t)injuryKind);
    c = put(c, 5, 8, (uint32_t)injuryDays);
    c = put(c, 13, 2, (uint32_t)year);
    c = put(c, 15, 9, (uint32_t)day);
    return put(c, 24, 8, (uint32_t)fitness);
}

// ---------------------------------------------------------------------------
// Statistics

int DB_getPlayerStats(PlayerStatsInfo *info, uint32_t team, uint32_t player)
{
    // Team 0 has no statistics, so it is answered with -1 without a search.
    const int at = team ? DB_findRecord(stats(), DB_makeStatsKey(team, player), nullptr) : -1;
    if (!info)
        return at;
    // The caller still gets usable values for a missing record. The result of -1, not the content
    // of info, tells that nothing is stored.
    if (at < 0) {
        defaults(info, team, player);
        return -1;
    }
    unpack(DB_recordAt(stats(), at), info);
    return at;
}

// Stores, replaces or removes one record, depending on what info holds. The index is the one
// DB_getPlayerStats returned: a negative value is taken as "no record yet" and leads to an
// insertion without another search, so pass -1 only when the record is known to be absent.
int DB_setPlayerStats(PlayerStatsInfo *info, uint32_t team, uint32_t player, int index)
{
    DbTable *t = stats();
    if (!info || !t->records)
        return 0;
    const uint32_t key = DB_makeStatsKey(team, player);
    // A stale index (the table changed since it was read) is looked up again.
    uint32_t k;
    if (index >= 0 && (!DB_recordKey(t, index, &k) || k != key))
        index = team ? DB_findRecord(t, key, nullptr) : -1;
    // Values back at their defaults delete the record. With no record to delete the answer is 0,
    // although the table already shows the wanted state.
    if (!worthKeeping(info)) {
        if (index < 0)
            return 0;
        // Closes the gap by moving the records behind it down one place: with 5 records and index
        // 1, three records move.
        std::memmove(t->records + (size_t)index * DB_STATS_REC_SIZE, t->records + (size_t)(index + 1) * DB_STATS_REC_SIZE,
                     (size_t)(t->count - index - 1) * DB_STATS_REC_SIZE);
        t->count--;
        return 1;
    }
    if (team == 0)
        return 0;
    if (index < 0)
        index = DB_insertRecord(t, key);
    if (index < 0)
        return 0;
    uint8_t *r = DB_recordAt(t, index);
    pack(r, info, team, player);
    // Only the key is brought up to date in info; its playerId and teamId stay as the caller set
    // them.
    info->key = key;
    return 1;
}

int DB_deletePlayerStats(uint32_t key)
{
    // The high half of the key is the team, and records of team 0 are not kept, so such a key is
    // refused before the search.
    if ((key >> 16) == 0)
        return 0;
    return DB_deleteRecord(stats(), key, 0);
}

// Wipes the fields of the last match and keeps the competition totals. Answers 0 when the player
// has no record, 1 when one was rewritten or removed.
int DB_clearMatchStats(uint32_t team, uint32_t player)
{
    PlayerStatsInfo info;
    const int at = DB_getPlayerStats(&info, team, player);
    if (at < 0)
        return 0;
    info.matchSaved = info.matchA = info.matchB = info.matchC = info.matchD = info.matchE = 0;
    info.matchF = info.matchG = info.matchBookings = info.matchSentOff = info.matchH = info.matchFitness = 0;
    // The index from the lookup above is still good here because nothing has changed the table
    // since. This test is narrower than worthKeeping: fitness below 100 does not hold the record
    // by itself.
    if (info.cardPoints || info.banned || info.goals || STATS_injuryDays(info.condition) || info.redCards ||
        info.yellowCards || info.suspension)
        pack(DB_recordAt(stats(), at), &info, team, player);
    else
        DB_deletePlayerStats(DB_makeStatsKey(team, player));
    return 1;
}

// Carries a player's statistics over to another team, merging them with a record he may already
// have there. DB_addTransfer calls it with team 0 for a release, which leaves the statistics under
// the old team.
int DB_moveStatsToTeam(uint32_t player, uint32_t team)
{
    // The table is ordered by team first, so the player's record is found
    // by a scan; it is taken out and put back under its new key.
    DbTable *t = stats();
    if (team == 0 || !t->records)
        return 0;
    int at = -1;
    // A record already under the target team is passed over; it is merged further down. The first
    // record under another team is the one that moves.
    for (int i = 0; i < t->count; i++)
        if (bytes::getLE16(DB_recordAt(t, i)) == player && bytes::getLE16(DB_recordAt(t, i) + 2) != team) {
            at = i;
            break;
        }
    if (at < 0)
        return 0;
    PlayerStatsInfo moved;
    unpack(DB_recordAt(t, at), &moved);
    // The old record goes before the new team's record is looked up. Deleting shifts the records
    // behind it, so an index taken earlier could be one too high by the time it is used.
    DB_deletePlayerStats(moved.key);
    PlayerStatsInfo there;
    const int existing = DB_getPlayerStats(&there, team, player);
    if (existing >= 0) {
        // Totals add up to the limits pack would store: 2000 goals and 100 more give 2047.
        moved.goals = (uint16_t)std::min(moved.goals + there.goals, 2047);
        moved.yellowCards = (uint8_t)std::min(moved.yellowCards + there.yellowCards, 15);
        moved.redCards = (uint8_t)std::min(moved.redCards + there.redCards, 15);
        moved.suspension = std::max(moved.suspension, there.suspension);
        moved.banned = moved.banned || there.banned;
        // The longer injury wins, and its whole condition word is taken so that its days stay with
        // the update date and fitness they belong to. With 5 days moved and 12 already there, the
        // 12-day word is kept.
        if (STATS_injuryDays(there.condition) > STATS_injuryDays(moved.condition))
            moved.condition = there.condition;
    }
    moved.teamId = (uint16_t)team;
    // A negative existing index makes this an insertion, otherwise the merged values replace the
    // record already there. The match fields come from the moved record.
    return DB_setPlayerStats(&moved, team, player, existing);
}

namespace {
// Byte 2 of a block entry: the entry carries the whole record.
constexpr uint8_t STATS_ENTRY_WHOLE = 1;
} // namespace

// Writes the statistics of the teams in DBT_SORT_TEAM. The block is a 16-bit section count, then
// for each team a 6-byte header (id and a 32-bit mask in two halves) followed by 24 bytes for each
// lineup place whose mask bit is set. The result is the size padded to a multiple of 4, or 0 on
// failure.
int DB_saveStatsBlock(uint8_t *buffer, int capacity)
{
    if (!buffer || capacity < 4 || (stats()->flags & DBF_READONLY))
        return 0;
    DbTable *list = DB_table(DBT_SORT_TEAM);
    // The ids are copied out so that the loop does not depend on the shared list staying as it is
    // while teams are read.
    std::vector<uint32_t> ids;
    for (int i = 0; i < list->count; i++)
        ids.push_back(DB_listAt(list, i));
    int at = 2, sections = 0;
    bytes::putLE16(buffer, 0);
    for (uint32_t id : ids) {
        TeamInfo team;
        // 511 is the largest count the loader's 9-bit mask can read. An unknown team ends the
        // block and is not skipped, because the loader matches sections to the team list by order
        // and a gap would shift the ones after it.
        if (sections >= 511 || at + 6 > capacity || !DB_getTeam(&team, id, 0))
            break;
        LineupEntry e[SHEET_MAX_CANDIDATES];
        const int n = TEAMSHEET_listPlayers(&team.sheet, e, 0);
        const int header = at;
        at += 6;
        uint32_t mask = 0;
        // The mask has 32 bits, so lineup places from 32 on have no bit and are not written.
        for (int i = 0; i < n && i < 32; i++) {
            PlayerStatsInfo s;
            const int found = DB_getPlayerStats(&s, id, e[i].player);
            if (found < 0)
                continue;
            // Running out of room in the middle of a team fails the whole save. The section count
            // in the buffer is still 0 at this point.
            if (at + 24 > capacity)
                return 0;
            uint8_t *out = buffer + at;
            std::memset(out, 0, 24);
            bytes::putLE16(out, e[i].player);
            out[4] = (uint8_t)STATS_injuryDays(s.condition);
            out[5] = (uint8_t)STATS_injuryKind(s.condition);
            out[7] = s.yellowCards;
            out[8] = s.redCards;
            out[9] = s.banned ? 7 : s.suspension;
            // The low byte of the goals alone: 300 goals give 44 here, while bytes 20-21 of a
            // whole entry carry the full 300.
            bytes::putLE16(out + 10, (uint16_t)(s.goals & 0xFF));
            // The rest of the record in the entry's free bytes, so that a
            // loaded block gives back the record whole: the date and fitness
            // an injury heals from, all the goals and the match fields.
            if (const uint8_t *rec = DB_recordAt(stats(), found)) {
                out[2] = STATS_ENTRY_WHOLE;
                // These odd places are the bytes the short form leaves free. DB_loadStatsBlock
                // reads the same places back, so the two must change together.
                out[3] = rec[26];
                out[6] = rec[25];
                std::memcpy(out + 12, rec + 4, 4);
                std::memcpy(out + 16, rec + 20, 4);
                std::memcpy(out + 20, rec + 12, 2);
                out[22] = rec[24];
            }
            // Players at places 0 and 3 give a mask of 9, followed by two entries in that order.
            mask |= 1u << i;
            at += 24;
        }
        // The header is filled in last because the mask is known only after the team's entries are
        // written.
        bytes::putLE16(buffer + header, (uint16_t)id);
        bytes::putLE16(buffer + header + 2, (uint16_t)(mask & 0xFFFF));
        bytes::putLE16(buffer + header + 4, (uint16_t)(mask >> 16));
        sections++;
    }
    bytes::putLE16(buffer, (uint16_t)sections);
    // One team with one entry takes 2 + 6 + 24 = 32 bytes and needs no padding; two teams without
    // entries take 14 and are padded to 16.
    while (at & 3) {
        if (at >= capacity)
            return 0;
        buffer[at++] = 0;
    }
    return at;
}

int DB_loadStatsBlock(const uint8_t *block, int size)
{
    DbTable *t = stats();
    // The table is emptied before the block is looked at, so a null or too short block leaves no
    // statistics behind.
    DB_clearPlayerStats();
    if (!block || size < 2)
        return 0;
    const int sections = bytes::getLE16(block) & 0x1FF;
    DbTable *list = DB_table(DBT_SORT_TEAM);
    std::vector<uint32_t> ids;
    // Sections belong to teams by their order in the list; the id in a section header is not read.
    // The list must therefore hold the same teams in the same order as when the block was saved.
    for (int i = 0; i < list->count && i < sections; i++)
        ids.push_back(DB_listAt(list, i));
    int at = 2;
    for (uint32_t id : ids) {
        // A block cut off at a section header ends the loading, and the records read so far stay.
        if (at + 6 > size)
            break;
        const uint32_t mask = bytes::getLE16(block + at + 2) | ((uint32_t)bytes::getLE16(block + at + 4) << 16);
        at += 6;
        TeamInfo team;
        // An unknown team gets a lineup size of 0: its entries are still stepped over, so that the
        // next section starts at the right byte, but none is stored.
        const int n = DB_getTeam(&team, id, 0) ? TEAMSHEET_listPlayers(&team.sheet, nullptr, 0) : 0;
        for (int i = 0; i < 32; i++) {
            if (!(mask & (1u << i)))
                continue;
            if (at + 24 > size)
                return (size + 3) & ~3;
            const uint8_t *e = block + at;
            // The entry is consumed before it is judged, so that a rejected entry does not put the
            // later ones out of step.
            at += 24;
            const uint32_t player = bytes::getLE16(e);
            if (i >= n || player == 0)
                continue;
            // The record goes to the player named in the entry, not to whoever now stands at that
            // lineup place; the place is just checked against the lineup size.
            const int r = DB_insertRecord(t, DB_makeStatsKey(id, player));
            uint8_t *rec = DB_recordAt(t, r);
            if (!rec)
                continue;
            std::memset(rec, 0, DB_STATS_REC_SIZE);
            bytes::putLE16(rec, (uint16_t)player);
            bytes::putLE16(rec + 2, (uint16_t)id);
            // The short form knows the injury days and kind, so the update date and fitness start
            // at 0. An entry marked STATS_ENTRY_WHOLE replaces this word just below.
            uint32_t c = put(0, 0, 8, std::min<uint32_t>(e[4], 100));
            bytes::putLE32(rec + 4, put(c, 9, 4, e[5]));
            rec[9] = (uint8_t)std::min(e[7], (uint8_t)15);
            rec[10] = (uint8_t)std::min(e[8], (uint8_t)15);
            rec[11] = (uint8_t)std::min(e[9], (uint8_t)7);
            bytes::putLE16(rec + 12, bytes::getLE16(e + 10));
            if (e[2] & STATS_ENTRY_WHOLE) {
                // Raw record bytes go back to the offsets DB_saveStatsBlock took them from. They
                // overwrite the short form's condition and goals, so this has to follow those
                // writes.
                std::memcpy(rec + 4, e + 12, 4);
                std::memcpy(rec + 20, e + 16, 4);
                std::memcpy(rec + 12, e + 20, 2);
                rec[24] = e[22];
                rec[25] = e[6];
                rec[26] = e[3];
            }
        }
    }
    // The number of bytes used, rounded up as DB_saveStatsBlock pads, so a caller can find what
    // follows the block.
    return (at + 3) & ~3;
}

// ---------------------------------------------------------------------------
// Transfers

int DB_findTransfer(const DbTable *table, uint32_t player, int useFrom, int, uint32_t teamIndex)
{
    // The lookup gives one of the player's records, not necessarily the first. Records of one
    // player stand next to each other, so the search steps back to the first and then walks
    // forward, comparing the origin at byte 4 or the destination at byte 6. An example is a player
    // with two records whose second one matches.
    int at = DB_findRecord(table, player, nullptr);
    if (at < 0)
        return -1;
    auto rec = [&](int i) { return table->records + (size_t)i * (size_t)table->recordSize; };
    while (at > 0 && bytes::getLE16(rec(at - 1)) == player)
        at--;
    for (; at < table->count && bytes::getLE16(rec(at)) == player; at++)
        if (bytes::getLE16(rec(at) + (useFrom ? 4 : 6)) == teamIndex)
            return at;
    return -1;
}

int DB_checkTransfer(uint32_t player, uint32_t from, uint32_t to, int noFee)
{
    DbTable *tr = transfers();
    // Pending transfers are limited both by the table's capacity and by what the user file can
    // hold. Equal teams are refused, which covers 0 to 0 as well.
    if (!tr->records || tr->count >= tr->capacity || tr->count >= TRANSFER_MAX_PENDING || from == to)
        return TRANSFER_REFUSED;
    bool sellerManaged = false;
    LineupEntry e[SHEET_MAX_CANDIDATES];
    if (from) {
        TeamInfo seller;
        if (!DB_getTeam(&seller, from, 0))
            return TRANSFER_REFUSED;
        const int n = TEAMSHEET_listPlayers(&seller.sheet, e, 0);
        // A seller must keep TRANSFER_MIN_SQUAD players: with 17 one may leave, with 16 none. This
        // is tested before the player is looked for, so a short team gives this answer even for a
        // player it does not have.
        if (n <= TRANSFER_MIN_SQUAD)
            return TRANSFER_SELLER_SHORT;
        if (!listed(e, n, player))
            return TRANSFER_REFUSED;
        sellerManaged = seller.attr[TEAMATTR_USER_MANAGED] != 0;
        // A team the user does not manage can release a player to no team but cannot sell him to
        // another.
        if (!sellerManaged && to)
            return TRANSFER_REFUSED;
    }
    if (to) {
        TeamInfo buyer;
        if (!DB_getTeam(&buyer, to, 0))
            return TRANSFER_REFUSED;
        const int n = TEAMSHEET_listPlayers(&buyer.sheet, e, 0);
        if (n >= TEAM_MAX_SQUAD)
            return TRANSFER_BUYER_FULL;
        if (listed(e, n, player))
            return TRANSFER_REFUSED;
        if (buyer.attr[TEAMATTR_USER_MANAGED]) {
            if (from && !sellerManaged)
                return TRANSFER_REFUSED;
            // The balance already counts pending transfers through DB_getTeam: with 1000 in money
            // and a purchase of 700 pending, 300 is left to compare with the price.
            if (!noFee && buyer.balance < playerValue(player))
                return TRANSFER_NO_MONEY;
        } else {
            PlayerInfo p;
            // A team the user does not manage takes players from no team only, and they must be of
            // its own nation.
            if (from || !DB_getPlayer(&p, player) || p.nationality != (int)buyer.nation)
                return TRANSFER_REFUSED;
        }
    }
    // A player who already has a pending record out of this origin or into this destination is
    // refused. Id 0 takes part in the comparison as TRANSFER_NONE.
    if (DB_findTransfer(tr, player, 1, 0, positionOf(from)) >= 0 || DB_findTransfer(tr, player, 0, 1, positionOf(to)) >= 0)
        return TRANSFER_REFUSED;
    return TRANSFER_OK;
}

int DB_addTransfer(uint32_t player, uint32_t from, uint32_t to, int noFee)
{
    if (DB_checkTransfer(player, from, to, noFee) != TRANSFER_OK)
        return 0;
    DbTable *tr = transfers();
    const uint16_t fromPos = positionOf(from), toPos = positionOf(to);
    uint16_t origin = fromPos;
    // A player who reached this team through a pending transfer keeps his first origin, so a chain
    // stays one record. Going from position 10 to 20 and then from 20 to 30 ends as 10 to 30,
    // because the lookup by player and origin finds the old record again.
    const int chain = DB_findTransfer(tr, player, 0, 1, fromPos);
    if (chain >= 0)
        origin = bytes::getLE16(DB_recordAt(tr, chain) + 4);
    const int at = DB_findOrInsert(tr, player, origin);
    uint8_t *r = DB_recordAt(tr, at);
    if (!r)
        return 0;
    bytes::putLE16(r, (uint16_t)player);
    bytes::putLE16(r + 2, noFee ? TRANSFER_NO_FEE : 0);
    bytes::putLE16(r + 4, origin);
    bytes::putLE16(r + 6, toPos);
    // Runs before the record may be dropped below, so the statistics also follow a player who
    // returns to where he started.
    DB_moveStatsToTeam(player, to);
    // Back at the origin there is nothing pending any more: 10 to 20 followed by 20 to 10 removes
    // the record.
    if (origin == toPos)
        DB_deleteRecord(tr, player, origin);
    return 1;
}

// Counts beyond n are still counted but not stored. With n = 2, three arrivals and one departure,
// inCount is 2 and the result is 3 - 1 = 2, the true change in squad size. Team 0 lists releases
// as arrivals and signings of free players as departures. Each output may be null.
int DB_listTransfers(uint32_t team, uint16_t *inList, uint16_t *outList, int *inCount, int *outCount, int n)
{
    for (int i = 0; i < n; i++) {
        if (inList)
            inList[i] = 0;
        if (outList)
            outList[i] = 0;
    }
    int ins = 0, outs = 0;
    DbTable *tr = transfers();
    for (int i = 0; i < tr->count; i++) {
        const uint8_t *r = DB_recordAt(tr, i);
        const uint16_t player = bytes::getLE16(r);
        if (teamIdAt(bytes::getLE16(r + 6)) == team) {
            if (inList && ins < n)
                inList[ins] = player;
            ins++;
        }
        if (teamIdAt(bytes::getLE16(r + 4)) == team) {
            if (outList && outs < n)
                outList[outs] = player;
            outs++;
        }
    }
    if (inCount)
        *inCount = std::min(ins, n);
    if (outCount)
        *outCount = std::min(outs, n);
    return ins - outs;
}

// Adds the value of players leaving and subtracts that of players arriving, skipping records
// without a fee. Values are looked up at each call, so a later change of a player's value changes
// the balance. Selling for 500 and buying for 800 gives -300.
int32_t DB_transferBalance(uint32_t team)
{
    const uint16_t pos = team ? positionOf(team) : (uint16_t)TRANSFER_NONE;
    DbTable *tr = transfers();
    int32_t balance = 0;
    for (int i = 0; i < tr->count; i++) {
        const uint8_t *r = DB_recordAt(tr, i);
        if (bytes::getLE16(r + 2) & TRANSFER_NO_FEE)
            continue;
        if (bytes::getLE16(r + 4) == pos)
            balance += (int32_t)playerValue(bytes::getLE16(r));
        if (bytes::getLE16(r + 6) == pos)
            balance -= (int32_t)playerValue(bytes::getLE16(r));
    }
    return balance;
}

// Without remove this ends after DB_listPlayerTeams, whose list is left for the caller. With it,
// the player leaves pending transfers and edited squads first, and the teams are refilled after
// that.
int DB_releasePlayer(uint32_t player, int remove)
{
    DB_listPlayerTeams(player);
    if (!remove)
        return 1;
    DbTable *list = DB_table(DBT_SORT_TEAM);
    std::vector<uint32_t> teamIds;
    for (int i = 0; i < list->count; i++) {
        const uint32_t id = DB_listAt(list, i);
        // Collected once per team and without 0, so that no squad is shortened or filled twice.
        if (id && std::find(teamIds.begin(), teamIds.end(), id) == teamIds.end())
            teamIds.push_back(id);
    }
    DbTable *tr = transfers();
    // Runs backwards because removing a record pulls later ones down one place; those have already
    // been looked at.
    for (int i = tr->count - 1; i >= 0; i--)
        if (bytes::getLE16(DB_recordAt(tr, i)) == player) {
            std::memmove(DB_recordAt(tr, i), DB_recordAt(tr, i) + DB_TRANSFER_REC_SIZE,
                         (size_t)(tr->count - i - 1) * DB_TRANSFER_REC_SIZE);
            tr->count--;
        }
    for (uint32_t id : teamIds) {
        const int pos = DB_teamPosition(id);
        uint8_t *t = pos >= 0 ? DB_teamAt(pos) : nullptr;
        const int state = DB_editState(DBT_TEAM, t);
        // Only changed or created teams have their stored squad edited. A null record counts as
        // state 0, so testing it after the call is fine.
        if (!t || (state != 1 && state != 2))
            continue;
        const int n = DB_teamSquadCount(t);
        for (int k = 0; k < n; k++) {
            if (bytes::getLE16(t + TEAMREC_SQUAD + 4 * k) != player)
                continue;
            // The entries behind the player move up and the last one is zeroed: with 5 entries and
            // k = 1, three move and the fifth is cleared. The count is lowered last because n is
            // needed until then.
            std::memmove(t + TEAMREC_SQUAD + 4 * k, t + TEAMREC_SQUAD + 4 * (k + 1), (size_t)(n - k - 1) * 4);
            std::memset(t + TEAMREC_SQUAD + 4 * (n - 1), 0, 4);
            DB_setTeamSquadCount(t, n - 1);
            break;
        }
        TeamInfo info;
        if (DB_getTeam(&info, id, 0) && TEAMSHEET_hasManageRecord(id))
            TEAMSHEET_store(&info.sheet, id, 0);
    }
    // Fill every team back to the smallest squad from the image's players,
    // drawing among those it does not list yet; a draw that the team
    // refuses is not drawn again, so the filling always ends.
    DbTable *players = DB_table(DBT_PLAYER);
    for (uint32_t id : teamIds) {
        TeamInfo info;
        if (!DB_getTeam(&info, id, 0))
            continue;
        LineupEntry e[SHEET_MAX_CANDIDATES];
        const int n = TEAMSHEET_listPlayers(&info.sheet, e, 0);
        int need = TRANSFER_MIN_SQUAD - n;
        if (need <= 0)
            continue;
        std::vector<uint16_t> pool;
        // Candidates come from the image's own players, which stand within imageCount; the
        // released player and those in the lineup are left out.
        for (int i = 0; i < players->imageCount && i < players->count; i++) {
            const uint16_t p = bytes::getLE16(DB_playerAt(i));
            if (p != player && !listed(e, n, p))
                pool.push_back(p);
        }
        const bool created = info.editState == 2;
        while (need > 0 && !pool.empty()) {
            const size_t k = RAND_get() % pool.size();
            const uint16_t p = pool[k];
            pool.erase(pool.begin() + (long)k);
            // A created team takes the player straight into its squad record. Other teams get him
            // as a pending transfer from no team without a fee, which still has to pass
            // DB_checkTransfer, so a draw can be refused.
            const int ok = created ? DB_addToSquad(id, p) : DB_addTransfer(p, 0, id, 1);
            if (ok)
                need--;
        }
    }
    return 1;
}
