// The vector transform pipeline: one batch routine that runs arrays of float
// 3-vectors through rotation by a 3×3 matrix, translation and perspective
// projection, then optional clip codes and replication of the results.
//
// The operands that stay the same across calls are set beforehand; every
// setter returns the previous value, so a caller can set, transform and
// restore. The state is global and belongs to the game thread.
#pragma once

#include <cstdint>

#include "cmn/vec.h"

// Mode word bits.
enum {
    MATH_PIPE_INDEXED = 0x01,      // vertices named by the index list (needs it)
    MATH_PIPE_ROTATE = 0x02,       // v = v · M (needs the matrix)
    MATH_PIPE_TRANSLATE = 0x04,    // v = v + t (needs the translation)
    MATH_PIPE_PROJECT = 0x08,      // to screen: x, y, z, 1/w
    MATH_PIPE_STORE = 0x10,        // with projection: keep the view-space position
    MATH_PIPE_CLIPCODES = 0x10000, // an outcode byte per projected vertex
    MATH_PIPE_REPLICATE = 0x20000, // copy each output record count[i] times
    MATH_PIPE_FORCEX87 = 0x10000000, // accepted and kept; there is one evaluation
};

// Runs the stages the mode selects on n vertices of in (records of the
// input stride) into out (records of the output stride): 3 floats out, or 4
// (x, y, z, 1/w) when projecting. Returns the validated mode (bits whose
// operand is missing are cleared), or 0 when n ≤ 0 or a pointer is null.
int MATH_pipeline(int mode, int n, const void *in, void *out);

const Vec3 *MATH_settranslation(const Vec3 *t);
const Mat3 *MATH_setmatrix(const Mat3 *m);
uint8_t *MATH_setclipcodes(uint8_t *codes);
int MATH_setinstride(int bytes);  // 0 means the default, 12
int MATH_setoutstride(int bytes); // 0 means the default, 32
const int32_t *MATH_setrepcounts(const int32_t *counts);
void *MATH_setrepdest(void *dest);
uint8_t *MATH_setrepclipcodes(uint8_t *codes);
const int32_t *MATH_setindexlist(const int32_t *indices);
Vec3 *MATH_setviewstore(Vec3 *store);

// Rotates n vectors by M into out (12-byte records), leaving the matrix and
// the output stride as they were. Returns the pipeline's result.
int MATH_vecrotaten(int n, const Vec3 *in, const Mat3 *m, Vec3 *out);
// The same with translation t and the given output stride.
int MATH_vecrottransn(int n, const Vec3 *in, const Mat3 *m, const Vec3 *t, void *out, int stride);

// The projection constants.
struct PipeProjection {
    float nearZ, farZ;
    float invNear, invFar, invDepth; // 1/near, 1/far, 1/(far − near)
    float xScale, yScale;
    float xCentre, yCentre;
    float right, bottom;
    float tanH, tanV;   // tangents of the horizontal and vertical half-angles
    float sinH, cosH, sinV, cosV;
};
const PipeProjection *MATH_projection();

// Sets the projection from a viewport, near and far z and two half-angles
// in turns (each held to 1..89 degrees), and the clipper's window to match.
void MATH_setprojection(float x, float y, float width, float height, float nearZ, float farZ, float halfH,
                        float halfV);
// The same with the vertical half-angle derived from the horizontal one and
// the viewport's aspect.
void MATH_setperspective(float x, float y, float width, float height, float nearZ, float farZ, float halfH);
// Projects one view-space point to (x, y, z, 1/w); with a code pointer also
// its outcode.
void MATH_projectpoint(const Vec3 *p, HVec *out, uint8_t *code);
// A screen point back to the view-space direction ((x − xc)/xs, (yc − y)/ys, 1).
void MATH_unproject(float x, float y, Vec3 *out);
