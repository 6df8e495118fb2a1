// Shape file sources: the text that mkfsh turns into .fsh files, the pixel
// generators and encoders it uses, and the writer of the file image. The
// tests include it to make the pixels a source asks for and compare them
// with what the game's loader expands.
//
// A source is a list of lines; '#' starts a comment. "magic SHPS" sets the
// file magic (SHPI by default). Every other line is one shape:
//   shape NAME key=value ...
// Keys:
//   type=     0x7A 0x7B 0x7E 0x78 0x7F 0x7D 0x6D 0x42 0x60 0x61 0x62, or
//             4 8 1555 565 888 8888 4444 555r dxt1 dxt3 dxt3b
//   size=WxH  pixels=GEN (gradient, checker[:N], rings, alpha, blocks,
//             indices, holes, solid:AARRGGBB, png:FILE relative to the source)
//   palette=  0x22 0x23 0x24 0x29 0x2A 0x2C 0x2D 0x2E (indexed types)
//   pack=     lz (0x10FB stream), block (0x18FB, mips allowed), block100 (0x1AFB)
//   centre=X,Y  pos=X,Y  mips=N  name="long name"  data="text of an 'o' block"
#pragma once

#include "cmn/bytes.h"
#include "cmn/depthconv.h"
#include "cmn/pack.h"
#include "cmn/shape.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Turns a shape source into a file image in memory. SHAPESRC_parse reads the lines into
// ShapeSource records and checks them, and SHAPESRC_build writes the file header and directory,
// calling SHAPESRC_shape for each record. SHAPESRC_shape has generate paint an ARGB or index
// picture for a level, then converts it to plain rows, colour blocks or a packed stream and chains
// the attachments behind it. levelPixels gives the same pixels in unpacked form. Functions that
// can fail pass a message up through err, and an empty vector or false stops the build.
struct ShapeSource {
    std::string name;     // 4-character directory name (cut, or padded with zeros)
    std::string longName; // 'p' attachment when not empty
    std::string data;     // 'o' block when not empty
    // This flag, not the length of data, decides whether the block is written, so data="" still
    // gives a block of length 0.
    bool hasData = false;
    // Holds the type without the packed flag; SHAPESRC_shape adds that to its own copy when pack
    // is set.
    int type = 0x78;
    int width = 16, height = 16;
    // Besides the generators of the source format, "raw" takes the picture from the raw field.
    std::string pixels = "gradient";
    // Any value but 0 makes SHAPESRC_shape attach a palette, so it has to be 0 for direct colour
    // types; SHAPESRC_parse sees to that.
    int palette = 0;      // palette type for indexed shapes
    std::string pack;     // "", "lz", "block", "block100"
    // mips counts the levels after the full-size one: mips=2 stores three levels.
    int centreX = 0, centreY = 0, posX = 0, posY = 0, mips = 0;
    // Source line of the shape, which SHAPESRC_build puts in front of its error messages.
    int line = 0;
    // The size has to be exactly width * height, or generate does not accept pixels=raw for a
    // direct colour type.
    std::vector<uint32_t> raw; // pixels=raw: width x height ARGB words made by a tool
};

// Shapes keep the order of their source lines, which is also the order of the directory and of the
// shape data. magic needs at least four characters because SHAPESRC_build copies four bytes from
// it.
struct ShapeSourceFile {
    std::string magic = "SHPI";
    std::vector<ShapeSource> shapes;
};

