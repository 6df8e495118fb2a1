// The football database tables: descriptors, the "DB PERM" heap, sizing,
// the generic record operations and the query lists.
#include "data/db.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbpool.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the database tables as fixed descriptors whose record blocks are allocated later. The heap
// has to be created first, then the tables sized, and the record calls work on what that produced,
// refusing tables without a block. Keyed tables stay sorted by the key at the start of each
// record, so lookups are binary searches and inserts and deletes shift the records behind them.
// Query lists hold 32-bit entries that are resolved through the list's source table, which is how
// sorting finds names and numbers. Undo twins are linked tables that clearing and committing
// follow.
#define DBDESC(n, k, f, rs, drs, cc) {n, k, f, rs, drs, 0, 0, 0, 0, 0, 0, cc, {0, 0}, nullptr, nullptr, nullptr}

// The static descriptor array, in table-index order.
DbTable g_tables[DBT_COUNT] = {
    DBDESC("group", DBK_GROUP, DBF_MERGE, 136, 136, DB_CUSTOM_GROUPS),
    DBDESC("team", DBK_TEAM, DBF_MERGE, 180, 180, DB_CUSTOM_TEAMS),
    DBDESC("player", DBK_PLAYER, DBF_GENERAL_HEAP | DBF_MERGE, 20, 20, DB_CUSTOM_PLAYERS),
    DBDESC("transfer", DBK_TRANSFER, 0, 8, 8, 0),
    DBDESC("team manage", DBK_TEAM_MANAGE, 0, 212, 212, 0),
    DBDESC("team undo", DBK_COPY, 0, 180, 0, 0),
    DBDESC("player undo", DBK_PLAYER, 0, 20, 0, 0),
    DBDESC("transfer undo", DBK_TRANSFER, 0, 8, 0, 0),
    DBDESC("team manage undo", DBK_TEAM_MANAGE, 0, 212, 0, 0),
    DBDESC("sort group", DBK_LIST, 0, 4, 4, 0),
    DBDESC("sort team", DBK_LIST, 0, 4, 4, 0),
    DBDESC("sort player", DBK_LIST, 0, 4, 4, 0),
    DBDESC("group reset", DBK_GROUP, DBF_GENERAL_HEAP | DBF_READONLY, 136, 136, 0),
    DBDESC("group name reset", DBK_POOL, DBF_GENERAL_HEAP | DBF_READONLY, 84, 84, 0),
    DBDESC("team reset", DBK_TEAM, DBF_GENERAL_HEAP | DBF_READONLY, 180, 180, 0),
    DBDESC("team name reset", DBK_POOL, DBF_GENERAL_HEAP | DBF_READONLY, 98, 98, 0),
    DBDESC("player reset", DBK_PLAYER, DBF_GENERAL_HEAP | DBF_READONLY, 20, 20, 0),
    DBDESC("player name link reset", DBK_LINK, DBF_GENERAL_HEAP | DBF_READONLY, 6, 8, 0),
    DBDESC("player fname reset", DBK_POOL, DBF_GENERAL_HEAP | DBF_READONLY, 22, 22, 0),
    DBDESC("player sname reset", DBK_POOL, DBF_GENERAL_HEAP | DBF_READONLY, 34, 22, 0),
    DBDESC("group name", DBK_POOL, DBF_POOL | DBF_MERGE, 84, 84, DB_CUSTOM_GROUPS),
    DBDESC("team name", DBK_POOL, DBF_POOL | DBF_MERGE, 98, 98, DB_CUSTOM_TEAMS),
    DBDESC("player first name", DBK_POOL, DBF_POOL | DBF_MERGE, 22, 22, DB_CUSTOM_PLAYERS),
    DBDESC("player second name", DBK_POOL, DBF_POOL | DBF_MERGE, 34, 34, DB_CUSTOM_PLAYERS),
    DBDESC("player name link", DBK_LINK, DBF_MERGE, 6, 8, DB_CUSTOM_PLAYERS),
    DBDESC("player stats", DBK_STATS, 0, 28, 28, 0),
};

#undef DBDESC

// The "DB PERM" heap: one cleared block from the general heap, made a heap
// of its own. Record blocks come from its low end, name pools from its high
// end.
uint8_t *g_heapBlock = nullptr;
// Negative while there is no heap; otherwise the slot, which also goes into the flags of the
// allocations.
int g_heap = -1;

