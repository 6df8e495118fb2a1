// The database edit sections of the user-file layer: snapshots of the
// change deltas and the fixed-size sections of the settings.
#include "data/feio.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbdelta.h"
#include "data/dbteam.h"

#include <cstring>

namespace {

// One fixed part of the edit area. Its size is the room for a whole snapshot, header included, not
// just for the table's delta, so the largest delta it can hold is smaller than this figure.
struct Section {
    int table;
    int size;
    int offset; // in the edit area
};

// In flag order: flag 0x001 << i is section i.
const Section kSections[FEIO_DB_SECTIONS] = {
    {DBT_TRANSFER, 2472, 0},
    {DBT_TEAM_MANAGE, 5584, 2472},
    {DBT_TEAM, 11232, 8056},
    {DBT_PLAYER, 13352, 19288},
    {DBT_PLAYER_NAME_LINK, 5384, 32640},
    {DBT_PLAYER_FIRST_NAME, 19992, 38024},
    {DBT_PLAYER_SECOND_NAME, 22648, 58016},
    {DBT_TEAM_NAME, 5776, 80664},
    {DBT_GROUP_NAME, 532, 86440},
    {DBT_GROUP, 1432, 86972},
};
// Only the last row is tied to the area here. The other offsets are running sums kept by hand:
// 2472 + 5584 = 8056 for the third section, so resizing one section moves all those after it.
static_assert(86972 + 1432 == FEIO_EDIT_AREA_BYTES, "the sections fill the edit area");

// Only an exact single bit matches: 0x008 gives 3, the player table, while 0 or a mask of two bits
// such as 0x003 gives -1.
int sectionIndex(int flag)
{
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        if (flag == 1 << i)
            return i;
    return -1;
}

// Returns false so that a check can set its reason and fail in one statement; in a function
// returning int that becomes 0. A caller that wants no reason passes null.
bool refuse(const char **why, const char *reason)
{
    if (why)
        *why = reason;
    return false;
}

// A missing section: its table back to what the files hold.
void resetTable(int table)
{
    DbTable *t = DB_table(table);
    switch (table) {
    case DBT_TRANSFER:
    case DBT_TEAM_MANAGE:
        DB_restoreFromUndo(t);
        DB_clearTable(t);
        DB_commitTable(t);
        break;
    case DBT_TEAM:
    case DBT_PLAYER:
    case DBT_GROUP: {
        // Pairs each table with its own revert kind. The case labels above let in just these three
        // tables, so exactly one row matches.
        static const int resets[3][2] = {{DBT_TEAM, DBT_TEAM_RESET}, {DBT_PLAYER, DBT_PLAYER_RESET},
                                         {DBT_GROUP, DBT_GROUP_RESET}};
        DB_restoreFromUndo(t);
        for (const auto &r : resets)
            if (r[0] == table)
                DB_revertTable(table, r[1]);
        // As in the files: the records the user created go too.
        if (table == DBT_TEAM)
            DB_dropUserTeams();
        else if (table == DBT_PLAYER)
            DB_dropUserPlayers();
        else
            DB_dropUserGroups();
        // The commit comes after both the revert and the removal of user records, so that it takes
        // in the two together.
        DB_commitTable(t);
        break;
    }
    default:
        break; // names are kept
    }
}

} // namespace

int FEIO_sectionTable(int flag)
{
    const int i = sectionIndex(flag);
    return i < 0 ? -1 : kSections[i].table;
}

int FEIO_sectionSize(int flag)
{
    const int i = sectionIndex(flag);
    return i < 0 ? -1 : kSections[i].size;
}

// Counted from the start of the edit area, so a caller holding the settings buffer must first move
// to where the edits begin.
int FEIO_sectionOffset(int flag)
{
    const int i = sectionIndex(flag);
    return i < 0 ? -1 : kSections[i].offset;
}

