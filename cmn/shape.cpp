// Shape files: the directory and attachment lookups, the checker, the
// loader, the in-memory creator and the expansion of packed and
// block-compressed shapes.
#include "cmn/shape.h"

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/depthconv.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/unpack.h"
#include "pc/karven.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Bits per pixel of every type byte without bit 7 (palette types too).
const uint8_t kBits[128] = {
    // 0x00
    0, 4, 8, 15, 24, 32, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x10
    4, 8, 8, 16, 16, 15, 32, 0, 4, 8, 16, 0, 0, 0, 4, 0,
    // 0x20
    15, 32, 24, 0, 24, 0, 0, 0, 0, 16, 32, 0, 32, 15, 32, 0,
    // 0x30
    16, 16, 15, 0, 0, 0, 0, 0, 32, 15, 0, 0, 0, 0, 0, 0,
    // 0x40
    4, 8, 15, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x50
    0, 0, 0, 0, 0, 0, 0, 0, 4, 8, 15, 16, 16, 24, 32, 0,
    // 0x60
    4, 8, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0,
    // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 4, 8, 0, 32, 15, 24,
};

// SHAPE_size and SHAPE_init both read these two lengths, so they must not change between sizing a
// block and filling it.
int dataLength = 0;  // 'o' block of created shapes
int infoLength = 64; // body of their 'i' record

const uint8_t *bytesOf(const void *p) { return static_cast<const uint8_t *>(p); }

// Type 0x60 has 8-byte blocks; 0x61 and 0x62 have 16-byte blocks. Each block covers 4×4 pixels.
bool isBlockType(int type) { return type >= 0x60 && type <= 0x62; }

// Bytes of one level of a plain shape of this type.
size_t levelBytes(int type, int width, int height)
{
    if (isBlockType(type)) {
        // A partly covered block is stored whole. A 5×5 level takes 2×2 blocks, which is 32 bytes
        // for type 0x60 and 64 for the other two.
        size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
        return blocks * (type == 0x60 ? 8 : 16);
    }
    return static_cast<size_t>(SHAPE_rowbytes(type, width)) * static_cast<size_t>(height);
}

// Bytes of level 0 and every stored mip level.
size_t allLevelBytes(int type, int width, int height, int mips)
{
    size_t total = 0;
    for (int n = 0; n <= mips; n++) {
        int w = width >> n, h = height >> n;
        // A side that has shrunk to nothing counts as 1. An 8×8 shape of 16 bits with 3 mips needs
        // 128 + 32 + 8 + 2 = 170 bytes.
        total += levelBytes(type, w > 0 ? w : 1, h > 0 ? h : 1);
    }
    return total;
}

// The codec word of a packed shape: its first two bytes, big-endian.
int codecWord(const ShapeHeader *shape) { return bytes::getBE16(SHAPE_pixels(shape)); }

// Both conditions matter: the same two codecs without mip levels go through the general unpacker
// instead.
bool isMipForm(const ShapeHeader *shape)
{
    int codec = codecWord(shape);
    return (codec == 0x18FB || codec == 0x28FB) && SHAPE_mipcount(shape) > 0;
}

// Bytes of packed blocks behind the 8-byte header in the mip form.
size_t mipStreamBytes(size_t level0, int mips)
{
    size_t total = 0;
    // Each level has a quarter of the pixel bytes of the one before and is packed four to one.
    // With level0 = 512 and 2 mips that is 128 + 32 + 8 = 168.
    for (int n = 0; n <= mips; n++)
        total += (level0 >> (2 * n)) / 4;
    return total;
}

// Bytes a packed stream at the shape's pixels may use: to its first
// attachment when it has one, else as far as a checked stream reads.
size_t streamBound(const ShapeHeader *shape)
{
    int next = SHAPE_nextoffset(shape);
    // Offsets count from the shape's header, so its 16 bytes come off: an offset of 528 leaves 512
    // bytes for the stream. An offset of 16 or less, negative ones included, does not bound the
    // stream.
    return next > 16 ? static_cast<size_t>(next - 16) : static_cast<size_t>(1) << 30;
}