// Drops every record block and forgets every count and link.
void releaseBlocks()
{
    // poolBytes and the stamps are left alone here, so DB_destroyHeap resets them itself.
    for (DbTable &t : g_tables) {
        // Read-only reset tables view loaded files; they own nothing.
        if (t.records && !(t.flags & DBF_READONLY))
            MEM_free(t.records);
        t.records = nullptr;
        t.allocatedBytes = 0;
        t.capacity = 0;
        t.count = 0;
        t.imageCount = 0;
        t.changedCount = 0;
        t.undoTwin = nullptr;
        t.sourceTable = nullptr;
    }
}

bool isReadOnly(const DbTable *t) { return (t->flags & DBF_READONLY) != 0; }

bool hasKey(int kind)
{
    // Kinds outside this list have no key to search by: links are addressed by position, and an
    // insert into the others appends.
    switch (kind) {
    case DBK_GROUP: case DBK_TEAM: case DBK_PLAYER: case DBK_TRANSFER:
    case DBK_TEAM_MANAGE: case DBK_LIST: case DBK_STATS:
        return true;
    default:
        return false;
    }
}

// The key of a record, as the kind defines it.
uint32_t keyAt(const DbTable *t, int i)
{
    // There is no range check here, so callers must pass an index below count and a table with
    // records.
    const uint8_t *r = t->records + (size_t)i * (size_t)t->recordSize;
    switch (t->kind) {
    case DBK_LIST:
    case DBK_STATS:
        return bytes::getLE32(r);
    default:
        return bytes::getLE16(r);
    }
}

} // namespace

DbTable *DB_table(int index)
{
    if (index < 0 || index >= DBT_COUNT)
        return nullptr;
    return &g_tables[index];
}

// ---------------------------------------------------------------------------
// Lifecycle

void DB_createHeap()
{
    // A second call changes nothing, so existing tables survive it.
    if (g_heap >= 0)
        return;
    const int slot = MEM_freeheapslot();
    if (slot >= MEM_HEAPS) {
        PRINT_print(PRINT_ALERT, "DB: no free heap slot for the database heap\n");
        return;
    }
    g_heapBlock = (uint8_t *)MEM_alloc("DB PERM", DB_HEAP_BYTES, 0);
    if (!g_heapBlock) {
        PRINT_print(PRINT_ALERT, "DB: no memory for the database heap\n");
        return;
    }
    std::memset(g_heapBlock, 0, DB_HEAP_BYTES);
    // On failure the block goes back and g_heap stays negative, so a later call can try again.
    if (!MEM_initheap(slot, "DB PERM", g_heapBlock, DB_HEAP_BYTES, 32, 32, 16, 0, 1, 0)) {
        PRINT_print(PRINT_ALERT, "DB: the database heap cannot be made\n");
        MEM_free(g_heapBlock);
        g_heapBlock = nullptr;
        return;
    }
    // Set last: a slot number here means that the heap is complete.
    g_heap = slot;
}

void DB_destroyHeap()
{
    if (g_heap < 0)
        return;
    // The record blocks are freed while their heap still exists, and the heap is killed before the
    // memory under it is freed.
    releaseBlocks();
    for (DbTable &t : g_tables) {
        t.poolBytes = 0;
        t.stamp[0] = t.stamp[1] = 0;
    }
    MEM_killheap(g_heap);
    MEM_free(g_heapBlock);
    g_heapBlock = nullptr;
    g_heap = -1;
}

void DB_initHeap() { DB_createHeap(); }
void DB_purgeHeap() { DB_destroyHeap(); }
int DB_heapReady() { return g_heap >= 0; }