// Measures the chosen deltas, allocates once, then writes the header and the deltas in section
// order. The caller frees the block with MEM_free. Bits above the last section are ignored, so -1
// selects every section. On a failed allocation it returns null with the size left at 0.
uint8_t *FEIO_serialiseDb(int *size, int flags)
{
    if (size)
        *size = 0;
    int sizes[FEIO_DB_SECTIONS] = {};
    int total = FEIO_SNAPSHOT_HEADER;
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        if (flags & (1 << i)) {
            sizes[i] = DB_deltaSize(kSections[i].table);
            total += sizes[i];
        }
    uint8_t *block = (uint8_t *)MEM_alloc("DBTEMP", total, 0);
    if (!block)
        return nullptr;
    // The first four bytes are not written below and stay zero; a settings section later puts its
    // checksum there.
    std::memset(block, 0, (size_t)total);
    bytes::putLE32(block + 4, FEIO_SNAPSHOT_MAGIC);
    bytes::putLE32(block + 8, FEIO_SNAPSHOT_VERSION);
    bytes::putLE32(block + 12, (uint32_t)total);
    bytes::putLE32(block + 16, FEIO_SNAPSHOT_HEADER);
    int at = FEIO_SNAPSHOT_HEADER;
    for (int i = 0; i < FEIO_DB_SECTIONS; i++) {
        // Every section gets a size word, 0 when it was not chosen, so a reader can find any delta
        // by adding up the sizes before it. The size of section 3 is at byte 20 + 12 = 32.
        bytes::putLE32(block + 20 + 4 * i, (uint32_t)sizes[i]);
        if (sizes[i])
            DB_writeDelta(kSections[i].table, block + at, sizes[i]);
        at += sizes[i];
    }
    if (size)
        *size = total;
    return block;
}

// Returns 1 when the snapshot can be applied and 0 when not. The flags choose which deltas are
// also checked against their tables; with 0 just the header and the sizes are checked, which does
// not depend on what the database holds.
int FEIO_checkDbSnapshot(const uint8_t *snapshot, size_t size, int flags, const char **why)
{
    if (why)
        *why = "";
    if (!snapshot || size < FEIO_SNAPSHOT_HEADER)
        return refuse(why, "shorter than its header");
    if (bytes::getLE32(snapshot + 4) != FEIO_SNAPSHOT_MAGIC || bytes::getLE32(snapshot + 8) != FEIO_SNAPSHOT_VERSION)
        return refuse(why, "not a database snapshot (magic or version)");
    const uint32_t total = bytes::getLE32(snapshot + 12);
    // The total may be less than the given size, because a snapshot in a settings section is
    // followed by zero padding.
    if (bytes::getLE32(snapshot + 16) != FEIO_SNAPSHOT_HEADER || total > size || total < FEIO_SNAPSHOT_HEADER)
        return refuse(why, "its sizes do not fit it");
    uint64_t at = FEIO_SNAPSHOT_HEADER;
    for (int i = 0; i < FEIO_DB_SECTIONS; i++) {
        const uint32_t n = bytes::getLE32(snapshot + 20 + 4 * i);
        // The loop keeps at no greater than total, so the subtraction cannot wrap, and a huge size
        // cannot pass by overflowing a sum. With 40 bytes left, a size of 41 is refused.
        if (n > total - at)
            return refuse(why, "a table's delta runs past its end");
        if ((flags & (1 << i)) && n > 0 && !DB_checkDelta(kSections[i].table, snapshot + at, n, why))
            return false;
        at += n;
    }
    if (at != total)
        return refuse(why, "its sizes do not add up to its total");
    return 1;
}

// All the chosen deltas are checked before the first is applied, so a bad one late in the block
// does not leave the earlier tables changed.
int FEIO_applyDbSnapshot(const uint8_t *snapshot, size_t size, int flags)
{
    const char *why = "";
    if (!FEIO_checkDbSnapshot(snapshot, size, flags, &why)) {
        PRINT_print(PRINT_ALERT, "FEIO: a database snapshot is not applied: %s\n", why);
        return FEIO_BAD_DATA;
    }
    uint32_t at = FEIO_SNAPSHOT_HEADER;
    for (int i = 0; i < FEIO_DB_SECTIONS; i++) {
        const uint32_t n = bytes::getLE32(snapshot + 20 + 4 * i);
        if ((flags & (1 << i)) && n > 0)
            DB_applyDelta(kSections[i].table, snapshot + at, n);
        // Sections that were not chosen must be stepped over too, or the next delta would be read
        // from the wrong place.
        at += n;
    }
    return FEIO_OK;
}