namespace shapesrc {

// Words are looked up before numbers, so "8" means 0x7B and not type 8. Other values need the 0x
// prefix; the rest give -1. Palette types are read here as well.
inline int parseType(const std::string &v)
{
    static const struct {
        const char *word;
        int type;
    } words[] = {{"4", 0x7A},      {"8", 0x7B},     {"1555", 0x7E},  {"565", 0x78},   {"888", 0x7F},
                 {"8888", 0x7D},   {"4444", 0x6D},  {"555r", 0x42},  {"dxt1", 0x60},  {"dxt3", 0x61},
                 {"dxt3b", 0x62}};
    for (const auto &w : words)
        if (v == w.word)
            return w.type;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        return (int)std::strtol(v.c_str(), nullptr, 16);
    return -1;
}

inline bool isIndexed(int type) { return type == 0x7A || type == 0x7B; }
inline bool isBlock(int type) { return type >= 0x60 && type <= 0x62; }

// Block types are accepted by their range. Any other type must survive the trip to its type class
// and back, so a value that merely falls into the class of another type is refused.
inline bool knownType(int type)
{
    return isBlock(type) || SHAPE_classtype(SHAPE_typeclass(type)) == type;
}

// Reads a PNG as ARGB; empty on failure.
inline std::vector<uint32_t> readPng(const std::string &path, int &w, int &h)
{
    std::vector<uint32_t> out;
    png_image image;
    // libpng wants the structure cleared and its version set before the read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it. The
    // bytes B, G, R, A read as a little-endian word give 0xAARRGGBB.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which the loop below relies on when it takes
    // pixel i from byte 4 * i.
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    w = (int)image.width;
    h = (int)image.height;
    out.resize((size_t)w * h);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = bytes::getLE32(&buf[4 * i]);
    return out;
}

// Mixes the bits of v by shifts and odd multipliers in wrapping 32-bit arithmetic. Each step can
// be undone, so different inputs give different results; 0 stays 0.
inline uint32_t hash(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// Palette colour i of the indexed shapes (opaque).
inline uint32_t paletteColour(int i)
{
    // The 256 colours go once around a circle, with the channels a third of a turn apart. Entry 0
    // has sines of 0, about 0.866 and about -0.866, which gives 0xFF7FED11.
    double t = i / 256.0 * 6.283185307179586;
    auto c = [&](double phase) { return (uint32_t)(127.5 + 127.5 * std::sin(t + phase)) & 0xFF; };
    return 0xFF000000u | c(0) << 16 | c(2.094) << 8 | c(4.188);
}

// The generator's ARGB picture (premultiplied) of one level, or indices for
// indexed types. err gets a message on failure.
inline std::vector<uint32_t> generate(const ShapeSource &s, const std::string &dir, int w, int h, std::string &err)
{
    std::vector<uint32_t> px((size_t)w * h);
    const std::string &g = s.pixels;
    bool indexed = isIndexed(s.type);
    // Both counts are powers of two, so entries - 1 also serves as the mask that keeps raw indices
    // in range.
    int entries = s.type == 0x7A ? 16 : 256;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t &p = px[(size_t)y * w + x];
            // Position scaled to 0..255 so that the last column and row reach 255 exactly. A side
            // of one pixel would divide by zero and gets 0.
            uint32_t fx = w > 1 ? (uint32_t)(x * 255 / (w - 1)) : 0, fy = h > 1 ? (uint32_t)(y * 255 / (h - 1)) : 0;
            // The centre lies between pixels when a side is even, at 7.5 for 16 pixels, which
            // keeps the round patterns symmetric.
            double cx = x - (w - 1) / 2.0, cy = y - (h - 1) / 2.0;
            double r = std::sqrt(cx * cx + cy * cy);
            if (indexed && g == "raw" && s.raw.size() == (size_t)s.width * (size_t)s.height) {
                // Indices given by the caller.
                p = s.raw[(size_t)(y * s.height / h) * (size_t)s.width + (size_t)(x * s.width / w)] &
                    (uint32_t)(entries - 1);
                continue;
            }
            if (indexed) {
                // Cells of 2 x 2 pixels step through the indices. The modulus leaves out one index
                // for transparency: 8-bit shapes get 0..254, and 4-bit shapes get 0..14, moved to
                // 1..15 below.
                uint32_t v = (uint32_t)(x / 2 + (y / 2) * 3) % (uint32_t)(entries - 1);
                if (s.type == 0x7A)
                    v += 1; // 0 is the transparent index of 4-bit shapes
                // Punches a transparent disc into the middle, its radius a quarter of the shorter
                // side: 4 pixels for a 16 x 16 shape. 0 and 255 are the entries that
                // paletteEntries clears.
                if (g == "holes" && r < (w < h ? w : h) / 4.0)
                    v = s.type == 0x7A ? 0 : 255;
                p = v;
                continue;
            }
            if (g == "gradient") {
                p = 0xFF000000u | fx << 16 | fy << 8 | 0x80;
            } else if (g.rfind("checker", 0) == 0) {
                // "checker:" is 8 characters long, so the cell size is read from there. Without a
                // number, or with one that is not positive, the cells are 8 pixels, which also
                // keeps the divisions below valid.
                int n = g.size() > 8 ? std::atoi(g.c_str() + 8) : 8;
                if (n <= 0)
                    n = 8;
                // The parity of the cell column plus the cell row picks the colour: with n = 4,
                // pixel (5,3) lies in cell (1,0), the sum is odd and it gets the light one.
                p = ((x / n + y / n) & 1) ? 0xFFE0E0E0u : 0xFF203060u;
            } else if (g == "rings") {
                int band = (int)(r / 12.0);
                // The remainders bind before the sums, so red stays in 40..239, green in 90..249
                // and blue in 21..200, and no channel spills into the next. Band 2 gives 114, 196
                // and 142.
                p = 0xFF000000u | (uint32_t)(40 + band * 37 % 200) << 16 | (uint32_t)(90 + band * 53 % 160) << 8 |
                    (uint32_t)(200 - band * 29 % 180);
            } else if (g == "alpha") {
                uint32_t a = fx;
                // Every channel is scaled by the alpha and so never exceeds it, as premultiplied
                // colour requires. With fx = 128 and fy = 255 the alpha is 128 and the colour 128,
                // 64, 0.
                p = a << 24 | (fy * a / 255) << 16 | (a / 2) << 8 | ((255 - fy) * a / 255);
            } else if (g == "blocks") {
                // Two colours a 4 x 4 block, so that colour blocks hold it exactly.
                uint32_t bx = (uint32_t)(x / 4 * 4) * 255 / (uint32_t)(w > 1 ? w : 2);
                // Rounding down to the block's corner makes bx and by the same for all 16 pixels,
                // so only the 2 x 2 checks inside the block change the colour.
                uint32_t by = (uint32_t)(y / 4 * 4) * 255 / (uint32_t)(h > 1 ? h : 2);
                uint32_t c = (x % 4 < 2) == (y % 4 < 2) ? (bx << 16 | by << 8 | 0x60) : (0x30 << 16 | bx << 8 | by);
                // The mask drops the bits that 565 cannot hold. The OR sets the lowest remaining
                // bit of each channel, so no pixel becomes 565 value 0, which encodeBlock treats
                // as transparent.
                p = 0xFF000000u | (c & 0x00F8FCF8u) | 0x00080408u;
            } else if (g.rfind("solid:", 0) == 0) {
                // The value is used as written, without multiplying by its alpha, so a translucent
                // colour has to be given premultiplied.
                p = (uint32_t)std::strtoul(g.c_str() + 6, nullptr, 16);
            } else if (g == "raw" && s.raw.size() == (size_t)s.width * (size_t)s.height) {
                // Mip levels sample the full-size pixels.
                p = s.raw[(size_t)(y * s.height / h) * (size_t)s.width + (size_t)(x * s.width / w)];
            } else if (g.rfind("png:", 0) == 0) {
                // filled below
            } else {
                err = "unknown pixel generator \"" + g + "\"";
                return {};
            }
        }
    }
    // A PNG is read once per call, after the loop above has only sized the picture, so each mip
    // level reads the file again.
    if (g.rfind("png:", 0) == 0) {
        int pw = 0, ph = 0;
        std::vector<uint32_t> img = readPng(dir + "/" + g.substr(4), pw, ph);
        if (img.empty()) {
            err = "cannot read " + g.substr(4);
            return {};
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Takes the nearest source pixel, so the image is stretched to the shape's size
                // and to each mip level. For a 64 pixel wide image and w = 16, x = 3 reads column
                // 12.
                uint32_t c = img[(size_t)(y * ph / h) * pw + (size_t)(x * pw / w)];
                uint32_t a = c >> 24;
                // PNG colours come without the alpha multiplied in, while the other generators
                // work premultiplied. 0x80FF0000 becomes 0x80800000, since 255 * 128 / 255 = 128.
                px[(size_t)y * w + x] = a << 24 | (((c >> 16) & 0xFF) * a / 255) << 16 |
                                        (((c >> 8) & 0xFF) * a / 255) << 8 | ((c & 0xFF) * a / 255);
            }
    }
    return px;
}