int DB_allocTables(int, int groups, int teams, int players, int customGroups, int customTeams,
                   int customPlayers, int transfers, int teamManage, int teamUndo, int playerUndo,
                   int transferUndo, int teamManageUndo, int sortGroup, int sortTeam, int sortPlayer,
                   int playerStats)
{
    if (g_heap < 0) {
        PRINT_print(PRINT_ALERT, "DB: the database heap does not exist\n");
        return 0;
    }
    // Sizing again (a restart of the front end) starts from an empty heap.
    int32_t keepPoolBytes[DBT_COUNT];
    for (int i = 0; i < DBT_COUNT; i++)
        keepPoolBytes[i] = g_tables[i].poolBytes;
    releaseBlocks();
    for (int i = 0; i < DBT_COUNT; i++)
        g_tables[i].poolBytes = keepPoolBytes[i];

    int capacity[DBT_COUNT] = {};
    // Custom records share the table with the loaded ones, so their number is added to the
    // capacity.
    capacity[DBT_GROUP] = groups + customGroups;
    capacity[DBT_TEAM] = teams + customTeams;
    capacity[DBT_PLAYER] = players + customPlayers;
    capacity[DBT_TRANSFER] = transfers;
    capacity[DBT_TEAM_MANAGE] = teamManage;
    capacity[DBT_TEAM_UNDO] = teamUndo;
    capacity[DBT_PLAYER_UNDO] = playerUndo;
    capacity[DBT_TRANSFER_UNDO] = transferUndo;
    capacity[DBT_TEAM_MANAGE_UNDO] = teamManageUndo;
    capacity[DBT_SORT_GROUP] = sortGroup;
    capacity[DBT_SORT_TEAM] = sortTeam;
    capacity[DBT_SORT_PLAYER] = sortPlayer;
    // As large as the player table, because a player's link is found at the same index as the
    // player.
    capacity[DBT_PLAYER_NAME_LINK] = players + customPlayers;
    capacity[DBT_PLAYER_STATS] = playerStats;
    int custom[DBT_COUNT] = {};
    custom[DBT_GROUP] = custom[DBT_GROUP_NAME] = customGroups;
    custom[DBT_TEAM] = custom[DBT_TEAM_NAME] = customTeams;
    custom[DBT_PLAYER] = custom[DBT_PLAYER_NAME_LINK] = customPlayers;
    custom[DBT_PLAYER_FIRST_NAME] = custom[DBT_PLAYER_SECOND_NAME] = customPlayers;

    int total = 0;
    for (int i = 0; i < DBT_COUNT; i++) {
        DbTable &t = g_tables[i];
        t.capacity = capacity[i];
        t.customCapacity = custom[i];
        const bool pool = (t.flags & DBF_POOL) != 0;
        // A name pool is measured in bytes, its wanted size plus room for the custom names; other
        // tables are capacity times record size. The 64-bit product keeps the check against the
        // int limit below meaningful.
        int64_t size = pool ? (int64_t)t.customCapacity * t.recordSize + t.poolBytes
                            : (int64_t)t.capacity * t.recordSize;
        // An empty table gets no block; its records stay null and the record calls then refuse it.
        if (size <= 0 || (t.flags & DBF_READONLY))
            continue;
        if (size > 0x7FFFFFFF) {
            PRINT_print(PRINT_ALERT, "DB: table \"%s\" is too large\n", t.name);
            releaseBlocks();
            return 0;
        }
        // Records and pools take opposite ends of the database heap, so the two groups grow
        // towards each other. Flag 0 selects the general heap.
        const int flags = (t.flags & DBF_GENERAL_HEAP) ? 0 : (g_heap | (pool ? MEM_FLAG_HIGH : 0));
        uint8_t *block = (uint8_t *)MEM_alloc(t.name, (int)size, flags);
        if (block)
            std::memset(block, 0, (size_t)size);
        if (!block) {
            PRINT_print(PRINT_ALERT, "DB: no memory for table \"%s\" (%lld bytes)\n", t.name, (long long)size);
            // Sizing succeeds as a whole or not at all: the tables already allocated are released
            // before 0 is returned.
            releaseBlocks();
            return 0;
        }
        t.records = block;
        t.allocatedBytes = (int32_t)size;
        if (pool)
            t.poolBytes = (int32_t)size;
        total += (int)size;
    }
    // Sized tables start empty. Their undo links were dropped by releaseBlocks and are not made
    // again here.
    for (DbTable &t : g_tables) {
        t.count = 0;
        t.imageCount = 0;
        t.sourceTable = nullptr;
    }
    return total;
}

int DB_sizeTables()
{
    // The undo tables hold two records each; the sort lists hold 150 groups, 150 teams and 3500
    // players, and appending beyond that fails.
    return DB_allocTables(0, DB_MAX_GROUPS, DB_MAX_TEAMS, DB_MAX_PLAYERS, DB_CUSTOM_GROUPS, DB_CUSTOM_TEAMS,
                          DB_CUSTOM_PLAYERS, DB_MAX_TRANSFERS, DB_MAX_TEAM_MANAGE, 2, 2, 2, 2, 150, 150, 3500,
                          DB_MAX_PLAYER_STATS);
}