// On success this returns the checksum it stored, not FEIO_OK. The area is not touched until the
// snapshot is known to fit.
int FEIO_snapshotDbSectionInto(uint8_t *area, int flag)
{
    const int i = sectionIndex(flag);
    if (i < 0 || !area)
        return FEIO_BAD_DATA;
    int size = 0;
    uint8_t *snapshot = FEIO_serialiseDb(&size, flag);
    if (!snapshot)
        return FEIO_CANNOT_WRITE;
    if (size > kSections[i].size) {
        PRINT_print(PRINT_ALERT, "FEIO: the changes of %s (%d bytes) do not fit their section of %d bytes\n",
                    DB_table(kSections[i].table)->name, size, kSections[i].size);
        MEM_free(snapshot);
        return FEIO_CANNOT_WRITE;
    }
    uint8_t *section = area + kSections[i].offset;
    // Clears what a longer earlier snapshot may have left behind the new one, as the checksum
    // covers the section to its end.
    std::memset(section, 0, (size_t)kSections[i].size);
    std::memcpy(section, snapshot, (size_t)size);
    MEM_free(snapshot);
    // The sum skips the word it is stored in: for the 532-byte section it covers the last 528
    // bytes.
    const unsigned short crc = MEM_crc16(section + 4, kSections[i].size - 4);
    bytes::putLE32(section, crc);
    return crc;
}

int FEIO_checkDbSection(const uint8_t *area, int flag, const char **why)
{
    if (why)
        *why = "";
    const int i = sectionIndex(flag);
    if (i < 0 || !area) {
        refuse(why, "no such section");
        return FEIO_BAD_DATA;
    }
    const uint8_t *section = area + kSections[i].offset;
    // Tested before the checksum so that a section never written is told apart from a damaged one:
    // FEIO_applyDbSections resets the table for the first and leaves it alone for the second.
    if (bytes::getLE32(section + 4) != FEIO_SNAPSHOT_MAGIC || bytes::getLE32(section + 8) != FEIO_SNAPSHOT_VERSION) {
        refuse(why, "never written (no snapshot magic)");
        return FEIO_BAD_DATA;
    }
    if (bytes::getLE32(section) != MEM_crc16(section + 4, kSections[i].size - 4)) {
        refuse(why, "damaged (checksum)");
        return FEIO_BAD_CHECKSUM;
    }
    return FEIO_OK;
}

int FEIO_applyDbSections(int flags, const uint8_t *area)
{
    int result = FEIO_OK;
    for (int i = 0; i < FEIO_DB_SECTIONS; i++) {
        const int flag = 1 << i;
        if (!(flags & flag))
            continue;
        const char *why = "";
        const int check = area ? FEIO_checkDbSection(area, flag, &why) : FEIO_BAD_DATA;
        const char *name = DB_table(kSections[i].table)->name;
        // Stops at once: this table is not reset, sections already applied stay applied, and later
        // ones are not looked at. A caller that wants the rest regardless passes one flag per
        // call, as restoreUserEdits does.
        if (check == FEIO_BAD_CHECKSUM) {
            PRINT_print(PRINT_ALERT, "FEIO: the section of %s is %s; it is not applied\n", name, why);
            return FEIO_BAD_CHECKSUM;
        }
        if (check != FEIO_OK) {
            resetTable(kSections[i].table);
            result = FEIO_BAD_DATA;
            continue;
        }
        const uint8_t *section = area + kSections[i].offset;
        // A good checksum shows only that the bytes are as written. This call still checks the
        // deltas against the table, and is given the whole section size, padding included.
        if (FEIO_applyDbSnapshot(section, (size_t)kSections[i].size, flag) != FEIO_OK) {
            PRINT_print(PRINT_ALERT, "FEIO: the section of %s holds a damaged snapshot; it is not applied\n", name);
            resetTable(kSections[i].table);
            result = FEIO_BAD_DATA;
            continue;
        }
        result = FEIO_OK;
    }
    return result;
}