// ARGB to a plain pixel row of type (not indexed, not block).
inline std::vector<uint8_t> fromArgb(const std::vector<uint32_t> &argb, int type, int w, int h)
{
    // Rows start at multiples of the pitch from SHAPE_rowbytes, so the size of a row is not
    // assumed to follow from w here.
    int pitch = SHAPE_rowbytes(type, w);
    std::vector<uint8_t> out((size_t)pitch * h);
    int t = SHAPE_typeclass(type);
    int next = 0;
    SHAPE_rowconverter conv = SHAPE_conversionstep(5, t, 0, &next);
    for (int y = 0; y < h; y++) {
        const uint32_t *src = &argb[(size_t)y * w];
        uint8_t *dst = &out[(size_t)y * pitch];
        // This type is reached in two steps, from ARGB to a 16-bit row of class 2 and from there
        // to class 7, with tmp holding the row in between.
        if (type == 0x42) {
            std::vector<uint16_t> tmp((size_t)w);
            SHAPE_conversionstep(5, 2, 0, nullptr)(tmp.data(), src, w);
            SHAPE_conversionstep(2, 7, 0, nullptr)(dst, tmp.data(), w);
        } else {
            conv(dst, src, w);
        }
    }
    return out;
}

inline std::vector<uint16_t> to565(const std::vector<uint32_t> &argb)
{
    std::vector<uint16_t> out(argb.size());
    for (size_t i = 0; i < argb.size(); i++)
        out[i] = ARGB_to565(argb[i]);
    return out;
}

