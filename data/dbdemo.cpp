// The demo state file: "team manage" and "player stats" records.
#include "data/dbdemo.h"

#include "cmn/bytes.h"
#include "data/db.h"

#include <cstring>

namespace {

// Packs the "team manage" and "player stats" tables into one byte block and replaces both tables
// from such a block. Writer and loader agree on a 16-byte header that ends in the two record
// counts, followed by the raw team records and then the statistics records. Loading finishes every
// check before it clears either table, so a refused block leaves both as they were.
DbTable *manage() { return DB_table(DBT_TEAM_MANAGE); }
DbTable *stats() { return DB_table(DBT_PLAYER_STATS); }

// Keys of n records of the given size must rise strictly (and, for the
// statistics, name a team): the tables are searched by them.
bool keysRise(const uint8_t *recs, uint32_t n, int size, bool statsKey)
{
    uint32_t last = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *r = recs + (size_t)i * (size_t)size;
        const uint32_t key = statsKey ? bytes::getLE32(r) : bytes::getLE16(r);
        // A statistics key holds the team in its upper 16 bits: 0x00000005 names none and is
        // refused, 0x00010005 passes. Equal neighbours fail as well as falling ones.
        if (key == 0 || (statsKey && (key >> 16) == 0) || (i > 0 && key <= last))
            return false;
        last = key;
    }
    return true;
}

} // namespace

int DB_demoStateSize()
{
    return DBDEMO_HEADER_SIZE + manage()->count * DB_TEAM_MANAGE_REC_SIZE + stats()->count * DB_STATS_REC_SIZE;
}

int DB_writeDemoState(uint8_t *out, int capacity)
{
    const int size = DB_demoStateSize();
    if (!out || capacity < size)
        return 0;
    bytes::putLE32(out, DBDEMO_MAGIC);
    bytes::putLE32(out + 4, DBDEMO_VERSION);
    bytes::putLE32(out + 8, (uint32_t)manage()->count);
    bytes::putLE32(out + 12, (uint32_t)stats()->count);
    const size_t m = (size_t)manage()->count * DB_TEAM_MANAGE_REC_SIZE;
    // m also fixes where the statistics begin, directly behind the team records, even when there
    // are none.
    if (m)
        std::memcpy(out + DBDEMO_HEADER_SIZE, manage()->records, m);
    if (stats()->count)
        std::memcpy(out + DBDEMO_HEADER_SIZE + m, stats()->records, (size_t)stats()->count * DB_STATS_REC_SIZE);
    return size;
}

int DB_loadDemoState(const uint8_t *data, size_t size, const char **why)
{
    const char *dummy;
    if (!why)
        why = &dummy;
    if (!data || size < DBDEMO_HEADER_SIZE || bytes::getLE32(data) != DBDEMO_MAGIC) {
        *why = "not a demo state file";
        return 0;
    }
    if (bytes::getLE32(data + 4) != DBDEMO_VERSION) {
        *why = "unknown version";
        return 0;
    }
    const uint32_t n = bytes::getLE32(data + 8), m = bytes::getLE32(data + 12);
    if (!manage()->records || !stats()->records || n > (uint32_t)manage()->capacity ||
        m > (uint32_t)stats()->capacity) {
        *why = "more records than the tables take";
        return 0;
    }
    // Summed in 64 bits so the products cannot wrap. The match must be exact, so trailing bytes
    // are refused just like missing ones.
    const uint64_t need = DBDEMO_HEADER_SIZE + (uint64_t)n * DB_TEAM_MANAGE_REC_SIZE + (uint64_t)m * DB_STATS_REC_SIZE;
    if (need != size) {
        *why = "the record counts do not match the file's size";
        return 0;
    }
    const uint8_t *teams = data + DBDEMO_HEADER_SIZE;
    const uint8_t *records = teams + (size_t)n * DB_TEAM_MANAGE_REC_SIZE;
    if (!keysRise(teams, n, DB_TEAM_MANAGE_REC_SIZE, false) || !keysRise(records, m, DB_STATS_REC_SIZE, true)) {
        *why = "record keys out of order";
        return 0;
    }
    // No return of 0 follows from here on, so the two tables are replaced together.
    DB_clearTable(manage());
    DB_clearTable(stats());
    if (n)
        std::memcpy(manage()->records, teams, (size_t)n * DB_TEAM_MANAGE_REC_SIZE);
    if (m)
        std::memcpy(stats()->records, records, (size_t)m * DB_STATS_REC_SIZE);
    manage()->count = (int)n;
    stats()->count = (int)m;
    return 1;
}