// ---------------------------------------------------------------------------
// Records

int DB_recordKey(const DbTable *table, int index, uint32_t *key)
{
    // On failure the caller's key is left untouched.
    if (!table || !table->records || !hasKey(table->kind) || index < 0 || index >= table->count)
        return 0;
    *key = keyAt(table, index);
    return 1;
}

int DB_findRecord(const DbTable *table, uint32_t key, int *insertPosOut)
{
    // Preset to 0, which is the right position for an empty table.
    if (insertPosOut)
        *insertPosOut = 0;
    if (!table || !table->records)
        return -1;
    const int count = table->count;
    if (count <= 0 || !hasKey(table->kind))
        return -1;
    // A statistics key without a team compares with the player half only.
    const bool playerOnly = table->kind == DBK_STATS && (key >> 16) == 0;
    auto keyOf = [&](int i) {
        uint32_t k = keyAt(table, i);
        return playerOnly ? (k & 0xFFFF) : k;
    };
    // Both bounds stay inside the range that is still possible, since mid itself becomes the new
    // lo or hi rather than its neighbour.
    int lo = 0, hi = count - 1, mid = (count - 1) >> 1;
    const int limit = std::min(count >> 1, 20);
    int steps = 0;
    uint32_t k;
    for (;;) {
        k = keyOf(mid);
        if (k == key)
            return mid;
        // With two candidates left the search can swing between them until the step limit ends it.
        // Either one yields the same insert position: one past the lower, or at the higher.
        if ((mid == hi || mid == lo) && (hi == lo || steps >= limit))
            break;
        if (k > key) {
            hi = mid;
            mid = (mid + lo) >> 1;
        } else {
            lo = mid;
            // Rounded up when moving right; with lo = 3 and hi = 4 rounding down would give 3
            // again and make no progress.
            mid = (mid + hi + 1) >> 1;
        }
        if (++steps >= count)
            return -1;
    }
    // With keys 10, 20, 30 and a search for 25, the last probe is 30 at index 2. It is not below
    // 25, so the new record belongs at 2.
    if (insertPosOut)
        *insertPosOut = k < key ? mid + 1 : mid;
    return -1;
}

uint8_t *DB_recordAt(DbTable *table, int index)
{
    // Checked against the allocated bytes, not the count, so a free slot can be reached too. The
    // pointer goes stale in meaning once an insert or delete shifts the records.
    if (!table || !table->records || index < 0 || table->recordSize <= 0 ||
        (int64_t)(index + 1) * table->recordSize > table->allocatedBytes)
        return nullptr;
    return table->records + (size_t)index * (size_t)table->recordSize;
}

int DB_findTransfer(const DbTable *table, uint32_t player, uint32_t fromTeam)
{
    int at = DB_findRecord(table, player, nullptr);
    if (at < 0)
        return -1;
    // A player can have several transfer records side by side and the search may land on any of
    // them, so it goes back to the first and then scans forward for the team.
    while (at > 0 && keyAt(table, at - 1) == player)
        at--;
    for (; at < table->count && keyAt(table, at) == player; at++) {
        const uint8_t *r = table->records + (size_t)at * (size_t)table->recordSize;
        if (bytes::getLE16(r + 4) == fromTeam)
            return at;
    }
    return -1;
}

int DB_insertRecord(DbTable *table, uint32_t keyOrPosition)
{
    // A full table returns -1, the same as a null, read-only or unallocated one.
    if (!table || !table->records || isReadOnly(table) || table->count >= table->capacity)
        return -1;
    int pos;
    if (table->kind == DBK_LINK) {
        pos = (int)keyOrPosition;
        // A position equal to count is allowed and appends.
        if (pos < 0 || pos > table->count)
            return -1;
    } else {
        int insertPos = 0;
        int found = DB_findRecord(table, keyOrPosition, &insertPos);
        // An existing key returns its index without a new record, and the caller cannot tell the
        // two apart. Transfers may repeat a key, so theirs is inserted in front of the one found.
        if (found >= 0 && table->kind != DBK_TRANSFER)
            return found;
        pos = found >= 0 ? found : insertPos;
        if (!hasKey(table->kind))
            pos = table->count;
    }
    const size_t rs = (size_t)table->recordSize;
    uint8_t *base = table->records;
    // The ranges overlap, hence memmove. With 5 records and pos 2, three records move up; the
    // capacity check above guarantees the room.
    std::memmove(base + (pos + 1) * rs, base + pos * rs, (size_t)(table->count - pos) * rs);
    // The new record is all zero, its key included. The caller has to write the key before the
    // next search, or the sort order is broken.
    std::memset(base + pos * rs, 0, rs);
    table->count++;
    return pos;
}