// One 8-byte colour block of 16 565 pixels (exact for two colours, or for
// two colours and 0).
inline void encodeBlock(const uint16_t *px, uint8_t *out)
{
    bool zero = false;
    unsigned lo = 0xFFFF, hi = 0;
    for (int i = 0; i < 16; i++) {
        // A 565 value of 0 stands for transparent and must not become an end colour, so it is kept
        // out of the range lo..hi.
        if (!px[i]) {
            zero = true;
            continue;
        }
        lo = px[i] < lo ? px[i] : lo;
        hi = px[i] > hi ? px[i] : hi;
    }
    // True only when no pixel was other than 0, as lo and hi then still have their starting
    // values. The block becomes 0, 0 with every pixel on index 3.
    if (lo > hi)
        lo = hi = 0;
    unsigned c0, c1;
    // The order of the two end colours selects the mode. A block with transparent pixels needs c1
    // >= c0 to have index 3 free for them; the others put the larger value first and get four
    // colours.
    if (zero || lo == hi) {
        c0 = lo;
        c1 = hi; // c1 >= c0: three colours and transparent
    } else {
        c0 = hi;
        c1 = lo;
    }
    uint16_t colours[4];
    // Weighted mean of each 565 channel on its own, rounded down. Red 31 and 0 mixed 5 to 3 give
    // 155 / 8 = 19, and 3 to 5 give 93 / 8 = 11.
    auto mix = [](unsigned a, unsigned b, unsigned wa, unsigned wb, unsigned d) {
        return (uint16_t)(((((a >> 11) & 31) * wa + ((b >> 11) & 31) * wb) / d) << 11 |
                          ((((a >> 5) & 63) * wa + ((b >> 5) & 63) * wb) / d) << 5 | (((a & 31) * wa + (b & 31) * wb) / d));
    };
    colours[0] = (uint16_t)c0;
    colours[1] = (uint16_t)c1;
    if (c1 < c0) {
        colours[2] = mix(c0, c1, 5, 3, 8);
        colours[3] = mix(c0, c1, 3, 5, 8);
    } else {
        colours[2] = mix(c0, c1, 1, 1, 2);
        colours[3] = 0;
    }
    bytes::putLE16(out, (uint16_t)c0);
    bytes::putLE16(out + 2, (uint16_t)c1);
    for (int r = 0; r < 4; r++) {
        unsigned bits = 0;
        for (int x = 0; x < 4; x++) {
            unsigned p = px[r * 4 + x], best = 0;
            long bestD = -1;
            for (unsigned k = 0; k < 4; k++) {
                // In the three-colour mode index 3 means transparent, so a pixel with a colour may
                // not take it even if it is nearly black.
                if (c1 >= c0 && k == 3 && p)
                    continue;
                if (!p) {
                    if (c1 >= c0) {
                        best = 3;
                        break;
                    }
                }
                // Squared distance in 565 units, without scaling the 6-bit green to the 5-bit
                // channels. On a tie the lower index stays, because only a smaller distance
                // replaces it.
                long dr = (long)((p >> 11) & 31) - ((colours[k] >> 11) & 31);
                long dg = (long)((p >> 5) & 63) - ((colours[k] >> 5) & 63);
                long db = (long)(p & 31) - (colours[k] & 31);
                long d = dr * dr + dg * dg + db * db;
                if (bestD < 0 || d < bestD) {
                    bestD = d;
                    best = k;
                }
            }
            // The leftmost pixel takes the lowest two bits: indices 0, 1, 2, 3 give 0xE4.
            bits |= best << (2 * x);
        }
        out[4 + r] = (uint8_t)bits;
    }
}

