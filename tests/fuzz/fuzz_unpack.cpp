// Any bytes as packed data: the header forms and whichever decoder the
// type byte names.
#include "cmn/unpack.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Block in(data, size);
    size_t n = UNPACK_size(in.get(), in.size);
    if (n == 0 || n > (1u << 20))
        return 0;
    fuzz::Block out(n);
    size_t r = UNPACK_data(in.get(), in.size, out.get(), out.size);
    if (r != 0 && r != n)
        __builtin_trap();
    // A capacity one short is always refused.
    if (UNPACK_data(in.get(), in.size, out.get(), n - 1) != 0)
        __builtin_trap();
    return 0;
}
