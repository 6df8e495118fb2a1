// Any bytes as a bit stream. Inputs whose third byte is odd get a sound
// code table in front (all 256 values at 8 bits), so that most of them
// reach the symbol decoding, the runs and the literals.
#include "cmn/unpack.h"

#include "fuzz_input.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int types[] = {0x30, 0x32, 0x34, 0x31};
    int type = types[size ? data[size - 1] & 3 : 0];
    std::vector<uint8_t> stream(data, data + size);
    if (size >= 3 && (data[2] & 1)) {
        // Escape data[2]; counts 0 for lengths 1-7 ("100" each), 256 at
        // length 8 (0000001 00000100: 252 + 4); then 256 symbols, each the
        // next value ("100").
        std::vector<uint8_t> bits;
        auto put = [&](const char *s) {
            for (; *s; s++)
                bits.push_back(*s == '1');
        };
        for (int i = 7; i >= 0; i--)
            bits.push_back((data[2] >> i) & 1);
        for (int l = 1; l < 8; l++)
            put("100");
        put("000000100000100");
        for (int i = 0; i < 256; i++)
            put("100");
        std::vector<uint8_t> table((bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); i++)
            if (bits[i])
                table[i / 8] |= (uint8_t)(0x80 >> (i % 8));
        // The table's last byte is padded with zeros, which decode as data.
        stream.assign(data, data + 2);
        stream.insert(stream.end(), table.begin(), table.end());
        stream.insert(stream.end(), data + 3, data + size);
    }
    uint32_t n;
    fuzz::Block in = fuzz::withHeader(type, stream.data(), stream.size(), n);
    fuzz::Block out(n);
    size_t r = UNPACK_bits(in.get(), in.size, out.get(), out.size, 1);
    if (r != 0 && r != n)
        __builtin_trap();
    return 0;
}