// Colour blocks (with alpha in front when withAlpha) of a w x h picture.
inline std::vector<uint8_t> encodeBlocks(const std::vector<uint32_t> &argb, int w, int h, bool withAlpha)
{
    std::vector<uint16_t> p565 = to565(argb);
    // Rounded up, so a partial block at the right or bottom edge is stored whole: 6 pixels take 2
    // blocks.
    int across = (w + 3) / 4, down = (h + 3) / 4;
    size_t stride = withAlpha ? 16 : 8;
    std::vector<uint8_t> out((size_t)across * down * stride);
    for (int by = 0; by < down; by++)
        for (int bx = 0; bx < across; bx++) {
            // Places beyond the picture's edge stay 0, which makes encodeBlock use the
            // three-colour mode for such a block and store them as transparent.
            uint16_t block[16] = {};
            uint8_t *o = &out[((size_t)by * across + bx) * stride];
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) {
                    int x = bx * 4 + c, y = by * 4 + r;
                    if (x < w && y < h) {
                        block[r * 4 + c] = p565[(size_t)y * w + x];
                        if (withAlpha) {
                            // Keeps the top four bits of the alpha. Two pixels share a byte, the
                            // even one in the low half, so the alpha of 16 pixels fills the 8
                            // bytes before the colours.
                            unsigned a = argb[(size_t)y * w + x] >> 28;
                            int i = r * 4 + c;
                            o[i / 2] |= (uint8_t)(a << (4 * (i & 1)));
                        }
                    }
                }
            encodeBlock(block, o + stride - 8);
        }
    return out;
}

// The palette attachment body of the indexed shapes.
// The transparent entry (255, or 0 of 16) has alpha 0 where the type has alpha.
inline std::vector<uint8_t> paletteEntries(int type, int count)
{
    int eb = SHAPE_clutentrybytes(type);
    std::vector<uint8_t> out((size_t)count * eb);
    for (int i = 0; i < count; i++) {
        // Sixteen entries are spread over the same circle of 256 colours: entry 1 is colour 16 and
        // entry 15 is colour 240.
        uint32_t c = paletteColour(i * (256 / count));
        // Matches the index that generate keeps free for holes. Only the formats with alpha below
        // use it; in the others the entry keeps an ordinary colour.
        bool clear = i == (count == 16 ? 0 : 255);
        uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        uint8_t *e = &out[(size_t)i * eb];
        uint32_t c565 = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3), c1555 = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        switch (type) {
        case 0x22:
            // This format stores six bits a channel, so 255 becomes 63.
            e[0] = (uint8_t)(r >> 2), e[1] = (uint8_t)(g >> 2), e[2] = (uint8_t)(b >> 2);
            break;
        case 0x24:
            e[0] = (uint8_t)r, e[1] = (uint8_t)g, e[2] = (uint8_t)b;
            break;
        case 0x23:
            // Red sits in the low five bits and blue in the high ones, the reverse of c1555, and
            // bit 15 stays 0.
            bytes::putLE16(e, (uint16_t)((b >> 3) << 10 | (g >> 3) << 5 | (r >> 3)));
            break;
        case 0x29:
            bytes::putLE16(e, (uint16_t)c565);
            break;
        case 0x2A:
            bytes::putLE32(e, clear ? c & 0x00FFFFFFu : c);
            break;
        case 0x2C:
            // The colour takes the low 16 bits and the alpha the top byte, with the byte between
            // them left 0.
            bytes::putLE32(e, (clear ? 0 : 0xFF000000u) | c565);
            break;
        case 0x2D:
            bytes::putLE16(e, (uint16_t)(clear ? c1555 & 0x7FFF : c1555));
            break;
        case 0x2E:
            bytes::putLE32(e, (clear ? 0 : 0xFF000000u) | c1555);
            break;
        default:
            break;
        }
    }
    return out;
}

// A side stops at 1 while the other goes on halving: level 3 of 16 x 4 is 2 x 1.
inline int levelDim(int v, int n) { return (v >> n) > 0 ? v >> n : 1; }

