// Binding the database image files to the tables.
#include "data/dbimage.h"

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbpool.h"

#include <cstring>

namespace {

// Turns the main image and a language's name file into live tables. A parse step checks a whole
// file and yields only counts and pointers into the caller's memory; validation stops there,
// binding copies records and pools into the tables, and the reset views point straight at the file
// bytes. Binding the main image also renews the undo and source links between tables. Binding the
// name file compares its link count with the player count, so that count should already be set.
// The remaining functions size the pools and read team and group names back out of them.
struct Section {
    uint32_t count = 0;
    const uint8_t *records = nullptr;
};

// Filled by parseMain. The record pointers lead into the image, so they hold only as long as its
// memory does.
struct MainLayout {
    uint32_t stamp[2] = {0, 0};
    Section groups, teams, players;
};

struct LangLayout {
    uint32_t stamp[2] = {0, 0};
    const uint8_t *pools[4] = {};
    Section links;
};

// These three arrays and LangLayout::pools share one index, in which 2 is the first names and 3
// the second names. The link check in parseLang counts on that order.
const int kPoolTables[4] = {DBT_GROUP_NAME, DBT_TEAM_NAME, DBT_PLAYER_FIRST_NAME, DBT_PLAYER_SECOND_NAME};
const int kPoolUnits[4] = {DB_GROUP_NAME_UNIT, DB_TEAM_NAME_UNIT, DB_FIRST_NAME_UNIT, DB_SECOND_NAME_UNIT};
const int kPoolOffsets[4] = {DBLANG_GROUP_NAMES, DBLANG_TEAM_NAMES, DBLANG_FIRST_NAMES, DBLANG_SECOND_NAMES};

bool readSection(const uint8_t *image, size_t size, int field, uint32_t recordSize, uint32_t capacity,
                 uint32_t idLimit, Section *out, const char **why)
{
    const uint32_t off = bytes::getLE32(image + field);
    // The offset is compared first because the subtraction is unsigned and would wrap for an
    // offset beyond the end. The 8 bytes are the count word and one more word that is skipped.
    if (off > size || size - off < 8) {
        *why = "section offset outside the file";
        return false;
    }
    const uint32_t n = bytes::getLE32(image + off);
    if (n > capacity) {
        *why = "section holds more records than the table can take";
        return false;
    }
    // The product is taken in 64 bits, so a large count cannot wrap to a small size and pass.
    if ((uint64_t)n * recordSize > size - off - 8) {
        *why = "section runs past the end of the file";
        return false;
    }
    const uint8_t *recs = image + off + 8;
    uint32_t last = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t id = bytes::getLE16(recs + (size_t)i * recordSize);
        // Both 5, 5 and 7, 6 are refused. The limit keeps image ids below the base of the table;
        // for players that is where DB_createPlayer starts to look for a free id.
        if (id >= idLimit || (i > 0 && id <= last)) {
            *why = "record ids out of range or not in ascending order";
            return false;
        }
        last = id;
    }
    out->count = n;
    out->records = recs;
    return true;
}

bool parseMain(const uint8_t *image, size_t size, MainLayout *m, const char **why)
{
    const char *dummy;
    if (!why)
        why = &dummy;
    if (!image || size < DBIMAGE_HEADER_SIZE) {
        *why = "file too short for its header";
        return false;
    }
    m->stamp[0] = bytes::getLE32(image + DBIMAGE_STAMP1);
    m->stamp[1] = bytes::getLE32(image + DBIMAGE_STAMP2);
    // The chain stops at the first section that fails, so *why keeps the reason for that one.
    return readSection(image, size, DBIMAGE_GROUPS, DB_GROUP_REC_SIZE, DB_MAX_GROUPS, DB_GROUP_ID_BASE,
                       &m->groups, why) &&
           readSection(image, size, DBIMAGE_TEAMS, DB_TEAM_REC_SIZE, DB_MAX_TEAMS, DB_TEAM_ID_BASE, &m->teams,
                       why) &&
           readSection(image, size, DBIMAGE_PLAYERS, DB_PLAYER_REC_SIZE, DB_MAX_PLAYERS, DB_PLAYER_ID_BASE,
                       &m->players, why);
}

