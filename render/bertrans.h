// Screen transitions (render/bertrans.cpp): fades and the five kinds that
// break the frozen picture away. The build and frame steps are in
// render/bersteps.h.
#pragma once

#include <cstdint>

enum {
    BER_TRANS_IDLE = 0,
    BER_TRANS_FADE = 1,
    BER_TRANS_OPEN = 2,
    BER_TRANS_SWOOP = 3,
    BER_TRANS_SPIN = 4,
    BER_TRANS_SLIDE = 5,
    BER_TRANS_SHATTER = 6,
    BER_BURST_ELEMENTS = 8,
    BER_SHATTER_TILES = 256,
};

// The listener of the fade and transition events.
void BER_onTransitionEvent(int id, const void *payload);
// Starts kind 1..5 (1 plays as 5 with "TRANSITION_USE_OPEN" 1) and freezes
// the current window's picture.
void BER_startTransition(int kind, int duration);
// One frame of the running transition after ticks sixtieths of a second.
void BER_stepTransition(int ticks);
int BER_getTransitionState();
// The fade's alpha as last drawn.
int BER_getFadeAlpha();
// Quads the last frame of the transition drew.
int BER_getTransitionQuads();
// Shatter tiles already loose (0 when no shatter runs).
int BER_countLooseTiles();
// The frozen picture's area (x0, y0, x1, y1) mapped onto a quad (corners
// top-left, bottom-left, bottom-right, top-right) tile by tile.
void BER_drawSnapshotQuad(const float area[4], const float corners[4][2], uint32_t colour);
// A plain quad with a colour a corner.
void BER_drawPerspectiveQuad(const float corners[4][2], const uint32_t colours[4]);
