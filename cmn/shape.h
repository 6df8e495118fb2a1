// Shape files: bitmaps with a 16-byte header and a chain of attachments
// (palette, long name, data block), and .fsh files, which are directories
// of named shapes in one block of memory.
//
// A shape file is loaded whole and used in place: shapes, palettes and
// attachments are reached through offsets inside the block. Every field is
// little-endian (the magic is compared as four bytes in file order). A
// file that comes from outside is checked with SHAPE_check before anything
// reads it; the accessors below trust a checked image.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "shape images are read in place");

// The header in front of every shape's pixels.
struct __attribute__((packed)) ShapeHeader {
    uint8_t type;     // pixel type code; bit 7 marks a packed shape
    uint8_t next[3];  // signed 24-bit offset from here to the first attachment, 0 none
    int16_t width;
    int16_t height;
    int16_t centreX;  // hot spot
    int16_t centreY;
    uint32_t position; // bits 0-11 signed x, 16-27 signed y, 28-31 mip levels after level 0
};
static_assert(sizeof(ShapeHeader) == 16, "shape header is 16 bytes");

// One entry of a file's directory.
struct __attribute__((packed)) ShapeDirEntry {
    char name[4];   // not zero-terminated
    int32_t offset; // of the shape's header from the start of the file
};
static_assert(sizeof(ShapeDirEntry) == 8, "directory entry is 8 bytes");

// A palette attachment: this head, then count entries of its type.
struct __attribute__((packed)) ShapePalette {
    uint8_t type;
    uint8_t next[3];
    int16_t count;
    int16_t one; // 1 as created
    uint8_t reserved[8];
};
static_assert(sizeof(ShapePalette) == 16, "palette head is 16 bytes");

enum {
    SHAPE_FILEHEADER = 16,   // bytes in front of the directory
    SHAPE_PACKED = 0x80,     // type bit: the pixels are a packed stream
    SHAPE_ATTACH_NAME = 0x70,  // 'p': zero-terminated long name
    SHAPE_ATTACH_DATA = 0x6F,  // 'o': 32-bit length, then the bytes
    SHAPE_ATTACH_INFO = 0x69,  // 'i': info record of created shapes
    SHAPE_MAXWIDTH = 16384,
    SHAPE_MAXHEIGHT = 8192,
    SHAPE_MAXCHAIN = 64,       // attachments a checked chain may hold
};

// ---------------------------------------------------------------- directory

int SHAPE_count(const void *file);
// Shape i, or null when i is not below the count.
ShapeHeader *SHAPE_get(const void *file, int i);
// The 4 name bytes of entry i as one word in file order; 0 outside.
void SHAPE_getname(const void *file, int i, uint32_t *out);
// The first shape whose name is name, case counting: the long name of a
// shape with one, else its 4-character directory name.
ShapeHeader *SHAPE_find(const void *file, const char *name);
ShapeHeader *SHAPE_findptr(const void *file, const char *name);

// ---------------------------------------------------------------- attachments

// The signed 24-bit offset to the next record of a header or attachment.
int SHAPE_nextoffset(const void *record);
// The first attachment of a kind in the shape's chain, or null.
void *SHAPE_attachment(const ShapeHeader *shape, int kind);
const char *SHAPE_longname(const ShapeHeader *shape);
// The bytes of the first 'o' block (after its length), or null.
void *SHAPE_data(const ShapeHeader *shape);
// The first palette in the chain, or null. A shape whose type has no bits
// goes to the abort path.
ShapePalette *SHAPE_clut(const ShapeHeader *shape);
// Whether a type byte is one of the eight palette types.
int SHAPE_ispalette(int type);
// Bytes an entry of a palette type takes (0 for other types).
int SHAPE_clutentrybytes(int type);
// Palette type for an entry width (16 0x29, 18 0x22, 24 0x24, 32 0x2A), else 0.
int SHAPE_cluttype(int bits);

// ---------------------------------------------------------------- pixels

// Bits per pixel of a type byte (bit 7 ignored): 0 for no pixel or palette type.
int SHAPE_bits(const void *shapeOrAttachment);
int SHAPE_typebits(int type);
// Bytes per row: the width for 0x7B, else (width x b + 7) / 8 with 15 as 16.
int SHAPE_pitch(const ShapeHeader *shape);
int SHAPE_rowbytes(int type, int width);
uint8_t *SHAPE_pixels(const ShapeHeader *shape);
uint8_t *SHAPE_pixeladdr(const ShapeHeader *shape, int x, int y);
// Position word fields.
int SHAPE_posx(const ShapeHeader *shape);
int SHAPE_posy(const ShapeHeader *shape);
int SHAPE_mipcount(const ShapeHeader *shape);

// ---------------------------------------------------------------- files

// Loads "NAME" (".fsh" added when the last component has no '.'). Only the
// magics "SHPI" and "SHPS" load; a file that fails SHAPE_check is null.
// With must set, a file that cannot be loaded goes to the abort path.
void *SHAPE_loadfile(const char *name, int flags, int must);
void *SHAPE_loadfilemust(const char *name, int flags);
void *SHAPE_loadfileopt(const char *name, int flags);

// Checks an image of size bytes from outside: the directory, every header,
// the pixel bytes (or the packed stream, or the blocks), palettes, 'o'
// lengths and terminated long names inside the image, and attachment
// chains inside and at most SHAPE_MAXCHAIN records long. 1 when sound.
// Any four-letter magic is accepted; the caller tests the one it wants.
int SHAPE_check(const void *image, size_t size);
// The same for one shape at offset in the image.
int SHAPE_checkshape(const void *image, size_t size, size_t offset);

// ---------------------------------------------------------------- creation

// Shape type of a depth or format number (4, 8, 15/555/1555, 16/565,
// 24/888, 32/8888, 4444); 0 for any other.
int SHAPE_typeforbits(int n);
// Bits per pixel of that type; depth 0 is the screen depth, or 16.
int SHAPE_depthbits(int depth);
// Pixel bytes of a created shape; 0 for sizes or a depth out of range.
int SHAPE_pixelbytes(int width, int height, int depth);
// Block size of a created shape (header, pixels, palette, blocks, info).
int SHAPE_size(int width, int height, int depth);
// A new shape "SHP%dx%dx%d" with its pixels aligned; null when out of range
// or out of memory.
ShapeHeader *SHAPE_create(int width, int height, int depth, int flags);
// Lays a created shape out in block.
ShapeHeader *SHAPE_init(void *block, int width, int height, int depth);
// Module settings: the length of the 'o' block of created shapes (0 none)
// and the size of their info record's body.
void SHAPE_setdatalength(int length);
void SHAPE_setinfolength(int length);

// ---------------------------------------------------------------- expansion

// A plain copy of a packed or block-compressed shape (the caller frees it
// with MEM_free), or the shape itself when it is neither; null when the
// codec is one this program lacks, the stream is damaged or memory runs out.
ShapeHeader *SHAPE_unpack(ShapeHeader *shape);
// Decodes height / 4 rows of 4 x 4 colour blocks (8 bytes, or 16 with
// alpha skipped when withAlpha) into 565 pixels; 0 for bad arguments.
int SHAPE_decodeblocks(const uint8_t *blocks, size_t size, uint16_t *out, int width, int height, int withAlpha);
