// Change deltas of the database tables.
#include "data/dbdelta.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbpool.h"
#include "data/dbteam.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// How a table's delta holds its entries.
enum Form { FORM_NONE, FORM_RECORDS, FORM_LINKS, FORM_POOL, FORM_BULK };

// Picks the entry layout by table index. Null and read-only tables get FORM_NONE, so the switch
// sees only writable tables. Records merge by id, links by position, pools as one block of
// strings, and the bulk tables are replaced whole.
Form formOf(int table)
{
    const DbTable *t = DB_table(table);
    if (!t || (t->flags & DBF_READONLY))
        return FORM_NONE;
    switch (table) {
    case DBT_GROUP: case DBT_TEAM: case DBT_PLAYER: return FORM_RECORDS;
    case DBT_PLAYER_NAME_LINK: return FORM_LINKS;
    case DBT_GROUP_NAME: case DBT_TEAM_NAME: case DBT_PLAYER_FIRST_NAME: case DBT_PLAYER_SECOND_NAME: return FORM_POOL;
    case DBT_TRANSFER: case DBT_TEAM_MANAGE: return FORM_BULK;
    default: return FORM_NONE;
    }
}

bool readOnly(const DbTable *t) { return !t || (t->flags & DBF_READONLY); }

uint8_t *at(DbTable *t, int i) { return t->records + (size_t)i * (size_t)t->recordSize; }

// Bits count up from the low end of each byte, as the mark lambda sets them: position 10 is bit 2
// of byte 1. The bit-plane form read in DB_applyDelta runs the other way.
bool marked(const uint8_t *bitmap, int i) { return (bitmap[i >> 3] >> (i & 7)) & 1; }

// The custom strings of a pool: its last changedCount strings.
int customStrings(const DbTable *t) { return std::clamp(t->changedCount, 0, DB_poolCount(t->records)); }

// Rounds header plus payload down to a multiple of 4 and then adds 4, so at least one padding byte
// follows: a sum of 30 gives 32, and a sum of 28 also gives 32.
int padded(int payload) { return ((int)DB_DELTA_HEADER_BYTES + payload) / 4 * 4 + 4; }

