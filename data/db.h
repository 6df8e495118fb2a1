// The football database: 26 fixed-capacity tables of plain records in the
// "DB PERM" heap, binary search by id, sorted insert and delete, undo twins
// and the query lists with their sorts.
#pragma once

#include <cstddef>
#include <cstdint>

// Table indices, in the order of the descriptor array.
enum {
    DBT_GROUP = 0,
    DBT_TEAM = 1,
    DBT_PLAYER = 2,
    DBT_TRANSFER = 3,
    DBT_TEAM_MANAGE = 4,
    DBT_TEAM_UNDO = 5,
    DBT_PLAYER_UNDO = 6,
    DBT_TRANSFER_UNDO = 7,
    DBT_TEAM_MANAGE_UNDO = 8,
    DBT_SORT_GROUP = 9,
    DBT_SORT_TEAM = 10,
    DBT_SORT_PLAYER = 11,
    DBT_GROUP_RESET = 12,
    DBT_GROUP_NAME_RESET = 13,
    DBT_TEAM_RESET = 14,
    DBT_TEAM_NAME_RESET = 15,
    DBT_PLAYER_RESET = 16,
    DBT_PLAYER_NAME_LINK_RESET = 17,
    DBT_PLAYER_FNAME_RESET = 18,
    DBT_PLAYER_SNAME_RESET = 19,
    DBT_GROUP_NAME = 20,
    DBT_TEAM_NAME = 21,
    DBT_PLAYER_FIRST_NAME = 22,
    DBT_PLAYER_SECOND_NAME = 23,
    DBT_PLAYER_NAME_LINK = 24,
    DBT_PLAYER_STATS = 25,
    DBT_COUNT = 26
};

// Record kinds: they choose the search key.
enum {
    DBK_GROUP = 0,
    DBK_TEAM = 1,
    DBK_PLAYER = 2,
    DBK_COPY = 3,
    DBK_TRANSFER = 4,
    DBK_TEAM_MANAGE = 5,
    DBK_LIST = 6,
    DBK_STATS = 7,
    DBK_POOL = 11,
    DBK_LINK = 12
};

// Table flags.
enum : uint32_t {
    DBF_READONLY = 0x2,
    DBF_MERGE = 0x4,
    DBF_GENERAL_HEAP = 0x40000000u,
    DBF_POOL = 0x80000000u
};

// Built-in capacities of the image tables and the custom capacities.
enum {
    DB_MAX_GROUPS = 110,
    DB_MAX_TEAMS = 450,
    DB_MAX_PLAYERS = 8400,
    DB_CUSTOM_GROUPS = 10,
    DB_CUSTOM_TEAMS = 62,
    DB_CUSTOM_PLAYERS = 664,
    DB_MAX_TRANSFERS = 400,
    DB_MAX_TEAM_MANAGE = 26,
    DB_MAX_PLAYER_STATS = 1200
};

// Ids the program creates start here; the image's ids lie below.
enum {
    DB_GROUP_ID_BASE = 3000,
    DB_TEAM_ID_BASE = 5000,
    DB_PLAYER_ID_BASE = 55000
};

// Record sizes.
enum {
    DB_GROUP_REC_SIZE = 136,
    DB_TEAM_REC_SIZE = 180,
    DB_PLAYER_REC_SIZE = 20,
    DB_TRANSFER_REC_SIZE = 8,
    DB_TEAM_MANAGE_REC_SIZE = 212,
    DB_NAME_LINK_SIZE = 6,
    DB_STATS_REC_SIZE = 28
};

// The size of the "DB PERM" heap block.
enum { DB_HEAP_BYTES = 665600 };

struct DbTable {
    char name[32];
    int32_t kind;
    uint32_t flags;
    int32_t recordSize;
    int32_t deltaRecordSize;
    int32_t capacity;
    int32_t allocatedBytes;
    int32_t poolBytes;
    int32_t imageCount;
    int32_t count;
    int32_t changedCount;
    int32_t customCapacity;
    uint32_t stamp[2];
    DbTable *undoTwin;
    DbTable *sourceTable;
    uint8_t *records;
};

// Lifecycle. DB_initHeap/DB_purgeHeap are the front end's names for
// DB_createHeap/DB_destroyHeap.
void DB_createHeap();
void DB_destroyHeap();
void DB_initHeap();
void DB_purgeHeap();
// 1 while the "DB PERM" heap exists.
int DB_heapReady();
// Allocates every table with its capacity; returns the bytes allocated, 0
// when a block could not be had (the tables are then left unsized).
int DB_sizeTables();
int DB_allocTables(int heap, int groups, int teams, int players, int customGroups, int customTeams,
                   int customPlayers, int transfers, int teamManage, int teamUndo, int playerUndo,
                   int transferUndo, int teamManageUndo, int sortGroup, int sortTeam, int sortPlayer,
                   int playerStats);

// The descriptor of table index 0..25, null outside.
DbTable *DB_table(int index);

// Generic record operations.
int DB_recordKey(const DbTable *table, int index, uint32_t *key);
int DB_findRecord(const DbTable *table, uint32_t key, int *insertPosOut);
int DB_insertRecord(DbTable *table, uint32_t keyOrPosition);
int DB_deleteRecord(DbTable *table, uint32_t key, uint32_t extra);
int DB_findOrInsert(DbTable *table, uint32_t key, uint32_t extra);
int DB_removeRecord(DbTable *table, uint32_t key);
void DB_markModified(DbTable *table);
int DB_getFreeCount(const DbTable *table);
void DB_clearTable(DbTable *table);
void DB_commitTable(DbTable *table);
int DB_restoreFromUndo(DbTable *table);
// Address of record index of a table, null when index is outside the block.
uint8_t *DB_recordAt(DbTable *table, int index);
// Record accessors, no bound check beyond the block.
uint8_t *DB_groupAt(int i);
uint8_t *DB_teamAt(int i);
uint8_t *DB_playerAt(int i);
uint8_t *DB_nameLinkAt(int i);
// The transfer of player whose from-team position is fromTeam, or -1.
int DB_findTransfer(const DbTable *table, uint32_t player, uint32_t fromTeam);

// Lists of 32-bit entries ("sort group", "sort team", "sort player").
// Appending to a full list is refused with 0; 1 on success.
int DB_listAppend(DbTable *list, uint32_t value);
uint32_t DB_listAt(const DbTable *list, int i);
void DB_listSort(DbTable *list, int criterion);
int32_t DB_sortKey(const DbTable *source, uint32_t entry, int criterion);
// A copy of the list's descriptor and entries in a block tagged "list".
void *DB_copyList(const DbTable *list);
int DB_restoreList(void *saved, DbTable *list);
uint32_t DB_makeStatsKey(uint32_t team, uint32_t player);
uint32_t DB_keyPlayerId(uint32_t key);
uint32_t DB_keyTeamId(uint32_t key);
DbTable *DB_getStatsTable();
int DB_getStatsCount();
void DB_clearPlayerStats();

// 16-bit names.
void DB_copyName(char16_t *dst, const char16_t *src, int n);
int DB_nameLength(const char16_t *s);
int DB_appendName(char16_t *dst, const char16_t *src);
int DB_compareNames(const char16_t *a, const char16_t *b);
int DB_namesDiffer(const char16_t *a, const char16_t *b);
// The first-character fold of the name sort (Windows-1252 letters).
char16_t DB_foldNameChar(char16_t c);
// Name comparison of the sort: first character folded, the rest by code.
int DB_compareSortNames(const char16_t *a, const char16_t *b);
