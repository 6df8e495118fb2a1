// Shape files made byte by byte for the widget tests: 8888 shapes of one
// colour each, named, with a hot spot.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "frontend/feres.h"

namespace widgetfix {

struct Shape {
    std::string name; // four characters
    int width, height;
    uint32_t argb;
    int centreX = 0, centreY = 0;
};

inline std::vector<uint8_t> shapeFile(const std::vector<Shape> &shapes)
{
    std::vector<uint8_t> out(16 + 8 * shapes.size(), 0);
    std::memcpy(out.data(), "SHPI", 4);
    bytes::putLE32(&out[8], (uint32_t)shapes.size());
    std::memcpy(&out[12], "GIMX", 4);
    for (size_t i = 0; i < shapes.size(); i++) {
        while (out.size() % 16)
            out.push_back(0);
        const Shape &s = shapes[i];
        const size_t at = out.size();
        std::memcpy(&out[16 + 8 * i], (s.name + "    ").data(), 4);
        bytes::putLE32(&out[16 + 8 * i + 4], (uint32_t)at);
        out.resize(at + 16 + 4 * (size_t)s.width * (size_t)s.height, 0);
        out[at] = 0x7D;
        bytes::putLE16(&out[at + 4], (uint16_t)s.width);
        bytes::putLE16(&out[at + 6], (uint16_t)s.height);
        bytes::putLE16(&out[at + 8], (uint16_t)s.centreX);
        bytes::putLE16(&out[at + 10], (uint16_t)s.centreY);
        for (int p = 0; p < s.width * s.height; p++)
            bytes::putLE32(&out[at + 16 + 4 * (size_t)p], s.argb);
    }
    return out;
}

// The file in a block of the front end's pools (which FERES_free takes).
inline void *poolCopy(const std::vector<uint8_t> &image)
{
    void *block = FERES_alloc((int)image.size(), "test shapes");
    if (block)
        std::memcpy(block, image.data(), image.size());
    return block;
}

} // namespace widgetfix