int DB_deleteRecord(DbTable *table, uint32_t key, uint32_t extra)
{
    if (!table || !table->records || isReadOnly(table) || table->count <= 0)
        return 0;
    // extra is the team a transfer comes from and matters for that kind alone; for a link, key is
    // the position.
    int pos;
    if (table->kind == DBK_TRANSFER)
        pos = DB_findTransfer(table, key, extra);
    else if (table->kind == DBK_LINK)
        pos = key < (uint32_t)table->count ? (int)key : -1;
    else
        pos = DB_findRecord(table, key, nullptr);
    if (pos < 0)
        return 0;
    const size_t rs = (size_t)table->recordSize;
    uint8_t *base = table->records;
    // Closes the gap; for the last record the length is 0 and nothing moves.
    std::memmove(base + pos * rs, base + (pos + 1) * rs, (size_t)(table->count - pos - 1) * rs);
    table->count--;
    return 1;
}

int DB_findOrInsert(DbTable *table, uint32_t key, uint32_t extra)
{
    if (!table)
        return -1;
    // A transfer is identified by player and team together, so the same player with another team
    // still leads to a new record.
    if (table->kind == DBK_TRANSFER) {
        int at = DB_findTransfer(table, key, extra);
        if (at >= 0)
            return at;
    } else {
        int at = DB_findRecord(table, key, nullptr);
        if (at >= 0)
            return at;
    }
    return DB_insertRecord(table, key);
}

int DB_removeRecord(DbTable *table, uint32_t key)
{
    // Keyless kinds, links among them, end here with 0, because DB_findRecord refuses them.
    if (DB_findRecord(table, key, nullptr) < 0)
        return 0;
    return DB_deleteRecord(table, key, 0);
}

void DB_markModified(DbTable *table)
{
    if (table)
        table->changedCount++;
}

int DB_getFreeCount(const DbTable *table) { return table ? table->capacity - table->count : 0; }

void DB_clearTable(DbTable *table)
{
    // The twin chain is walked with a bound so that a mislinked chain
    // cannot loop.
    for (int n = 0; table && !isReadOnly(table) && n < DBT_COUNT; n++) {
        // Just the counts drop; the blocks stay allocated for reuse.
        table->count = 0;
        table = table->undoTwin;
    }
}

void DB_commitTable(DbTable *table)
{
    if (!table || isReadOnly(table))
        return;
    // The walk starts at the twin, so the table keeps its own records while the undo copies are
    // emptied.
    DbTable *twin = table->undoTwin;
    for (int n = 0; twin && !isReadOnly(twin) && n < DBT_COUNT; n++) {
        twin->count = 0;
        twin = twin->undoTwin;
    }
}

int DB_restoreFromUndo(DbTable *table)
{
    if (!table || !table->undoTwin || isReadOnly(table))
        return 0;
    DbTable *twin = table->undoTwin;
    // Bounded by both capacities as well as the count, so the copy stays inside either block.
    int n = std::min({twin->count, table->capacity, twin->capacity});
    if (n > 0 && twin->records && table->records && twin->recordSize == table->recordSize)
        std::memcpy(table->records, twin->records, (size_t)n * (size_t)table->recordSize);
    // The twin keeps its count, so the same restore can be repeated until a commit or clear
    // empties it.
    table->count = std::max(n, 0);
    return 1;
}

uint8_t *DB_groupAt(int i) { return DB_recordAt(&g_tables[DBT_GROUP], i); }
uint8_t *DB_teamAt(int i) { return DB_recordAt(&g_tables[DBT_TEAM], i); }
uint8_t *DB_playerAt(int i) { return DB_recordAt(&g_tables[DBT_PLAYER], i); }
uint8_t *DB_nameLinkAt(int i) { return DB_recordAt(&g_tables[DBT_PLAYER_NAME_LINK], i); }

// ---------------------------------------------------------------------------
// Lists

