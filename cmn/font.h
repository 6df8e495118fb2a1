// Bitmap fonts: a font is made from a font data blob (a glyph table and one
// glyph image of 4-bit texels), lays text out into textured quads, one per
// glyph, and draws them through a font driver. The DTEX font driver keeps
// the glyph image in textures of the dynamic texture manager and draws
// through the 3D driver; the software driver draws the texels into the
// current window.
//
// Font data ("FNTF", little-endian):
//   0 magic, 4 total size, 8 version (u16), 10 glyph count (u16), 12 flags
//   (u16: bit 1 outline palette, bit 2 two-tone palette), 14 code kind (low
//   2 bits: 0 8-bit, 1 16-bit, 2 Shift-JIS), 16 origin x and 17 origin y
//   (signed), 18 ascent, 19 descent, 20 glyph table offset, 24 kerning table
//   offset (0 none), 28 glyph image offset (a shape).
// Glyph records are 12 bytes from version 200 on, 11 before (no pad). The
// kerning table is a 32-bit count and 8-byte pairs {previous u16, next u16,
// amount s32}. Data from outside is checked whole by FONT_create.
#pragma once

#include <cstddef>
#include <cstdint>

struct ClipVertex;
struct ShapeHeader;

enum {
    FONT_VERSION = 200,     // 12-byte glyph records and kerning from here on
    FONT_HEADERSIZE = 32,
    FONT_GLYPHSIZE = 12,
    FONT_OLDGLYPHSIZE = 11,
    FONT_KERNSIZE = 8,
    FONT_MAXBANDS = 10,     // DTEX bands of one glyph image
    FONT_BUFFERDEFAULT = 400,
    FONT_FORMATBYTES = 512, // FONT_drawformatted's text
};

// Data flags and code kinds.
enum { FONT_DATA_OUTLINE = 2, FONT_DATA_TWOTONE = 4 };
enum { FONT_CODE_8BIT = 0, FONT_CODE_16BIT = 1, FONT_CODE_SHIFTJIS = 2 };

// FontRec::flags.
enum {
    FONT_FLAG_STATE5 = 1,
    FONT_FLAG_CLIP = 2,
    FONT_FLAG_KERN = 4,
    FONT_FLAG_CHANGED = 8,
    FONT_FLAG_OWNGLYPHS = 16,
    FONT_FLAG_OWNKERNING = 32, // a sorted copy of an unsorted table
};

// States of FONT_setstate / FONT_setstatef / FONT_getstate.
enum {
    FONT_STATE_RESET = 0,
    FONT_STATE_SLANT = 1,
    FONT_STATE_XSCALE = 2,
    FONT_STATE_YSCALE = 3,
    FONT_STATE_LINESPACING = 4,
    FONT_STATE_FLAG = 5,
    FONT_STATE_CLIP = 6,
    FONT_STATE_KERN = 7,
    FONT_STATE_TEXTCOLOUR = 8,
    FONT_STATE_BACKCOLOUR = 9,
    FONT_STATE_OUTLINE = 10,
    FONT_STATE_OUTLINE2 = 11,
    FONT_STATE_CORNERS = 12,
    FONT_STATE_TOPLEFT = 13,
    FONT_STATE_TOPRIGHT = 14,
    FONT_STATE_BOTTOMRIGHT = 15,
    FONT_STATE_BOTTOMLEFT = 16,
    FONT_STATE_PALETTEKIND = 17,
    FONT_STATE_UOFFSET = 18,
    FONT_STATE_VOFFSET = 19,
    FONT_STATE_XOFFSET = 20,
    FONT_STATE_YOFFSET = 21,
    FONT_STATE_Z = 22,
    FONT_STATE_W = 23,
    FONT_STATE_CODEKIND = 28,
};

struct __attribute__((packed)) FontGlyph {
    uint16_t code;
    uint8_t width, height;
    uint16_t x, y;  // in the glyph image
    int8_t advance;
    int8_t xoffset, yoffset;
    uint8_t pad;
};
static_assert(sizeof(FontGlyph) == FONT_GLYPHSIZE, "glyph record is 12 bytes");

struct __attribute__((packed)) FontKern {
    uint16_t previous, next;
    int32_t amount;
};
static_assert(sizeof(FontKern) == FONT_KERNSIZE, "kerning pair is 8 bytes");

// A font driver: create (image width, height, shape type) -> driver data;
// upload (data, glyph texels, 16 ARGB entries) -> 1; free; select -> 1;
// draw (quad count, vertices, 32-bit indices) -> 1; alloc; free block.
struct FontDriver {
    void *(*create)(int width, int height, int shapeType);
    int (*upload)(void *data, const uint8_t *texels, const uint32_t *palette);
    void (*free)(void *data);
    int (*select)(void *data);
    int (*draw)(int quads, const ClipVertex *vertices, const uint32_t *indices);
    void *(*alloc)(int bytes);
    void (*release)(void *block);
};

struct FontRec {
    int ascent, descent;
    int lineHeight, lineHeight2;
    int glyphCount;
    const uint8_t *data, *data2;
    const FontGlyph *glyphs;
    const ShapeHeader *image;
    int kernCount;
    const FontKern *kerning;
    int tabCount;
    float *tabs;
    void *driverData;
    int spare;
    uint32_t corners[4]; // top-left, top-right, bottom-right, bottom-left
    uint32_t textColour, backColour, outlineColour, outline2Colour;
    float slant, xscale, yscale;
    int flags;
    float clipX0, clipX1, clipY0, clipY1;
    float uoffset, voffset, xoffset, yoffset;
    float z, w;
    const FontDriver *driver;
};

