// Screen-space drawing primitives of the front end and the match overlays: a
// rectangle with four corner colours (filled or as an outline, optionally
// textured from a texture slot), a filled elliptical sector fitted into a
// box, a filled triangle fan, and the plotted gradient rectangle of the
// loading bar. Everything draws from static scratch vertices.
#pragma once

#include <cstdint>

struct TexSlot;

// Quadrant bits of the sectors (screen y grows downwards).
enum {
    PRIM_UPPER_RIGHT = 1,
    PRIM_UPPER_LEFT = 2,
    PRIM_LOWER_LEFT = 4,
    PRIM_LOWER_RIGHT = 8,
    PRIM_FAN_POINTS = 17, // the most points one fan takes
    PRIM_ARC_POINTS = 8,  // points of one quadrant arc
};

// One point of a sector's outline.
struct PrimPoint {
    int x, y;
};

// Fills the quad scratch defaults, the circle table and the default colours.
void PRIM_init();

// The 8 points of one quadrant arc (PRIM_UPPER_RIGHT ..) of the ellipse
// centred on (cx, cy) with radii (rx, ry), from the arc's start to its end
// going round against the clock on screen; any other quadrant value gives
// eight copies of the centre. Returns 8.
int PRIM_cornerPoints(PrimPoint *out, int quadrant, int cx, int cy, int rx, int ry);

// The filled sector of the ellipse fitted into (x, y, w, h) that the mask
// names (quarters 1, 2, 4, 8; halves 3, 6, 9, 12; the whole 15). Each run of
// neighbouring quadrants is one fan of at most two quadrants. Mask 0 draws
// nothing.
void PRIM_fillRoundBox(int mask, int x, int y, int w, int h, uint32_t colour);
// The hub and the arc points a mask gives for (x, y, w, h), as the fans draw
// them: fan k holds counts[k] points from points[starts[k]]. The fan count
// (0..2).
int PRIM_roundBoxFans(int mask, int x, int y, int w, int h, PrimPoint *points, int *starts, int *counts);

// count points (hub first, at most PRIM_FAN_POINTS) as an untextured fan in
// one colour at depth 0; fewer than three draw nothing.
void PRIM_drawFan(int count, const PrimPoint *points, uint32_t colour);

// The rectangle (x, y)-(x + w, y + h) with four corner colours (top-left,
// top-right, bottom-right, bottom-left; null: white). Nothing when every
// alpha is 0. With a slot and a nonzero mode the slot's picture is mapped
// from its first texel's centre to its last's; flags bit 1 swaps the u ends,
// bit 2 the v ends. Mode 1 draws the filled quad through the clipper, any
// other mode the outline as a closed line strip, unclipped.
void PRIM_drawQuad(TexSlot *slot, float x, float y, float w, float h, const uint32_t *colours, int mode, int flags);

// Point sets of the two ARC widget kinds that draw nothing.
void PRIM_roundBoxPointsA(int mask, int x, int y, int w, int h, const uint32_t *colours);
void PRIM_roundBoxPointsB(int mask, int x, int y, int w, int h, const uint32_t *colours);

// The clip rectangle of the current window (x1 and y1 exclusive).
void PRIM_setClip(int x0, int y0, int x1, int y1);
// Plots a rectangle into the current window pixel by pixel: corners top-left,
// top-right, bottom-right, bottom-left (their alpha ignored), the rows
// between the left and right edge colours, each pixel opaque.
void PRIM_gradientRect(int x, int y, int width, int height, unsigned c0, unsigned c1, unsigned c2, unsigned c3);
