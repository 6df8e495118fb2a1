// Any bytes as a byte-pair stream (escape, definitions, data).
#include "cmn/unpack.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint32_t n;
    fuzz::Block in = fuzz::withHeader(0x46, data, size, n);
    fuzz::Block out(n);
    size_t r = UNPACK_pairs(in.get(), in.size, out.get(), out.size, 1);
    if (r != 0 && r != n)
        __builtin_trap();
    return 0;
}
