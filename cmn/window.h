// Windows: render targets for the software drawing of the graphics layer.
//
// A window is either a block of memory with pixels (a memory window) or one
// of the 3D driver's targets (a driver window: 1 the display, 2 the hidden
// back buffer, 3 a further target), reached by locking it. All software
// drawing draws into the current window record, which WINDOW_set fills.
#pragma once

#include <cstdint>

enum : uint32_t {
    WINDOW_MAGIC = 0x57494E44,  // "WIND": a valid record
    WINDOW_KILLED = 0x57494E6B, // "WINk": after WINDOW_kill
};

struct WindowRec {
    uint32_t magic;
    int32_t width, height;
    uint8_t pixelType;    // shape pixel type (0x78 565, 0x7D 8888, ...)
    uint8_t bits;         // bits per pixel (15 for 1555)
    uint8_t storageBits;  // bits a pixel takes (16 for 15)
    uint8_t pixelShift;   // log2(storage bytes): 0 for 8 bits, 1 for 16 and 24, 2 for 32
    uint8_t driverWindow; // 0 memory window, else the driver window number
    int32_t x0, y0, x1, y1; // clip rectangle, x1 and y1 exclusive
    int32_t pitch;          // bytes from one row to the next
    void *shape;            // 16-byte shape header of the pixels, or null
    void *pixels;           // null while a driver window is not locked
};

// The current record followed by the display record.
struct WindowState {
    WindowRec current;
    WindowRec display;
};

// A memory window's block: the record, the 16-byte shape header at
// WINDOW_SHAPEOFFSET, the pixels at WINDOW_PIXELOFFSET.
enum { WINDOW_SHAPEOFFSET = 64, WINDOW_PIXELOFFSET = 80, WINDOW_MAXWIDTH = 16384, WINDOW_MAXHEIGHT = 8192 };

// Shape pixel type of a texture format number (bit 31 ignored); 0 when none.
int TEXTURE_shapetype(uint32_t format);
// Shape pixel type for a depth (4, 8, 15, 16, 24, 32); 0 when none.
int WINDOW_typeforbits(int bits);
// Bits per pixel of a shape pixel type; 0 when unknown.
int WINDOW_bitsoftype(int type);

// A memory window of width x height (0..16384 x 0..8192) at the given depth
// (0: the screen depth, or 16 when none is set). Null for a bad size or
// depth or when memory runs out.
WindowRec *WINDOW_create(int width, int height, int bits, int flags);
WindowRec *WINDOW_createplain(int width, int height, int bits);
// A window over a shape's own pixels.
WindowRec *WINDOW_createfromshape(void *shape, int flags);
void WINDOW_kill(WindowRec *window);

// Makes window (null: none) the current target. 0 when a driver window
// failed to lock (drawing then goes to an 8 x 8 dummy window).
int WINDOW_set(WindowRec *window);
int WINDOW_display();
int WINDOW_hidden();
void WINDOW_release();
WindowRec *WINDOW_getdisplay();
WindowRec *WINDOW_gethidden();
// The current window record.
WindowRec *WINDOW_current();
// Releases a locked driver window.
void WINDOW_unlock();

void WINDOW_setclip(int x0, int y0, int x1, int y1);
void WINDOW_resetclip();
// The clip rectangle as floats, for the rasterisers.
const float *WINDOW_clipf();

void WINDOW_savestate(WindowState *state);
void WINDOW_restorestate(const WindowState *state);

// Unlocks and shows the hidden window; completes queued drawing.
int WINDOW_flip();
int WINDOW_flush();

// Forgets every driver lock and the dummy window (the driver went away).
void WINDOW_reset();

// ---------------------------------------------------------------- drawing
// (the blits, fills and single pixels are in cmn/blit.h)

struct ShapeHeader;

// Plots an ARGB colour (premultiplied by its alpha) inside the clip rectangle.
void WINDOW_plot(int x, int y, uint32_t argb);
// Blends a premultiplied ARGB colour into one 565 or 1555 pixel: alpha below
// 16 leaves it, alpha above 0xFC writes the colour.
void WINDOW_blendpixel565(void *pixel, uint32_t argb);
void WINDOW_blendpixel1555(void *pixel, uint32_t argb);
// The same for alpha in the top byte over a premultiplied 565 value in the
// low 16 bits.
void WINDOW_blend565(void *pixel, uint32_t word);
// Row operations of the blended style: n ARGB source pixels over the target.
void WINDOW_blendrow8(void *dst, const void *src, int n);
void WINDOW_blendrow1555(void *dst, const void *src, int n);
void WINDOW_blendrow565(void *dst, const void *src, int n);
void WINDOW_blendrow24(void *dst, const void *src, int n);
void WINDOW_blendrow32(void *dst, const void *src, int n);
// Draws a shape blended by its alpha: its top-left corner at (x, y), its
// centre at (x, y), or at its own position.
void WINDOW_drawshapeat(const ShapeHeader *shape, int x, int y);
void WINDOW_drawshape(const ShapeHeader *shape, int x, int y);
void WINDOW_drawshapepos(const ShapeHeader *shape);
// Fills the clip rectangle with a pixel value.
void WINDOW_clear(uint32_t value);

// The byte remap table of the 8-bit drawing.
void WINDOW_setremap(const uint8_t *table);
void WINDOW_getremap(uint8_t *buffer);
void WINDOW_setremaprange(int count, int first, const uint8_t *source);
const uint8_t *WINDOW_remap();

// Colours of the current window: the pixel value of an ARGB colour and the
// ARGB colour of a pixel value.
uint32_t WINDOW_matchcolour(uint32_t argb);
uint32_t WINDOW_pixeltoargb(uint32_t pixel);

// ---------------------------------------------------------------- rasteriser helpers

// (a - (b with its 16 fraction bits cleared)) >> 16, arithmetic.
int FIXED_pixelsfrom(int32_t a, int32_t b);
// The integer value of v in the rasterisers' rounding mode: to nearest (ties
// to even) unless FPU_truncate chose truncation.
double FPU_round(double v);
// Save and restore that mode in one global (the processor's own rounding is
// never changed); FPU_truncate switches to rounding towards zero.
void FPU_savecw();
void FPU_restorecw();
void FPU_truncate();
