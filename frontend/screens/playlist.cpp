// The player-list builder.
#include "frontend/screens/playlist.h"

#include <cstring>
#include <new>

#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/stats.h"
#include "tournament/tm.h"

namespace {

// Builds the player lists of the team-management pages in one reusable block, a header followed by
// its entries. PLAYLIST_create fixes the capacity and mode, and each PLAYLIST_build empties the
// list, adds players through add() in the order the filter asks for, and then gives each entry its
// status in a final pass. Free agents skip that pass. The status functions work on plain values,
// so setStatus can combine the competition record with the records of the match in progress.
constexpr uint32_t SHEET_MODE = 2; // the sheet as a match would get it
// Competition modes that keep no yellow-card count worth showing.
constexpr int NO_CARDS_MODE_A = 1, NO_CARDS_MODE_B = 3;

bool add(PlayList *list, uint32_t player, int slot, int group)
{
    if (list->count >= list->capacity)
        return false;
    // The entry is written in place but counted last, so a player who cannot be read leaves no
    // gap: the next add clears and reuses the same entry.
    PlayListEntry &e = PLAYLIST_entries(list)[list->count];
    std::memset(&e, 0, sizeof e);
    if (!DB_getPlayer(&e.player, player))
        return false;
    // Starters keep their line-up slot; for the others the given slot is dropped in favour of the
    // position code.
    e.slot = group == PLAYLIST_STARTER ? slot : e.player.attrF;
    e.group = group;
    list->count++;
    return true;
}

// The squad member of a side who is this player, -1 none.
int squadIndex(int side, uint32_t player)
{
    const MatchTeam &m = MATCHSETUP_sides[side];
    for (int i = 0; i < MATCHTEAM_MAX_SQUAD; i++)
        if (m.squad[i].id && m.squad[i].id == player)
            return i;
    return -1;
}

int competitionMode(const PlayList *list) { return list->competition ? list->competition->compType : -1; }

void setStatus(PlayList *list, PlayListEntry &e, uint32_t team, int side)
{
    PlayerStatsInfo st;
    DB_getPlayerStats(&st, team, e.player.id);
    if (!list->matchMode) {
        PLAYLIST_statusOf(&st, competitionMode(list), &e.status, &e.cardValue);
        e.matchFlag = 0;
        return;
    }
    // The ban comes from the record all the same; injuries and cards from
    // this match.
    uint32_t status = 0;
    int32_t unused = 0;
    // Passing -1 as the mode leaves the record's yellow cards out, and the mask below drops its
    // injury bits, so both can come from the match alone.
    PLAYLIST_statusOf(&st, -1, &status, &unused);
    e.status = status & (PLAYLIST_BANNED | PLAYLIST_BAN_7);
    const int at = squadIndex(side, e.player.id);
    // A player outside the squad has no record, which gives him no injury, cards or sending-off
    // from this match.
    const SquadMatchRec *r = at >= 0 ? STATS_getSquadRecord(side, at) : nullptr;
    uint32_t match = 0;
    PLAYLIST_matchStatusOf(r != nullptr, r ? r->playerFlags[0] : 0, r ? r->cardFlags : 0, &match, &e.cardValue,
                           &e.matchFlag);
    e.status |= match;
}

} // namespace

PlayListEntry *PLAYLIST_entries(PlayList *list)
{
    // The entries begin right behind the header in the same allocation, so they have no pointer of
    // their own to free.
    return list ? reinterpret_cast<PlayListEntry *>(list + 1) : nullptr;
}

PlayList *PLAYLIST_create(int matchMode, ZDTM_CUP *competition, int filter)
{
    const int capacity = matchMode ? PLAYLIST_MATCH_ENTRIES : PLAYLIST_ENTRIES;
    const int bytes = (int)(sizeof(PlayList) + sizeof(PlayListEntry) * (size_t)capacity);
    void *block = MEM_alloc("PLAYLIST Static", bytes, 0);
    if (!block)
        return nullptr;
    // Zeroes the entries as well as the header; the construction that follows covers the header
    // alone. The caller owns the block and returns it with PLAYLIST_free.
    std::memset(block, 0, (size_t)bytes);
    PlayList *list = new (block) PlayList{};
    list->teamId = -1;
    list->extra = -1;
    list->matchMode = matchMode;
    list->competition = competition;
    list->filter = filter;
    list->capacity = capacity;
    return list;
}

void PLAYLIST_setSheetFn(PlayList *list, PLAYLIST_SheetFn fn)
{
    if (list)
        list->sheetFn = fn;
}

void PLAYLIST_free(PlayList *list)
{
    if (list)
        MEM_free(list);
}

void PLAYLIST_statusOf(const PlayerStatsInfo *st, int competitionMode, uint32_t *status, int32_t *cardValue)
{
    uint32_t s = 0;
    int32_t cards = 0;
    if (st) {
        // Three sources count as a ban: a nonzero suspension, the banned mark, or matchH once
        // matchSaved is set.
        if (st->suspension != 0 || st->banned || (st->matchSaved && st->matchH))
            s |= PLAYLIST_BANNED;
        if (st->banned || st->suspension == 7)
            s |= PLAYLIST_BAN_7;
        if (STATS_injuryDays(st->condition)) {
            s |= PLAYLIST_INJURED;
            // The low five bits of the condition are the injury kind, so 28 to 31 are serious.
            // They are looked at just when injury days remain.
            if ((int)(st->condition & 31) >= PLAYLIST_SERIOUS_KIND)
                s |= PLAYLIST_SERIOUS;
        }
        if (competitionMode >= 0 && competitionMode != NO_CARDS_MODE_A && competitionMode != NO_CARDS_MODE_B)
            cards = st->yellowCards & 1;
    }
    if (status)
        *status = s;
    if (cardValue)
        *cardValue = cards;
}

