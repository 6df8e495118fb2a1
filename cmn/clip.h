// Polygon clipper: the clip window, depth limits and vertex outcodes.
#pragma once

#include <cstdint>

// The vertex record of the 3D driver and of the clipper (32 bytes).
struct ClipVertex {
    float x;           // screen x in pixels
    float y;           // screen y in pixels, growing downwards
    float z;           // depth: 0 at the near plane, 1.0 at the far plane
    float rhw;         // 1/w, the reciprocal eye depth; negative behind the eye
    uint32_t colour;   // ARGB, blue in the low byte
    uint32_t specular; // ARGB
    float u, v;        // texture coordinates
};
static_assert(sizeof(ClipVertex) == 32, "driver vertex is 32 bytes");

// The plane values, written only by CLIP_setviewport.
struct ClipBounds {
    float left, top, right, bottom; // pixels; right and bottom inclusive
    float nearRhw, farRhw;          // rhw of the near and far planes (nearRhw the larger)
    float farZ;                     // always 1.0
    float zNear;                    // 1 / nearRhw
    float depthScale;               // 1 / (1/farRhw − 1/nearRhw)
};

// Outcode bits, one byte per vertex.
enum {
    CLIP_NEAR = 0x01,   // rhw > nearRhw, or rhw negative
    CLIP_FAR = 0x02,    // z ≥ 1.0 (tested only in front of the near plane)
    CLIP_TOP = 0x04,    // y < top
    CLIP_BOTTOM = 0x08, // y > bottom
    CLIP_LEFT = 0x10,   // x < left
    CLIP_RIGHT = 0x20,  // x > right
};

enum { CLIP_SCRATCH = 100 }; // vertices in the scratch area

// Sets the clip window (left = x, top = y, right = x + width, bottom =
// y + height) and the reciprocal depths of the near and far planes, and
// clears the specular word of every scratch vertex.
void CLIP_setviewport(float x, float y, float width, float height, float nearRhw, float farRhw);
// The current plane values.
const ClipBounds *CLIP_bounds();

// Each writes the vertex's outcode into *code and returns it. Only x, y, z
// and rhw of the vertex are read.
// The full outcode: x bits, y bits, then near or far; behind the eye
// (negative rhw) the x and y bits are flipped and near set (XOR 0x3D).
uint8_t CLIP_outcode(const ClipVertex *v, uint8_t *code);
// The four x and y bits only (2D vertices).
uint8_t CLIP_outcodexy(const ClipVertex *v, uint8_t *code);
// Depth from z alone: z < 0 gives near and nothing else; otherwise z ≥ 1.0
// gives far, and the x and y bits are added.
uint8_t CLIP_outcodez(const ClipVertex *v, uint8_t *code);
// Near when z < 0, else 0.
uint8_t CLIP_outcodenear(const ClipVertex *v, uint8_t *code);
