// Any bytes as colour blocks: the pack form with its width, and the row
// decoder with every kind.
#include "cmn/unpack.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const int kinds[] = {0, 1, 3, 5, 100, 2};
    int kind = kinds[data[0] % 6];
    int width = (data[1] & 0x3F) * 4 + (data[0] & 0x80 ? 2 : 0); // now and then not a multiple of 4
    size_t outSize = (size_t)(data[2] | data[3] << 8);
    fuzz::Block blocks(data + 4, size - 4);
    fuzz::Block out(outSize);
    size_t r = UNPACK_blockrows(blocks.get(), blocks.size, out.get(), width, outSize, kind);
    if (r != 0 && r != outSize)
        __builtin_trap();

    // The pack form: type, 0xFB, size, a byte, width, then the blocks.
    fuzz::Block packed(size + 4);
    uint8_t *p = packed.get();
    p[0] = (uint8_t)(0x18 + 2 * (data[0] % 3));
    p[1] = 0xFB;
    p[2] = 0;
    p[3] = data[3];
    p[4] = data[2];
    p[5] = 0;
    p[6] = 0;
    p[7] = (uint8_t)width;
    std::memcpy(p + 8, data + 4, size - 4);
    size_t n = UNPACK_size(p, packed.size);
    fuzz::Block out2(n);
    r = UNPACK_block(p, packed.size, out2.get(), out2.size, 1);
    if (r != 0 && r != n)
        __builtin_trap();
    return 0;
}