void PLAYLIST_matchStatusOf(int hasRecord, int injury, int flags, uint32_t *status, int32_t *cardValue,
                            int32_t *matchFlag)
{
    uint32_t s = 0;
    int32_t cards = 0, sentOff = 0;
    if (hasRecord) {
        if (injury) {
            s |= PLAYLIST_INJURED;
            if (injury >= PLAYLIST_SERIOUS_KIND)
                s |= PLAYLIST_SERIOUS;
        }
        // Adds up the two card bits: flags 5 (binary 101) give one card and a sending-off, flags 7
        // two cards and a sending-off. The sending-off goes to matchFlag and sets no status bit
        // here.
        cards = (flags & 1) + ((flags >> 1) & 1);
        sentOff = (flags >> 2) & 1;
    }
    if (status)
        *status = s;
    if (cardValue)
        *cardValue = cards;
    if (matchFlag)
        *matchFlag = sentOff;
}

int PLAYLIST_build(PlayList *list, uint32_t team, int extra, PlayListEntry **entriesOut)
{
    // Set before the early returns, so the caller has the entries' address even when 0 comes back;
    // for a null list it is null. The next build overwrites the same entries.
    if (entriesOut)
        *entriesOut = PLAYLIST_entries(list);
    if (!list)
        return 0;
    list->teamId = (int32_t)team;
    list->extra = extra;
    list->count = 0;
    DbTable *sortPlayer = DB_table(DBT_SORT_PLAYER);

    if (team == PLAYLIST_FREE_AGENTS) {
        // Slot: the position code; nothing else to say of them.
        const int n = DB_listFreePlayers();
        for (int i = 0; i < n; i++)
            if (add(list, DB_keyPlayerId(DB_listAt(sortPlayer, i)), 0, PLAYLIST_OTHER))
                PLAYLIST_entries(list)[list->count - 1].group = PLAYLIST_STARTER;
        return list->count;
    }

    TeamSheet sheet;
    std::memset(&sheet, 0, sizeof sheet);
    // Without a sheet a line-up list comes out empty, while the id order does not need one.
    const int haveSheet = list->sheetFn ? list->sheetFn(&sheet, team, extra) : TEAMSHEET_get(&sheet, team, SHEET_MODE);
    TeamInfo info;
    if (!DB_getTeam(&info, team, SHEET_MODE))
        return 0;
    // In a match, a team that is not side 0 is taken as side 1. Outside a match the side is not
    // used.
    const int side = list->matchMode && (uint32_t)MATCHSETUP_sides[0].teamId != team ? 1 : 0;

    if (list->filter == PLAYLIST_BY_ID) {
        const int n = DB_listTeamPlayers(team);
        DB_sortPlayerList(6); // by player id
        for (int i = 0; i < n; i++)
            add(list, DB_keyPlayerId(DB_listAt(sortPlayer, i)), 0, PLAYLIST_OTHER);
        // Empties the shared sort table once its keys have been copied into the list.
        sortPlayer->count = 0;
    } else if (list->filter == PLAYLIST_LINEUP && haveSheet) {
        LineupEntry rows[SHEET_MAX_CANDIDATES];
        const int n = TEAMSHEET_listPlayers(&sheet, rows, 0);
        // Separate passes keep starters ahead of the bench whatever order the sheet lists them in.
        // When the block is full add() refuses the rest, so the reserves, added last, are the
        // first to be left out.
        for (int i = 0; i < n; i++)
            if (rows[i].player && rows[i].slot >= 0 && rows[i].slot < SLOT_BENCH)
                add(list, rows[i].player, rows[i].slot, PLAYLIST_STARTER);
        for (int i = 0; i < n; i++)
            if (rows[i].player && rows[i].slot == SLOT_BENCH)
                add(list, rows[i].player, rows[i].slot, PLAYLIST_BENCH);
        if (list->matchMode) {
            // In a match only the reserves who took part in it follow.
            for (int i = 0; i < n; i++) {
                if (!rows[i].player || rows[i].slot <= SLOT_BENCH)
                    continue;
                PlayerStatsInfo st;
                DB_getPlayerStats(&st, team, rows[i].player);
                if (st.matchG || st.matchH)
                    add(list, rows[i].player, rows[i].slot, PLAYLIST_OTHER);
            }
        } else {
            // The reserves without card points, then those with them.
            for (int pass = 0; pass < 2; pass++)
                for (int i = 0; i < n; i++) {
                    if (!rows[i].player || rows[i].slot <= SLOT_BENCH)
                        continue;
                    PlayerStatsInfo st;
                    DB_getPlayerStats(&st, team, rows[i].player);
                    // Sheet order is kept within each pass: reserves with 0, 4 and 0 points come
                    // out as first, third, second.
                    if ((st.cardPoints != 0) == (pass == 1))
                        add(list, rows[i].player, rows[i].slot, PLAYLIST_OTHER);
                }
        }
    }

    for (int i = 0; i < list->count; i++)
        setStatus(list, PLAYLIST_entries(list)[i], team, side);
    return list->count;
}
