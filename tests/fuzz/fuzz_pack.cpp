// The packer on any bytes: the result always unpacks to the input.
#include "cmn/pack.h"
#include "cmn/unpack.h"

#include "fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::Block in(data, size);
    fuzz::Block packed(PACK_bound(size));
    size_t n = PACK_compress(in.get(), size, packed.get(), packed.size);
    if (n == 0)
        __builtin_trap();
    fuzz::Block out(size);
    if (UNPACK_size(packed.get(), n) != size || UNPACK_data(packed.get(), n, out.get(), size) != size ||
        std::memcmp(out.get(), data, size) != 0)
        __builtin_trap();
    return 0;
}