bool parseLang(const uint8_t *file, size_t size, LangLayout *l, const char **why)
{
    const char *dummy;
    if (!why)
        why = &dummy;
    if (!file || size < DBLANG_HEADER_SIZE) {
        *why = "file too short for its header";
        return false;
    }
    l->stamp[0] = bytes::getLE32(file + DBLANG_STAMP1);
    l->stamp[1] = bytes::getLE32(file + DBLANG_STAMP2);
    uint32_t poolCount[4];
    for (int p = 0; p < 4; p++) {
        const uint32_t off = bytes::getLE32(file + kPoolOffsets[p]);
        // Pool strings are read in place, so a pool starts on an even byte.
        if (off >= size || (off & 1) || !DB_poolValidate(file + off, size - off)) {
            *why = "damaged name pool";
            return false;
        }
        l->pools[p] = file + off;
        // Kept for the link check further down, which needs the sizes of the first-name and
        // second-name pools.
        poolCount[p] = (uint32_t)DB_poolCount(l->pools[p]);
    }
    const uint32_t off = bytes::getLE32(file + DBLANG_LINKS);
    if (off > size || size - off < 4) {
        *why = "name-link offset outside the file";
        return false;
    }
    const uint32_t n = bytes::getLE32(file + off);
    if (n > DB_MAX_PLAYERS) {
        *why = "more name links than the table can take";
        return false;
    }
    if ((uint64_t)n * DB_NAME_LINK_SIZE > size - off - 4) {
        *why = "name links run past the end of the file";
        return false;
    }
    const uint8_t *links = file + off + 4;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *k = links + (size_t)i * DB_NAME_LINK_SIZE;
        // The indexes of an empty slot are not used, so they are not held against the pools.
        if (bytes::getLE16(k) & DBLINK_EMPTY)
            continue;
        // The word at 2 is the first-name index and the word at 4 the second-name index. With 100
        // strings in a pool, 99 is the highest index that passes.
        if (bytes::getLE16(k + 2) >= poolCount[2] || bytes::getLE16(k + 4) >= poolCount[3]) {
            *why = "a name link names a string that is not in its pool";
            return false;
        }
    }
    l->links.count = n;
    l->links.records = links;
    return true;
}

void copySection(int index, const Section &s, const uint32_t stamp[2])
{
    // The caller must already know that the table has a block and room for s.count records;
    // nothing is tested here. The image becomes the baseline: imageCount equals count and no
    // change is counted.
    DbTable *t = DB_table(index);
    t->stamp[0] = stamp[0];
    t->stamp[1] = stamp[1];
    t->count = t->imageCount = (int32_t)s.count;
    t->changedCount = 0;
    if (s.count)
        std::memcpy(t->records, s.records, (size_t)s.count * (size_t)t->recordSize);
}

} // namespace

int DB_validateImage(const uint8_t *image, size_t size, const char **why)
{
    MainLayout m;
    return parseMain(image, size, &m, why) ? 1 : 0;
}

int DB_validateLangImage(const uint8_t *file, size_t size, const char **why)
{
    LangLayout l;
    return parseLang(file, size, &l, why) ? 1 : 0;
}

