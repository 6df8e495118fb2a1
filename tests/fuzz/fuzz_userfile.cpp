// Input bytes as the user's files give them to the user-file layer: a
// settings buffer applied whole (its checksums made to match on request, so
// that the regions and sections behind them are read), a database snapshot
// and a single change delta, on freshly sized tables.
// fuzz-runs: 3000
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbdelta.h"
#include "data/dbimage.h"
#include "data/feio.h"
#include "shell/options.h"
#include "tournament/tm.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void matchChecksums(std::vector<uint8_t> &buffer)
{
    uint8_t *h = buffer.data() + (FEIO_AT_HEADER - FEIO_SETTINGS_OFFSET);
    bytes::putLE32(h + 4, FEIO_MAGIC);
    bytes::putLE32(h, MEM_crc16(h + 4, FEIO_HEADER_BYTES - 4));
    uint8_t *o = buffer.data() + (FEIO_AT_OPTIONS - FEIO_SETTINGS_OFFSET);
    bytes::putLE32(o + 4, FEIO_MAGIC);
    bytes::putLE32(o, 0);
    bytes::putLE32(o, MEM_crc16(o, FEIO_OPTIONS_BYTES));
    uint8_t *area = buffer.data() + (FEIO_AT_DB_EDITS - FEIO_SETTINGS_OFFSET);
    for (int i = 0; i < FEIO_DB_SECTIONS; i++) {
        uint8_t *section = area + FEIO_sectionOffset(1 << i);
        bytes::putLE32(section + 4, FEIO_SNAPSHOT_MAGIC);
        bytes::putLE32(section + 8, FEIO_SNAPSHOT_VERSION);
        bytes::putLE32(section, MEM_crc16(section + 4, FEIO_sectionSize(1 << i) - 4));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        FEIO_init();
        started = true;
    }
    if (size < 1)
        return 0;
    DB_destroyHeap();
    DB_createHeap();
    for (const char *pool : {"group name", "team name", "player first name", "player second name"})
        DB_setPoolBytes(pool, 1 << 12);
    if (DB_sizeTables() <= 0)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> body(data + 1, data + size);
    switch (mode & 3) {
    case 0: {
        // A settings buffer: the bytes at the start of the edit area (where
        // the sections lie), the rest zero.
        std::vector<uint8_t> buffer(FEIO_SETTINGS_BYTES, 0);
        const size_t at = (mode & 0x40) ? 0 : FEIO_AT_DB_EDITS - FEIO_SETTINGS_OFFSET;
        if (!body.empty())
            std::memcpy(buffer.data() + at, body.data(), std::min(body.size(), buffer.size() - at));
        if (mode & 0x10)
            matchChecksums(buffer);
        FEIO_applySettings(buffer.data());
        break;
    }
    case 1:
        FEIO_applyDbSnapshot(body.data(), body.size(), (mode & 0x80) ? FEIO_DB_ALL : (mode >> 2) & FEIO_DB_ALL);
        break;
    case 2: {
        const int table = FEIO_sectionTable(1 << ((mode >> 2) % FEIO_DB_SECTIONS));
        DB_applyDelta(table, body.data(), body.size());
        break;
    }
    default: {
        std::vector<uint8_t> area(FEIO_EDIT_AREA_BYTES, 0);
        if (!body.empty())
            std::memcpy(area.data(), body.data(), std::min(body.size(), area.size()));
        FEIO_applyDbSections(FEIO_DB_ALL, area.data());
        break;
    }
    }
    // Whatever was applied can be written out again within its sections.
    std::vector<uint8_t> area(FEIO_EDIT_AREA_BYTES, 0);
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        FEIO_snapshotDbSectionInto(area.data(), 1 << i);
    return 0;
}
