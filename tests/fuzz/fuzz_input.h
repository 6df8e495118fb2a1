// Shared by the unpacker fuzz targets: copies of the input and of the
// output in blocks of their exact size, so the sanitizers see any access
// past either end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace fuzz {

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    explicit Block(size_t n) : bytes(new uint8_t[n ? n : 1]), size(n) {}
    Block(const uint8_t *data, size_t n) : Block(n)
    {
        if (n)
            std::memcpy(bytes.get(), data, n);
    }
    uint8_t *get() { return bytes.get(); }
};

// A header of the given type in front of the stream, with an unpacked size
// of at most 64 KB taken from the first two bytes of the input.
inline Block withHeader(int type, const uint8_t *data, size_t size, uint32_t &unpacked)
{
    unpacked = size >= 2 ? (uint32_t)(data[0] | data[1] << 8) : 0;
    size_t skip = size >= 2 ? 2 : size;
    Block b(5 + size - skip);
    uint8_t *p = b.get();
    p[0] = (uint8_t)type;
    p[1] = 0xFB;
    p[2] = (uint8_t)(unpacked >> 16);
    p[3] = (uint8_t)(unpacked >> 8);
    p[4] = (uint8_t)unpacked;
    if (size > skip)
        std::memcpy(p + 5, data + skip, size - skip);
    return b;
}

} // namespace fuzz