int DB_listAppend(DbTable *list, uint32_t value)
{
    // A full list drops the value and returns 0, so a caller that ignores the result gets a
    // shortened list.
    if (!list || !list->records || list->count >= list->capacity)
        return 0;
    bytes::putLE32(list->records + (size_t)list->count * 4, value);
    list->count++;
    return 1;
}

uint32_t DB_listAt(const DbTable *list, int i)
{
    // An index out of range yields 0, which looks the same as a stored 0.
    if (!list || !list->records || i < 0 || i >= list->count)
        return 0;
    return bytes::getLE32(list->records + (size_t)i * 4);
}

namespace {

const uint8_t *findRec(int table, uint32_t key)
{
    DbTable *t = &g_tables[table];
    int at = DB_findRecord(t, key, nullptr);
    return at >= 0 ? t->records + (size_t)at * (size_t)t->recordSize : nullptr;
}

// Goals (which 0) or card points (which 1) of a statistics record.
int32_t statsValue(const uint8_t *r, int which)
{
    if (!r)
        return 0;
    if (which == 0)
        return bytes::getLE16(r + 12);
    // Byte 10 weighs double: 3 in byte 9 and 1 in byte 10 give 5.
    return r[9] + 2 * r[10];
}

// The sum over the players of the team's team sheet (listed into "sort
// player", which this overwrites) of their goals (which 0) or card points
// (which 1) for the team.
int32_t teamSquadStats(uint32_t team, int which)
{
    const int n = DB_listTeamPlayers(team);
    const DbTable *list = &g_tables[DBT_SORT_PLAYER];
    // A player without a statistics record adds 0, since statsValue accepts null.
    int32_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += statsValue(findRec(DBT_PLAYER_STATS, DB_listAt(list, i)), which);
    return sum;
}

const char16_t kEmptyName[1] = {0};

// The name an entry of a list sorts by.
const char16_t *entryName(const DbTable *source, uint32_t entry)
{
    if (source == &g_tables[DBT_PLAYER]) {
        // The low 16 bits are taken, so an entry that also carries a team in its upper half finds
        // the same player.
        int at = DB_findRecord(source, DB_keyPlayerId(entry), nullptr);
        const uint8_t *link = at >= 0 ? DB_nameLinkAt(at) : nullptr;
        // Players and links run in parallel by index; a link past the link count would be a stale
        // slot, so the name is empty instead.
        if (!link || at >= g_tables[DBT_PLAYER_NAME_LINK].count)
            return kEmptyName;
        const char16_t *s = DB_poolGet(g_tables[DBT_PLAYER_SECOND_NAME].records, bytes::getLE16(link + 4));
        return s ? s : kEmptyName;
    }
    if (source == &g_tables[DBT_TEAM]) {
        int at = DB_findRecord(source, entry, nullptr);
        const char16_t *s = at >= 0 ? DB_teamFullNameAt(at) : nullptr;
        return s ? s : kEmptyName;
    }
    if (source == &g_tables[DBT_GROUP]) {
        int at = DB_findRecord(source, entry, nullptr);
        const char16_t *s = at >= 0 ? DB_groupNameAt(at) : nullptr;
        return s ? s : kEmptyName;
    }
    // With an unknown or null source every entry has the same empty name, so the order carries no
    // meaning.
    return kEmptyName;
}

void swapEntries(uint8_t *e, int i, int j)
{
    uint8_t tmp[4];
    std::memcpy(tmp, e + 4 * i, 4);
    std::memcpy(e + 4 * i, e + 4 * j, 4);
    std::memcpy(e + 4 * j, tmp, 4);
}

void sortByKey(DbTable *list, const DbTable *source, int criterion, int lo, int hi)
{
    uint8_t *e = list->records;
    auto key = [&](int n) { return DB_sortKey(source, bytes::getLE32(e + 4 * n), criterion); };
    while (lo < hi) {
        // The pivot is kept as a value, so swapping the entry it came from does no harm.
        const int32_t pivot = key((lo + hi) >> 1);
        int i = lo, j = hi;
        while (i <= j) {
            while (key(i) < pivot && i < hi)
                i++;
            while (key(j) > pivot && j > lo)
                j--;
            // Equal positions and equal keys are swapped too, which keeps both indexes moving.
            // Entries with equal keys may therefore change their order.
            if (i <= j) {
                swapEntries(e, i, j);
                i++;
                j--;
            }
        }
        if (lo < j)
            sortByKey(list, source, criterion, lo, j);
        // The left part is sorted by recursion and the right part by going round the loop again.
        lo = i;
    }
}

void sortByName(DbTable *list, const DbTable *source, int start, int end)
{
    uint8_t *e = list->records;
    auto name = [&](int n) { return entryName(source, bytes::getLE32(e + 4 * n)); };
    const char16_t *pivot = name((start + end) >> 1);
    // The pivot's name lives in a pool that sorting does not change.
    int i = start, j = end;
    while (i <= j) {
        // The range checks keep the scan inside this part of the list.
        while (DB_compareSortNames(name(i), pivot) < 0 && i < end)
            i++;
        while (DB_compareSortNames(name(j), pivot) > 0 && j > start)
            j--;
        if (i <= j) {
            swapEntries(e, i, j);
            i++;
            j--;
        }
    }
    if (start < j)
        sortByName(list, source, start, j);
    if (i < end)
        sortByName(list, source, i, end);
}

} // namespace