// The distance from a to b when it fits a signed 24-bit field, else 0.
int reaim(const void *from, const void *to)
{
    // Subtracted as integers, because the two addresses may lie in different allocations, where
    // pointer subtraction is undefined. A result of 0 reads as the end of a chain.
    auto d = static_cast<long long>(reinterpret_cast<std::uintptr_t>(to)) -
             static_cast<long long>(reinterpret_cast<std::uintptr_t>(from));
    return d >= -0x800000 && d <= 0x7FFFFF ? static_cast<int>(d) : 0;
}

// Writes bytes 1 to 3 and leaves the type in byte 0 alone. The mask keeps the two's complement
// form, so -16 is stored as 0xFFFFF0.
void setNext(void *record, int offset) { bytes::putLE24(static_cast<uint8_t *>(record) + 1, static_cast<uint32_t>(offset) & 0xFFFFFF); }

// Allocates a header with room for pixelBytes and copies the 16 header bytes. The copied type and
// next offset still describe the original, so the caller must correct both. Returns null when the
// size is too large or the allocation fails.
ShapeHeader *copyHeader(const ShapeHeader *shape, const char *tag, size_t pixelBytes)
{
    // Keeps 16 + pixelBytes within the int that MEM_alloc is given.
    if (pixelBytes > 0x7FFFFFFF - 64)
        return nullptr;
    auto *copy = static_cast<ShapeHeader *>(MEM_alloc(tag, static_cast<int>(16 + pixelBytes), 0));
    if (!copy)
        return nullptr;
    std::memcpy(copy, shape, 16);
    return copy;
}

// Checks one attachment chain starting at the record at offset.
bool checkChain(const uint8_t *image, size_t size, size_t offset)
{
    // Offsets may be negative, so a chain can lead back into itself; the step limit is what ends
    // such a loop. The caller must have checked that the first record lies inside the image.
    for (int steps = 0;; steps++) {
        if (steps > SHAPE_MAXCHAIN)
            return false;
        int next = SHAPE_nextoffset(image + offset);
        if (next == 0)
            return true;
        long long at = static_cast<long long>(offset) + next;
        // The four bytes are the type and the next offset, which are read before the record's kind
        // is known. This also keeps size - offset - 4 below from wrapping.
        if (at < 0 || static_cast<unsigned long long>(at) + 4 > size)
            return false;
        offset = static_cast<size_t>(at);
        const uint8_t *r = image + offset;
        int type = r[0];
        if (SHAPE_ispalette(type)) {
            if (offset + 16 > size)
                return false;
            // The entry count is a signed 16-bit value at byte 4, and the entries start at byte
            // 16. With 256 entries of 4 bytes the record needs 16 + 1024 = 1040 bytes.
            int count = static_cast<int16_t>(bytes::getLE16(r + 4));
            if (count < 0 || offset + 16 + static_cast<size_t>(count) * SHAPE_clutentrybytes(type) > size)
                return false;
        } else if (type == SHAPE_ATTACH_DATA) {
            if (offset + 8 > size)
                return false;
            // The length at byte 4 counts the data alone, which starts at byte 8.
            int32_t length = static_cast<int32_t>(bytes::getLE32(r + 4));
            if (length < 0 || offset + 8 + static_cast<size_t>(length) > size)
                return false;
        } else if (type == SHAPE_ATTACH_NAME) {
            // SHAPE_longname hands this text out as a C string, so its closing zero must lie
            // inside the image.
            if (!std::memchr(r + 4, 0, size - offset - 4))
                return false;
        }
    }
}

