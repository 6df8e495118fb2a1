// Group and team records: unpacking, storing, creating, resetting, the
// group membership, squads of created teams and the group and team lists.
#include "data/dbteam.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbpool.h"
#include "data/dbstats.h"
#include "data/teamsheet.h"
#include "match/rng.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Reads, changes, creates and reverts the packed group and team records, and fills the shared
// group and team lists. A record's edit state steers it: 0 is an untouched image record, 1 a
// changed one, 2 a created one. States 1 and 2 normally own a custom string in a name pool, and
// both changed records and custom strings draw on limited counts kept in their tables. Names are
// therefore secured before a record is written and given up when it is reverted. Inserting or
// deleting a record moves others, so record pointers must be looked up again afterwards.
uint32_t bits(uint32_t w, int lo, int width) { return (w >> lo) & ((1u << width) - 1); }
// Bits of v that do not fit the field are dropped, so the fields beside it keep their values:
// put(w, 2, 2, 5) stores 1.
uint32_t put(uint32_t w, int lo, int width, uint32_t v)
{
    const uint32_t mask = ((1u << width) - 1) << lo;
    return (w & ~mask) | ((v << lo) & mask);
}

DbTable *groups() { return DB_table(DBT_GROUP); }
DbTable *teams() { return DB_table(DBT_TEAM); }
DbTable *groupNames() { return DB_table(DBT_GROUP_NAME); }
DbTable *teamNames() { return DB_table(DBT_TEAM_NAME); }

// A packed attribute of the team record: attr index, word (3..7), bits.
struct AttrField {
    uint8_t attr;
    uint8_t word;
    uint8_t lo;
    uint8_t width;
};

// The entry {19, 3, 0, 6} means that attr[19] is bits 0-5 of word 3. The gaps belong to other
// fields: bits 8-13 of word 3 are the squad count and bits 0-1 of word 5 the edit state.
// DB_getTeam reads the whole table, while DB_setTeam writes back just the entries storedAttr
// accepts.
const AttrField kTeamAttrs[] = {
    {19, 3, 0, 6},  {7, 3, 6, 1},   {5, 3, 7, 1},   {20, 3, 14, 6}, {21, 3, 20, 5}, {22, 3, 25, 5},
    {14, 3, 30, 2}, {23, 4, 0, 5},  {24, 4, 5, 4},  {25, 4, 9, 5},  {26, 4, 14, 5}, {27, 4, 19, 5},
    {28, 4, 24, 3}, {29, 4, 27, 5}, {30, 5, 2, 5},  {32, 5, 7, 6},  {33, 5, 13, 5}, {34, 5, 18, 5},
    {35, 5, 23, 5}, {36, 5, 28, 4}, {6, 6, 0, 1},   {37, 6, 1, 5},  {38, 6, 6, 5},  {39, 6, 11, 5},
    {40, 6, 16, 3}, {41, 6, 19, 5}, {42, 6, 24, 5}, {18, 6, 29, 3}, {11, 7, 0, 2},  {9, 7, 2, 3},
    {8, 7, 5, 4},   {12, 7, 9, 2},  {13, 7, 11, 2}, {17, 7, 13, 4}, {16, 7, 17, 5}, {15, 7, 22, 5},
    {45, 7, 27, 5},
};

// The attributes DB_setTeam writes and their clamps.
bool storedAttr(int a) { return a == 19 || (a >= 20 && a <= 30) || (a >= 32 && a <= 42); }
// Attributes 20-30 and 32-42 are two kits with the same layout, so both are brought to a place
// 0-10 first: 24 and 36 are both place 4, with a limit of 11. The limits fit the widths in
// kTeamAttrs, so a clamped value loses no bits when it is packed.
int attrMax(int a)
{
    if (a == 19)
        return 18;
    const int k = a >= 32 ? a - 32 : a - 20; // place within a kit
    switch (k) {
    case 0: return 42;
    case 4: return 11;
    case 8: return 4;
    default: return 22;
    }
}

// Words are counted in 32-bit steps from the start of the record, so word 3 begins at byte 12.
uint32_t word(const uint8_t *rec, int w) { return bytes::getLE32(rec + 4 * w); }
void setWord(uint8_t *rec, int w, uint32_t v) { bytes::putLE32(rec + 4 * w, v); }

// pos receives the table position, or -1 when the team is unknown. The pointer leads into the
// table itself and goes stale when a record is inserted or deleted.
uint8_t *findTeamRec(uint32_t id, int *pos = nullptr)
{
    const int at = DB_findRecord(teams(), id, nullptr);
    if (pos)
        *pos = at;
    return at >= 0 ? DB_teamAt(at) : nullptr;
}

uint8_t *findGroupRec(uint32_t id, int *pos = nullptr)
{
    const int at = DB_findRecord(groups(), id, nullptr);
    if (pos)
        *pos = at;
    return at >= 0 ? DB_groupAt(at) : nullptr;
}

int groupNameIndex(const uint8_t *g) { return (int)bits(bytes::getLE32(g + 4), 12, 20); }
void setGroupNameIndex(uint8_t *g, int i) { bytes::putLE32(g + 4, put(bytes::getLE32(g + 4), 12, 20, (uint32_t)i)); }
// The field could say 255, so it is capped at the number of places a record has; loops over the
// children rely on that.
int groupChildCount(const uint8_t *g) { return std::min<int>((int)bits(bytes::getLE32(g + 4), 4, 8), GROUP_MAX_CHILDREN); }

int teamNameIndex(const uint8_t *t) { return bytes::getLE16(t + 4); }

