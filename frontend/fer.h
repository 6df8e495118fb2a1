// The front-end renderer: the thin drawing layer under the front-end screens,
// the widgets, the pause menus and the match overlays. It keeps the current
// font slot, text colour, a 16-entry colour table, the per-language font
// file names, a drawing origin, a clip rectangle and a draw mode (the depth
// of every 2D quad), and brackets a front-end frame.
#pragma once

#include <cstdint>

struct FEShapeEntry;
struct TextureRec;
struct WindowRec;

enum {
    FER_FONT_SLOTS = 4,
    FER_COLOURS = 16,
    FER_LANGUAGES = 14,   // 0 eng .. 12 kor, 13 debug
    FER_NAME_SLOTS = 16,  // name pointers per language (slots 0..3 are read)
    FER_MIRROR_U = 0x100, // mode word: shape textures mirrored left-right
    FER_MIRROR_V = 0x200, // and top-bottom
};

// The render state (one allocation between FER_init and FER_purge).
struct FerState {
    uint32_t mode;    // FER_setDepthMode
    uint16_t font;    // current font slot 0..3
    uint16_t colour;  // current colour index (0xFFFF after FER_init)
    float fade;       // 0..1, multiplied into shape and sector alphas
};

// Lifecycle. FER_init and FER_purge bracket the front end and the match.
void FER_init();
void FER_purge();
// The off-screen surface of the screen's size (display start and stop).
void FER_initDRAMWindow();
void FER_purgeDRAMWindow();
WindowRec *FER_getDRAMWindow();
// 1 between FER_init and FER_purge.
int FER_isInitialised();
// 0 in the front end, 1 in the match: picks the half of the font-name table.
void FER_setBEMode(int flag);
int FER_isBEMode();
// The render state (null outside FER_init .. FER_purge).
FerState *FER_getState();

// The fade (multiplied into drawn alpha) and the depth-mode word.
void FER_setDepthMode(uint32_t mode);
void FER_setFade(float fade);

// Fonts and colours.
// Stores the font file name (kept by the caller) of a slot in the current
// half; a negative language sets languages 0..8 and 13.
void FER_setFontName(int language, int slot, const char *name);
const char *FER_getFontName(int be, int language, int slot);
void FER_clearFontTable();
// The built-in names: "engfont0.ffn" and "engfont2.ffn" in slots 0 and 2, the
// own-script languages their own.
void FER_defaultFontTable();
// Loads "data\feart\NAME" of each named slot of the language and registers
// it with the font manager.
void FER_loadFonts(int language);
void FER_unloadFonts();
// The font-manager index of a slot (-1 none).
int FER_getFontId(int slot);
// A slot above 3 becomes 3, a slot without a font 0.
void FER_setFont(int slot);
int FER_getFont();
// (a << 24) | (r << 16) | (g << 8) | b for an index below 16; the index.
int FER_setColourEntry(int index, int a, int r, int g, int b);
// Entry index (taken as 16 bits; null beyond the table); its first word is
// the packed colour.
const uint32_t *FER_getColourEntry(int index);
void FER_setColour(int index);

// Origin, clip and draw mode.
// Both truncated to whole numbers.
void FER_setOrigin(float x, float y);
// The drawing origin set by FER_setOrigin (0, 0 before any).
void FER_getOrigin(float *x, float *y);
void FER_setClipRect(float x1, float y1, float x2, float y2);
void FER_getClipRect(float *x1, float *y1, float *x2, float *y2);
// The clip rectangle back to the whole screen.
void FER_resetClipRect();
// The state a drawing of the live screens starts from: the clip back to the
// whole screen and the driver's fog off. A match in the rain leaves its fog
// on, and the pages' quads lie at the back of the depth range, where the
// fog is thickest: without this they come out in the fog's plain grey.
void FER_beginDraw();
// 0 ordinary screens, 1 the middle layer, 2 overlays and the mouse cursor
// (depth 0, w 1). The screen manager sets 2 while it draws an overlay
// screen's objects.
void FER_setDrawMode(int mode);
int FER_getDrawMode();
// The vertical offset of the 640 x 480 pages on the screen.
int FER_getYOffset();
const char16_t *FER_placeholderText();