// Checks a packed stream of avail bytes at s for a shape of the given size.
bool checkStream(const ShapeHeader *shape, const uint8_t *s, size_t avail)
{
    if (avail < 2)
        return false;
    int codec = bytes::getBE16(s);
    int width = shape->width, height = shape->height, mips = SHAPE_mipcount(shape);
    PACK_header h;
    if (!UNPACK_header(s, avail, &h))
        return true; // a codec this program lacks: never expanded, never read
    if ((codec == 0x18FB || codec == 0x28FB) && mips > 0) {
        // The mip form: fixed-rate levels, each (w >> n) wide.
        if (h.codec != PACK_CODEC_BLOCK || h.width != width)
            return false;
        // Each level must consist of whole 4×4 blocks. A width of 16 allows 2 mips (16, 8, 4); a
        // third would be 2 wide and is refused.
        for (int n = 0; n <= mips; n++)
            if ((width >> n) % 4 != 0 || (height >> n) % 4 != 0 || (width >> n) == 0 || (height >> n) == 0)
                return false;
        // Two bytes per pixel. A 16×16 shape with 2 mips has level0 = 512 and needs 8 + 168 = 176
        // packed bytes.
        size_t level0 = static_cast<size_t>(width) * height * 2;
        return h.unpackedSize == level0 && 8 + mipStreamBytes(level0, mips) <= avail;
    }
    // Codec 0x1AFB yields type 0x78 whatever the header says, and SHAPE_unpack sets the same type
    // on its copy. Other codecs yield the header's type without the packed bit.
    int type = codec == 0x1AFB ? 0x78 : (shape->type & 0x7F);
    if (isBlockType(type) || SHAPE_typeclass(type) < 0)
        return false;
    size_t want = levelBytes(type, width, height);
    if (h.unpackedSize != want)
        return false;
    // An empty shape has nothing to decode, so it passes without a scratch buffer.
    if (want == 0)
        return true;
    // Decode once to prove the stream stays inside the image.
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[want]);
    // When the scratch buffer cannot be allocated, the shape is refused as well.
    return scratch && UNPACK_unpack(s, avail, scratch.get(), want) == want;
}

} // namespace

// ---------------------------------------------------------------- directory

int SHAPE_count(const void *file) { return file ? static_cast<int32_t>(bytes::getLE32(bytesOf(file) + 8)) : 0; }

// The result points into the file's own memory, so it lasts no longer than the file.
ShapeHeader *SHAPE_get(const void *file, int i)
{
    if (!file || i >= SHAPE_count(file))
        return nullptr;
    // A directory entry is 8 bytes: a four-character name, then an offset counted from the start
    // of the file.
    const uint8_t *entry = bytesOf(file) + SHAPE_FILEHEADER + 8 * static_cast<size_t>(i);
    int32_t offset = static_cast<int32_t>(bytes::getLE32(entry + 4));
    return reinterpret_cast<ShapeHeader *>(const_cast<uint8_t *>(bytesOf(file)) + offset);
}

// Delivers the four name bytes as they stand, without a terminator, or 0 when there is no file or
// the index is past the end.
void SHAPE_getname(const void *file, int i, uint32_t *out)
{
    if (!out)
        return;
    *out = 0;
    if (file && i < SHAPE_count(file))
        std::memcpy(out, bytesOf(file) + SHAPE_FILEHEADER + 8 * static_cast<size_t>(i), 4);
}

// Searches in directory order and returns the first match. The comparison is exact, including
// case.
ShapeHeader *SHAPE_find(const void *file, const char *name)
{
    if (!file || !name)
        return nullptr;
    int count = SHAPE_count(file);
    for (int i = 0; i < count; i++) {
        ShapeHeader *shape = SHAPE_get(file, i);
        const char *longName = SHAPE_longname(shape);
        if (longName) {
            if (std::strcmp(longName, name) == 0)
                return shape;
            // A shape with a long name answers to that name alone; its directory name is not
            // tried.
            continue;
        }
        // The fifth byte stays zero and ends a name that fills all four characters.
        char shortName[5] = {};
        std::memcpy(shortName, bytesOf(file) + SHAPE_FILEHEADER + 8 * static_cast<size_t>(i), 4);
        if (std::strcmp(shortName, name) == 0)
            return shape;
    }
    return nullptr;
}

ShapeHeader *SHAPE_findptr(const void *file, const char *name) { return SHAPE_find(file, name); }

// ---------------------------------------------------------------- attachments

int SHAPE_nextoffset(const void *record)
{
    uint32_t v = bytes::getLE24(bytesOf(record) + 1);
    // Extends the sign of the 24-bit field: 0xFFFFF0 becomes 0x7FFFF0 and, less 0x800000, gives
    // -16.
    return static_cast<int>(v ^ 0x800000) - 0x800000;
}

void *SHAPE_attachment(const ShapeHeader *shape, int kind)
{
    if (!shape)
        return nullptr;
    const uint8_t *r = bytesOf(shape);
    for (int steps = 0; steps <= SHAPE_MAXCHAIN; steps++) {
        // Step 0 is the shape itself, whose type byte must not be taken for an attachment's.
        if (r[0] == kind && steps > 0)
            return const_cast<uint8_t *>(r);
        int next = SHAPE_nextoffset(r);
        if (next == 0)
            return nullptr;
        // Each offset counts from the record that holds it, not from the shape.
        r += next;
    }
    return nullptr;
}

