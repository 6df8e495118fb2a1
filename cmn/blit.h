// Shape blits and the blit engine: drawing shapes into the current window
// (cmn/window.h) through a record of span operations per window depth,
// clipped to the window's clip rectangle and converted to its pixel type.
// A driver window without pixels is served through the 3D driver.
#pragma once

#include "cmn/depthconv.h"
#include "cmn/shape.h"

#include <cstdint>

// One drawing style: a span operation (destination, source, n pixels) per
// window depth, an optional converter used as the only operation, the mode
// (0 keyed, 1 keyed through the system palette, 2 opaque) and the type to
// convert to before drawing (0: the window's type).
struct BlitOps {
    SHAPE_rowconverter op8, op15, op16, op24, op32;
    SHAPE_rowconverter converter;
    int mode;
    int target;
};

enum { BLIT_SCRATCHPIXELS = 8192 }; // a converted row is drawn in pieces of this many pixels

extern BlitOps BLIT_transparent;
extern BlitOps BLIT_opaque;
extern BlitOps BLIT_fill;

// Draws the whole shape with its top-left pixel at (x, y) through ops.
void movdfl(const ShapeHeader *shape, int x, int y, BlitOps *ops);

void SHAPE_blittrans(const ShapeHeader *shape, int x, int y);
void SHAPE_blittransat(const ShapeHeader *shape);
void SHAPE_blittranscentre(const ShapeHeader *shape, int x, int y);
void SHAPE_blitopaque(const ShapeHeader *shape, int x, int y);
void SHAPE_blitopaqueat(const ShapeHeader *shape);
void SHAPE_blitopaquecentre(const ShapeHeader *shape, int x, int y);

// Scaled into w x h at (x, y); a negative w or h mirrors.
void SHAPE_scaletrans(const ShapeHeader *shape, int x, int y, int w, int h);
void SHAPE_scaletranscentre(const ShapeHeader *shape, int x, int y, int w, int h);
void SHAPE_scaletransat(const ShapeHeader *shape, int w, int h);
void SHAPE_scaletranssize(int w, int h, const ShapeHeader *shape, int x, int y);
void SHAPE_scaletranssizecentre(int w, int h, const ShapeHeader *shape, int x, int y);
void SHAPE_scaletranssizeat(int w, int h, const ShapeHeader *shape);
void SHAPE_scaleopaque(const ShapeHeader *shape, int x, int y, int w, int h);
void SHAPE_scaleopaquecentre(const ShapeHeader *shape, int x, int y, int w, int h);
void SHAPE_scaleopaqueat(const ShapeHeader *shape, int w, int h);
void SHAPE_scaleopaquesize(int w, int h, const ShapeHeader *shape, int x, int y);
void SHAPE_scaleopaquesizecentre(int w, int h, const ShapeHeader *shape, int x, int y);
void SHAPE_scaleopaquesizeat(int w, int h, const ShapeHeader *shape);

// Fills a rectangle of the current window with a pixel value of its format.
void WINDOW_fillrect(int x, int y, int w, int h, uint32_t value);
// The pixel value at (x, y); 0 outside the clip rectangle.
uint32_t WINDOW_getpixel(int x, int y);
// Writes one pixel inside the clip rectangle.
void WINDOW_putpixel(int x, int y, uint32_t value);
// Address and offset of a pixel of the current window.
uint8_t *WINDOW_pixeladdr(int x, int y);
long WINDOW_pixeloffset(int x, int y);