int DB_bindImage(const uint8_t *image, size_t size)
{
    MainLayout m;
    const char *why = "";
    if (!parseMain(image, size, &m, &why)) {
        PRINT_print(PRINT_ALERT, "DB: database image refused: %s\n", why);
        return 0;
    }
    const int tables[3] = {DBT_PLAYER, DBT_TEAM, DBT_GROUP};
    const uint32_t counts[3] = {m.players.count, m.teams.count, m.groups.count};
    // All three tables are checked before the first is copied, so a refusal does not leave a
    // mixture of old and new records.
    for (int k = 0; k < 3; k++) {
        DbTable *t = DB_table(tables[k]);
        if (!t->records || (int64_t)counts[k] > t->capacity) {
            PRINT_print(PRINT_ALERT, "DB: table \"%s\" is not sized for the database image\n", t->name);
            return 0;
        }
    }
    // Links from an earlier bind are dropped in every table, then set again below for the five
    // tables that use them.
    for (int i = 0; i < DBT_COUNT; i++) {
        DB_table(i)->undoTwin = nullptr;
        DB_table(i)->sourceTable = nullptr;
    }
    copySection(DBT_PLAYER, m.players, m.stamp);
    copySection(DBT_TEAM, m.teams, m.stamp);
    copySection(DBT_GROUP, m.groups, m.stamp);
    DB_table(DBT_TRANSFER)->undoTwin = DB_table(DBT_TRANSFER_UNDO);
    DB_table(DBT_TEAM_MANAGE)->undoTwin = DB_table(DBT_TEAM_MANAGE_UNDO);
    DB_table(DBT_SORT_PLAYER)->sourceTable = DB_table(DBT_PLAYER);
    DB_table(DBT_SORT_TEAM)->sourceTable = DB_table(DBT_TEAM);
    DB_table(DBT_SORT_GROUP)->sourceTable = DB_table(DBT_GROUP);
    return 1;
}

int DB_bindLangImage(const uint8_t *file, size_t size)
{
    LangLayout l;
    const char *why = "";
    if (!parseLang(file, size, &l, &why)) {
        PRINT_print(PRINT_ALERT, "DB: name file refused: %s\n", why);
        return 0;
    }
    DbTable *links = DB_table(DBT_PLAYER_NAME_LINK);
    // Measured against the block and not against the capacity, which is worked out anew further
    // down.
    if (!links->records || (int64_t)l.links.count * DB_NAME_LINK_SIZE > links->allocatedBytes) {
        PRINT_print(PRINT_ALERT, "DB: the name tables are not sized for the name file\n");
        return 0;
    }
    for (int p = 0; p < 4; p++) {
        DbTable *t = DB_table(kPoolTables[p]);
        uint8_t *pool = t->records;
        t->stamp[0] = l.stamp[0];
        t->stamp[1] = l.stamp[1];
        t->changedCount = 0;
        t->count = t->imageCount = 0;
        // Until its pool is loaded a name table is empty, with room for custom names only. A table
        // without a block, or a pool that does not fit, stays in this state while the bind goes on
        // and still returns 1.
        t->capacity = t->customCapacity;
        if (!pool)
            continue;
        DB_poolInit(pool, kPoolUnits[p], t->allocatedBytes);
        if (!DB_poolLoad(pool, l.pools[p])) {
            PRINT_print(PRINT_ALERT, "DB: pool \"%s\" does not fit its budget; its names are left out\n", t->name);
            continue;
        }
        t->count = t->imageCount = DB_poolCount(pool);
        t->capacity = t->count + t->customCapacity;
    }
    const int n = (int)l.links.count;
    const int maxSlots = links->allocatedBytes / DB_NAME_LINK_SIZE;
    links->count = links->imageCount = n;
    links->stamp[0] = l.stamp[0];
    links->stamp[1] = l.stamp[1];
    links->changedCount = 0;
    // Room for the file's links plus the custom ones, cut to what the block holds: 1000 links and
    // 50 custom ones in a block of 1020 slots give a capacity of 1020.
    links->capacity = n + links->customCapacity < maxSlots ? n + links->customCapacity : maxSlots;
    if (n)
        std::memcpy(links->records, l.links.records, (size_t)n * DB_NAME_LINK_SIZE);
    // The spare slots are overwritten as empty, so links of an earlier bind do not linger behind
    // the count.
    for (int i = n; i < links->capacity; i++) {
        uint8_t *k = links->records + (size_t)i * DB_NAME_LINK_SIZE;
        bytes::putLE16(k, DBLINK_EMPTY);
        bytes::putLE16(k + 2, 0);
        bytes::putLE16(k + 4, 0);
    }
    const int players = DB_table(DBT_PLAYER)->count;
    // Links are found by player position, so the counts should agree. A difference is only
    // reported here, but DB_createPlayer refuses to add anyone while it lasts.
    if (n != players)
        PRINT_print(PRINT_ALERT, "DB: the name file has %d name links for %d players\n", n, players);
    return 1;
}