const char *SHAPE_longname(const ShapeHeader *shape)
{
    auto *r = static_cast<const char *>(SHAPE_attachment(shape, SHAPE_ATTACH_NAME));
    return r ? r + 4 : nullptr;
}

void *SHAPE_data(const ShapeHeader *shape)
{
    auto *r = static_cast<uint8_t *>(SHAPE_attachment(shape, SHAPE_ATTACH_DATA));
    return r ? r + 8 : nullptr;
}

int SHAPE_ispalette(int type)
{
    switch (type) {
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x29:
    case 0x2A:
    case 0x2C:
    case 0x2D:
    case 0x2E:
        return 1;
    default:
        return 0;
    }
}

// Must cover the same types as SHAPE_ispalette. A palette type missing here would count 0 bytes an
// entry, and checkChain would then test its header alone.
int SHAPE_clutentrybytes(int type)
{
    switch (type) {
    case 0x22:
    case 0x24:
        return 3;
    case 0x23:
    case 0x29:
    case 0x2D:
        return 2;
    case 0x2A:
    case 0x2C:
    case 0x2E:
        return 4;
    default:
        return 0;
    }
}

// Returns the first palette of any kind in the chain, or null when there is none. A type byte
// without a pixel depth is reported through ABORT_callback.
ShapePalette *SHAPE_clut(const ShapeHeader *shape)
{
    if (!shape)
        return nullptr;
    if (!SHAPE_bits(shape)) {
        ABORT_callback("SHAPE_clut - INVALID SHAPE TYPE ($%02x)\n", shape->type);
        return nullptr;
    }
    const uint8_t *r = bytesOf(shape);
    for (int steps = 0; steps <= SHAPE_MAXCHAIN; steps++) {
        int next = SHAPE_nextoffset(r);
        if (next == 0)
            return nullptr;
        r += next;
        if (SHAPE_ispalette(r[0]))
            return reinterpret_cast<ShapePalette *>(const_cast<uint8_t *>(r));
    }
    return nullptr;
}

