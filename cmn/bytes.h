// Byte-order helpers for file and wire formats. Every record that leaves
// memory is written and read field by field through these, never by
// copying a struct whose layout the compiler chose.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bytes {

inline uint16_t getLE16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t getLE24(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16); }
inline uint32_t getLE32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline uint16_t getBE16(const uint8_t *p) { return (uint16_t)((p[0] << 8) | p[1]); }
inline uint32_t getBE24(const uint8_t *p) { return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | (uint32_t)p[2]; }
inline uint32_t getBE32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

inline void putLE16(uint8_t *p, uint16_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
inline void putLE24(uint8_t *p, uint32_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16); }
inline void putLE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16); p[3] = (uint8_t)(v >> 24);
}
inline void putBE16(uint8_t *p, uint16_t v) { p[0] = (uint8_t)(v >> 8); p[1] = (uint8_t)v; }
inline void putBE24(uint8_t *p, uint32_t v) { p[0] = (uint8_t)(v >> 16); p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)v; }
inline void putBE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24); p[1] = (uint8_t)(v >> 16); p[2] = (uint8_t)(v >> 8); p[3] = (uint8_t)v;
}

// Bounded reader over an image: every get checks the bytes left and sets
// the failed flag instead of reading past the end.
struct Reader {
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    bool need(size_t n)
    {
        if (failed || n > size - pos) {
            failed = true;
            return false;
        }
        return true;
    }
    uint8_t u8() { return need(1) ? data[pos++] : 0; }
    uint16_t le16() { if (!need(2)) return 0; uint16_t v = getLE16(data + pos); pos += 2; return v; }
    uint32_t le32() { if (!need(4)) return 0; uint32_t v = getLE32(data + pos); pos += 4; return v; }
    uint16_t be16() { if (!need(2)) return 0; uint16_t v = getBE16(data + pos); pos += 2; return v; }
    uint32_t be32() { if (!need(4)) return 0; uint32_t v = getBE32(data + pos); pos += 4; return v; }
    bool skip(size_t n) { if (!need(n)) return false; pos += n; return true; }
};

} // namespace bytes