// A text laid out once and drawn as often as wanted.
enum { FONTMESH_MOVED = 1, FONTMESH_COLOURS = 2, FONTMESH_DEPTH = 4 };
struct FontMesh {
    FontRec *font;
    int vertexCount;
    ClipVertex *vertices;
    float startX, startY;
    float endX, leftX;    // final and left-most pen positions
    float top, right, bottom; // the rest of the box round the quads and the pen
    float x, y;           // where it is to be drawn
    float z, w;
    uint32_t corners[4];
    int changes;
};

// The two drivers.
extern const FontDriver FONT_dtexdriver;
extern const FontDriver FONT_swdriver;

// Fonts made later use this driver (null: the software driver).
void FONT_setdriver(const FontDriver *driver);
const FontDriver *FONT_getdriver();
// A font from size bytes of font data, or null for data that does not hold
// together, a glyph image the driver cannot take, or no memory. The data
// must outlive the font.
FontRec *FONT_create(const void *data, size_t size);
void FONT_free(FontRec *font);

void FONT_setstate(FontRec *font, int state, uint32_t value);
void FONT_setstatef(FontRec *font, int state, float value);
uint32_t FONT_getstate(const FontRec *font, int state);
float FONT_getstatef(const FontRec *font, int state);
void FONT_setclip(FontRec *font, float x, float y, float width, float height);
void FONT_settabs(FontRec *font, int count, const float *positions);
int FONT_gettabs(const FontRec *font, const float **positions);
int FONT_getkerning(const FontRec *font, const FontKern **pairs);
void FONT_selectcache(int on);

// The glyph of a code, its other case when it has none, else null.
const FontGlyph *FONT_findglyph(const FontRec *font, int code);
int FONT_othercase(int code);
// The kerning amount of a pair (0 when none).
int FONT_kern(const FontRec *font, int previous, int next);

// Builds the 16-entry palette of the font's colours.
void FONT_makepalette(const FontRec *font, uint32_t *palette);
uint32_t FONT_mix(uint32_t a, int wa, uint32_t b, int wb);
// Loads the glyph image into the driver: 1 on success.
int FONT_tupdate(FontRec *font);

// Layout: four vertices a glyph into vertices (room for 4 per character);
// the vertex count. wide: 16-bit characters.
int FONT_layout(FontRec *font, ClipVertex *vertices, float x, float y, const void *text, int wide);
// The pen extents of the last layout.
void FONT_lastextent(float *left, float *right, float *top, float *bottom, float *penX, float *penY);
// Cuts the quads to the clip rectangle (when clipping is on) and writes the
// index list of the rest into the shared buffer; the quad count.
int FONT_clipquads(FontRec *font, ClipVertex *vertices, int vertexCount);
const uint32_t *FONT_indices();
int FONT_drawquads(FontRec *font, const ClipVertex *vertices, int quads);

int FONT_drawtext8(FontRec *font, float x, float y, const char *text);
int FONT_drawtext16(FontRec *font, float x, float y, const char16_t *text);
// Formats into FONT_FORMATBYTES bytes (the format is the program's own).
int FONT_drawformatted(FontRec *font, float x, float y, const char *format, ...) __attribute__((format(printf, 4, 5)));
void FONT_measuretext16(FontRec *font, const char16_t *text, float *left, float *top, float *width, float *height);

FontMesh *FONT_makemesh(FontRec *font, float x, float y, const char *text);
FontMesh *FONT_makemesh16(FontRec *font, float x, float y, const char16_t *text);
int FONT_drawmesh(FontMesh *mesh);
void FONT_freemesh(FontMesh *mesh);
void FONT_meshmove(FontMesh *mesh, float x, float y);
void FONT_meshcolour(FontMesh *mesh, int state, uint32_t colour);
void FONT_meshdepth(FontMesh *mesh, int state, float value);
void FONT_meshextent(const FontMesh *mesh, float *left, float *top, float *width, float *height);

// The shared index buffer (entries 0: FONT_BUFFERDEFAULT).
int FONT_initbuffer(int entries);
void FONT_freebuffer();
int FONT_buffersize();

// The built-in font: 111 glyphs for codes 32 to 142, 8 x 8 each.
extern const uint8_t FONT_builtindata[];
extern const size_t FONT_builtinsize;
// The default font made from the built-in data (made on first call).
FontRec *FONT_default();
// Frees the default font and the index buffer.
void FONT_purgedefault();

// ---------------------------------------------------------------- drivers

// Bits per texel of a glyph image's shape type: 4, 32, or 0 for a type no
// driver takes.
int FONT_imagebits(int shapeType);
// DTEX driver: the page width and band count it would use for an image.
int FONT_dtexpagewidth(int imageWidth);
int FONT_dtexbands(int imageWidth, int imageHeight);
// The software driver's draw into the current window.
int FONT_drawtext(int quads, const ClipVertex *vertices, const uint32_t *indices);
void FONT_blend32(void *pixel, uint32_t argb);
