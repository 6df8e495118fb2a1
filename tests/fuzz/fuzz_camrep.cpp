// Replay camera files (camrep.dat) from outside: the check, then on what it
// accepts the script groups and every zone's items read back. Nothing may
// be read outside the image, which is kept as it was given.
// fuzz-runs: 20000
#include "fuzz_input.h"

#include "cmn/mem.h"
#include "presentation/chore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        MEM_init(4 << 20);
        started = true;
    }
    fuzz::Block b(data, size);
    if (CHORE_initSized(b.get(), b.size, 0) != 1)
        abort();
    int first = 0, second = 0;
    CHORE_getScriptGroups(&first, &second);
    if (first < 0 || second < 0)
        abort();
    int items[64];
    for (int zone = -1; zone <= 16; zone++) {
        const int n = CHORE_getZoneItems(zone, items, 64);
        if (n < 0 || n > 64)
            abort();
    }
    CHORE_purge();
    return 0;
}
