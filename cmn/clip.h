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

// ---------------------------------------------------------------- clipping

// The output routes of the clipper; a hook installed for a route is called
// with the same arguments in place of the driver.
typedef int (*ClipTriFn)(const ClipVertex *, const ClipVertex *, const ClipVertex *);
typedef int (*ClipQuadFn)(const ClipVertex *, const ClipVertex *, const ClipVertex *, const ClipVertex *);
typedef int (*ClipMeshFn)(int count, const ClipVertex *vertices, const void *numbers);
typedef int (*ClipLineFn)(const ClipVertex *, const ClipVertex *);
struct ClipHooks {
    ClipQuadFn quad;
    ClipMeshFn quadmesh;
    ClipTriFn tri;
    ClipMeshFn trimesh;
    ClipLineFn line;
};

// Vertex formats: how a vertex made by clipping gets its colours.
enum {
    CLIP_FORMAT_FLAT = 0,      // colour of the edge's start, all planes
    CLIP_FORMAT_NONE = 1,      // nothing is clipped or drawn
    CLIP_FORMAT_INTENSITY = 2, // low byte interpolated into an opaque grey
    CLIP_FORMAT_ARGB = 3,      // every byte interpolated
    CLIP_FORMAT_ALPHA = 4,     // alpha interpolated, the rest from the start
    CLIP_FORMAT_NEARONLY = 5,  // near plane only, colour of the start
    CLIP_FORMAT_GREYALPHA = 6, // low byte into red, green, blue; alpha interpolated
    CLIP_FORMAT_SPECULAR = 7,  // colour and specular bytes interpolated
};

enum { CLIP_FANLIMIT = 30 }; // entries of the fan list (ten triangles)

// Vertex format 0..7 (also sets the plane mask: near only for format 5).
void CLIP_setvertexformat(int format);
// Low half: depth mode (0 interpolate z, 1 z from w); high half 1: affine
// texture coordinates.
void CLIP_setmode(uint32_t word);
// 0: 32-byte vertices, 1: 40-byte ones (a second u, v pair after v).
void CLIP_setvertexlayout(int layout);
// Byte stride of the callers' index lists: 1, 2, 4 or 8 (others ignored).
void CLIP_setindexsize(int size);
// Copies the five routes (null entries call the driver); null clears them.
void CLIP_sethooks(const ClipHooks *hooks);
int CLIP_vertexformat();
int CLIP_planemask();

// Clips a polygon of 3 or 4 vertices (a four-sided one may be non-convex)
// against the planes in mask (the OR of the outcodes and the plane mask)
// and draws the rest as one fan through the triangle-mesh route: 0, or -1
// when nothing remains or the format draws nothing.
int CLIP_polygon(const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count);
// The clip of format 0 without drawing: 3 when three or more vertices
// remain, else 0.
int CLIP_testpolygon(const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count);

// ---------------------------------------------------------------- primitives
//
// Index lists hold entries of the index size whose low 16 bits are the
// vertex number; outcode arrays given with them are indexed by vertex
// number. A primitive whose outcodes share a bit is dropped (where stated),
// one with no outcode bit under the plane mask goes to the driver whole,
// the rest is clipped.

// Three pointers and their outcodes: drawn whole or clipped (no AND test).
int CLIP_drawtri(const ClipVertex *const *vertices, const uint8_t *codes);
int CLIP_drawtrivertices(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c);
int CLIP_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d);
// Splitting rewrites entries 1 and 2 of both arrays with entries 2 and 3.
int CLIP_drawquadcoded(const ClipVertex **vertices, uint8_t *codes);
int CLIP_drawline(const ClipVertex *a, const ClipVertex *b, uint8_t codeA, uint8_t codeB);
int CLIP_drawtrilist(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
int CLIP_drawquadlist(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
int CLIP_drawlinemesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
int CLIP_drawtristrip(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
// Batched: unclipped triangles leave in as few mesh calls as possible.
int CLIP_drawtrimesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
int CLIP_drawquadtrimesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
int CLIP_drawquadmesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
// Non-zero when CLIP_drawquadtrimesh would draw anything.
int CLIP_testquadmesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes);
