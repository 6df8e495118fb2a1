// Small shape files built byte by byte for the shape, conversion and blit
// tests, and an abort recorder.
#pragma once

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace shapefix {

// Lays out shape files in memory and records abort messages. Shape::bytes() turns one shape into a
// header, pixels and chained attachments, file() puts several behind a directory, and Block holds
// one in manager memory for calls that want a ShapeHeader. AbortCatcher and Target switch global
// state, the abort callback and the current window, in their constructors and give it up in their
// destructors. The abort list is one for the whole program, and a new AbortCatcher empties it.
inline std::vector<std::string> &aborts()
{
    static std::vector<std::string> list;
    return list;
}

inline void recordAbort(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The recorder returns, so the calling code can run on after an abort. Texts are cut to 511
    // characters.
    aborts().push_back(text);
}

// Records aborts for the life of the object.
struct AbortCatcher {
    AbortCatcher()
    {
        aborts().clear();
        ABORT_callback = recordAbort;
    }
    ~AbortCatcher() { ABORT_install(); }
};

// A memory window made current for the test's life.
struct Target {
    WindowRec *w;
    Target(int width, int height, int bits) : w(WINDOW_create(width, height, bits, 0)) { WINDOW_set(w); }
    ~Target()
    {
        WINDOW_release();
        WINDOW_kill(w);
    }
    uint8_t *at(int x, int y) const { return static_cast<uint8_t *>(w->pixels) + y * w->pitch + x * w->storageBits / 8; }
    uint16_t p16(int x, int y) const { return bytes::getLE16(at(x, y)); }
    uint32_t p32(int x, int y) const { return bytes::getLE32(at(x, y)); }
    // The pixel value at (x, y) of any depth; every pixel set to v; how
    // many pixels hold v.
    uint32_t get(int x, int y) const
    {
        // The zero start matters below 32 bits: at 24 bits three bytes are copied and the top one
        // stays 0, so count() finds v only when it fits the depth.
        uint32_t v = 0;
        std::memcpy(&v, at(x, y), w->storageBits / 8);
        return v;
    }
    void fill(uint32_t v)
    {
        for (int y = 0; y < w->height; y++)
            for (int x = 0; x < w->width; x++)
                std::memcpy(at(x, y), &v, w->storageBits / 8);
    }
    int count(uint32_t v) const
    {
        int n = 0;
        for (int y = 0; y < w->height; y++)
            for (int x = 0; x < w->width; x++)
                n += get(x, y) == v;
        return n;
    }
};

// One shape: header fields, pixel bytes, then attachment records (each a
// complete record whose next offset is filled in when chained).
struct Shape {
    std::string name;
    int type = 0x78, width = 0, height = 0, centreX = 0, centreY = 0;
    uint32_t position = 0;
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> attachments;

    std::vector<uint8_t> bytes() const
    {
        // bytes:: below still means the namespace, since the lookup of a name before :: ignores
        // functions.
        std::vector<uint8_t> out(16, 0);
        out[0] = (uint8_t)type;
        bytes::putLE16(&out[4], (uint16_t)width);
        bytes::putLE16(&out[6], (uint16_t)height);
        bytes::putLE16(&out[8], (uint16_t)centreX);
        bytes::putLE16(&out[10], (uint16_t)centreY);
        bytes::putLE32(&out[12], position);
        out.insert(out.end(), pixels.begin(), pixels.end());
        size_t last = 0;
        for (const auto &a : attachments) {
            while (out.size() % 4)
                out.push_back(0);
            // The offset goes into bytes 1 to 3 of the record before and counts from that record's
            // start. With 5 pixel bytes the shape ends at 21, is padded to 24 and gets 24; a
            // 9-byte record there ends at 33, so the next starts at 36 and the offset is 12.
            bytes::putLE24(&out[last + 1], (uint32_t)(out.size() - last));
            last = out.size();
            out.insert(out.end(), a.begin(), a.end());
        }
        return out;
    }
};

inline std::vector<uint8_t> longName(const std::string &text)
{
    // Four header bytes, the text and a closing zero: 4 letters make 9 bytes.
    std::vector<uint8_t> r(4 + text.size() + 1, 0);
    r[0] = SHAPE_ATTACH_NAME;
    for (size_t i = 0; i < text.size(); i++)
        r[4 + i] = (uint8_t)text[i];
    return r;
}

inline std::vector<uint8_t> palette(int type, const std::vector<uint8_t> &entries, int count)
{
    std::vector<uint8_t> r(16, 0);
    r[0] = (uint8_t)type;
    bytes::putLE16(&r[4], (uint16_t)count);
    // Same layout as a shape's header, count wide and 1 high. count isn't compared with the
    // entries given.
    bytes::putLE16(&r[6], 1);
    r.insert(r.end(), entries.begin(), entries.end());
    return r;
}

inline std::vector<uint8_t> file(const std::vector<Shape> &shapes, const char *magic = "SHPI")
{
    std::vector<uint8_t> out(16 + 8 * shapes.size(), 0);
    std::memcpy(out.data(), magic, 4);
    bytes::putLE32(&out[8], (uint32_t)shapes.size());
    for (size_t i = 0; i < shapes.size(); i++) {
        // With one shape the directory ends at 24, so the data starts at 32. Offsets count from
        // the start of the file.
        while (out.size() % 16)
            out.push_back(0);
        std::memcpy(&out[16 + 8 * i], shapes[i].name.c_str(), shapes[i].name.size() < 4 ? shapes[i].name.size() : 4);
        bytes::putLE32(&out[16 + 8 * i + 4], (uint32_t)out.size());
        std::vector<uint8_t> b = shapes[i].bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    // The total is known only now that the last shape is in place.
    bytes::putLE32(&out[4], (uint32_t)out.size());
    return out;
}

// A shape built in a block of the memory manager (freed by the owner).
struct Block {
    uint8_t *p = nullptr;
    explicit Block(const std::vector<uint8_t> &b)
    {
        p = static_cast<uint8_t *>(MEM_alloc("test shape", (int)b.size(), 0));
        std::memcpy(p, b.data(), b.size());
    }
    ~Block() { MEM_free(p); }
    ShapeHeader *shape() const { return reinterpret_cast<ShapeHeader *>(p); }
    // A copy would free the same memory twice.
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
};

inline std::vector<uint8_t> le16s(const std::vector<uint16_t> &v)
{
    std::vector<uint8_t> out(v.size() * 2);
    for (size_t i = 0; i < v.size(); i++)
        bytes::putLE16(&out[2 * i], v[i]);
    return out;
}

inline std::vector<uint8_t> le32s(const std::vector<uint32_t> &v)
{
    std::vector<uint8_t> out(v.size() * 4);
    for (size_t i = 0; i < v.size(); i++)
        bytes::putLE32(&out[4 * i], v[i]);
    return out;
}

} // namespace shapefix