void DB_bindResetTable(int index, int count, uint32_t stamp1, uint32_t stamp2, const uint8_t *records)
{
    DbTable *t = DB_table(index);
    if (!t)
        return;
    t->flags = DBF_READONLY;
    // A view has no room to grow, since its capacity is just the number of records in the file.
    t->capacity = t->count = t->imageCount = count;
    t->changedCount = 0;
    t->stamp[0] = stamp1;
    t->stamp[1] = stamp2;
    t->undoTwin = nullptr;
    t->sourceTable = nullptr;
    // The view never writes through the pointer: every modifying operation
    // refuses a read-only table.
    t->records = const_cast<uint8_t *>(records);
    // Right for tables of plain records; DB_bindResetTables puts another size in place for the
    // pools.
    t->allocatedBytes = count * t->recordSize;
}

void DB_unbindResetTable(int index)
{
    DbTable *t = DB_table(index);
    if (!t)
        return;
    t->flags = DBF_GENERAL_HEAP | DBF_READONLY;
    t->capacity = t->count = t->imageCount = t->changedCount = 0;
    t->allocatedBytes = 0;
    t->stamp[0] = t->stamp[1] = 0;
    t->undoTwin = t->sourceTable = nullptr;
    // Only the pointer is dropped. The bytes belong to whoever loaded the file, so nothing is
    // freed.
    t->records = nullptr;
}

int DB_bindResetTables(const uint8_t *image, size_t imageSize, const uint8_t *names, size_t namesSize)
{
    MainLayout m;
    LangLayout l;
    const char *why = "";
    // Both files are parsed before the first view is bound, so a refusal of either leaves the
    // views as they were.
    if (!parseMain(image, imageSize, &m, &why) || !parseLang(names, namesSize, &l, &why)) {
        PRINT_print(PRINT_ALERT, "DB: reset views not bound: %s\n", why);
        return 0;
    }
    // All eight views get the main image's stamp, the name views included; the stamp in the name
    // file is not used here.
    const uint32_t s1 = m.stamp[0], s2 = m.stamp[1];
    DB_bindResetTable(DBT_GROUP_RESET, (int)m.groups.count, s1, s2, m.groups.records);
    DB_bindResetTable(DBT_TEAM_RESET, (int)m.teams.count, s1, s2, m.teams.records);
    DB_bindResetTable(DBT_PLAYER_RESET, (int)m.players.count, s1, s2, m.players.records);
    DB_bindResetTable(DBT_GROUP_NAME_RESET, DB_poolCount(l.pools[0]), s1, s2, l.pools[0]);
    DB_bindResetTable(DBT_TEAM_NAME_RESET, DB_poolCount(l.pools[1]), s1, s2, l.pools[1]);
    DB_bindResetTable(DBT_PLAYER_FNAME_RESET, DB_poolCount(l.pools[2]), s1, s2, l.pools[2]);
    DB_bindResetTable(DBT_PLAYER_SNAME_RESET, DB_poolCount(l.pools[3]), s1, s2, l.pools[3]);
    DB_bindResetTable(DBT_PLAYER_NAME_LINK_RESET, (int)l.links.count, s1, s2, l.links.records);
    // A pool view's block is the pool image itself, not count records.
    for (int p = 0; p < 4; p++) {
        static const int views[4] = {DBT_GROUP_NAME_RESET, DBT_TEAM_NAME_RESET, DBT_PLAYER_FNAME_RESET,
                                     DBT_PLAYER_SNAME_RESET};
        DB_table(views[p])->allocatedBytes = (int32_t)DB_poolField(l.pools[p], DBPOOL_LIMIT);
    }
    return 1;
}

