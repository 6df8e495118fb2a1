// Shape files from outside: the checker, then on what it accepts the
// lookups, the expansion, the conversion to 565 and a transparent blit into
// a 64 x 64 window. Half the inputs patch a sound file of several kinds, so
// that the deeper paths see them.
#include "cmn/blit.h"
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/pack.h"
#include "cmn/shape.h"
#include "cmn/window.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Appends one shape to a file whose header and directory are already reserved, and fills in its
// directory entry. The index must be below the reserved count, and below 10 because the name ends
// in one digit.
void putShape(std::vector<uint8_t> &f, int index, int type, int w, int h, uint32_t position,
              const std::vector<uint8_t> &pixels, const std::vector<uint8_t> &attachment)
{
    while (f.size() % 16)
        f.push_back(0);
    bytes::putLE32(&f[16 + 8 * index + 4], (uint32_t)f.size());
    std::memcpy(&f[16 + 8 * index], "shp", 3);
    f[16 + 8 * index + 3] = (uint8_t)('0' + index);
    // Kept as an index, not a pointer, because growing the vector can move its storage.
    size_t at = f.size();
    f.resize(at + 16);
    f[at] = (uint8_t)type;
    bytes::putLE16(&f[at + 4], (uint16_t)w);
    bytes::putLE16(&f[at + 6], (uint16_t)h);
    bytes::putLE32(&f[at + 12], position);
    f.insert(f.end(), pixels.begin(), pixels.end());
    if (!attachment.empty()) {
        while (f.size() % 4)
            f.push_back(0);
        // The attachment's offset counts from the start of the shape and sits in the three bytes
        // after the type. For the first shape it is 16 + 64 = 80. Without an attachment it stays
        // zero.
        bytes::putLE24(&f[at + 1], (uint32_t)(f.size() - at));
        f.insert(f.end(), attachment.begin(), attachment.end());
    }
}

std::vector<uint8_t> seedFile()
{
    const int count = 5;
    std::vector<uint8_t> f(16 + 8 * count, 0);
    std::memcpy(f.data(), "SHPI", 4);
    bytes::putLE32(&f[8], count);
    std::vector<uint8_t> pal(16 + 256 * 3, 0x20);
    pal[0] = 0x24;
    bytes::putLE16(&pal[4], 256);
    putShape(f, 0, 0x7B, 8, 8, 0, std::vector<uint8_t>(64, 3), pal);
    std::vector<uint8_t> plain(8 * 8 * 2, 0x35);
    // Sized for the worst case, then cut to the length the packer really wrote.
    std::vector<uint8_t> lz(PACK_bound(plain.size()));
    lz.resize(PACK_compress(plain.data(), plain.size(), lz.data(), lz.size()));
    putShape(f, 1, 0xF8, 8, 8, 0, lz, {0x70, 0, 0, 0, 'n', 'a', 'm', 'e', 0});
    std::vector<uint8_t> blocks(8 + 16 * 8 + 4 * 8, 0x11);
    blocks[0] = 0x18, blocks[1] = 0xFB, blocks[2] = 0, blocks[3] = 0x02, blocks[4] = 0, blocks[6] = 0, blocks[7] = 16;
    putShape(f, 2, 0xF8, 16, 16, 0x10000000u, blocks, {});
    // Here 32 bytes hold 64 pixels, so two pixels share a byte; the last shape has four bytes for
    // each pixel. The text "ok" has no closing zero, unlike "name" above, but follows a length of
    // 2.
    putShape(f, 3, 0x60, 8, 8, 0, std::vector<uint8_t>(32, 0x5A), {0x6F, 0, 0, 0, 2, 0, 0, 0, 'o', 'k'});
    putShape(f, 4, 0x7D, 4, 4, 0, std::vector<uint8_t>(64, 0x80), {});
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<uint8_t> seed = seedFile();
    std::vector<uint8_t> file;
    if (size > 0 && (data[0] & 1)) {
        // Patches: (offset, value) pairs over the seed file.
        file = seed;
        // Multiplying by 7 lets one byte reach offsets up to 1785, beyond the first 256 bytes; the
        // remainder wraps them to the file's length.
        for (size_t i = 1; i + 1 < size; i += 2)
            file[data[i] * 7 % file.size()] = data[i + 1];
    } else {
        file.assign(data, data + size);
    }
    // A heap block of exactly the file's size, so that a memory checker can see a read past the
    // end.
    std::unique_ptr<uint8_t[]> image(new uint8_t[file.size() ? file.size() : 1]);
    if (!file.empty())
        std::memcpy(image.get(), file.data(), file.size());
    if (!SHAPE_check(image.get(), file.size()))
        return 0;
    static WindowRec *window = WINDOW_create(64, 64, 32, 0);
    for (int i = 0; i < SHAPE_count(image.get()); i++) {
        ShapeHeader *s = SHAPE_get(image.get(), i);
        uint32_t name;
        SHAPE_getname(image.get(), i, &name);
        // Five zeroed bytes, so that the four copied from the name are always followed by a
        // terminator.
        char text[5] = {};
        std::memcpy(text, &name, 4);
        SHAPE_find(image.get(), text);
        if (const char *longName = SHAPE_longname(s))
            SHAPE_find(image.get(), longName);
        SHAPE_data(s);
        // The result may be the shape itself or a separate allocation, which is why only a
        // different pointer is freed at the end of the loop.
        ShapeHeader *plain = SHAPE_unpack(s);
        if (!plain)
            continue;
        // Limits conversion and blitting to 65536 pixels, such as 256 x 256, to bound the time for
        // each input.
        if (plain->width * plain->height <= 64 * 1024) {
            ShapeHeader *c = SHAPE_converttype(plain, 0x78, 0, 1);
            MEM_free(c);
            WINDOW_set(window);
            // Both coordinates come from the name and lie between -16 and 15, so the blit can
            // start outside the window and has to be clipped.
            SHAPE_blittrans(s, (int)(name & 31) - 16, (int)(name >> 8 & 31) - 16);
            WINDOW_release();
        }
        if (plain != s)
            MEM_free(plain);
    }
    return 0;
}