// The pixels of one level in the stored type: plain rows, or 565 rows for
// the block kinds (block types and the block codecs), as the loader expands
// them.
inline std::vector<uint8_t> levelPixels(const ShapeSource &s, const std::string &dir, int level, std::string &err)
{
    int w = levelDim(s.width, level), h = levelDim(s.height, level);
    std::vector<uint32_t> src = generate(s, dir, w, h, err);
    if (src.empty())
        return {};
    // These are the pixels before the lossy step. SHAPESRC_shape does not come here for
    // pack=block, block100 or an unpacked block type, but encodes the picture of generate itself.
    if (isBlock(s.type) || s.pack == "block" || s.pack == "block100") {
        std::vector<uint16_t> p = to565(src);
        std::vector<uint8_t> out(p.size() * 2);
        std::memcpy(out.data(), p.data(), out.size());
        return out;
    }
    if (isIndexed(s.type)) {
        int pitch = SHAPE_rowbytes(s.type, w);
        std::vector<uint8_t> out((size_t)pitch * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t v = (uint8_t)src[(size_t)y * w + x];
                if (s.type == 0x7B)
                    out[(size_t)y * pitch + x] = v;
                else
                    out[(size_t)y * pitch + x / 2] |= (uint8_t)((v & 15) << (4 * (x & 1)));
            }
        return out;
    }
    return fromArgb(src, s.type, w, h);
}

// Takes the quotes off only when they stand at both ends; words leaves them in place, so this runs
// on the part after the '='.
inline std::string unquote(const std::string &v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

// Splits a line into words; double-quoted words keep their spaces.
inline std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : line) {
        // The quote is kept in the word and only switches the splitting off, so name="my car"
        // comes out as one word. An unclosed quote runs to the end of the line.
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            // Set once a word has a character, so runs of blanks and blanks at the start of a line
            // give no empty words.
            if (any)
                out.push_back(cur);
            cur.clear();
            any = false;
            continue;
        }
        cur += c;
        any = true;
    }
    if (any)
        out.push_back(cur);
    return out;
}

} // namespace shapesrc

// Reads a source text; false with a message naming the line on error.
inline bool SHAPESRC_parse(const std::string &text, ShapeSourceFile &out, std::string &err)
{
    using namespace shapesrc;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        size_t hashAt = std::string::npos;
        bool quoted = false;
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] == '"')
                quoted = !quoted;
            // A '#' inside quotes belongs to the value, so data="a#b" is kept whole.
            if (line[i] == '#' && !quoted) {
                hashAt = i;
                break;
            }
        }
        if (hashAt != std::string::npos)
            line.resize(hashAt);
        std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        // Returns false so that each check can store its message and leave in a single statement.
        // Shapes of earlier lines are in out by then, so out is not empty after a failure.
        auto fail = [&](const std::string &m) {
            err = "line " + std::to_string(number) + ": " + m;
            return false;
        };
        if (w[0] == "magic") {
            if (w.size() != 2 || w[1].size() != 4)
                return fail("magic takes four letters");
            out.magic = w[1];
            continue;
        }
        if (w[0] != "shape" || w.size() < 2)
            return fail("expected \"shape NAME key=value ...\"");
        ShapeSource s;
        s.line = number;
        s.name = w[1];
        // Keys may come in any order and a repeated key overrides the earlier one. Rules that join
        // several keys therefore wait until the loop is done.
        for (size_t i = 2; i < w.size(); i++) {
            size_t eq = w[i].find('=');
            if (eq == std::string::npos)
                return fail("expected key=value, got \"" + w[i] + "\"");
            std::string k = w[i].substr(0, eq), v = unquote(w[i].substr(eq + 1));
            int a = 0, b = 0;
            if (k == "type") {
                s.type = parseType(v);
                if (!knownType(s.type))
                    return fail("unknown type \"" + v + "\"");
            } else if (k == "size") {
                if (std::sscanf(v.c_str(), "%dx%d", &a, &b) != 2 || a < 1 || b < 1 || a > SHAPE_MAXWIDTH ||
                    b > SHAPE_MAXHEIGHT)
                    return fail("bad size \"" + v + "\"");
                s.width = a, s.height = b;
            } else if (k == "pixels") {
                s.pixels = v;
            } else if (k == "palette") {
                s.palette = parseType(v);
                if (!SHAPE_ispalette(s.palette))
                    return fail("unknown palette type \"" + v + "\"");
            } else if (k == "pack") {
                if (v != "lz" && v != "block" && v != "block100" && v != "none")
                    return fail("unknown packing \"" + v + "\"");
                s.pack = v == "none" ? "" : v;
            } else if (k == "centre" || k == "pos") {
                if (std::sscanf(v.c_str(), "%d,%d", &a, &b) != 2)
                    return fail("expected X,Y for " + k);
                if (k == "centre")
                    s.centreX = a, s.centreY = b;
                else if (a < -2048 || a > 2047 || b < -2048 || b > 2047)
                    return fail("positions are -2048..2047");
                else
                    s.posX = a, s.posY = b;
            } else if (k == "mips") {
                // The count shares a word with the position and has four bits there, hence the
                // limit of 15.
                s.mips = std::atoi(v.c_str());
                if (s.mips < 0 || s.mips > 15)
                    return fail("mips are 0..15");
            } else if (k == "name") {
                s.longName = v;
            } else if (k == "data") {
                s.data = v;
                s.hasData = true;
            } else {
                return fail("unknown key \"" + k + "\"");
            }
        }
        // Indexed shapes cannot do without a palette and get 32-bit entries with alpha by default.
        if (isIndexed(s.type) && !s.palette)
            s.palette = 0x2A;
        if (!isIndexed(s.type))
            s.palette = 0;
        if (!s.pack.empty() && isBlock(s.type))
            return fail("block-compressed shapes are not packed again");
        if (s.pack == "lz" && s.mips)
            return fail("an LZ-packed shape holds level 0 only");
        if (s.pack == "block" || s.pack == "block100") {
            if (s.pack == "block100" && s.mips)
                return fail("only pack=block holds mips");
            // Every level has to consist of whole blocks: 16 x 16 allows mips=2 with sides 16, 8
            // and 4, while mips=3 would reach 2 and fail. The test for zero is separate because 0
            // % 4 is 0 as well.
            for (int n = 0; n <= s.mips; n++)
                if ((s.width >> n) % 4 || (s.height >> n) % 4 || !(s.width >> n) || !(s.height >> n))
                    return fail("block packing needs sizes that stay multiples of 4");
        }
        out.shapes.push_back(s);
    }
    return true;
}

