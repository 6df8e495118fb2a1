// shapeview: lists the shapes of a shape file (.fsh) with their headers,
// palettes and packing, or draws them all transparently into a 32-bit window
// over a checkerboard and writes it as a PNG picture.
#include "cmn/blit.h"
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Goes to stdout for a help request and to stderr when the arguments do not fit.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: shapeview --list FILE.fsh\n"
                 "       shapeview FILE.fsh OUT.png\n"
                 "  --list   prints every shape: directory and long name, pixel type, size, centre,\n"
                 "           position and mip levels, packing, palette and data blocks\n"
                 "  OUT.png  draws every shape transparently, in directory order, into a 32-bit window\n"
                 "           over a grey checkerboard and writes it\n"
                 "The file is checked as the game checks it first; a file that fails is refused.\n");
}

// The top bit of the type byte is masked off before the comparison, so 0x7B and 0xFB both read
// "8-bit indexed". Codes without a case fall to the default text and are not treated as an error.
const char *kindName(int type)
{
    switch (type & 0x7F) {
    case 0x7A:
        return "4-bit indexed";
    case 0x7B:
        return "8-bit indexed";
    case 0x7E:
        return "1555";
    case 0x78:
        return "565";
    case 0x7F:
        return "888";
    case 0x7D:
        return "8888";
    case 0x6D:
        return "4444";
    case 0x42:
        return "555 swapped";
    case 0x60:
        return "DXT1 blocks";
    case 0x61:
        return "DXT3 blocks";
    case 0x62:
        return "DXT3 blocks (b)";
    default:
        return "older code";
    }
}

// Describes how the pixel data is stored. The codec number is the first two bytes of the data in
// big-endian order, but only when SHAPE_PACKED is set. In a plain shape those bytes are ordinary
// pixels, hence the early return.
std::string packing(const ShapeHeader *s)
{
    if (!(s->type & SHAPE_PACKED))
        return "plain";
    int codec = bytes::getBE16(SHAPE_pixels(s));
    char text[96];
    const char *what = "";
    // The mask clears bit 0x0100, so a codec matches with or without it: 0x11FB is handled as
    // 0x10FB. The text below still prints the number as it stands in the file.
    switch (codec & 0xFEFF) {
    case 0x10FB:
        what = "LZ";
        break;
    case 0x18FB:
        what = SHAPE_mipcount(s) ? "blocks with mips" : "blocks";
        break;
    case 0x1AFB:
        what = "blocks, 565";
        break;
    default:
        what = "a codec this program lacks";
        break;
    }
    std::snprintf(text, sizeof text, "packed 0x%04X (%s)", codec, what);
    return text;
}

int list(const uint8_t *image)
{
    // The first four bytes of the file are printed as text. The precision in %.4s stops the read
    // there, since no terminating zero follows them.
    std::printf("%.4s: %d shapes\n", reinterpret_cast<const char *>(image), SHAPE_count(image));
    for (int i = 0; i < SHAPE_count(image); i++) {
        const ShapeHeader *s = SHAPE_get(image, i);
        uint32_t word = 0;
        SHAPE_getname(image, i, &word);
        // Five zeroed bytes for a four-byte name, so the string is terminated even when all four
        // are used.
        char name[5] = {};
        std::memcpy(name, &word, 4);
        std::printf("%3d %-4s type 0x%02X %-15s %dx%d centre %d,%d pos %d,%d mips %d  %s", i, name, s->type & 0x7F,
                    kindName(s->type), s->width, s->height, s->centreX, s->centreY, SHAPE_posx(s), SHAPE_posy(s),
                    SHAPE_mipcount(s), packing(s).c_str());
        if (const char *longName = SHAPE_longname(s))
            std::printf("  name \"%s\"", longName);
        // The palette is looked up only when SHAPE_bits gives a non-zero value. Otherwise the
        // pointer is null and the palette part of the line is left out.
        if (const ShapePalette *pal = SHAPE_bits(s) ? SHAPE_clut(s) : nullptr)
            std::printf("  palette 0x%02X x %d", pal->type, pal->count);
        // The size of a data block is a little-endian 32-bit number in the four bytes just before
        // the address SHAPE_data returns.
        if (const uint8_t *data = static_cast<const uint8_t *>(SHAPE_data(s)))
            std::printf("  data %d bytes", static_cast<int32_t>(bytes::getLE32(data - 4)));
        std::printf("\n");
    }
    return 0;
}