// Text.
// The bounding box of the text's glyphs in the current font (every pointer
// may be null; all 0 for an empty text).
void FER_measureText(const char16_t *text, float *left, float *top, float *width, float *height);
// The width alone, truncated.
int FER_measureText(const char16_t *text);
// At origin + (x, y), rounded: the font manager's result, 0 for no text.
int FER_drawText(const char16_t *text, float x, float y);

// Frame.
void FER_beginFrame();
void FER_endFrame();

// Rectangles.
// One quad (x, y), (x, y + h), (x + w, y + h), (x + w, y) with those corners'
// colours and u, v pairs (null: 0) at the draw mode's depth, texture null
// for none; the origin is not added.
void FER_drawQuad(float x, float y, float w, float h, TextureRec *texture, const uint32_t colours[4],
                  const float uv[8]);
// An untextured rectangle at origin + (x, y), corners top-left, top-right,
// bottom-right, bottom-left.
void FER_fillRect(float x, float y, float w, float h, uint32_t tl, uint32_t tr, uint32_t br, uint32_t bl);
// A one-pixel frame round (x1, y1)-(x2, y2) inclusive.
void FER_drawFrame(float x1, float y1, float x2, float y2, uint32_t colour);
// Shapes of the FE shape table.
// A row at origin + (x, y), w x h; a row without an id stands for the
// match's frozen picture, drawn tile by tile at the tiles' places (no
// origin) in the row's width and height.
void FER_drawShape(FEShapeEntry *entry, float x, float y, float w, float h);
// At (x, y) as given, truncated, w x h: white at the fade's alpha, the
// row's texture slot (looked up by file name and id, kept in the row once
// found; nothing drawn while there is none), mirrored by the mode word.
// "fecursor.fsh" always lies on top (draw mode 2's depth).
void FER_drawShapeQuad(FEShapeEntry *entry, float x, float y, float w, float h);
// Around a pass of the shape table: the rows in use find their slots, the
// changed pages are made and loaded.
void FER_beginShapeTextures();
void FER_uploadShapeTextures(FEShapeEntry *rows, int count);
// The record that follows a shape header or attachment (null at the end of
// the chain).
const void *FER_nextShapeAttachment(const void *header);
// Copies a palette attachment whole (16 bytes and its entries) when it fits
// capacity bytes; the bytes copied, 0 for none.
int FER_copyPaletteAttachment(const void *attachment, void *destination, int capacity);

// The sector of PRIM_fillRoundBox in the first colour, its alpha faded.
void FER_fillRoundBox(int mask, float x, float y, float w, float h, const uint32_t *colours);
void FER_roundBoxPointsA(int mask, float x, float y, float w, float h, const uint32_t *colours);
void FER_roundBoxPointsB(int mask, float x, float y, float w, float h, const uint32_t *colours);
// Plotted into the current window (corners top-left, top-right,
// bottom-right, bottom-left).
void FER_drawGradientRect(float x, float y, float w, float h, const uint32_t corners[4]);

// ---------------------------------------------------------------- preferences
// (ferprefs.cpp) The preference files "ferpref.txt" (end 0, the front end)
// and "ferprfBE.txt" (end 1, the in-match menus) under base path 0: lines
// "[colour]" and "[font]", each followed by a line of its fields
// (a, r, g, b, or language, slot, file name); ";" starts a comment line.

enum { FER_PREF_ENTRIES = 16 }; // colours and fonts per end

// Clears the font-name table, then reads both files (fonts go to the
// renderer's table as they are read); end 0 is selected afterwards.
void FER_loadPrefs();
// The colours read for the current end into the colour table.
void FER_applyColourPrefs();
int FER_getPrefColourCount(int end);
uint32_t FER_getPrefColour(int end, int i);
int FER_getPrefFontCount(int end);
float FER_getFade();
uint32_t FER_getDepthMode();