// Removes a custom string of a pool and lowers every later index held by
// the records of a table (name index read and written by the callbacks).
template <typename Get, typename Set>
bool deleteCustomName(DbTable *pool, int index, DbTable *table, Get get, Set set)
{
    // Strings below imageCount belong to the image and are refused here, as is an index past the
    // end.
    if (!pool->records || index < pool->imageCount || index >= pool->count)
        return false;
    if (!DB_poolDelete(pool->records, index))
        return false;
    pool->count = DB_poolCount(pool->records);
    if (pool->changedCount > 0)
        pool->changedCount--;
    // Strings behind the removed one have moved down: after deleting 120, a record naming 125 must
    // name 124. A record that still names 120 is left as it is, so the caller has to delete that
    // record or point it elsewhere.
    for (int i = 0; i < table->count; i++) {
        uint8_t *r = DB_recordAt(table, i);
        const int v = get(r);
        if (v > index)
            set(r, v - 1);
    }
    return true;
}

bool deleteGroupName(int index)
{
    return deleteCustomName(groupNames(), index, groups(), groupNameIndex, setGroupNameIndex);
}

bool deleteTeamName(int index)
{
    return deleteCustomName(teamNames(), index, teams(), teamNameIndex,
                            [](uint8_t *r, int v) { bytes::putLE16(r + 4, (uint16_t)v); });
}

// Appends a string to a pool within its custom capacity; its index or -1.
int appendName(DbTable *pool, const char16_t *s, int chars)
{
    // The pool's changedCount is the number of custom strings in use, and the limit on it is
    // separate from the limit on changed records.
    if (!pool->records || pool->changedCount >= pool->customCapacity)
        return -1;
    // The string is copied so that a terminator can follow it whatever stands after chars.
    // DB_poolAdd takes bytes with the terminator included: the 4 characters of "none" make 10.
    std::vector<char16_t> buf(s, s + chars);
    buf.push_back(0);
    if (!DB_poolReserve(pool->records, 1) || !DB_poolAdd(pool->records, buf.data(), 2 * (chars + 1)))
        return -1;
    pool->count = DB_poolCount(pool->records);
    pool->changedCount++;
    // A new string goes to the end of the pool, so its index is the last one.
    return pool->count - 1;
}

uint32_t nextFreeId(int table, uint32_t base) { return DB_nextFreeId(table, base); }

// at is set only when the player is found, so read it only after a true result.
bool teamListsPlayer(const uint8_t *t, uint32_t player, int *at = nullptr)
{
    const int n = DB_teamSquadCount(t);
    for (int i = 0; i < n; i++)
        if (bytes::getLE16(t + TEAMREC_SQUAD + 4 * i) == player) {
            if (at)
                *at = i;
            return true;
        }
    return false;
}

