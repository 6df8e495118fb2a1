// Font sources: the glyph bitmap text that mkfont turns into font data
// ("FNTF"), its reader, the writer of the data image and of a C++ array.
// The tests include it to make small fonts.
//
// A source is a list of lines; '#' starts a comment. Header lines:
//   version N       200 (12-byte glyphs, kerning) or below (11-byte glyphs)
//   codes 8|16      character codes of the texts
//   palette 2|3|4   2 plain, 3 outline, 4 two-tone
//   ascent N  descent N  origin X Y
//   image W H       the glyph image's size (else found by packing)
//   kern PREV NEXT AMOUNT   (codes as numbers)
// A glyph is "glyph CODE [advance N] [xoffset N] [yoffset N] [at X Y]"
// followed by its rows, one line each, up to "end": '.' is texel 0, '#' 15,
// a hex digit its value (no comments on these lines). All rows of a glyph
// are as long as the first.
#pragma once

#include "cmn/bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

struct FontSourceGlyph {
    int code = 0;
    int advance = 0, xoffset = 0, yoffset = 0;
    int x = -1, y = -1; // place in the image; -1: packed
    int width = 0, height = 0;
    std::vector<uint8_t> texels; // width x height levels 0..15
};

struct FontSourceKern {
    int previous, next, amount;
};

struct FontSource {
    int version = 200;
    int codes = 8;
    int palette = 2;
    int ascent = 0, descent = 0;
    int originX = 0, originY = 0;
    int imageWidth = 0, imageHeight = 0;
    std::vector<FontSourceGlyph> glyphs;
    std::vector<FontSourceKern> kerning;
};

