// Random crowd.inf images: every event's samples are looked up against a
// crowd.cat of a size taken from the input, and each range found is read
// whole: nothing may be read outside the two images.
// fuzz-runs: 5000
#include "sound/audcht.h"
#include "sound/audcrd.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> inf(data, data + size); // exactly sized
    const size_t catSize = size ? (size_t)data[size - 1] * 37 : 0;
    std::vector<uint8_t> cat(catSize, 1);
    const int events = AUDCRD_eventCount(inf.data(), inf.size());
    unsigned sum = 0;
    for (int e = -1; e <= events && e < 300; e++)
        for (int which = 0; which < 8; which++) {
            uint32_t offset = 0, length = 0;
            if (!AUDCRD_eventSample(inf.data(), inf.size(), cat.size(), e, which, &offset, &length))
                continue;
            for (uint32_t i = 0; i < length; i++)
                sum += cat[offset + i];
        }
    // The same bytes read as a chant list.
    uint16_t generic[64];
    uint32_t bank = 0;
    const int n = AUDCHT_generic(inf.data(), inf.size(), generic, 64, &bank);
    for (int i = 0; i < n; i++)
        sum += generic[i];
    return sum == 0xFFFFFFFFu;
}
