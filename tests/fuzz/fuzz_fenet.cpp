// What a peer sends the front end's multiplayer services: name blocks,
// version records and settings records. The first byte chooses the reader;
// every reader stays inside its input and its fields, and a settings record
// is applied whole with the local settings kept, or not at all.
#include "frontend/fenet.h"
#include "netplay/netplay.h"
#include "shell/options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 3;
    // The rest in a buffer of its own size, so that any read past it is seen.
    std::vector<uint8_t> in(data + 1, data + size);
    const int length = (int)in.size();
    if (which == 0) {
        uint8_t entries[NETPLAY_NAMES_TABLE_BYTES];
        const int n = NETPLAY_parseNames(in.data(), length, entries);
        check(n >= -1 && n <= NETPLAY_MACHINES);
        check(n < 0 || n <= (length - NETPLAY_NAMES_HEADER) / NETPLAY_ENTRY_BYTES);
        for (int i = 0; i < NETPLAY_MACHINES && n >= 0; i++) {
            const uint8_t *e = entries + i * NETPLAY_ENTRY_BYTES;
            check(e[48] == 0 && e[49] == 0 && e[69] == 0);
        }
    } else if (which == 1) {
        FenetVersion v;
        if (FENET_parseVersion(in.data(), length, &v)) {
            check(v.length >= 0 && v.length <= FENET_VERSION_TEXT && v.length <= length - FENET_VERSION_HEADER);
            uint8_t wire[FENET_VERSION_HEADER + FENET_VERSION_TEXT];
            const int n = FENET_packVersion(&v, wire, (int)sizeof wire);
            FenetVersion back;
            check(n == FENET_VERSION_HEADER + v.length && FENET_parseVersion(wire, n, &back) == 1);
            check(FENET_versionsAgree(&v, &back) == 1);
        }
    } else {
        static GameOptions base;
        static bool ready = false;
        if (!ready) {
            OPTIONS_init();
            OPTIONS_setDefaults(&base, 0);
            ready = true;
        }
        // Short inputs overlay the defaults, with the magic word most of the time.
        GameOptions host = base;
        if (!in.empty())
            std::memcpy(host.bytes, in.data(), in.size() < sizeof host.bytes ? in.size() : sizeof host.bytes);
        if (data[0] & 4)
            std::memcpy(host.bytes + OPT_MAGIC, "OVAK", 4);
        GameOptions mine = base;
        const int r = FENET_applyHostSettings(&mine, host.bytes, OPTIONS_RECORD_SIZE);
        check(r >= -1 && r <= 1);
        if (r != 1) {
            check(std::memcmp(&mine, &base, sizeof mine) == 0);
        } else {
            GameOptions checked = mine;
            check(OPTIONS_validate(&checked) == 0);
            check(OPTIONS_getLanguage(&mine) == OPTIONS_getLanguage(&base));
            check(OPTIONS_getMusicVolume(&mine) == OPTIONS_getMusicVolume(&base));
        }
    }
    return 0;
}