// The shape's bytes: header, pixels (or stream), then its attachments.
inline bool SHAPESRC_shape(const ShapeSource &s, const std::string &dir, std::vector<uint8_t> &out, std::string &err)
{
    using namespace shapesrc;
    // Room for the header, which is filled in after the body because the packing still changes the
    // type byte.
    out.assign(16, 0);
    int type = s.type;
    std::vector<uint8_t> body;
    if (s.pack.empty()) {
        for (int n = 0; n <= s.mips; n++) {
            int w = levelDim(s.width, n), h = levelDim(s.height, n);
            std::vector<uint8_t> level;
            if (isBlock(type)) {
                std::vector<uint32_t> src = generate(s, dir, w, h, err);
                if (src.empty())
                    return false;
                // Type 0x60 has colour only, 8 bytes a block; 0x61 and 0x62 put the alpha in front
                // and take 16.
                level = encodeBlocks(src, w, h, type != 0x60);
            } else {
                level = levelPixels(s, dir, n, err);
                if (level.empty())
                    return false;
            }
            body.insert(body.end(), level.begin(), level.end());
        }
    } else if (s.pack == "lz") {
        std::vector<uint8_t> level = levelPixels(s, dir, 0, err);
        if (level.empty())
            return false;
        // The buffer gets the upper bound for the packed size first and is cut to the length that
        // PACK_compress returns, where 0 means failure.
        body.resize(PACK_bound(level.size()));
        size_t n = PACK_compress(level.data(), level.size(), body.data(), body.size());
        if (!n) {
            err = "packing failed";
            return false;
        }
        body.resize(n);
        type |= SHAPE_PACKED;
    } else {
        // The block codec: one header, then the blocks of every level.
        body.assign(8, 0);
        body[0] = s.pack == "block" ? 0x18 : 0x1A;
        body[1] = 0xFB;
        // Size of level 0 alone once expanded to 565, with the high byte first: 64 x 32 gives
        // 4096, stored as 00 10 00. Mip levels are not counted.
        bytes::putBE24(&body[2], (uint32_t)(s.width * s.height * 2));
        bytes::putBE16(&body[6], (uint16_t)s.width);
        for (int n = 0; n <= s.mips; n++) {
            int w = levelDim(s.width, n), h = levelDim(s.height, n);
            std::vector<uint32_t> src = generate(s, dir, w, h, err);
            if (src.empty())
                return false;
            std::vector<uint8_t> blocks = encodeBlocks(src, w, h, false);
            body.insert(body.end(), blocks.begin(), blocks.end());
        }
        type |= SHAPE_PACKED;
    }
    out.insert(out.end(), body.begin(), body.end());
    // The first attachment starts right here, and attach also pads after each record, so every
    // record begins on a multiple of 4.
    while (out.size() % 4)
        out.push_back(0);
    out[0] = (uint8_t)type;
    bytes::putLE16(&out[4], (uint16_t)s.width);
    bytes::putLE16(&out[6], (uint16_t)s.height);
    bytes::putLE16(&out[8], (uint16_t)s.centreX);
    bytes::putLE16(&out[10], (uint16_t)s.centreY);
    // Positions are cut to 12-bit two's complement, which is why the parser limits them to
    // -2048..2047. X = -1, Y = 5 and mips = 2 give 0x20050FFF.
    bytes::putLE32(&out[12], ((uint32_t)s.posX & 0xFFF) | ((uint32_t)s.posY & 0xFFF) << 16 | (uint32_t)s.mips << 28);
    size_t last = 0;
    auto attach = [&](const std::vector<uint8_t> &rec) {
        size_t at = out.size();
        // Each record, the shape header included, keeps the distance to the next one in bytes 1 to
        // 3, and the last keeps 0. With 256 bytes of pixels the palette starts at 272; with 256
        // four-byte entries it is 1040 long, so the next record starts at 1312 and 1040 goes into
        // the palette's link.
        bytes::putLE24(&out[last + 1], (uint32_t)(at - last));
        out.insert(out.end(), rec.begin(), rec.end());
        while (out.size() % 4)
            out.push_back(0);
        last = at;
    };
    if (s.palette) {
        int count = type == 0x7A ? 16 : 256;
        // Laid out like a shape header, with the entry count as the width and 1 as the height. The
        // entries follow after 16 bytes.
        std::vector<uint8_t> rec(16, 0);
        rec[0] = (uint8_t)s.palette;
        bytes::putLE16(&rec[4], (uint16_t)count);
        bytes::putLE16(&rec[6], 1);
        std::vector<uint8_t> e = paletteEntries(s.palette, count);
        rec.insert(rec.end(), e.begin(), e.end());
        attach(rec);
    }
    if (!s.longName.empty()) {
        std::vector<uint8_t> rec(4, 0);
        rec[0] = SHAPE_ATTACH_NAME;
        rec.insert(rec.end(), s.longName.begin(), s.longName.end());
        // The name ends with a zero, as its record stores no length.
        rec.push_back(0);
        attach(rec);
    }
    if (s.hasData) {
        std::vector<uint8_t> rec(8, 0);
        rec[0] = SHAPE_ATTACH_DATA;
        // The exact length is stored because the padding that attach adds would otherwise look
        // like part of the data.
        bytes::putLE32(&rec[4], (uint32_t)s.data.size());
        rec.insert(rec.end(), s.data.begin(), s.data.end());
        attach(rec);
    }
    return true;
}