int SHAPE_cluttype(int bits)
{
    switch (bits) {
    case 16:
        return 0x29;
    case 18:
        return 0x22;
    case 24:
        return 0x24;
    case 32:
        return 0x2A;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- pixels

int SHAPE_typebits(int type) { return kBits[type & 0x7F]; }

int SHAPE_bits(const void *shapeOrAttachment)
{
    return shapeOrAttachment ? SHAPE_typebits(bytesOf(shapeOrAttachment)[0]) : 0;
}

int SHAPE_rowbytes(int type, int width)
{
    type &= 0x7F;
    if (type == 0x7B)
        return width;
    int b = SHAPE_typebits(type);
    // A 15-bit pixel occupies two bytes.
    if (b == 15)
        b = 16;
    // Rounded up to whole bytes: 5 pixels of 4 bits take 20 bits, so 3 bytes.
    return (width * b + 7) / 8;
}

int SHAPE_pitch(const ShapeHeader *shape) { return SHAPE_rowbytes(shape->type, shape->width); }

uint8_t *SHAPE_pixels(const ShapeHeader *shape)
{
    return const_cast<uint8_t *>(bytesOf(shape)) + sizeof(ShapeHeader);
}

uint8_t *SHAPE_pixeladdr(const ShapeHeader *shape, int x, int y)
{
    int b = SHAPE_bits(shape);
    if (b == 15)
        b = 16;
    // For 4-bit pixels this is the byte that holds the pixel: x = 4 and x = 5 both give byte 2 of
    // the row.
    return SHAPE_pixels(shape) + static_cast<ptrdiff_t>(y) * SHAPE_pitch(shape) + x * b / 8;
}

// Extends the sign of the low 12 bits, so 0xFFF gives -1 and 0x7FF gives 2047.
static int signed12(uint32_t v) { return static_cast<int>((v & 0xFFF) ^ 0x800) - 0x800; }

// One 32-bit word carries three values: x in bits 0 to 11, y in bits 16 to 27 and the mip count, 0
// to 15, in bits 28 to 31.
int SHAPE_posx(const ShapeHeader *shape) { return signed12(shape->position); }
int SHAPE_posy(const ShapeHeader *shape) { return signed12(shape->position >> 16); }
int SHAPE_mipcount(const ShapeHeader *shape) { return static_cast<int>(shape->position >> 28); }

// ---------------------------------------------------------------- checking

int SHAPE_checkshape(const void *image, size_t size, size_t offset)
{
    const uint8_t *b = bytesOf(image);
    // The offset is compared with size first, so that the subtraction cannot wrap.
    if (!image || offset > size || size - offset < sizeof(ShapeHeader))
        return 0;
    const auto *shape = reinterpret_cast<const ShapeHeader *>(b + offset);
    int type = shape->type & 0x7F;
    int width = shape->width, height = shape->height;
    // Only types the conversions can take (or expand) are drawn.
    bool drawable = SHAPE_typeclass(type) >= 0 || isBlockType(type) || (shape->type & SHAPE_PACKED);
    if (width < 0 || width > SHAPE_MAXWIDTH || height < 0 || height > SHAPE_MAXHEIGHT || !drawable)
        return 0;
    if (!checkChain(b, size, offset))
        return 0;
    int next = SHAPE_nextoffset(shape);
    size_t end = size;
    // Pixels may run to the first attachment when it lies behind the shape, otherwise to the end
    // of the image.
    if (next > 0)
        end = offset + static_cast<size_t>(next) <= size ? offset + static_cast<size_t>(next) : size;
    size_t start = offset + sizeof(ShapeHeader);
    // An attachment that starts inside the header leaves no room for pixels.
    size_t avail = end > start ? end - start : 0;
    if (shape->type & SHAPE_PACKED)
        return checkStream(shape, b + start, avail) ? 1 : 0;
    return allLevelBytes(type, width, height, SHAPE_mipcount(shape)) <= avail ? 1 : 0;
}

int SHAPE_check(const void *image, size_t size)
{
    if (!image || size < SHAPE_FILEHEADER || size > 0x7FFFFFFF)
        return 0;
    const uint8_t *b = bytesOf(image);
    int32_t count = static_cast<int32_t>(bytes::getLE32(b + 8));
    // Dividing the space left by the 8-byte entry size avoids a product that could overflow.
    if (count < 0 || static_cast<size_t>(count) > (size - SHAPE_FILEHEADER) / 8)
        return 0;
    for (int32_t i = 0; i < count; i++) {
        int32_t offset = static_cast<int32_t>(bytes::getLE32(b + SHAPE_FILEHEADER + 8 * static_cast<size_t>(i) + 4));
        // A single bad shape rejects the whole file. The file's magic is not looked at here;
        // SHAPE_loadfile tests it.
        if (offset < 0 || !SHAPE_checkshape(image, size, static_cast<size_t>(offset)))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- files

void *SHAPE_loadfile(const char *name, int flags, int must)
{
    if (!name)
        return nullptr;
    std::string path = name;
    bool extension = false;
    // Looks backwards for a dot in the last path component alone: "art.v2/ball" has no extension
    // and becomes "art.v2/ball.fsh".
    for (size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '.') {
            extension = true;
            break;
        }
        if (c == ':' || c == '/' || c == '\\')
            break;
    }
    if (!extension)
        path += ".fsh";
    void *file = FILE_loadpackdata(path.c_str(), flags);
    if (!file) {
        // Only a failed load is reported. A file that loads but fails the tests below is freed and
        // gives null whatever must says.
        if (must)
            ABORT_callback("SHAPE_loadfile - UNABLE TO LOAD FILE %s\n", path.c_str());
        return nullptr;
    }
    int size = MEM_size(file);
    const uint8_t *b = bytesOf(file);
    bool magic = size >= 4 && (std::memcmp(b, "SHPI", 4) == 0 || std::memcmp(b, "SHPS", 4) == 0);
    if (!magic || !SHAPE_check(file, static_cast<size_t>(size))) {
        FILE_free(file);
        return nullptr;
    }
    return file;
}

void *SHAPE_loadfilemust(const char *name, int flags) { return SHAPE_loadfile(name, flags, 1); }
void *SHAPE_loadfileopt(const char *name, int flags) { return SHAPE_loadfile(name, flags, 0); }

// ---------------------------------------------------------------- creation

int SHAPE_typeforbits(int n)
{
    switch (n) {
    case 4:
        return 0x7A;
    case 8:
        return 0x7B;
    case 15:
    case 555:
    case 1555:
        return 0x7E;
    case 16:
    case 565:
        return 0x78;
    case 24:
    case 888:
        return 0x7F;
    case 32:
    case 8888:
        return 0x7D;
    case 4444:
        return 0x6D;
    default:
        return 0;
    }
}

// Depth 0 stands for the screen's depth, or 16 when the screen reports none.
static int depthOrScreen(int depth)
{
    if (depth == 0)
        depth = KARVEN_screenbits() ? KARVEN_screenbits() : 16;
    return depth;
}

// Turns a digit form into plain bits: 1555 gives 15 and 4444 gives 16.
int SHAPE_depthbits(int depth) { return SHAPE_typebits(SHAPE_typeforbits(depthOrScreen(depth))); }

// Returns 0 for an unknown depth or a side out of range, which SHAPE_size and SHAPE_init take as
// refusal.
int SHAPE_pixelbytes(int width, int height, int depth)
{
    int type = SHAPE_typeforbits(depthOrScreen(depth));
    if (!type || width < 1 || width > SHAPE_MAXWIDTH || height < 1 || height > SHAPE_MAXHEIGHT)
        return 0;
    int b = SHAPE_typebits(type);
    if (b == 15)
        b = 16;
    return height * ((width * b + 7) / 8);
}

// Adds up the records that SHAPE_init lays out, so the two must change together. With the default
// lengths, 64×64 at 8 bits takes 4096 + 16, 1040 for the palette and 80 for the info record: 5232
// bytes.
int SHAPE_size(int width, int height, int depth)
{
    int pixels = SHAPE_pixelbytes(width, height, depth);
    if (!pixels)
        return 0;
    int size = pixels + 16;
    if (SHAPE_depthbits(depth) <= 8)
        size += 16 + 256 * 4;
    if (dataLength)
        size += dataLength + 8;
    return size + infoLength + 16;
}

// Chains record to the one at offset when the 24-bit field holds the
// distance; the records of very large shapes stay unchained.
static void chain(uint8_t *record, long offset)
{
    // Testing the upper limit is enough, because SHAPE_init places each record behind the last. An
    // unchained record keeps the zero offset it was cleared to, which ends the chain there.
    if (offset <= 0x7FFFFF)
        setNext(record, static_cast<int>(offset));
}

// Lays out header, pixels, palette, data and info record in that order in a block the caller
// provides. The block needs SHAPE_size bytes for the same arguments. The pixels are not cleared.
ShapeHeader *SHAPE_init(void *block, int width, int height, int depth)
{
    int pixels = SHAPE_pixelbytes(width, height, depth);
    if (!block || !pixels)
        return nullptr;
    auto *b = static_cast<uint8_t *>(block);
    auto *shape = static_cast<ShapeHeader *>(block);
    std::memset(b, 0, 16);
    shape->type = static_cast<uint8_t>(SHAPE_typeforbits(depthOrScreen(depth)));
    shape->width = static_cast<int16_t>(width);
    shape->height = static_cast<int16_t>(height);
    // The record whose next offset is still to be filled in.
    uint8_t *last = b;
    size_t at = 16 + static_cast<size_t>(pixels);
    // 4-bit shapes also get the full 256 entries, as SHAPE_size counts them.
    if (SHAPE_typebits(shape->type) <= 8) {
        uint8_t *pal = b + at;
        std::memset(pal, 0, 16);
        pal[0] = static_cast<uint8_t>(SHAPE_cluttype(32));
        bytes::putLE16(pal + 4, 256);
        bytes::putLE16(pal + 6, 1);
        // An opaque grey ramp: entry 0 is 0xFF000000, entry 128 is 0xFF808080 and entry 255 is
        // 0xFFFFFFFF.
        for (int i = 0; i < 256; i++)
            bytes::putLE32(pal + 16 + 4 * i, 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u);
        chain(last, pal - last);
        last = pal;
        at += 16 + 256 * 4;
    }
    if (dataLength) {
        uint8_t *block8 = b + at;
        std::memset(block8, 0, 8 + static_cast<size_t>(dataLength));
        block8[0] = SHAPE_ATTACH_DATA;
        bytes::putLE32(block8 + 4, static_cast<uint32_t>(dataLength));
        chain(last, block8 - last);
        last = block8;
        at += 8 + static_cast<size_t>(dataLength);
    }
    uint8_t *info = b + at;
    std::memset(info, 0, 16 + static_cast<size_t>(infoLength));
    info[0] = SHAPE_ATTACH_INFO;
    bytes::putLE16(info + 8, 16);
    chain(last, info - last);
    return shape;
}

ShapeHeader *SHAPE_create(int width, int height, int depth, int flags)
{
    // Bad dimensions or depths stop here, before anything is allocated.
    int size = SHAPE_size(width, height, depth);
    if (!size)
        return nullptr;
    char tag[48];
    std::snprintf(tag, sizeof tag, "SHP%dx%dx%d", width, height, depth);
    void *block = MEM_allocaligned(tag, size, 16, 16, flags);
    if (!block)
        return nullptr;
    return SHAPE_init(block, width, height, depth);
}

// Length 0 leaves the data record out altogether, while an info length of 0 still leaves that
// record's 16-byte head. Negative lengths count as 0.
void SHAPE_setdatalength(int length) { dataLength = length > 0 ? length : 0; }
void SHAPE_setinfolength(int length) { infoLength = length > 0 ? length : 0; }

// ---------------------------------------------------------------- expansion

int SHAPE_decodeblocks(const uint8_t *blocks, size_t size, uint16_t *out, int width, int height, int withAlpha)
{
    if (!blocks || !out || width <= 0 || height <= 0)
        return 0;
    size_t stride = withAlpha ? 16 : 8;
    int across = (width + 3) / 4, down = (height + 3) / 4;
    if (static_cast<size_t>(across) * down * stride > size)
        return 0;
    for (int by = 0; by < down; by++) {
        for (int bx = 0; bx < across; bx++) {
            // The colour half is the last 8 bytes of a block. In a 16-byte block the first 8 are
            // skipped, so they have no effect on the output.
            const uint8_t *blk = blocks + (static_cast<size_t>(by) * across + bx) * stride + (stride - 8);
            unsigned c0 = bytes::getLE16(blk), c1 = bytes::getLE16(blk + 2);
            uint16_t colour[4];
            // Blends each channel separately and rounds down. A red of 31 against 0 with weights 5
            // and 3 gives 155 / 8 = 19.
            auto mix = [&](unsigned a, unsigned b2, unsigned wa, unsigned wb, unsigned d) {
                unsigned r = (((a >> 11) & 31) * wa + ((b2 >> 11) & 31) * wb) / d;
                unsigned g = (((a >> 5) & 63) * wa + ((b2 >> 5) & 63) * wb) / d;
                unsigned bl = ((a & 31) * wa + (b2 & 31) * wb) / d;
                return static_cast<uint16_t>(r << 11 | g << 5 | bl);
            };
            // The order of the two end colours selects the mode: four colours when the first is
            // larger, otherwise three colours and a fourth entry of 0.
            if (c1 < c0) {
                colour[2] = mix(c0, c1, 5, 3, 8);
                colour[3] = mix(c0, c1, 3, 5, 8);
            } else {
                colour[2] = mix(c0, c1, 1, 1, 2);
                colour[3] = 0;
            }
            // An end colour of 0 is stored as 1, which keeps it apart from the 0 of the fourth
            // entry. This follows the mixing, which needs the colours as they were read.
            colour[0] = static_cast<uint16_t>(c0 ? c0 : 1);
            colour[1] = static_cast<uint16_t>(c1 ? c1 : 1);
            for (int r = 0; r < 4; r++) {
                int y = by * 4 + r;
                if (y >= height)
                    break;
                // One byte per row, two bits per pixel, lowest bits leftmost: 0xE4 selects entries
                // 0, 1, 2, 3.
                unsigned bits = blk[4 + r];
                for (int x = 0; x < 4; x++) {
                    int px = bx * 4 + x;
                    // The last blocks may reach past the right edge; those pixels are dropped, as
                    // are rows below the bottom.
                    if (px < width)
                        out[static_cast<size_t>(y) * width + px] = colour[(bits >> (2 * x)) & 3];
                }
            }
        }
    }
    return 1;
}

// Returns the shape itself when it is already plain, otherwise a new allocation, so a caller must
// compare the pointers before freeing. The original is not changed. A copy reaches its attachments
// inside the original, which must therefore outlive it. Returns null when expansion fails.
ShapeHeader *SHAPE_unpack(ShapeHeader *shape)
{
    if (!shape)
        return nullptr;
    int type = shape->type & 0x7F;
    if (shape->type & SHAPE_PACKED) {
        const uint8_t *s = SHAPE_pixels(shape);
        size_t avail = streamBound(shape);
        PACK_header h;
        if (!UNPACK_header(s, avail, &h))
            return nullptr;
        ShapeHeader *copy = nullptr;
        if (isMipForm(shape)) {
            // Level n: (w >> n) wide, a quarter of the level before, its
            // blocks right after those of level n - 1.
            if (h.codec != PACK_CODEC_BLOCK || h.width <= 0)
                return nullptr;
            size_t level0 = h.unpackedSize;
            int mips = SHAPE_mipcount(shape);
            // All levels together stay under 4/3 of level0, so twice its size holds any number of
            // mips.
            copy = copyHeader(shape, "unshp", 2 * (level0 + 16));
            if (!copy)
                return nullptr;
            uint8_t *out = SHAPE_pixels(copy);
            // The blocks start behind the 8-byte header.
            const uint8_t *in = s + 8;
            // The mask drops the lowest bit and bit 7, so two type values that differ in the
            // lowest bit choose the same kind.
            int kind = (h.type & 0x7E) == PACK_BLOCK_KIND100 ? 100 : 0;
            for (int n = 0; n <= mips; n++) {
                // With level0 = 512 the levels take 512, 128 and 32 bytes, read from 128, 32 and 8
                // packed bytes.
                size_t outBytes = level0 >> (2 * n);
                int width = h.width >> n;
                if (width <= 0 || outBytes == 0 ||
                    UNPACK_blockrows(in, outBytes / 4, out, width, outBytes, kind) != outBytes) {
                    MEM_free(copy);
                    return nullptr;
                }
                in += outBytes / 4;
                out += outBytes;
            }
        } else {
            size_t size = h.unpackedSize;
            copy = copyHeader(shape, "unshp", size);
            if (!copy)
                return nullptr;
            // An empty shape skips the unpacker and still yields a copy.
            if (size && UNPACK_unpack(s, avail, SHAPE_pixels(copy), size) != size) {
                MEM_free(copy);
                return nullptr;
            }
            if (codecWord(shape) == 0x1AFB)
                copy->type = 0x78;
        }
        // Without bit 7 the copy's pixels are read as plain data, not as a packed stream.
        copy->type &= 0x7F;
        void *first = SHAPE_nextoffset(shape) ? reinterpret_cast<uint8_t *>(shape) + SHAPE_nextoffset(shape) : nullptr;
        // The offset copied with the header counts from the old address, so it is worked out anew.
        // If the original's first attachment is too far away, the copy has none.
        setNext(copy, first ? reaim(copy, first) : 0);
        return copy;
    }
    if (isBlockType(type)) {
        // Two bytes per pixel, as SHAPE_decodeblocks writes them.
        size_t pixels = static_cast<size_t>(shape->width) * static_cast<size_t>(shape->height) * 2;
        ShapeHeader *copy = copyHeader(shape, "undxt", pixels);
        if (!copy)
            return nullptr;
        if (pixels && !SHAPE_decodeblocks(SHAPE_pixels(shape), levelBytes(type, shape->width, shape->height),
                                          reinterpret_cast<uint16_t *>(SHAPE_pixels(copy)), shape->width,
                                          shape->height, type != 0x60)) {
            MEM_free(copy);
            return nullptr;
        }
        // 0x78 is the 16-bit type, which matches the decoded pixels.
        copy->type = 0x78;
        void *first = SHAPE_nextoffset(shape) ? reinterpret_cast<uint8_t *>(shape) + SHAPE_nextoffset(shape) : nullptr;
        setNext(copy, first ? reaim(copy, first) : 0);
        return copy;
    }
    return shape;
}
