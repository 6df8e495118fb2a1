// Settings records from outside (settings files, saved games, peers): any
// image loads into a record whose choices and derived values are in range,
// and every accessor stays inside the record.
#include "shell/options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Short inputs overlay a record of defaults, so that every input counts.
    static GameOptions base;
    static bool ready = false;
    if (!ready) {
        OPTIONS_init();
        OPTIONS_setDefaults(&base, 0);
        ready = true;
    }
    GameOptions image = base;
    std::memcpy(image.bytes, data, size < sizeof image.bytes ? size : sizeof image.bytes);

    GameOptions r{};
    check(OPTIONS_load(&r, image.bytes, (int)sizeof image.bytes) == 1);
    check(OPTIONS_validate(&r) == 0);
    int minutes = OPTIONS_getHalfMinutes(&r);
    check(minutes == 2 || minutes == 4 || minutes == 6 || minutes == 8 || minutes == 10 || minutes == 20 ||
          minutes == 45);
    int subs = OPTIONS_getMaxSubstitutions(&r);
    check(subs == 3 || subs == 5 || subs == 99);
    check(OPTIONS_getMatchWeather(&r) == 0 || OPTIONS_getMatchWeather(&r) == 1);
    check(OPTIONS_getMatchTimeOfDay(&r) == 0 || OPTIONS_getMatchTimeOfDay(&r) == 1);
    check(OPTIONS_getMatchStadium(&r) >= 0 && OPTIONS_getMatchStadium(&r) <= 4);
    check(OPTIONS_getStrictnessPercent(&r) >= 0 && OPTIONS_getStrictnessPercent(&r) <= 100);
    check(OPTIONS_getModeClass(&r) >= 0 && OPTIONS_getModeClass(&r) <= 7);
    check(OPTIONS_getEffectiveSfxMix(&r) >= 0 && OPTIONS_getEffectiveSfxMix(&r) <= 3);
    for (int device = 0; device < OPTIONS_MAP_DEVICES; device++) {
        char name[OPTIONS_MAP_NAME_SIZE + 1];
        check(OPTIONS_getDeviceName(&r, device, name, (int)sizeof name) == 1);
        check(std::strlen(name) < OPTIONS_MAP_NAME_SIZE + 1);
        OPTIONS_matchDeviceName(name, "Pad (USB)");
        for (int i = 0; i < OPTIONS_MAP_CELLS; i++) {
            int cell = OPTIONS_getButtonCell(&r, device, i);
            check(cell >= -1 && cell <= 16);
        }
    }

    // The image as the current copy: defaults rebuild its key pairs from it.
    *OPTIONS_getCurrent() = image;
    OPTIONS_setDefaults(&r, size ? data[0] | (size > 1 ? data[1] << 8 : 0) : 0);
    return 0;
}
