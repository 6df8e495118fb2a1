// Random database images, name files and language text files through their
// checks; whatever passes is bound and read.
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbpool.h"
#include "data/text.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The first byte picks one of three readers (image, name file, language text) by its remainder mod
// 3, and the remaining bytes are the file. Each case runs the check first and reads back only if
// it passes; the tables are set up once and stay for later inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The lambda runs on the first input only. If the tables could not be sized, ready stays false
    // and every input is skipped.
    static bool ready = [] {
        DB_createHeap();
        for (const char *pool : {"group name", "team name", "player first name", "player second name"})
            DB_setPoolBytes(pool, 1 << 14);
        return DB_sizeTables() > 0;
    }();
    if (!ready || size < 1)
        return 0;
    // Files are loaded into blocks aligned like the allocator's.
    std::vector<uint64_t> block((size - 1 + 7) / 8 + 1);
    // Storage is whole 8-byte words plus one: 9 file bytes take 3 words, and an empty file still
    // has a valid pointer.
    uint8_t *img = reinterpret_cast<uint8_t *>(block.data());
    std::memcpy(img, data + 1, size - 1);
    const size_t n = size - 1;
    switch (data[0] % 3) {
    case 0:
        if (DB_bindImage(img, n)) {
            PlayerInfo p;
            DbTable *players = DB_table(DBT_PLAYER);
            for (int i = 0; i < players->count && i < 16; i++)
                DB_unpackPlayerRecord(DB_playerAt(i), &p);
        }
        break;
    case 1:
        // The result is dropped; the call is made for its reads of unchecked bytes.
        DB_poolImageSize(img, n, "player second name");
        if (DB_bindLangImage(img, n)) {
            PlayerName name;
            for (int i = 0; i < DB_table(DBT_PLAYER_NAME_LINK)->count && i < 16; i++)
                DB_unpackPlayerName(i, &name);
            char16_t team[DB_TEAM_NAME_BUFFER];
            for (int i = 0; i < 4; i++) {
                DB_unpackTeamName(i, team);
                DB_groupNameAt(i);
            }
        }
        break;
    default:
        if (TEXT_validateLoc(img, n, nullptr))
            for (int id = -1; id < 40; id++) {
                const char16_t *s = TEXT_findString(img, n, id);
                while (s && *s)
                    s++;
            }
        break;
    }
    return 0;
}
