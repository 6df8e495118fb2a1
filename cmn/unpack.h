// Packed data: the header that names a codec and the unpacked size, and the
// four decoders (LZ, bit stream with a canonical prefix code, byte pairs,
// 4x4 colour blocks of 16-bit pixels).
//
// Every function takes the size of its source and the capacity of its
// destination. Damaged data never makes a decoder read or write outside
// those bounds: it returns 0, as for data that is not packed. A decoder
// that fails may have written part of the destination.
//
// Header: byte 0 the type, byte 1 0xFB. For the LZ, bit-stream and pair
// codecs a packed size follows when type bit 0 is set, then the unpacked
// size; each size is 3 bytes big-endian, 4 bytes when type bit 7 is set.
// The colour-block header holds the unpacked size (3 bytes, 4 for the
// 0x98/0x9A/0x9C forms) at byte 2, the width in pixels at bytes 6-7 and the
// blocks from byte 8. Types 0x1E/0x9E (an application codec, none here)
// and every unknown type read as not packed.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    PACK_MAGIC = 0xFB,        // second byte of every header
    PACK_LZ = 0x10,           // 0x90: 4-byte sizes; bit 0: packed size present
    PACK_BLOCK = 0x18,        // 0x18, 0x1A, 0x1C; 0x98, 0x9A, 0x9C: 4-byte size
    PACK_BLOCK_KIND100 = 0x1A,
    PACK_APPCODEC = 0x1E,     // 0x9E too
    PACK_BITS = 0x30,         // no filter
    PACK_BITS_SUM = 0x32,     // running sum once
    PACK_BITS_SUM2 = 0x34,    // running sum twice
    PACK_PAIRS = 0x46,        // 0xC6: 4-byte sizes
};

// The codecs, as PACK_header::codec.
enum {
    PACK_CODEC_NONE = 0,
    PACK_CODEC_LZ = 1,
    PACK_CODEC_BITS = 2,
    PACK_CODEC_PAIRS = 3,
    PACK_CODEC_BLOCK = 4,
};

// A header as read from packed data.
struct PACK_header {
    int type;              // the type byte
    int codec;             // PACK_CODEC_*
    uint32_t packedSize;   // the packed-size field, 0 when the form has none
    uint32_t unpackedSize; // bytes the data unpacks to
    uint32_t headerSize;   // bytes in front of the packed stream
    int width;             // colour blocks: pixels per row; else 0
};

// Reads the header of size bytes at data. Returns 1 and fills out (which
// may be NULL) when the data is packed with a codec of this program and
// the header is complete; else 0.
int UNPACK_header(const void *data, size_t size, PACK_header *out);

// The unpacked size announced by the header; 0 when the data is not packed.
size_t UNPACK_size(const void *data, size_t size);
// Unpacks size bytes at data into out, which holds capacity bytes. Returns
// the unpacked size, or 0 when the data is not packed (out untouched), is
// damaged, or does not fit in capacity.
size_t UNPACK_data(const void *data, size_t size, void *out, size_t capacity);
// The same two, under the names the image code uses.
size_t UNPACK_unpacksize(const void *data, size_t size);
size_t UNPACK_unpack(const void *data, size_t size, void *out, size_t capacity);
// The 3-byte big-endian size at byte 2, whatever the type; 0 for fewer than 5 bytes.
size_t UNPACK_size24(const void *data, size_t size);

// The decoders, for data of their own codec. With unpack 0 they only read
// the header and return the unpacked size (out may then be NULL).
size_t UNPACK_lz(const void *data, size_t size, void *out, size_t capacity, int unpack);
size_t UNPACK_bits(const void *data, size_t size, void *out, size_t capacity, int unpack);
size_t UNPACK_pairs(const void *data, size_t size, void *out, size_t capacity, int unpack);
size_t UNPACK_block(const void *data, size_t size, void *out, size_t capacity, int unpack);

// Colour-block rows: decodes blocks into an image of 16-bit pixels (red in
// bits 11-15, green 5-10, blue 0-4, machine byte order), width pixels per
// row (a multiple of 4), one band of 4 rows at a time, until outSize bytes
// are filled (a last band or row that does not fit is cut). Kinds 0, 1 and
// 100 take 8-byte colour blocks; kinds 3 and 5 take 16-byte blocks whose
// first 8 bytes (transparency) are skipped. Returns the bytes written
// (outSize), or 0 for a bad width or kind or too few blocks.
size_t UNPACK_blockrows(const void *blocks, size_t blocksSize, void *out, int width, size_t outSize, int kind);
