// Arbitrary modem replies into the result matcher, carrying the numeric
// state from one reply to the next as a modem session would.
#include "cmn/modem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int numericSeen = 0;
    int code = MODEM_classify(reinterpret_cast<const char *>(data), (int)size, &numericSeen);
    // A code is a table row's, a numeric reply's (below 10), or none.
    if (code < -1 || code > 107)
        __builtin_trap();
    return 0;
}