int32_t DB_sortKey(const DbTable *source, uint32_t entry, int criterion)
{
    if (source == &g_tables[DBT_PLAYER]) {
        const uint8_t *r = findRec(DBT_PLAYER, DB_keyPlayerId(entry));
        switch (criterion) {
        // The top six bits of the 32-bit word, so the key lies between 0 and 63.
        case 1: return r ? (int32_t)(bytes::getLE32(r + 4) >> 26) : 0;
        // The sort is ascending, so a negated value puts the highest first.
        case 4: return r ? -(int32_t)bytes::getLE16(r + 2) : 0;
        case 6: return (int32_t)DB_keyPlayerId(entry);
        default: return 0;
        }
    }
    if (source == &g_tables[DBT_TEAM]) {
        switch (criterion) {
        case 4: {
            const uint8_t *r = findRec(DBT_TEAM, entry);
            return r ? (int32_t)(bytes::getLE32(r + 8) & 0xFFFFFF) : 0;
        }
        case 5: return (int32_t)entry;
        // Criteria 7 and 8 refill the player list each time a key is read, so a sort of teams by
        // them destroys a player list in use; DB_copyList can save it first.
        case 7: return teamSquadStats(entry, 0);
        case 8: return teamSquadStats(entry, 1);
        default: return 0;
        }
    }
    if (source == &g_tables[DBT_PLAYER_STATS]) {
        const uint8_t *r = findRec(DBT_PLAYER_STATS, entry);
        switch (criterion) {
        case 2: return r ? -statsValue(r, 0) : 0;
        // Card points rank first and byte 10 breaks ties: 2 points from byte 9 give -200, 2 points
        // from one in byte 10 give -201 and come earlier.
        case 3: return r ? -(100 * statsValue(r, 1) + (r[10] > 0 ? 1 : 0)) : 0;
        case 6: return (int32_t)entry;
        default: return 0;
        }
    }
    return 0;
}

void DB_listSort(DbTable *list, int criterion)
{
    // Fewer than two entries need no sorting. The source table has to be set on the list by then,
    // as both sorts resolve entries through it.
    if (!list || !list->records || list->kind != DBK_LIST || list->count < 2)
        return;
    if (criterion == 0)
        sortByName(list, list->sourceTable, 0, list->count - 1);
    else
        sortByKey(list, list->sourceTable, criterion, 0, list->count - 1);
}

void *DB_copyList(const DbTable *list)
{
    if (!list)
        return nullptr;
    const size_t entries = (size_t)std::max(list->count, 0) * (size_t)list->recordSize;
    // One block holds the descriptor followed by the entries, so the copy survives the reuse of
    // the list and is released with a single free.
    uint8_t *block = (uint8_t *)MEM_alloc("list", (int)(sizeof(DbTable) + entries), 0);
    if (!block)
        return nullptr;
    std::memcpy(block, list, sizeof(DbTable));
    if (entries && list->records)
        std::memcpy(block + sizeof(DbTable), list->records, entries);
    return block;
}

int DB_restoreList(void *saved, DbTable *list)
{
    if (!saved || !list)
        return 0;
    DbTable copy;
    std::memcpy(&copy, saved, sizeof(DbTable));
    // The saved count is limited to what the list can hold now; entries beyond that are dropped.
    int n = std::clamp(copy.count, 0, list->capacity);
    if (n && list->records)
        std::memcpy(list->records, (uint8_t *)saved + sizeof(DbTable), (size_t)n * (size_t)list->recordSize);
    // Count and entries come back, but the list keeps its present source table, which matters if
    // it was filled from another one meanwhile.
    list->count = n;
    // The saved block is used up here and must not be restored twice. When list is null the
    // function returned earlier and the block still belongs to the caller.
    MEM_free(saved);
    return 1;
}

