// Random "team manage" records (they come back from user files and saved
// games) unpacked and run through the automatic line-up with random
// candidates; random demo state files through their check.
#include "data/db.h"
#include "data/dbdemo.h"
#include "data/dbimage.h"
#include "data/teamsheet.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

// The first byte steers the run: bit 0 set sends the rest to the demo state check, otherwise bits
// 1 to 3 become the line-up's last argument. The bytes after it fill one record, and what remains
// becomes candidates of four bytes each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first call and kept, so later inputs share the same tables.
    static bool ready = [] {
        DB_createHeap();
        for (const char *pool : {"group name", "team name", "player first name", "player second name"})
            DB_setPoolBytes(pool, 1 << 12);
        return DB_sizeTables() > 0;
    }();
    if (!ready || size < 1)
        return 0;
    if (data[0] & 1) {
        DB_loadDemoState(data + 1, size - 1, nullptr);
        return 0;
    }
    uint8_t rec[DB_TEAM_MANAGE_REC_SIZE] = {};
    // A short input leaves the record's tail zero.
    std::memcpy(rec, data + 1, size - 1 < sizeof rec ? size - 1 : sizeof rec);
    TeamSheet sheet{};
    TEAMSHEET_unpack(rec, &sheet);
    LineupCandidate cand[SHEET_MAX_CANDIDATES] = {};
    const uint8_t *rest = data + 1 + sizeof rec;
    size_t left = size - 1 > sizeof rec ? size - 1 - sizeof rec : 0;
    int n = 0;
    while (left >= 4 && n < SHEET_MAX_CANDIDATES) {
        // The player number is little-endian: bytes 34 12 give 0x1234.
        cand[n++] = {(uint16_t)(rest[0] | rest[1] << 8), rest[2], rest[3]};
        rest += 4;
        left -= 4;
    }
    TEAMSHEET_autoLineup(&sheet, cand, n, data[0] & 0x0E);
    uint8_t out[DB_TEAM_MANAGE_REC_SIZE];
    TEAMSHEET_pack(&sheet, out);
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    TEAMSHEET_listPlayers(&sheet, listed, 0);
    // The modulo pairs the last candidate with the first; with n at 0 the loop never divides.
    for (int i = 0; i < n; i++)
        TEAMSHEET_applySwap(&sheet, cand[i].player, cand[(i + 1) % n].player, 0);
    return 0;
}