// Works in two passes, because the window needs its height before anything can be drawn: the first
// only places the shapes, the second draws them at the stored positions. The finished pixels are
// then converted and written.
int sheet(const uint8_t *image, const char *out)
{
    const int width = 640, gap = 4;
    // Place the shapes in rows.
    std::vector<std::pair<int, int>> at;
    int x = gap, y = gap, rowHeight = 0;
    for (int i = 0; i < SHAPE_count(image); i++) {
        const ShapeHeader *s = SHAPE_get(image, i);
        // The width used for placing is capped at 640 - 2 * 4 = 632. A shape that wide exactly
        // fills a row, as 4 + 632 + 4 is 640, so even the first one never wraps and leaves an
        // empty row above it.
        int w = s->width < width - 2 * gap ? s->width : width - 2 * gap;
        // Starts a new row when the shape and its right gap would pass the edge. With shapes 300
        // wide, the first goes to x = 4 and the second to 308, where 308 + 300 + 4 = 612 still
        // fits. The third would start at 612 and wraps to x = 4, below the tallest shape of the
        // row.
        if (x + w + gap > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        at.push_back({x, y});
        x += w + gap;
        rowHeight = s->height > rowHeight ? s->height : rowHeight;
    }
    // The last row has not been added to y yet, so its height is added here. Without shapes this
    // gives 4 + 0 + 4 = 8. Rows below the SHAPE_MAXHEIGHT cap do not appear in the picture.
    int height = y + rowHeight + gap;
    if (height > SHAPE_MAXHEIGHT)
        height = SHAPE_MAXHEIGHT;
    WindowRec *window = WINDOW_create(width, height, 32, 0);
    if (!window) {
        std::fprintf(stderr, "shapeview: no memory for a %dx%d window\n", width, height);
        return 1;
    }
    // The fill and blit calls below take no window argument; they draw into the one set here.
    WINDOW_set(window);
    // The squares are 8 pixels wide and alternate in both directions: (8, 0) gives 1 and the light
    // grey, (8, 8) gives 2 and the dark one. Transparent parts of a shape stand out against this
    // pattern.
    for (int yy = 0; yy < height; yy += 8)
        for (int xx = 0; xx < width; xx += 8)
            WINDOW_fillrect(xx, yy, 8, 8, ((xx + yy) / 8) & 1 ? 0xFF9A9A9Au : 0xFF666666u);
    for (int i = 0; i < SHAPE_count(image); i++)
        SHAPE_blittrans(SHAPE_get(image, i), at[static_cast<size_t>(i)].first, at[static_cast<size_t>(i)].second);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const auto *px = static_cast<const uint8_t *>(window->pixels);
    // Window pixels are four bytes in the order blue, green, red and one unused here, while the
    // PNG writer gets three bytes as red, green, blue. The single index assumes rows of exactly
    // width pixels with nothing between them.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; i++) {
        rgb[3 * i] = px[4 * i + 2];
        rgb[3 * i + 1] = px[4 * i + 1];
        rgb[3 * i + 2] = px[4 * i];
    }
    // The pixels are already copied into rgb at this point, so the window can go before the file
    // is written, and a failed write has nothing left to free.
    WINDOW_release();
    WINDOW_kill(window);
    if (!TOOL_writePng(out, width, height, rgb.data())) {
        std::fprintf(stderr, "shapeview: cannot write %s\n", out);
        return 1;
    }
    std::printf("shapeview: %s: %d shapes on a %dx%d sheet\n", out, SHAPE_count(image), width, height);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    // With three arguments, a first one other than --list is taken as the input file and the
    // second as the picture to write.
    bool listing = argc == 3 && !std::strcmp(argv[1], "--list");
    if (argc != 3) {
        usage(stderr);
        return 2;
    }
    const char *path = listing ? argv[2] : argv[1];
    std::vector<uint8_t> file;
    if (!TOOL_readFile(path, file)) {
        std::fprintf(stderr, "shapeview: cannot read %s: %s\n", path, TOOL_readError().c_str());
        return 1;
    }
    // The shape calls in list and sheet get only the image pointer, not its size, so they cannot
    // tell where the file ends. The whole file is therefore checked here, before the first of
    // them.
    if (!SHAPE_check(file.data(), file.size())) {
        std::fprintf(stderr, "shapeview: %s is not a sound shape file\n", path);
        return 1;
    }
    // The shapes are used in place from a block of their own.
    auto *image = static_cast<uint8_t *>(MEM_alloc("shapeview", static_cast<int>(file.size()), 0));
    if (!image) {
        std::fprintf(stderr, "shapeview: no memory for %s\n", path);
        return 1;
    }
    std::memcpy(image, file.data(), file.size());
    // The result is kept rather than returned at once, so that the block is freed after either
    // branch, including when sheet fails.
    int result = listing ? list(image) : sheet(image, argv[2]);
    MEM_free(image);
    return result;
}