// A group of groups holds group ids in the same places, and one of those could equal the team's
// id; such groups are ruled out first.
bool groupListsTeam(const uint8_t *g, uint32_t team)
{
    if (bits(bytes::getLE32(g + 4), 0, 1))
        return false;
    const int n = groupChildCount(g);
    for (int c = 0; c < n; c++)
        if (bytes::getLE16(g + 8 + 2 * c) == team)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Edit states

int DB_editState(int table, const uint8_t *rec)
{
    // A null record reads as untouched, so callers that must tell the two apart test the pointer
    // themselves.
    if (!rec)
        return 0;
    switch (table) {
    case DBT_GROUP: case DBT_GROUP_RESET: return (int)bits(bytes::getLE32(rec + 4), 2, 2);
    case DBT_TEAM: case DBT_TEAM_RESET: return (int)bits(bytes::getLE32(rec + 20), 0, 2);
    case DBT_PLAYER: case DBT_PLAYER_RESET: return (int)bits(bytes::getLE32(rec + 4), 24, 2);
    default: return 0;
    }
}

void DB_setEditState(int table, uint8_t *rec, int state)
{
    if (!rec)
        return;
    // The reset tables, which DB_editState can read, are left out here: their copies are what a
    // revert goes back to.
    switch (table) {
    case DBT_GROUP: bytes::putLE32(rec + 4, put(bytes::getLE32(rec + 4), 2, 2, (uint32_t)state)); break;
    case DBT_TEAM: bytes::putLE32(rec + 20, put(bytes::getLE32(rec + 20), 0, 2, (uint32_t)state)); break;
    case DBT_PLAYER: bytes::putLE32(rec + 4, put(bytes::getLE32(rec + 4), 24, 2, (uint32_t)state)); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Groups

int DB_getGroup(GroupInfo *info, uint32_t id)
{
    const uint8_t *g = findGroupRec(id);
    if (!g)
        return 0;
    // With a null info this merely tells whether the group exists.
    if (!info)
        return 1;
    std::memset(info, 0, sizeof *info);
    const uint32_t packed = bytes::getLE32(g + 4);
    info->id = bytes::getLE16(g);
    info->word = bytes::getLE16(g + 2);
    info->childrenAreGroups = (uint8_t)bits(packed, 0, 1);
    info->flag = (uint8_t)bits(packed, 1, 1);
    info->editState = (uint8_t)bits(packed, 2, 2);
    info->childCount = (uint8_t)groupChildCount(g);
    info->nameIndex = (uint16_t)bits(packed, 12, 20);
    for (int c = 0; c < info->childCount; c++)
        info->children[c] = bytes::getLE16(g + 8 + 2 * c);
    DB_copyName(info->name, DB_groupNameAt(info->nameIndex), 32);
    return 1;
}

// Writes a group back and turns an image record into a changed one. What can fail, the room and
// the name, comes before the first write to the record, so a result of 0 leaves the record as it
// was. info should come from DB_getGroup, because its id and nameIndex are used as given.
int DB_setGroup(GroupInfo *info, uint32_t id)
{
    DbTable *t = groups();
    uint8_t *g = findGroupRec(id);
    if (!g || !info)
        return 0;
    int state = DB_editState(DBT_GROUP, g);
    // A first change uses up one of the limited changed records; later changes to the same group
    // do not.
    if (state == 0 && t->changedCount >= t->customCapacity)
        return 0;
    info->name[31] = 0;
    const int chars = DB_nameLength(info->name);
    DbTable *pool = groupNames();
    if (state == 1 || state == 2) {
        // The record already has its own string, so that one is overwritten and no custom string
        // is used up.
        if (!pool->records || !DB_poolReplace(pool->records, info->nameIndex, info->name, 2 * (chars + 1)))
            return 0;
    } else {
        // The image's string must survive for a later reset, so the first change appends a new
        // string and points the record to it.
        const int at = appendName(pool, info->name, chars);
        if (at < 0)
            return 0;
        info->nameIndex = (uint16_t)at;
        state = 1;
        t->changedCount++;
    }
    info->editState = (uint8_t)state;
    info->childCount = (uint8_t)std::min<int>(info->childCount, GROUP_MAX_CHILDREN);
    bytes::putLE16(g, (uint16_t)info->id);
    bytes::putLE16(g + 2, info->word);
    uint32_t packed = 0;
    packed = put(packed, 0, 1, info->childrenAreGroups ? 1 : 0);
    packed = put(packed, 1, 1, info->flag ? 1 : 0);
    packed = put(packed, 2, 2, (uint32_t)state);
    packed = put(packed, 4, 8, info->childCount);
    packed = put(packed, 12, 20, info->nameIndex);
    bytes::putLE32(g + 4, packed);
    // The whole child array is written and places behind the count are zeroed, so removed children
    // leave nothing behind.
    for (int c = 0; c < GROUP_MAX_CHILDREN; c++)
        bytes::putLE16(g + 8 + 2 * c, c < info->childCount ? info->children[c] : 0);
    return 1;
}

// Adds an empty group named "none" and returns its content in info. An id of 0 asks for the next
// free one. Room for the record and for its name is checked before anything is changed.
int DB_createGroup(GroupInfo *info, uint32_t id)
{
    DbTable *t = groups();
    DbTable *pool = groupNames();
    if (!info || !t->records || t->changedCount >= t->customCapacity || pool->changedCount >= pool->customCapacity ||
        t->count >= t->capacity)
        return 0;
    if (id == 0)
        id = nextFreeId(DBT_GROUP, DB_GROUP_ID_BASE);
    // Ids are stored in 16 bits and 0xFFFF is not given out; an id already in the table is
    // refused.
    if (id == 0 || id >= 0xFFFF || DB_findRecord(t, id, nullptr) >= 0)
        return 0;
    const int nameAt = appendName(pool, u"none", 4);
    if (nameAt < 0)
        return 0;
    const int at = DB_insertRecord(t, id);
    if (at < 0) {
        // The string was appended first, so a failed insertion has to take it out again or it
        // would hold a custom place with no owner.
        deleteGroupName(nameAt);
        return 0;
    }
    uint8_t *g = DB_groupAt(at);
    bytes::putLE16(g, (uint16_t)id);
    // Edit state 2 marks the group as created; the other bits stay 0, which means no children and
    // no flag.
    uint32_t packed = put(0, 2, 2, 2);
    bytes::putLE32(g + 4, put(packed, 12, 20, (uint32_t)nameAt));
    t->changedCount++;
    std::memset(info, 0, sizeof *info);
    DB_getGroup(info, id);
    return 1;
}

// Gives up a group's custom string and points the record to the string at its own table position,
// which is where an image group finds its name. Answers 0 when there is no custom string to give
// up.
int DB_dropGroupName(uint32_t id)
{
    int pos;
    uint8_t *g = findGroupRec(id, &pos);
    if (!g)
        return 0;
    const int state = DB_editState(DBT_GROUP, g);
    const int index = groupNameIndex(g);
    if (state == 0 || (state == 1 && index == pos) || index < groupNames()->imageCount)
        return 0;
    if (!deleteGroupName(index))
        return 0;
    // Has to follow the deletion, which lowers larger indices but leaves the removed one in its
    // record.
    setGroupNameIndex(g, pos);
    return 1;
}

// Undoes the changes to a group: an image group gets its image content back, a created one
// disappears. An unknown or untouched group counts as done and gives 1.
int DB_resetGroup(uint32_t id)
{
    int pos;
    uint8_t *g = findGroupRec(id, &pos);
    if (!g || DB_editState(DBT_GROUP, g) == 0)
        return 1;
    // Read before the revert, which overwrites or deletes the record and with it the only note of
    // which string it used.
    const int oldName = groupNameIndex(g);
    int index, resetIndex;
    if (!DB_revertRecord(DBT_GROUP, DBT_GROUP_RESET, id, &index, &resetIndex)) {
        // No image copy: only the name goes back to the image's.
        if (oldName == pos)
            return 1;
        setGroupNameIndex(g, pos);
    }
    // The string goes last, when the record no longer refers to it. An index below imageCount is
    // one of the image's strings and stays.
    if (oldName >= groupNames()->imageCount)
        deleteGroupName(oldName);
    return 1;
}

// Refuses a full group, a group of groups, an unknown team and a team already listed. The change
// goes through DB_setGroup, so it marks the group as changed and fails when there is no room for
// another changed record.
int DB_addTeamToGroup(uint32_t group, uint32_t team)
{
    GroupInfo info;
    if (!DB_getGroup(&info, group) || info.childrenAreGroups || info.childCount >= GROUP_MAX_CHILDREN ||
        !findTeamRec(team))
        return 0;
    for (int c = 0; c < info.childCount; c++)
        if (info.children[c] == team)
            return 0;
    info.children[info.childCount++] = (uint16_t)team;
    return DB_setGroup(&info, group);
}

int DB_removeTeamFromGroup(uint32_t group, uint32_t team)
{
    GroupInfo info;
    if (!DB_getGroup(&info, group) || info.childrenAreGroups)
        return 0;
    for (int c = 0; c < info.childCount; c++) {
        if (info.children[c] != team)
            continue;
        // Keeps the remaining teams in order: with 4 children and c = 1, two ids move up and the
        // fourth place is cleared.
        std::memmove(&info.children[c], &info.children[c + 1], sizeof(uint16_t) * (size_t)(info.childCount - c - 1));
        info.children[--info.childCount] = 0;
        return DB_setGroup(&info, group);
    }
    return 0;
}

namespace {

// Appends the sub-groups of a group, depth first; a visit limit keeps a
// group that lists itself (directly or not) from recursing for ever.
void appendSubGroups(uint32_t id, int depth)
{
    // A sub-group is appended before its own sub-groups. A group that holds teams ends the descent
    // and adds nothing below itself.
    const uint8_t *g = findGroupRec(id);
    if (!g || depth > 16 || !bits(bytes::getLE32(g + 4), 0, 1))
        return;
    const int n = groupChildCount(g);
    for (int c = 0; c < n; c++) {
        const uint32_t child = bytes::getLE16(g + 8 + 2 * c);
        if (!DB_listAppend(DB_table(DBT_SORT_GROUP), child))
            return;
        appendSubGroups(child, depth + 1);
    }
}

// Starts the list afresh, then collects ids in table order until the list is full. The test is a
// plain function pointer, so the lambdas passed in cannot capture anything.
int listGroupsWhere(bool (*keep)(const uint8_t *))
{
    DbTable *list = DB_table(DBT_SORT_GROUP);
    list->count = 0;
    for (int i = 0; i < groups()->count; i++) {
        const uint8_t *g = DB_groupAt(i);
        if (keep(g) && !DB_listAppend(list, bytes::getLE16(g)))
            break;
    }
    return list->count;
}

} // namespace

int DB_listSubGroups(uint32_t id)
{
    // Adds to the list without clearing it, so several groups can be gathered by calling it in
    // turn. The result is the length of the whole list, not the number added.
    appendSubGroups(id, 0);
    return DB_table(DBT_SORT_GROUP)->count;
}

int DB_listGroups(uint32_t id)
{
    // Id 0 stands for all groups, in table order; any other id starts an empty list with the
    // groups below it, not with the group itself.
    if (id == 0)
        return listGroupsWhere([](const uint8_t *) { return true; });
    DB_table(DBT_SORT_GROUP)->count = 0;
    return DB_listSubGroups(id);
}

int DB_listFlaggedGroups()
{
    return listGroupsWhere([](const uint8_t *g) { return bits(bytes::getLE32(g + 4), 1, 1) != 0; });
}

int DB_listUserGroups()
{
    return listGroupsWhere([](const uint8_t *g) { return DB_editState(DBT_GROUP, g) == 2; });
}

// ---------------------------------------------------------------------------
// Teams

int DB_teamSquadCount(const uint8_t *rec)
{
    // Six bits can say up to 63, so the count is capped to keep loops inside the squad entries. A
    // null record has none.
    return rec ? std::min<int>((int)bits(bytes::getLE32(rec + 12), 8, 6), TEAM_MAX_SQUAD) : 0;
}

void DB_setTeamSquadCount(uint8_t *rec, int count)
{
    // Clamped at both ends, since a negative count would otherwise wrap to a large one in its six
    // bits.
    bytes::putLE32(rec + 12, put(bytes::getLE32(rec + 12), 8, 6, (uint32_t)std::clamp(count, 0, (int)TEAM_MAX_SQUAD)));
}

int DB_teamPosition(uint32_t id) { return id ? DB_findRecord(teams(), id, nullptr) : -1; }

// Unpacks a team and adds what is computed from its lineup: ratings, value and balance. It reads
// the players listed and the pending transfers at each call, so it costs far more than a record
// lookup; with a null info it merely tests that the team exists.
int DB_getTeam(TeamInfo *info, uint32_t id, uint32_t sheetMode)
{
    int pos;
    const uint8_t *t = findTeamRec(id, &pos);
    if (!t)
        return 0;
    if (!info)
        return 1;
    std::memset(info, 0, sizeof *info);
    info->id = info->idCopy = bytes::getLE16(t);
    info->byteA = t[2];
    info->nameIndex = bytes::getLE16(t + 4);
    info->word = bytes::getLE16(t + 6);
    // Word 2 is shared: money takes the low 24 bits and the nation the top byte, which is byte 11
    // of the record.
    info->money = word(t, 2) & 0xFFFFFF;
    info->nation = t[11];
    info->editState = (uint8_t)DB_editState(DBT_TEAM, t);
    for (const AttrField &f : kTeamAttrs)
        info->attr[f.attr] = (uint8_t)bits(word(t, f.word), f.lo, f.width);

    // The sheet has to be built before the players can be listed, and the figures below follow
    // that lineup, not the squad entries of the record.
    TEAMSHEET_build(info, sheetMode);
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = std::min(TEAMSHEET_listPlayers(&info->sheet, listed, 0), (int)TEAM_MAX_SQUAD);
    info->attr[TEAMATTR_SQUAD_SIZE] = (uint8_t)n;
    int32_t sum[4] = {0, 0, 0, 0};
    int32_t value = 0;
    for (int i = 0; i < n; i++) {
        PlayerInfo p;
        // A listed player who cannot be read adds nothing but still counts in n, so he lowers the
        // averages.
        if (!DB_getPlayer(&p, listed[i].player))
            continue;
        const uint8_t *s = p.skills;
        value += (int32_t)p.value;
        // Each of the four sums weighs its skills to a total of 4, for example 1 + 1 + 2 here, so
        // the resulting ratings share one scale.
        sum[0] += s[2] + s[7] + 2 * s[0];
        sum[1] += 4 * s[1];
        sum[2] += 2 * (s[6] + s[2]);
        sum[3] += s[5] + s[8] + 2 * s[4];
    }
    if (n > 0) {
        int total = 0;
        for (int j = 0; j < 4; j++) {
            // Adding half of n rounds to the nearest whole number: a sum of 1010 over 20 players
            // gives 1020 / 20 = 51. The overall rating below does the same, so a total of 203
            // gives 205 / 4 = 51.
            info->attr[j] = (uint8_t)((sum[j] + n / 2) / n);
            total += info->attr[j];
        }
        info->attr[4] = (uint8_t)((total + 2) / 4);
    }
    info->squadValue = value;
    info->worth = (int32_t)info->money + value;
    info->balance = (uint32_t)((int32_t)info->money + DB_transferBalance(id));

    const int state = info->editState;
    char16_t parts[DB_TEAM_NAME_BUFFER];
    // An untouched team finds its name at its own table position; a changed or created one uses
    // the index stored in its record.
    DB_unpackTeamName(state == 1 || state == 2 ? info->nameIndex : pos, parts);
    // The parts follow the layout DB_setTeamName writes: 5, 14 and 21 characters, each with a
    // closing unit, starting at 1, 7 and 22. The lengths passed here include the terminator.
    DB_copyName(info->abbreviation, parts + 1, 6);
    DB_copyName(info->shortName, parts + 7, 15);
    DB_copyName(info->name, parts + 22, 22);
    DB_copyName(info->name2, parts + 22, 22);
    return 1;
}

// Stores one text as three names in a single pool string. With append set a new string is taken
// even for an edited team; otherwise an edited team's string is replaced in place. On success
// info->nameIndex names the string, but writing it to the record is left to the caller.
int DB_setTeamName(TeamInfo *info, uint32_t, const char16_t *text, int append)
{
    if (!info || !text)
        return 0;
    char16_t entry[5 + 1 + 14 + 1 + 21 + 1];
    int n = 0;
    const int len = DB_nameLength(text);
    // The text is cut to each limit in turn, with 0xFFFF between the parts and 0 at the end. A
    // text of 7 characters gives parts of 5, 7 and 7, which is 22 units with the closing ones.
    for (int limit : {5, 14, 21}) {
        for (int i = 0; i < std::min(len, limit); i++)
            entry[n++] = text[i];
        entry[n++] = limit == 21 ? 0 : 0xFFFF;
    }
    DbTable *pool = teamNames();
    if ((info->editState == 1 || info->editState == 2) && !append) {
        return pool->records && DB_poolReplace(pool->records, info->nameIndex, entry, 2 * n) ? 1 : 0;
    }
    // n counts the final 0, which appendName adds itself, so one unit less is passed.
    const int at = appendName(pool, entry, n - 1);
    if (at < 0)
        return 0;
    info->nameIndex = (uint16_t)at;
    return 1;
}

// Writes money, name and kit attributes of a team back. Values over their limits are lowered in
// info itself, so the caller sees what was stored. Squad, nation and the attributes storedAttr
// leaves out are not written.
int DB_setTeam(TeamInfo *info, uint32_t id)
{
    DbTable *t = teams();
    uint8_t *rec = findTeamRec(id);
    if (!rec || !info)
        return 0;
    info->money = std::min<uint32_t>(info->money, TEAM_MAX_MONEY);
    for (int a = 0; a < TEAM_ATTRS; a++)
        if (storedAttr(a) && a != 31)
            info->attr[a] = (uint8_t)std::min<int>(info->attr[a], attrMax(a));
    // A first change needs room among the changed records before its name
    // takes a custom string.
    int state = DB_editState(DBT_TEAM, rec);
    if (state == 0 && t->changedCount >= t->customCapacity)
        return 0;
    // DB_setTeamName picks between replacing and appending by this field. It is taken from the
    // record, because an outdated state in info could overwrite a string that belongs to the
    // image.
    info->editState = (uint8_t)state;
    info->name[21] = 0;
    // Comes before any write to the record, so a full name pool leaves the team unchanged.
    if (!DB_setTeamName(info, id, info->name, 0))
        return 0;
    if (state == 0) {
        state = 1;
        t->changedCount++;
    }
    info->editState = (uint8_t)state;
    bytes::putLE16(rec, (uint16_t)id);
    bytes::putLE16(rec + 4, info->nameIndex);
    // The top byte of the word is the nation and is carried over.
    setWord(rec, 2, (word(rec, 2) & 0xFF000000u) | (info->money & 0xFFFFFF));
    DB_setEditState(DBT_TEAM, rec, state);
    for (const AttrField &f : kTeamAttrs)
        if (storedAttr(f.attr))
            setWord(rec, f.word, put(word(rec, f.word), f.lo, f.width, info->attr[f.attr]));
    return 1;
}

// Adds a team with the name "none" and a few starting values, then reads it back into info. An id
// of 0 asks for the next free one. As with groups, the name is taken first and given back when the
// insertion fails.
int DB_createTeam(TeamInfo *info, uint32_t id)
{
    DbTable *t = teams();
    if (!info || !t->records || t->changedCount >= t->customCapacity || t->count >= t->capacity)
        return 0;
    if (id == 0)
        id = nextFreeId(DBT_TEAM, DB_TEAM_ID_BASE);
    if (id == 0 || id >= 0xFFFF || DB_findRecord(t, id, nullptr) >= 0)
        return 0;
    std::memset(info, 0, sizeof *info);
    info->id = (uint16_t)id;
    info->editState = 2;
    // append is set because the team has no string of its own yet: nameIndex is still 0 and a
    // replacement would overwrite string 0 of the pool.
    if (!DB_setTeamName(info, id, u"none", 1))
        return 0;
    const int at = DB_insertRecord(t, id);
    if (at < 0) {
        deleteTeamName(info->nameIndex);
        return 0;
    }
    uint8_t *rec = DB_teamAt(at);
    bytes::putLE16(rec, (uint16_t)id);
    bytes::putLE16(rec + 4, info->nameIndex);
    DB_setEditState(DBT_TEAM, rec, 2);
    t->changedCount++;
    // Sets money to 10000; the top byte, the nation, becomes 0.
    setWord(rec, 2, 10000);
    // Through kTeamAttrs this is attr 7 set to 1, and the next line sets attr 18 to 2.
    setWord(rec, 3, put(word(rec, 3), 6, 1, 1));
    setWord(rec, 6, put(word(rec, 6), 29, 3, 2));
    // Bits 5-8, which are attr 8, keep the value from the inserted record; the rest of the word is
    // replaced.
    setWord(rec, 7, (0x508A740Au & ~(0xFu << 5)) | (word(rec, 7) & (0xFu << 5)));
    DB_getTeam(info, id, 0);
    return 1;
}

// The counterpart of DB_dropGroupName. It finds the string through the record, so it must run
// while the record still exists.
int DB_dropTeamName(uint32_t id)
{
    int pos;
    uint8_t *t = findTeamRec(id, &pos);
    if (!t)
        return 0;
    const int state = DB_editState(DBT_TEAM, t);
    const int index = teamNameIndex(t);
    if (state == 0 || (state == 1 && index == pos) || index < teamNames()->imageCount)
        return 0;
    if (!deleteTeamName(index))
        return 0;
    bytes::putLE16(t + 4, (uint16_t)pos);
    return 1;
}

// Takes a team out of the changed and created groups and fills its place with a random untouched
// team. Untouched groups keep it. The result counts the places filled, not the removals.
int DB_replaceTeamInGroups(uint32_t team)
{
    DbTable *g = groups();
    int replaced = 0;
    for (int i = 0; i < g->count; i++) {
        const uint8_t *rec = DB_groupAt(i);
        const int state = DB_editState(DBT_GROUP, rec);
        if ((state != 1 && state != 2) || !groupListsTeam(rec, team))
            continue;
        const uint32_t groupId = bytes::getLE16(rec);
        if (!DB_removeTeamFromGroup(groupId, team))
            continue;
        // Draw among the unedited teams that the group does not list yet;
        // with none left the group simply keeps one team fewer.
        rec = DB_groupAt(i);
        std::vector<uint16_t> candidates;
        for (int k = 0; k < teams()->count; k++) {
            const uint8_t *t = DB_teamAt(k);
            const uint16_t tid = bytes::getLE16(t);
            // The team itself is excluded by id because it has just left the group and may be
            // untouched again after a reset.
            if (tid != team && DB_editState(DBT_TEAM, t) == 0 && !groupListsTeam(rec, tid))
                candidates.push_back(tid);
        }
        if (!candidates.empty() &&
            DB_addTeamToGroup(groupId, candidates[RNG_next() % (uint32_t)candidates.size()]))
            replaced++;
    }
    return replaced;
}

// Undoes the changes to a team or deletes a created one, then replaces it in edited groups. An
// unknown team gives 0, unlike DB_resetGroup.
int DB_resetTeam(uint32_t id)
{
    int pos;
    uint8_t *t = findTeamRec(id, &pos);
    if (!t)
        return 0;
    if (DB_editState(DBT_TEAM, t) == 0)
        return 1;
    // Noted before the revert for the same reason as with groups: afterwards the record may be
    // gone or hold another index.
    const int oldName = teamNameIndex(t);
    int index, resetIndex;
    if (!DB_revertRecord(DBT_TEAM, DBT_TEAM_RESET, id, &index, &resetIndex)) {
        if (oldName != pos) {
            bytes::putLE16(t + 4, (uint16_t)pos);
            if (oldName >= teamNames()->imageCount)
                deleteTeamName(oldName);
        }
    } else if (oldName >= teamNames()->imageCount) {
        // By now no record uses the string; removing it lowers the larger indices in the remaining
        // teams.
        deleteTeamName(oldName);
    }
    DB_replaceTeamInGroups(id);
    return 1;
}

// Writes to the squad record directly, which is allowed for created teams only; other teams change
// through pending transfers. An unknown player, one already listed or a full squad gives 0.
int DB_addToSquad(uint32_t team, uint32_t player)
{
    uint8_t *t = findTeamRec(team);
    if (!t || DB_editState(DBT_TEAM, t) != 2 || !DB_getPlayer(nullptr, player) || teamListsPlayer(t, player))
        return 0;
    const int n = DB_teamSquadCount(t);
    if (n >= TEAM_MAX_SQUAD)
        return 0;
    uint8_t *e = t + TEAMREC_SQUAD + 4 * n;
    bytes::putLE16(e, (uint16_t)player);
    // Shirt and slot of the new entry start at 0.
    e[2] = e[3] = 0;
    DB_setTeamSquadCount(t, n + 1);
    return 1;
}

// The reverse of DB_addToSquad with the same restriction to created teams. It has no lower limit,
// so a squad may fall below TRANSFER_MIN_SQUAD.
int DB_removeFromSquad(uint32_t team, uint32_t player)
{
    uint8_t *t = findTeamRec(team);
    int at;
    // The order of the tests matters: at is set by the last one, so it holds a place once none of
    // them has returned.
    if (!t || DB_editState(DBT_TEAM, t) != 2 || !DB_getPlayer(nullptr, player) || !teamListsPlayer(t, player, &at))
        return 0;
    const int n = DB_teamSquadCount(t);
    uint8_t *sq = t + TEAMREC_SQUAD;
    std::memmove(sq + 4 * at, sq + 4 * (at + 1), (size_t)(n - at - 1) * 4);
    std::memset(sq + 4 * (n - 1), 0, 4);
    DB_setTeamSquadCount(t, n - 1);
    return 1;
}

namespace {

// Descends through groups of groups and appends the teams at the bottom. A team reached by two
// paths is appended twice, and the depth limit ends groups that contain themselves.
void appendGroupTeams(uint32_t group, int depth)
{
    const uint8_t *g = findGroupRec(group);
    if (!g || depth > 16)
        return;
    const bool ofGroups = bits(bytes::getLE32(g + 4), 0, 1) != 0;
    const int n = groupChildCount(g);
    for (int c = 0; c < n; c++) {
        const uint32_t child = bytes::getLE16(g + 8 + 2 * c);
        if (ofGroups)
            appendGroupTeams(child, depth + 1);
        else if (!DB_listAppend(DB_table(DBT_SORT_TEAM), child))
            return;
    }
}

bool anyGroupLists(uint32_t team)
{
    for (int i = 0; i < groups()->count; i++)
        if (groupListsTeam(DB_groupAt(i), team))
            return true;
    return false;
}

} // namespace

int DB_listGroupTeams(uint32_t group)
{
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    appendGroupTeams(group, 0);
    return list->count;
}

int DB_listUserTeams()
{
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    for (int i = 0; i < teams()->count; i++) {
        const uint8_t *t = DB_teamAt(i);
        // The append runs only for created teams, so the loop stops when the list is full and not
        // at a team it passes over.
        if (DB_editState(DBT_TEAM, t) == 2 && !DB_listAppend(list, bytes::getLE16(t)))
            break;
    }
    return list->count;
}

int DB_listUngroupedUserTeams()
{
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    for (int i = 0; i < teams()->count; i++) {
        const uint8_t *t = DB_teamAt(i);
        const uint16_t id = bytes::getLE16(t);
        // The group scan is the costly test, so it runs only for created teams.
        if (DB_editState(DBT_TEAM, t) == 2 && !anyGroupLists(id) && !DB_listAppend(list, id))
            break;
    }
    return list->count;
}

// ---------------------------------------------------------------------------
// Temporary match teams

namespace {
// The teams the two temporary match teams were copied from.
uint32_t cloneSources[2];
} // namespace

uint32_t DB_matchTeamSource(uint32_t id)
{
    // Gives the real team behind a temporary one and returns other ids unchanged. The answer stays
    // the same after DB_dropMatchTeams, until the next cloning overwrites it.
    if ((id == 6001 || id == 6002) && cloneSources[id - 6001])
        return cloneSources[id - 6001];
    return id;
}

// Copies two teams into temporary created teams with ids 6001 and 6002, with name, squad and
// sheet. The result is 1 only when both were made. After a failure one copy may still exist; the
// outputs tell which, as a team that was not made gives 0.
int DB_cloneMatchTeams(uint32_t teamA, uint32_t teamB, uint32_t *outA, uint32_t *outB)
{
    const uint32_t sources[2] = {teamA, teamB};
    const uint32_t clones[2] = {6001, 6002};
    cloneSources[0] = teamA;
    cloneSources[1] = teamB;
    uint32_t *outs[2] = {outA, outB};
    int made = 0;
    for (int k = 0; k < 2; k++) {
        if (outs[k])
            *outs[k] = 0;
        TeamInfo src, clone;
        if (!DB_getTeam(&src, sources[k], 0))
            continue;
        // A copy left from an earlier match is a created team, so resetting it deletes it and
        // frees its id.
        if (findTeamRec(clones[k]))
            DB_resetTeam(clones[k]);
        if (!DB_createTeam(&clone, clones[k]))
            continue;
        // Looked up after the creation, because inserting the new record may have moved the
        // source.
        const uint8_t *srcRec = findTeamRec(sources[k]);
        uint8_t *rec = findTeamRec(clones[k]);
        if (!srcRec || !rec)
            continue;
        // The record copy below brings the source's name index along. The clone's own index is put
        // back afterwards, so that the two teams do not share a string.
        const uint16_t cloneName = bytes::getLE16(rec + 4);
        std::memcpy(rec, srcRec, DB_TEAM_REC_SIZE);
        bytes::putLE16(rec, (uint16_t)clones[k]);
        bytes::putLE16(rec + 4, cloneName);
        DB_setEditState(DBT_TEAM, rec, 2);
        TeamInfo copy = src;
        copy.id = copy.idCopy = (uint16_t)clones[k];
        copy.nameIndex = cloneName;
        copy.editState = 2;
        DB_setTeam(&copy, clones[k]);
        rec = findTeamRec(clones[k]);
        LineupEntry listed[SHEET_MAX_CANDIDATES];
        const int n = std::min(TEAMSHEET_listPlayers(&src.sheet, listed, 0), (int)TEAM_MAX_SQUAD);
        // The squad is rewritten from the source's lineup, so the clone holds the players listed
        // now, with their shirts and slots, and not the source's raw squad entries.
        std::memset(rec + TEAMREC_SQUAD, 0, 4 * TEAM_MAX_SQUAD);
        for (int i = 0; i < n; i++) {
            uint8_t *e = rec + TEAMREC_SQUAD + 4 * i;
            bytes::putLE16(e, listed[i].player);
            e[2] = listed[i].shirt;
            e[3] = (uint8_t)listed[i].slot;
        }
        DB_setTeamSquadCount(rec, n);
        const int srcPos = DB_teamPosition(sources[k]);
        // An untouched source has its name at its table position, as in DB_getTeam.
        const int srcName = DB_editState(DBT_TEAM, srcRec) ? teamNameIndex(srcRec) : srcPos;
        DbTable *pool = teamNames();
        // DB_setTeam built the clone's three names from the long one. Copying the source's whole
        // string restores its own abbreviation and short name.
        const char16_t *s = DB_poolGet(pool->records, srcName);
        if (s)
            DB_poolReplace(pool->records, cloneName, s, DB_poolStringBytes(pool->records, srcName));
        TeamSheet sheet = src.sheet;
        // The sheet copy must carry the clone's id before it is stored under it.
        sheet.teamId = (uint16_t)clones[k];
        TEAMSHEET_store(&sheet, clones[k], 0);
        if (outs[k])
            *outs[k] = clones[k];
        made++;
    }
    return made == 2 ? 1 : 0;
}

int DB_dropMatchTeams(uint32_t cloneA, uint32_t cloneB)
{
    for (uint32_t c : {cloneA, cloneB}) {
        if (!c)
            continue;
        // The clone's manage record goes too, as deleting the team does not remove it. Ids of 0
        // are skipped, so the outputs of a partly failed cloning can be passed on.
        DB_removeRecord(DB_table(DBT_TEAM_MANAGE), c);
        DB_resetTeam(c);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Reverting and dropping

int DB_revertRecord(int table, int resetTable, uint32_t id, int *indexOut, int *resetIndexOut)
{
    // Both outputs start at -1, so a caller can tell an untouched record, which gives 1 with both
    // at -1, from one that was restored or deleted.
    if (indexOut)
        *indexOut = -1;
    if (resetIndexOut)
        *resetIndexOut = -1;
    DbTable *t = DB_table(table);
    DbTable *r = DB_table(resetTable);
    const int at = DB_findRecord(t, id, nullptr);
    if (!t || !r || at < 0)
        return 0;
    uint8_t *rec = DB_recordAt(t, at);
    const int state = DB_editState(table, rec);
    if (state == 1) {
        if (indexOut)
            *indexOut = at;
        const int rat = DB_findRecord(r, id, nullptr);
        if (rat < 0 || r->recordSize > t->recordSize)
            return 0;
        // Overwrites the whole record, edit state and name index included. Custom strings are not
        // handled here, which is why DB_resetGroup and DB_resetTeam note the index first and free
        // the string afterwards.
        std::memcpy(rec, r->records + (size_t)rat * (size_t)r->recordSize, (size_t)r->recordSize);
        if (resetIndexOut)
            *resetIndexOut = rat;
        if (t->changedCount > 0)
            t->changedCount--;
        return 1;
    }
    if (state == 2) {
        // A created record has no image copy to go back to, so reverting means deleting it. The
        // position returned is the one it had before.
        if (!DB_deleteRecord(t, id, 0))
            return 0;
        if (indexOut)
            *indexOut = at;
        if (t->changedCount > 0)
            t->changedCount--;
    }
    return 1;
}

// Restores the changed records of a table in place and leaves created ones alone, so positions do
// not shift. Their custom strings stay in the pool. Tables without edit states are not touched;
// the result is the record count.
int DB_revertTable(int table, int resetTable)
{
    DbTable *t = DB_table(table);
    DbTable *r = DB_table(resetTable);
    if (!t || !r || !t->records)
        return 0;
    if (table != DBT_GROUP && table != DBT_TEAM && table != DBT_PLAYER)
        return t->count;
    for (int i = 0; i < t->count; i++) {
        uint8_t *rec = DB_recordAt(t, i);
        if (DB_editState(table, rec) != 1)
            continue;
        const int rat = DB_findRecord(r, bytes::getLE16(rec), nullptr);
        if (rat < 0 || r->recordSize > t->recordSize)
            continue;
        std::memcpy(rec, r->records + (size_t)rat * (size_t)r->recordSize, (size_t)r->recordSize);
        if (t->changedCount > 0)
            t->changedCount--;
    }
    return t->count;
}

namespace {

// Created records carry the highest ids and so stand at the end; they are
// deleted (not cleared in place), which keeps the table sorted whatever
// their places.
void dropCreated(int table, int (*dropName)(uint32_t))
{
    // Walks backwards so that a deletion moves only records already seen.
    DbTable *t = DB_table(table);
    for (int i = t->count - 1; i >= 0; i--) {
        uint8_t *rec = DB_recordAt(t, i);
        if (DB_editState(table, rec) != 2)
            continue;
        const uint32_t id = bytes::getLE16(rec);
        if (dropName)
            dropName(id);
        if (!DB_deleteRecord(t, id, 0))
            continue;
        if (uint8_t *freed = DB_recordAt(t, t->count))
            std::memset(freed, 0, (size_t)t->recordSize);
        if (t->changedCount > 0)
            t->changedCount--;
    }
}

} // namespace

void DB_dropUserGroups() { dropCreated(DBT_GROUP, DB_dropGroupName); }
void DB_dropUserTeams() { dropCreated(DBT_TEAM, DB_dropTeamName); }

void DB_dropUserPlayers()
{
    // Players have no name callback; their custom names hang on the link table and are released
    // below.
    dropCreated(DBT_PLAYER, nullptr);
    DbTable *l = DB_table(DBT_PLAYER_NAME_LINK);
    // Links below imageCount belong to the image and stay. Going from the end down keeps the
    // remaining indices right if a link is taken out.
    for (int i = l->count - 1; i >= l->imageCount && i >= 0; i--) {
        uint8_t *link = DB_nameLinkAt(i);
        DB_dropPlayerName(link, i);
    }
}