// Reads a source; false with a message naming the line on an error.
inline bool FONTSRC_parse(const std::string &text, FontSource &out, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    FontSourceGlyph *open = nullptr;
    auto fail = [&](const std::string &why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (open) {
            std::string row = line.substr(0, line.find_first_of(" \t")); // '#' is a texel here
            if (row == "end") {
                open->height = open->width ? static_cast<int>(open->texels.size()) / open->width : 0;
                open = nullptr;
                continue;
            }
            if (open->width == 0 && open->texels.empty())
                open->width = static_cast<int>(row.size());
            if (static_cast<int>(row.size()) != open->width || row.empty())
                return fail("a glyph row of another width");
            for (char c : row) {
                int v = c == '.' ? 0 : c == '#' ? 15 : (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
                if (v < 0)
                    return fail(std::string("unknown texel '") + c + "'");
                open->texels.push_back(static_cast<uint8_t>(v));
            }
            if (open->width > 255 || open->texels.size() / open->width > 255)
                return fail("a glyph larger than 255 texels");
            continue;
        }
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        if (!(words >> key))
            continue;
        auto number1 = [&](int &v) { return static_cast<bool>(words >> v); };
        if (key == "version") {
            if (!number1(out.version) || out.version < 0 || out.version > 65535)
                return fail("bad version");
        } else if (key == "codes") {
            if (!number1(out.codes) || (out.codes != 8 && out.codes != 16))
                return fail("codes are 8 or 16");
        } else if (key == "palette") {
            if (!number1(out.palette) || out.palette < 2 || out.palette > 4)
                return fail("palette is 2, 3 or 4");
        } else if (key == "ascent" || key == "descent") {
            int &v = key == "ascent" ? out.ascent : out.descent;
            if (!number1(v) || v < 0 || v > 255)
                return fail("bad " + key);
        } else if (key == "origin") {
            if (!number1(out.originX) || !number1(out.originY) || out.originX < -128 || out.originX > 127 ||
                out.originY < -128 || out.originY > 127)
                return fail("bad origin");
        } else if (key == "image") {
            if (!number1(out.imageWidth) || !number1(out.imageHeight) || out.imageWidth <= 0 || out.imageHeight <= 0 ||
                out.imageWidth > 4096 || out.imageHeight > 8192)
                return fail("bad image size");
        } else if (key == "kern") {
            FontSourceKern k{};
            if (!number1(k.previous) || !number1(k.next) || !number1(k.amount) || k.previous < 0 ||
                k.previous > 65535 || k.next < 0 || k.next > 65535)
                return fail("bad kerning pair");
            out.kerning.push_back(k);
        } else if (key == "glyph") {
            FontSourceGlyph g;
            if (!number1(g.code) || g.code < 0 || g.code > 65535)
                return fail("bad glyph code");
            std::string k;
            while (words >> k) {
                bool ok = true;
                if (k == "advance")
                    ok = number1(g.advance) && g.advance >= -128 && g.advance <= 127;
                else if (k == "xoffset")
                    ok = number1(g.xoffset) && g.xoffset >= -128 && g.xoffset <= 127;
                else if (k == "yoffset")
                    ok = number1(g.yoffset) && g.yoffset >= -128 && g.yoffset <= 127;
                else if (k == "at")
                    ok = number1(g.x) && number1(g.y) && g.x >= 0 && g.y >= 0;
                else
                    ok = false;
                if (!ok)
                    return fail("bad glyph key \"" + k + "\"");
            }
            out.glyphs.push_back(g);
            open = &out.glyphs.back();
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    if (open)
        return fail("a glyph without \"end\"");
    return true;
}

// Places the glyphs without a place in rows of an image (1 texel apart) and
// sizes the image; false when a glyph lies outside a given image.
inline bool FONTSRC_place(FontSource &s, std::string &error)
{
    int width = s.imageWidth;
    if (!width) {
        int area = 0, widest = 1;
        for (const FontSourceGlyph &g : s.glyphs)
            area += (g.width + 1) * (g.height + 1), widest = std::max(widest, g.width + 1);
        width = 32;
        while (width < widest || width * width < area)
            width *= 2;
    }
    int x = 0, y = 0, row = 0, bottom = 1;
    for (FontSourceGlyph &g : s.glyphs) {
        if (g.x < 0 || g.y < 0) {
            if (x + g.width > width) {
                x = 0;
                y += row + 1;
                row = 0;
            }
            // The image goes to the drivers in square bands as wide as the
            // image: a glyph that would cross into the next band starts a
            // row at its top instead (else its lower rows are never drawn).
            if (y % width + g.height > width && g.height <= width) {
                x = 0;
                y = (y / width + 1) * width;
                row = 0;
            }
            g.x = x;
            g.y = y;
            x += g.width + 1;
            row = std::max(row, g.height);
        }
        bottom = std::max(bottom, g.y + g.height);
        if (g.x + g.width > width) {
            error = "glyph " + std::to_string(g.code) + " lies outside the image";
            return false;
        }
    }
    if (!s.imageHeight)
        s.imageHeight = bottom;
    s.imageWidth = width;
    for (const FontSourceGlyph &g : s.glyphs) {
        if (g.y + g.height > s.imageHeight) {
            error = "glyph " + std::to_string(g.code) + " lies outside the image";
            return false;
        }
    }
    return true;
}

// The font data image of a placed source: header, glyph table (sorted by
// code), kerning table, then the glyph image as a 4-bit shape (type 0x7A,
// the left texel of each byte in the high half).
inline std::vector<uint8_t> FONTSRC_write(const FontSource &s)
{
    std::vector<FontSourceGlyph> glyphs = s.glyphs;
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontSourceGlyph &a, const FontSourceGlyph &b) { return a.code < b.code; });
    const bool modern = s.version >= 200;
    const size_t record = modern ? 12 : 11;
    std::vector<uint8_t> f(32, 0);
    std::memcpy(f.data(), "FNTF", 4);
    bytes::putLE16(&f[8], static_cast<uint16_t>(s.version));
    bytes::putLE16(&f[10], static_cast<uint16_t>(glyphs.size()));
    bytes::putLE16(&f[12], static_cast<uint16_t>(s.palette == 3 ? 2 : s.palette == 4 ? 4 : 0));
    f[14] = static_cast<uint8_t>(s.codes == 16 ? 1 : 0);
    f[16] = static_cast<uint8_t>(static_cast<int8_t>(s.originX));
    f[17] = static_cast<uint8_t>(static_cast<int8_t>(s.originY));
    f[18] = static_cast<uint8_t>(s.ascent);
    f[19] = static_cast<uint8_t>(s.descent);
    bytes::putLE32(&f[20], static_cast<uint32_t>(f.size()));
    for (const FontSourceGlyph &g : glyphs) {
        size_t at = f.size();
        f.resize(at + record, 0);
        bytes::putLE16(&f[at], static_cast<uint16_t>(g.code));
        f[at + 2] = static_cast<uint8_t>(g.width);
        f[at + 3] = static_cast<uint8_t>(g.height);
        bytes::putLE16(&f[at + 4], static_cast<uint16_t>(g.x));
        bytes::putLE16(&f[at + 6], static_cast<uint16_t>(g.y));
        f[at + 8] = static_cast<uint8_t>(static_cast<int8_t>(g.advance));
        f[at + 9] = static_cast<uint8_t>(static_cast<int8_t>(g.xoffset));
        f[at + 10] = static_cast<uint8_t>(static_cast<int8_t>(g.yoffset));
    }
    if (modern && !s.kerning.empty()) {
        while (f.size() % 4)
            f.push_back(0);
        bytes::putLE32(&f[24], static_cast<uint32_t>(f.size()));
        std::vector<FontSourceKern> pairs = s.kerning;
        std::stable_sort(pairs.begin(), pairs.end(), [](const FontSourceKern &a, const FontSourceKern &b) {
            return a.previous != b.previous ? a.previous < b.previous : a.next < b.next;
        });
        size_t at = f.size();
        f.resize(at + 4 + 8 * pairs.size(), 0);
        bytes::putLE32(&f[at], static_cast<uint32_t>(pairs.size()));
        for (size_t i = 0; i < pairs.size(); i++) {
            bytes::putLE16(&f[at + 4 + 8 * i], static_cast<uint16_t>(pairs[i].previous));
            bytes::putLE16(&f[at + 6 + 8 * i], static_cast<uint16_t>(pairs[i].next));
            bytes::putLE32(&f[at + 8 + 8 * i], static_cast<uint32_t>(pairs[i].amount));
        }
    }
    while (f.size() % 16)
        f.push_back(0);
    bytes::putLE32(&f[28], static_cast<uint32_t>(f.size()));
    size_t image = f.size();
    size_t pitch = (static_cast<size_t>(s.imageWidth) + 1) / 2;
    f.resize(image + 16 + pitch * s.imageHeight, 0);
    f[image] = 0x7A;
    bytes::putLE16(&f[image + 4], static_cast<uint16_t>(s.imageWidth));
    bytes::putLE16(&f[image + 6], static_cast<uint16_t>(s.imageHeight));
    uint8_t *pixels = &f[image + 16];
    for (const FontSourceGlyph &g : glyphs) {
        for (int y = 0; y < g.height; y++) {
            for (int x = 0; x < g.width; x++) {
                int px = g.x + x, py = g.y + y, v = g.texels[static_cast<size_t>(y) * g.width + x] & 15;
                uint8_t &b = pixels[static_cast<size_t>(py) * pitch + px / 2];
                b = static_cast<uint8_t>(px & 1 ? (b & 0xF0) | v : (b & 0x0F) | v << 4);
            }
        }
    }
    bytes::putLE32(&f[4], static_cast<uint32_t>(f.size()));
    return f;
}

// A source text of a font (the glyphs with their places).
inline std::string FONTSRC_text(const FontSource &s)
{
    std::string t;
    char line[128];
    std::snprintf(line, sizeof line, "version %d\ncodes %d\npalette %d\nascent %d\ndescent %d\norigin %d %d\nimage %d %d\n",
                  s.version, s.codes, s.palette, s.ascent, s.descent, s.originX, s.originY, s.imageWidth, s.imageHeight);
    t += line;
    for (const FontSourceKern &k : s.kerning) {
        std::snprintf(line, sizeof line, "kern %d %d %d\n", k.previous, k.next, k.amount);
        t += line;
    }
    for (const FontSourceGlyph &g : s.glyphs) {
        std::snprintf(line, sizeof line, "glyph %d advance %d xoffset %d yoffset %d at %d %d\n", g.code, g.advance,
                      g.xoffset, g.yoffset, g.x, g.y);
        t += line;
        for (int y = 0; y < g.height; y++) {
            for (int x = 0; x < g.width; x++) {
                int v = g.texels[static_cast<size_t>(y) * g.width + x];
                t += v == 0 ? '.' : v == 15 ? '#' : "0123456789abcdef"[v];
            }
            t += '\n';
        }
        t += "end\n";
    }
    return t;
}

// A C++ source defining the data as an array and its size.
inline std::string FONTSRC_cpp(const std::vector<uint8_t> &data, const std::string &array, const std::string &sizeName,
                               const std::string &header, const std::string &from)
{
    std::string t = "// Made by tools/mkfont from " + from + ": run the tool again rather than edit it.\n";
    t += "#include \"" + header + "\"\n\nconst uint8_t " + array + "[] = {\n";
    char word[8];
    for (size_t i = 0; i < data.size(); i++) {
        if (i % 16 == 0)
            t += "   ";
        std::snprintf(word, sizeof word, " 0x%02X,", data[i]);
        t += word;
        if (i % 16 == 15 || i + 1 == data.size())
            t += '\n';
    }
    t += "};\nconst size_t " + sizeName + " = sizeof " + array + ";\n";
    return t;
}
