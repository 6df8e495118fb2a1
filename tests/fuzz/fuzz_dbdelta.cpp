// Random change deltas (they come back from user files and saved games)
// checked and applied to the tables they name, on freshly sized tables;
// then every table's delta is written again within its own size.
// fuzz-runs: 5000
#include "data/db.h"
#include "data/dbdelta.h"
#include "data/dbimage.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int tables[] = {DBT_TRANSFER,          DBT_TEAM_MANAGE, DBT_TEAM,       DBT_PLAYER,
                                 DBT_PLAYER_NAME_LINK,  DBT_PLAYER_FIRST_NAME,           DBT_PLAYER_SECOND_NAME,
                                 DBT_TEAM_NAME,         DBT_GROUP_NAME,  DBT_GROUP,      DBT_PLAYER_RESET};
    if (size < 1)
        return 0;
    DB_destroyHeap();
    DB_createHeap();
    for (const char *pool : {"group name", "team name", "player first name", "player second name"})
        DB_setPoolBytes(pool, 1 << 12);
    if (DB_sizeTables() <= 0)
        return 0;
    const int table = tables[data[0] % (sizeof tables / sizeof tables[0])];
    std::vector<uint8_t> delta(data + 1, data + size);
    // Mostly a delta of the table it is applied to, so that the entries are read.
    if ((data[0] & 0x80) && delta.size() >= 4)
        delta[3] = (uint8_t)((delta[3] & 0xC0) | (table & 0x3F));
    DB_checkDelta(table, delta.data(), delta.size(), nullptr);
    DB_applyDelta(table, delta.data(), delta.size());
    for (int t : tables) {
        std::vector<uint8_t> out((size_t)DB_deltaSize(t) + 1, 0);
        DB_writeDelta(t, out.data(), (int)out.size() - 1);
    }
    return 0;
}