void DB_unbindResetTables()
{
    // Relies on the reset tables having adjoining indexes with these two at the ends. A table
    // numbered between them would be unbound too.
    for (int i = DBT_GROUP_RESET; i <= DBT_PLAYER_SNAME_RESET; i++)
        DB_unbindResetTable(i);
}

uint32_t DB_poolImageSize(const uint8_t *file, size_t size, const char *poolName)
{
    LangLayout l;
    // The whole file is parsed, so damage anywhere in it gives 0 even if the requested pool itself
    // is sound.
    if (!poolName || !parseLang(file, size, &l, nullptr))
        return 0;
    for (int p = 0; p < 4; p++)
        if (std::strcmp(DB_table(kPoolTables[p])->name, poolName) == 0)
            return DB_poolField(l.pools[p], DBPOOL_LIMIT);
    return 0;
}

void DB_setPoolBytes(const char *poolName, int bytes)
{
    for (int p = 0; p < 4; p++) {
        DbTable *t = DB_table(kPoolTables[p]);
        // Only stores the budget; the pool's block is not resized here. An unknown or null name
        // changes nothing and is not reported.
        if (poolName && std::strcmp(t->name, poolName) == 0)
            t->poolBytes = bytes;
    }
}

const char16_t *DB_groupNameAt(int i) { return DB_poolGet(DB_table(DBT_GROUP_NAME)->records, i); }

namespace {

// Part k (0..2) of a team-name entry; the parts are separated by 0xFFFF.
const char16_t *teamNamePart(const char16_t *entry, int part, int *length)
{
    // Each round steps over one part and its separator. An entry with too few separators stops at
    // its terminator and gives an empty part.
    for (int k = 0; k < part; k++) {
        while (*entry && *entry != 0xFFFF)
            entry++;
        if (*entry == 0xFFFF)
            entry++;
    }
    // The part is neither copied nor terminated: an earlier part runs on into its separator, so
    // its caller needs the length. The third part of a three-part entry ends with the entry's own
    // terminator, so DB_teamFullNameAt can do without it.
    int n = 0;
    while (entry[n] && entry[n] != 0xFFFF)
        n++;
    if (length)
        *length = n;
    return entry;
}

} // namespace

const char16_t *DB_teamFullNameAt(int i)
{
    const char16_t *entry = DB_poolGet(DB_table(DBT_TEAM_NAME)->records, i);
    return entry ? teamNamePart(entry, 2, nullptr) : nullptr;
}

int DB_unpackTeamName(int index, char16_t *buffer)
{
    if (!buffer)
        return 0;
    // Cleared before the lookup, so an unknown index returns 0 with an empty buffer. The zeros
    // also end each of the three names.
    std::memset(buffer, 0, sizeof(char16_t) * DB_TEAM_NAME_BUFFER);
    const char16_t *entry = DB_poolGet(DB_table(DBT_TEAM_NAME)->records, index);
    if (!entry)
        return 0;
    // Start and size of each field in characters. They adjoin and fill the buffer: 1 + 6 = 7, 7 +
    // 15 = 22, 22 + 22 = 44.
    static const int at[3] = {1, 7, 22};
    static const int room[3] = {6, 15, 22};
    for (int p = 0; p < 3; p++) {
        int n = 0;
        const char16_t *s = teamNamePart(entry, p, &n);
        // One character of each field stays free for its terminator, so an abbreviation of 7
        // characters is cut to 5.
        if (n > room[p] - 1)
            n = room[p] - 1;
        std::memcpy(buffer + at[p], s, sizeof(char16_t) * (size_t)n);
        // The count word is the length after cutting, at most 21.
        if (p == 2)
            buffer[0] = (char16_t)n;
    }
    return 1;
}
