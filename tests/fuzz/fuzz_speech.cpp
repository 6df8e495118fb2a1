// The speech tables from the input: the first two bytes give the size of a
// speech.inf image and the next four the size of its speech.str; the rest
// after the image is an offset table. An accepted speech.inf must place
// every take of every line inside speech.str, and an accepted offset table
// must give every value of every entry from inside the input.
// fuzz-runs: 20000
#include "sound/audspc.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    size_t infoSize = (size_t)(data[0] | data[1] << 8);
    const int64_t streamBytes = (int64_t)(data[2] | data[3] << 8 | data[4] << 16 | (uint32_t)data[5] << 24);
    data += 6;
    size -= 6;
    if (infoSize > size)
        infoSize = size;
    // Copies, so that a read past either table is seen.
    std::vector<uint8_t> info(data, data + infoSize), table(data + infoSize, data + size);
    AudspcInfo in;
    if (AUDSPC_parseInfo(info.data(), info.size(), streamBytes, &in)) {
        for (int line = 0; line < in.lines; line++) {
            const int takes = AUDSPC_infoTakes(&in, line), first = AUDSPC_infoFirstTake(&in, line);
            if (takes < 0 || takes > 255 || (takes && first + takes > in.positions))
                std::abort();
            for (int t = 0; t < takes; t++)
                if ((int64_t)AUDSPC_infoPosition(&in, first + t) >= streamBytes)
                    std::abort();
            AUDSPC_infoKind(&in, line);
        }
    }
    for (uint32_t width : {2u, 3u}) {
        AudspcOffsets t;
        if (!AUDSPC_parseOffsets(table.data(), table.size(), width, &t))
            continue;
        for (uint32_t i = 0; i < t.count && i < 4096; i++)
            for (uint32_t k = 0; k <= t.width && k < 8; k++)
                AUDSPC_offsetValue(&t, (int)i, k);
        AUDSPC_findId(&t, 12345);
    }
    return 0;
}
