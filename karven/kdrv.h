// What every 3D driver module shares: the mode list from the environment,
// the table of driver states with the values the drawing drivers take, and
// the texture store (even handles above 16, the texture-memory budget, and
// the texels converted into ARGB8888 levels).
//
// Linked into each driver module on its own; it uses nothing of the game.
#pragma once

#include "pc/karvendrv.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------- modes

// Reads the mode list from the environment variable (entries
// "WIDTHxHEIGHTxBITS[:BUFFERS]" separated by commas), or from `defaults`
// without it. Only the depths in the zero-terminated list `bits` are kept.
// Entry 0 is the unused one.
void KDRV_readmodes(const char *variable, const char *defaults, const int *bits, std::vector<KarvenMode> &modes);
// The usual mode list: 640x480, 800x600 and 1024x768 at 16 and 32 bits.
#define KDRV_DEFAULT_MODES "640x480x16,640x480x32,800x600x16,800x600x32,1024x768x16,1024x768x32"

// The texture formats and CLUT types every driver offers: formats 1 and 2
// with CLUT type 4, 3, 4, 6 and 7; no block compression.
enum { KDRV_FORMATCOUNT = 7, KDRV_CLUTCOUNT = 4, KDRV_CLUT_ARGB8888 = 4 };
extern const uint32_t KDRV_formatcaps[KDRV_FORMATCOUNT + 1];
extern const uint32_t KDRV_clutcaps[KDRV_CLUTCOUNT + 1];

// Fills the information record of a driver offering these modes: the
// generic family, look again without depth, separate texture memory, the
// format tables and the texture memory (the default, or the environment's
// KARVEN_TEXTURE_KB when it is set), which also becomes the budget.
void KDRV_fillinfo(KarvenInfo &info, const std::vector<KarvenMode> &modes, uint32_t revision, int device,
                   uint32_t defaultTextureMemory, const char *name);

// Copies a rectangle between the caller's rows (pitch 0: packed) and a
// buffer of the given size: 0 when it does not lie inside.
int KDRV_copyrect(unsigned char *buffer, int width, int height, int bytesPerPixel, int x, int y, int w, int h,
                  void *pixels, int pitch, bool read);

// ---------------------------------------------------------------- states

// Every state's value as last taken (floats as their bit pattern).
extern std::intptr_t KDRV_states[KARVEN_STATE_COUNT];

// 1 when a drawing driver takes the value for the state: the states with a
// meaning for drawing (checked value by value), the init inputs and the
// states that are only stored. 0 for the rest.
int KDRV_accepts(int state, std::intptr_t value);
// Stores the value when the state is in range (whatever the value).
void KDRV_store(int state, std::intptr_t value);
// The defaults a drawing driver starts with (index width 4, compare 3,
// bilinear filter off, no fog, no blending, depth off).
void KDRV_resetstates();
// A float state's value.
float KDRV_float(int state);
// Stores the new mode number (state 58) and tells the program through the
// notify callback of state 39.
void KDRV_modechanged(int mode);

// ---------------------------------------------------------------- textures

struct KdrvTexture {
    bool used;
    int width, height;
    int format, clut;
    int levels;                  // level 0 and the further mip levels
    std::size_t bytes;           // what the budget was charged
    bool loaded;                 // tupdate has given it texels
    std::vector<uint32_t> argb;  // the levels one after the other, ARGB8888
    std::size_t offset[16];      // where level n starts in argb
    uint32_t palette[256];
};

// Bits per texel of a driver format (0 for a format not offered).
int KDRV_formatbits(int format);
// The bytes of one level of the given size in the format (rows packed).
std::size_t KDRV_levelbytes(int format, int width, int height);
// Number of levels (1 + further mip levels, limited to what the size has).
int KDRV_levelcount(int width, int height, int mipword);

// A new texture: its handle, 0 when the format is not offered, the size is
// out of range or the budget is spent.
std::intptr_t KDRV_talloc(int width, int height, int format, int clut, int mip);
// Gives a texture's memory back (1), 0 for a handle that names none.
int KDRV_tfree(std::intptr_t handle);
// Frees every texture.
void KDRV_treset();
// The texture a handle names, or null.
KdrvTexture *KDRV_texture(std::intptr_t handle);
// Takes the texels (level 0 and its mip levels packed one after the other)
// and for formats 1 and 2 the ARGB palette (256 words; null keeps the last
// one); with keep set the levels are converted into the texture's ARGB
// store. 0 for a handle that names no texture or no texels.
int KDRV_tupdate(std::intptr_t handle, const void *texels, const void *palette, bool keep);
// Bytes of texture memory still free.
std::size_t KDRV_freebytes();

// Converts one row of n texels of a driver format into ARGB8888.
void KDRV_convertrow(int format, const unsigned char *src, int n, const uint32_t *palette, uint32_t *out);
