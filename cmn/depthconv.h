// Pixel formats and their conversion: the conversion classes of the shape
// pixel types, the texture format ids, the palette getters, the row
// converters with the step table that chains them, and the conversion of
// whole shapes and of texel buffers.
//
// ARGB is a 32-bit word: alpha in bits 24-31 (0 fully transparent), red
// 16-23, green 8-15, blue 0-7.
#pragma once

#include "cmn/shape.h"

#include <cstdint>

// Texture format ids of the texture manager.
enum {
    TEXTURE_NA = 0,
    TEXTURE_INDEX_4 = 1,
    TEXTURE_INDEX_8 = 2,
    TEXTURE_ARGB_1555 = 3,
    TEXTURE_RGB_565 = 4,
    TEXTURE_RGB_888 = 5,
    TEXTURE_ARGB_8888 = 6,
    TEXTURE_ARGB_4444 = 7,
    TEXTURE_ALPHAINTENSITY_44 = 8,
    TEXTURE_ALPHAINDEX_88 = 9,
    TEXTURE_YUV_8888 = 10,
    TEXTURE_RGB_555 = 11,
    TEXTURE_DXT1 = 12,
    TEXTURE_DXT3 = 13,
    TEXTURE_MPEG_555 = 14,
    TEXTURE_MPEG_888 = 15,
    TEXTURE_MPEG_4888 = 16,
    TEXTURE_MPEG_8888 = 17,
};

// A row converter: n pixels from src to dst. Rows need no alignment.
typedef void (*SHAPE_rowconverter)(void *dst, const void *src, int n);

// Conversion class of a type code (0 0x7A, 1 0x7B, 2 0x7E, 3 0x78, 4 0x7F,
// 5 0x7D, 6 0x6D, 7 0x42, and older codes); -1 when it cannot be converted.
int SHAPE_typeclass(int type);
// The type code of a class (0x7A ... 0x42); 0 outside 0..7.
int SHAPE_classtype(int cls);
// Texture ids: bits per texel, class (-1 none), the id of a class (0 none),
// and the texture format of a palette (CLUT) id.
int TEXTURE_bits(int id);
int TEXTURE_class(int id);
int TEXTURE_ofclass(int cls);
int TEXTURE_ofclut(int clut);

// One step of the conversion table from class s towards class t: the type
// of its result and its converter (keyed or plain half).
SHAPE_rowconverter SHAPE_conversionstep(int s, int t, int keyed, int *next);

// ---------------------------------------------------------------- palettes

// The current 256-entry ARGB palette of the 8-bit to 24- and 32-bit
// converters (the system palette at start).
extern const uint32_t *SHAPE_ARGBpalette;
// 256 words: ARGB palettes, or in place their 16-bit form (256 16-bit
// entries), read by the 4- and 8-bit to 16-bit converters.
extern uint32_t SHAPE_16palette[256];
// Index map used with the system palette.
extern uint8_t SHAPE_indexmap[256];
void SHAPE_setindexmap(const uint8_t *map);
void SHAPE_setindexmaprange(int first, int count, const uint8_t *map);
// The colour key: the 16-bit value that the 16- to 32-bit and 565 to 4444
// converters turn into 0 (0 unless changed).
void SHAPE_setcolourkey(uint16_t key);
uint16_t SHAPE_colourkey();

// The shape's palette as 256 ARGB entries: the system palette when it has
// none, else converted into buffer (entry 255 cleared where the type says).
const uint32_t *getclutptr(const ShapeHeader *shape, uint32_t *buffer);
// As 256 565 entries.
const uint16_t *getclut16ptr(const ShapeHeader *shape, uint16_t *buffer);
// As 256 words of 565 in bits 0-15 and alpha in bits 24-31.
const uint32_t *getclut16aptr(const ShapeHeader *shape, uint32_t *buffer);
// The same from a palette record (null: the system palette).
const uint32_t *PALETTE_argbof(const ShapePalette *palette, uint32_t *buffer);

// ---------------------------------------------------------------- conversion

// The converter taking the shape's type to target in one step, with the
// palettes made ready when it reads one; null when it takes more steps.
SHAPE_rowconverter SHAPE_onestepconverter(const ShapeHeader *shape, int target, int keyed);
// A new shape of the target type (the caller frees it with MEM_free), after
// at most ten steps; null when memory runs out. Types that cannot be
// converted go to the abort path.
ShapeHeader *SHAPE_converttype(const ShapeHeader *shape, int target, int useSystemPalette, int keyed);
ShapeHeader *SHAPE_convert(const ShapeHeader *shape, int target);
ShapeHeader *SHAPE_converttodepth(const ShapeHeader *shape, int depth);
// Converts count texels between texture formats (and the palette along);
// 1 on success, 0 when ten steps did not reach the target or memory ran out.
int TEXTURE_converttype(int sourceId, int sourceClut, int targetId, int targetClut, const void *sourceTexels,
                        void *targetTexels, const void *sourcePalette, void *targetPalette, int count);

uint16_t ARGB_to565(uint32_t argb);
uint16_t ARGB_to1555(uint32_t argb);
// 565 + alpha byte (bits 24-31) of an ARGB colour.
uint32_t ARGB_to565a(uint32_t argb);