// The whole file image.
inline bool SHAPESRC_build(const ShapeSourceFile &src, const std::string &dir, std::vector<uint8_t> &out,
                           std::string &err)
{
    size_t count = src.shapes.size();
    // The directory of 8 bytes a shape comes right after the header and is sized before any shape
    // is added, so its entries can be filled in as the offsets become known.
    out.assign(16 + 8 * count, 0);
    std::memcpy(out.data(), src.magic.data(), 4);
    bytes::putLE32(&out[8], (uint32_t)count);
    std::memcpy(&out[12], "GIMX", 4);
    for (size_t i = 0; i < count; i++) {
        const ShapeSource &s = src.shapes[i];
        // Shapes start on multiples of 16. With three shapes the directory ends at 40 and the
        // first shape starts at 48.
        while (out.size() % 16)
            out.push_back(0);
        std::vector<uint8_t> shape;
        if (!SHAPESRC_shape(s, dir, shape, err)) {
            err = "line " + std::to_string(s.line) + ": " + err;
            return false;
        }
        char name[4] = {0, 0, 0, 0};
        // A name of four characters has no zero after it; "ab" is stored as 'a', 'b', 0, 0 and
        // "abcdef" as "abcd".
        std::memcpy(name, s.name.data(), s.name.size() < 4 ? s.name.size() : 4);
        std::memcpy(&out[16 + 8 * i], name, 4);
        // The offset counts from the start of the file, so it is taken after the padding and
        // before the shape is appended.
        bytes::putLE32(&out[16 + 8 * i + 4], (uint32_t)out.size());
        out.insert(out.end(), shape.begin(), shape.end());
    }
    // The total size is known only now that all shapes are in place.
    bytes::putLE32(&out[4], (uint32_t)out.size());
    return true;
}