// Team 3 and player 7 give 196615. The team sits in the upper half, so the records of one team lie
// together in the sorted table.
uint32_t DB_makeStatsKey(uint32_t team, uint32_t player) { return (team << 16) | (player & 0xFFFF); }
uint32_t DB_keyPlayerId(uint32_t key) { return key & 0xFFFF; }
uint32_t DB_keyTeamId(uint32_t key) { return key >> 16; }
DbTable *DB_getStatsTable() { return &g_tables[DBT_PLAYER_STATS]; }
int DB_getStatsCount() { return g_tables[DBT_PLAYER_STATS].count; }
void DB_clearPlayerStats() { DB_clearTable(&g_tables[DBT_PLAYER_STATS]); }

// ---------------------------------------------------------------------------
// Names

void DB_copyName(char16_t *dst, const char16_t *src, int n)
{
    if (!dst || !src || n <= 0)
        return;
    int i = 0;
    // n counts the terminator, so a longer name is cut to n - 1 units; the rest of the field is
    // filled with zeros and no old text remains behind a short name.
    for (; i < n - 1 && src[i]; i++)
        dst[i] = src[i];
    for (; i < n; i++)
        dst[i] = 0;
}

int DB_nameLength(const char16_t *s)
{
    int n = 0;
    while (s && s[n])
        n++;
    return n;
}

int DB_appendName(char16_t *dst, const char16_t *src)
{
    // No size is passed, so dst needs room for both names and the terminator. A null src leaves
    // the text as it is.
    int n = DB_nameLength(dst);
    for (int i = 0; src && src[i]; i++)
        dst[n++] = src[i];
    dst[n] = 0;
    return n;
}

int DB_compareNames(const char16_t *a, const char16_t *b)
{
    if (!a)
        a = kEmptyName;
    if (!b)
        b = kEmptyName;
    for (int i = 0;; i++) {
        // Compares plain code units, so upper case sorts before lower case and accented letters
        // after both; null counts as an empty name.
        if (a[i] != b[i])
            return (int)a[i] - (int)b[i];
        if (!a[i])
            return 0;
    }
}

int DB_namesDiffer(const char16_t *a, const char16_t *b) { return DB_compareNames(a, b) != 0; }

char16_t DB_foldNameChar(char16_t c)
{
    // The 32 is the distance between the cases in ASCII: 98 (b) becomes 66 (B).
    if (c >= u'a' && c <= u'z')
        return (char16_t)(c - 32);
    // Characters beyond Latin-1 have no folding and keep their own code.
    if (c >= 0x100)
        return c;
    switch (c) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6:
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6:
        return u'A';
    case 0xC7: case 0xE7:
        return u'C';
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xE8: case 0xE9: case 0xEA: case 0xEB:
        return u'E';
    case 0xCC: case 0xCD: case 0xCE: case 0xCF: case 0xEC: case 0xED: case 0xEE: case 0xEF:
        return u'I';
    case 0xD0: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6:
    case 0xF0: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6:
    case 0x8C: case 0x94: case 0x99: case 0x9C:
        return u'O';
    case 0xD1: case 0xF1:
        return u'N';
    case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xF9: case 0xFA: case 0xFB: case 0xFC:
        return u'U';
    case 0xDD: case 0xFD: case 0x8F: case 0x9F:
        return u'Y';
    case 0xDF: case 0x8A: case 0x98:
        return u'S';
    default:
        return c;
    }
}

int DB_compareSortNames(const char16_t *a, const char16_t *b)
{
    if (!a)
        a = kEmptyName;
    if (!b)
        b = kEmptyName;
    // Folding applies to the first character alone, which groups names by initial without regard
    // to accent or case; the rest is compared exactly.
    const char16_t fa = DB_foldNameChar(a[0]), fb = DB_foldNameChar(b[0]);
    if (fa != fb)
        return (int)fa - (int)fb;
    // The folded initials are equal, so both names are empty here. Stopping now keeps a + 1 and b
    // + 1 from passing the terminators.
    if (!a[0])
        return 0;
    return DB_compareNames(a + 1, b + 1);
}