// Passes back a pointer to the given text without copying it. The false becomes the 0 that
// DB_checkDelta returns.
bool refuse(const char **why, const char *reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

// Counts the entries a delta of this table would hold and sets one bit per entry position. A null
// bitmap only counts, which is how DB_deltaSize uses it. byteCount receives the payload without
// header or padding. Pools set no bits and return 1 for their single block.
int DB_markChanged(int table, uint8_t *bitmap, int *byteCount)
{
    if (byteCount)
        *byteCount = 0;
    const Form form = formOf(table);
    DbTable *t = DB_table(table);
    if (form == FORM_NONE || !t->records)
        return 0;
    auto mark = [&](int i) {
        if (bitmap && i < (int)DB_DELTA_POSITIONS)
            bitmap[i >> 3] |= (uint8_t)(1u << (i & 7));
    };
    int n = 0;
    switch (form) {
    case FORM_RECORDS:
        // The scan stops once changedCount entries are found, so that count must be up to date: if
        // it is too low, later changed records are left out.
        for (int i = 0; i < t->count && i < (int)DB_DELTA_POSITIONS && n < t->changedCount; i++) {
            const int state = DB_editState(table, at(t, i));
            if (state == 1 || state == 2) {
                mark(i);
                n++;
            }
        }
        break;
    case FORM_LINKS:
        for (int i = 0; i < t->count && i < (int)DB_DELTA_POSITIONS && n < t->changedCount; i++)
            if (bytes::getLE16(at(t, i)) & DBLINK_USER) {
                mark(i);
                n++;
            }
        break;
    case FORM_POOL:
        // One block of the custom strings; none, no entry.
        if (customStrings(t) == 0)
            return 0;
        if (byteCount)
            *byteCount = DB_poolWriteDelta(t->records, customStrings(t), nullptr, 0);
        return 1;
    case FORM_BULK:
        // Bulk tables have no test for change; every record goes in, up to the number of positions
        // the bitmap can hold.
        n = std::min(t->count, (int)DB_DELTA_POSITIONS);
        for (int i = 0; i < n; i++)
            mark(i);
        break;
    default:
        break;
    }
    if (byteCount)
        *byteCount = n * t->deltaRecordSize;
    return n;
}

int DB_deltaSize(int table)
{
    const DbTable *t = DB_table(table);
    if (readOnly(t))
        return 0;
    int bytes = 0;
    DB_markChanged(table, nullptr, &bytes);
    return padded(bytes);
}

// Returns the bytes used, or 0 with out untouched when the table is read-only or room is below
// DB_deltaSize. The bitmap pass comes first because the header needs the entry count before any
// entry is written.
int DB_writeDelta(int table, uint8_t *out, int room)
{
    DbTable *t = DB_table(table);
    if (readOnly(t) || !out)
        return 0;
    const int size = DB_deltaSize(table);
    if (size > room)
        return 0;
    DB_commitTable(t);
    std::vector<uint8_t> bitmap(DB_DELTA_POSITIONS / 8, 0);
    int payload = 0;
    const int n = DB_markChanged(table, bitmap.data(), &payload);
    std::memset(out, 0, (size_t)size);
    // The low 24 bits hold the entry count and bits 24 to 29 the table index: 3 links of table 24
    // give 0x18000003. The next word is the group table's stamp, whichever table is written.
    bytes::putLE32(out, ((uint32_t)(table & 0x3F) << 24) | ((uint32_t)n & 0xFFFFFF));
    bytes::putLE32(out + 4, DB_table(DBT_GROUP)->stamp[0]);
    if (n == 0)
        return (int)DB_DELTA_HEADER_BYTES;
    uint8_t *e = out + DB_DELTA_HEADER_BYTES;
    switch (formOf(table)) {
    case FORM_POOL:
        DB_poolWriteDelta(t->records, customStrings(t), e, 1);
        break;
    case FORM_LINKS:
        for (int i = 0; i < t->count && i < (int)DB_DELTA_POSITIONS; i++)
            if (marked(bitmap.data(), i)) {
                // A link entry starts with its 16-bit position, because the merge finds links by
                // place and not by id. Position 300 is stored as bytes 2C 01, with the link's 6
                // bytes behind it.
                bytes::putLE16(e, (uint16_t)i);
                std::memcpy(e + 2, at(t, i), DB_NAME_LINK_SIZE);
                e += t->deltaRecordSize;
            }
        break;
    default:
        for (int i = 0; i < t->count && i < (int)DB_DELTA_POSITIONS; i++)
            if (marked(bitmap.data(), i)) {
                std::memcpy(e, at(t, i), (size_t)t->deltaRecordSize);
                e += t->deltaRecordSize;
            }
        break;
    }
    return padded(payload);
}

// Tests the whole delta without changing the table, so DB_applyDelta can copy without bounds
// checks of its own. why may be null.
int DB_checkDelta(int table, const uint8_t *delta, size_t size, const char **why)
{
    if (why)
        *why = "";
    const Form form = formOf(table);
    DbTable *t = DB_table(table);
    if (form == FORM_NONE || !t->records)
        return refuse(why, "no delta is kept for this table");
    if (!delta || size < DB_DELTA_HEADER_BYTES)
        return refuse(why, "shorter than its header");
    const uint32_t word = bytes::getLE32(delta);
    if (((word >> 24) & 0x3F) != (uint32_t)table || (word & 0x80000000u))
        return refuse(why, "the delta of another table");
    const uint32_t n = word & 0xFFFFFF;
    const bool bitplane = (word & DB_DELTA_BITPLANE) != 0;
    if (bitplane && form != FORM_BULK)
        return refuse(why, "a bit-plane delta for a merged table");
    const size_t room = size - DB_DELTA_HEADER_BYTES;
    const uint8_t *e = delta + DB_DELTA_HEADER_BYTES;
    switch (form) {
    case FORM_RECORDS: {
        const size_t rs = (size_t)t->deltaRecordSize;
        // Dividing the room avoids a product that could overflow. With 20-byte entries and 100
        // bytes of room, 5 entries pass and 6 are refused.
        if (n > room / rs)
            return refuse(why, "its entries run past its end");
        // Each entry is counted as a new change, even one that will overwrite a record already
        // changed, so this is an upper bound on the final count.
        if ((int64_t)t->changedCount + n > t->customCapacity)
            return refuse(why, "more changed records than the table keeps");
        // Created records are appended, and the binary search needs ascending ids. Each must
        // therefore exceed the last id in the table and those created before it: after 5003, a
        // 5004 passes but a second 5004 is refused.
        uint32_t lastId = t->count > 0 ? bytes::getLE16(at(t, t->count - 1)) : 0;
        int appended = 0;
        for (uint32_t k = 0; k < n; k++, e += rs) {
            const int state = DB_editState(table, e);
            const uint32_t id = bytes::getLE16(e);
            if (state == 2) {
                if (id <= lastId)
                    return refuse(why, "a created record out of id order");
                lastId = id;
                appended++;
            } else if (state != 1) {
                return refuse(why, "an entry that is not a changed record");
            }
        }
        if (t->count + appended > t->capacity)
            return refuse(why, "more records than the table holds");
        return 1;
    }
    case FORM_LINKS: {
        const size_t rs = (size_t)t->deltaRecordSize;
        if (n > room / rs)
            return refuse(why, "its entries run past its end");
        if ((int64_t)t->changedCount + n > t->customCapacity)
            return refuse(why, "more changed links than the table keeps");
        // Follows the growth the merge will cause, so that no gap can arise. With 100 links,
        // positions 100 and then 101 pass, but 102 straight after 100 is refused.
        int count = t->count;
        for (uint32_t k = 0; k < n; k++, e += rs) {
            const int position = bytes::getLE16(e);
            if (position >= t->capacity || position > count)
                return refuse(why, "a link position outside the table");
            if (position == count)
                count++;
        }
        return 1;
    }
    case FORM_POOL:
        if (n > 1)
            return refuse(why, "more than one name block");
        if (n == 1 && !DB_poolCheckDelta(e, room))
            return refuse(why, "a damaged name block");
        return 1;
    case FORM_BULK:
        if (n > (uint32_t)t->capacity)
            return refuse(why, "more records than the table holds");
        // Holds for both bulk forms, since bit planes only reorder the same n times recordSize
        // bytes.
        if ((size_t)n * (size_t)t->recordSize > room)
            return refuse(why, "its entries run past its end");
        return 1;
    default:
        return refuse(why, "no delta is kept for this table");
    }
}

// Nothing is altered unless the check passes. Bulk tables take the delta's count and contents,
// while the other forms merge into what is there and keep changedCount in step.
int DB_applyDelta(int table, const uint8_t *delta, size_t size)
{
    if (!DB_checkDelta(table, delta, size, nullptr))
        return 0;
    DbTable *t = DB_table(table);
    const uint32_t word = bytes::getLE32(delta);
    const int n = (int)(word & 0xFFFFFF);
    const uint8_t *e = delta + DB_DELTA_HEADER_BYTES;
    switch (formOf(table)) {
    case FORM_RECORDS: {
        const int rs = t->deltaRecordSize;
        for (int k = 0; k < n; k++, e += rs) {
            if (DB_editState(table, e) == 2) {
                std::memcpy(at(t, t->count), e, (size_t)rs);
                t->count++;
                t->changedCount++;
                continue;
            }
            const int i = DB_findRecord(t, bytes::getLE16(e), nullptr);
            if (i < 0)
                continue; // the image no longer has the record the user changed
            // Read before the copy overwrites the state. Only a record that was still unedited
            // raises changedCount; one changed earlier is already counted.
            const bool first = DB_editState(table, at(t, i)) == 0;
            std::memcpy(at(t, i), e, (size_t)rs);
            if (first)
                t->changedCount++;
        }
        break;
    }
    case FORM_LINKS:
        for (int k = 0; k < n; k++, e += t->deltaRecordSize) {
            const int position = bytes::getLE16(e);
            uint8_t *link = at(t, position);
            // A slot at or past count is not a live link, so its leftover flag must not be
            // counted. This too has to be read before the copy.
            const bool was = position < t->count && (bytes::getLE16(link) & DBLINK_USER);
            std::memcpy(link, e + 2, DB_NAME_LINK_SIZE);
            if (position >= t->count)
                t->count = position + 1;
            const bool is = (bytes::getLE16(link) & DBLINK_USER) != 0;
            // Adds the difference between new and old: a user link over an image link gives +1,
            // user over user 0, and an image link over a user link -1.
            t->changedCount += (is ? 1 : 0) - (was ? 1 : 0);
        }
        break;
    case FORM_POOL:
        if (n == 1) {
            // Limits the appended strings to the custom room left, never below zero. They must end
            // up last in the pool, because customStrings takes the last changedCount strings as
            // the custom ones.
            const int appended = DB_poolAppendDelta(t->records, e, std::max(0, t->customCapacity - t->changedCount));
            t->count = DB_poolCount(t->records);
            t->changedCount += appended;
        }
        break;
    case FORM_BULK: {
        const size_t rs = (size_t)t->recordSize;
        t->count = n;
        if (!(word & DB_DELTA_BITPLANE)) {
            if (n > 0)
                std::memcpy(t->records, e, (size_t)n * rs);
            break;
        }
        // One bit of every record in turn, bit 7 of byte 0 first; ORed in.
        size_t bit = 0;
        // Plane b holds bit b of every record. With 3 records, bit 9 of record 2 is stream bit
        // 9*3+2 = 29, mask 0x04 of byte 3, and lands in mask 0x40 of that record's byte 1. ORing
        // only sets bits, so those already set in the records stay set.
        for (size_t b = 0; b < rs * 8; b++)
            for (int r = 0; r < n; r++, bit++)
                if ((e[bit >> 3] >> (7 - (bit & 7))) & 1)
                    t->records[(size_t)r * rs + (b >> 3)] |= (uint8_t)(0x80u >> (b & 7));
        break;
    }
    default:
        break;
    }
    DB_commitTable(t);
    return 1;
}

// Returns a MEM_alloc block that the caller owns and frees with MEM_free, or null with size 0 on
// failure. size is the full block, padding included.
uint8_t *DB_saveTableDelta(int table, int *size)
{
    if (size)
        *size = 0;
    DbTable *t = DB_table(table);
    if (readOnly(t))
        return nullptr;
    DB_commitTable(t);
    const int bytes = DB_deltaSize(table);
    uint8_t *block = (uint8_t *)MEM_alloc("temp db", bytes, 0);
    if (!block)
        return nullptr;
    if (!DB_writeDelta(table, block, bytes)) {
        MEM_free(block);
        return nullptr;
    }
    if (size)
        *size = bytes;
    return block;
}

// Commits the table before merging, even if the delta is then refused. Returns 1 when it was
// applied, otherwise 0.
int DB_restoreTableDelta(int table, const uint8_t *delta, size_t size)
{
    DbTable *t = DB_table(table);
    if (readOnly(t))
        return 0;
    DB_commitTable(t);
    return DB_applyDelta(table, delta, size);
}

// Empties the bulk tables and drops user groups, teams and players before binding, and a failed
// bind does not bring them back. Both images are bound even if the first fails; the result is 1
// only when both succeed.
int DB_reload(const uint8_t *mainImage, size_t mainSize, const uint8_t *nameFile, size_t nameSize)
{
    DB_clearTable(DB_table(DBT_TRANSFER));
    DB_clearTable(DB_table(DBT_TEAM_MANAGE));
    DB_dropUserGroups();
    DB_dropUserTeams();
    DB_dropUserPlayers();
    const int main = DB_bindImage(mainImage, mainSize);
    const int names = DB_bindLangImage(nameFile, nameSize);
    return main && names ? 1 : 0;
}
