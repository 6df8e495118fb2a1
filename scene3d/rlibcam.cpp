// The scene library's geometry: 3 x 4 matrices, the matrix slots (cameras),
// the perspective projection and depth range, outcodes and the box test,
// picking from the screen, and the lights with their shadow maps, light
// buffers and baked vertex colours.
#include "scene3d/rlibint.h"

#include "cmn/clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The functions that return a matrix write it here and return this address, so the next such call
// overwrites it. A caller who needs the result longer must copy it.
Matrix34 sharedResult;
Matrix34 current; // the point functions' matrix
// Starting values for a 640 by 480 view, so projecting works before any view is set. They fit a
// tangent of 1: the focal length is 640 / 2 = 320 and the centre is 320 - 0.5 = 319.5.
RlibProjection proj = {640, 480, 319.5f, 239.5f, 1, 1, 319.5f, 239.5f, 0.001f, 65535.0f, 1.0f / (65535.0f - 0.001f),
                       2, 640, 480, 320, 240, 320, -320, 1};

bool validSlot(int slot) { return slot >= 0 && static_cast<std::size_t>(slot) < rlib.slots.size(); }

// Points are row vectors: elements 0 to 8 hold the rotation by rows and 9 to 11 the translation.
// The input is read before anything is written, so p and out may be the same point.
void apply(const Matrix34 &m, const float *p, float *out)
{
    float x = p[0], y = p[1], z = p[2];
    out[0] = x * m.m[0] + y * m.m[3] + z * m.m[6] + m.m[9];
    out[1] = x * m.m[1] + y * m.m[4] + z * m.m[7] + m.m[10];
    out[2] = x * m.m[2] + y * m.m[5] + z * m.m[8] + m.m[11];
}

int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Nearest integer of a value of either sign.
int roundSigned(float f) { return f < 0 ? -RLIB_round(-f) : RLIB_round(f); }

// A grid cell from a coordinate, held inside 0..n - 1.
int gridCell(float f, int n)
{
    // Written as a negated test so that a NaN lands in cell 0 together with the negatives. With n
    // = 4, -0.5 gives 0, 2.6 gives 3 and 7 gives 3.
    if (!(f > 0))
        return 0;
    if (f >= static_cast<float>(n - 1))
        return n - 1;
    return RLIB_round(f);
}

} // namespace

// ---------------------------------------------------------------- matrices

void RLIB_identity(Matrix34 *m)
{
    static const Matrix34 id = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
    *m = id;
}

// Fills nine floats with a turn about x by a1, then y by a2, then z by a3, for row vectors. Three
// zero angles give the identity.
void RLIB_rotation(float a1, float a2, float a3, float *m)
{
    float s1 = std::sin(a1), c1 = std::cos(a1), s2 = std::sin(a2), c2 = std::cos(a2);
    float s3 = std::sin(a3), c3 = std::cos(a3);
    m[0] = c3 * c2;
    m[1] = s3 * c2;
    m[2] = -s2;
    m[3] = c3 * s1 * s2 - c1 * s3;
    m[4] = s3 * s1 * s2 + c1 * c3;
    m[5] = s1 * c2;
    m[6] = c3 * c1 * s2 + s1 * s3;
    m[7] = s3 * c1 * s2 - s1 * c3;
    m[8] = c1 * c2;
}

const Matrix34 *RLIB_makematrix(float a1, float a2, float a3, float x, float y, float z)
{
    RLIB_rotation(a1, a2, a3, sharedResult.m);
    sharedResult.m[9] = x;
    sharedResult.m[10] = y;
    sharedResult.m[11] = z;
    return &sharedResult;
}

// Builds the world-to-view matrix from the negated angles, with the x axis mirrored: zero angles
// give m[0] = -1 and leave y and z as they are.
const Matrix34 *RLIB_makeviewmatrix(float a1, float a2, float a3, float x, float y, float z)
{
    float sA = std::sin(-a1), cA = std::cos(-a1), sB = std::sin(-a2), cB = std::cos(-a2);
    float sC = std::sin(-a3), cC = std::cos(-a3);
    float *m = sharedResult.m;
    m[0] = sA * sB * sC - cC * cB;
    m[1] = -sC * cB - sA * sB * cC;
    m[2] = cA * sB;
    m[3] = -cA * sC;
    m[4] = cA * cC;
    m[5] = sA;
    m[6] = sB * cC + sA * sC * cB;
    m[7] = sB * sC - sA * cC * cB;
    m[8] = cA * cB;
    // Needs the finished rotation. It places the given position at the view's origin: with zero
    // angles and x = 5, m[9] is 5, and the point (5, 0, 0) goes to -5 + 5 = 0.
    for (int c = 0; c < 3; c++)
        m[9 + c] = -(x * m[c] + y * m[3 + c] + z * m[6 + c]);
    return &sharedResult;
}

// The product applies a first and then b.
const Matrix34 *RLIB_mulmatrix(const Matrix34 *a, const Matrix34 *b)
{
    // Built in a local because a or b may point at sharedResult, which would otherwise change
    // while it is still being read.
    Matrix34 r;
    for (int row = 0; row < 4; row++)
        for (int c = 0; c < 3; c++) {
            float v = a->m[row * 3] * b->m[c] + a->m[row * 3 + 1] * b->m[3 + c] + a->m[row * 3 + 2] * b->m[6 + c];
            // The missing fourth column counts as 0, 0, 0, 1, so only the translation row picks up
            // b's translation.
            r.m[row * 3 + c] = row == 3 ? v + b->m[9 + c] : v;
        }
    sharedResult = r;
    return &sharedResult;
}

void RLIB_setmatrix(const Matrix34 *m)
{
    if (m)
        current = *m;
}

void RLIB_transformpoint(const float *in, float *out) { apply(current, in, out); }

void RLIB_transformpoints(int count, const float *in, float *out)
{
    for (int i = 0; i < count; i++)
        apply(current, in + 3 * i, out + 3 * i);
}

// ---------------------------------------------------------------- projection

void RLIB_setprojection(unsigned x, unsigned y, unsigned w, unsigned h, float a, float k)
{
    proj.w = static_cast<float>(w);
    proj.h = static_cast<float>(h);
    // The halving is done on integers, and the half pixel moves the centre between the middle
    // pixels: x = 0 and w = 640 give 319.5.
    proj.cx = static_cast<float>(x + w / 2) - 0.5f;
    proj.cy = static_cast<float>(y + h / 2) - 0.5f;
    float sa = std::sin(a), ca = std::cos(a);
    // a is half the horizontal angle. The vertical half angle b has tan b = tan a / k, so a larger
    // k narrows the view vertically.
    float b = std::atan2(sa, k * ca);
    float sb = std::sin(b), cb = std::cos(b);
    proj.cotX = ca / sa;
    proj.cotY = cb / sb;
    // The scale uses w - 1 so that the side planes meet the outer pixels: with w = 640 and x = 0
    // they fall at 319.5 - 319.5 = 0 and 319.5 + 319.5 = 639.
    proj.sx = (static_cast<float>(w) - 1) * ca / (2 * sa);
    proj.sy = (static_cast<float>(h) - 1) * cb / (2 * sb);
}

// Adds the fields RLIB_pickground works from. RLIB_setprojection alone leaves them as they were,
// so picking follows the last view set here.
void RLIB_setview(unsigned x, unsigned y, unsigned w, unsigned h, float a, float k)
{
    RLIB_setprojection(x, y, w, h, a, k);
    float t = std::tan(a);
    proj.distanceScale = 2 * t;
    proj.viewW = static_cast<float>(w);
    proj.viewH = static_cast<float>(h);
    proj.halfW = static_cast<float>(w) / 2;
    proj.halfH = static_cast<float>(h) / 2;
    proj.focal = static_cast<float>(w) / (2 * t);
    proj.negFocal = -proj.focal;
    // Corrects the vertical slope in picking, as focal comes from the width alone. At 640 by 480
    // with k = 1 and a tangent of 1, the top edge gives 240 / 320 * 1.333 = 1. A zero h or k falls
    // back to 1 instead of dividing by it.
    proj.ratio = h && k != 0 ? (static_cast<float>(w) / static_cast<float>(h)) / k : 1;
}

const RlibProjection *RLIB_projection() { return &proj; }

// Depth is mapped linearly, nearD to 0 and farD to 1, so the two must differ.
void RLIB_setdepthrange(float nearD, float farD)
{
    proj.nearD = nearD;
    proj.farD = farD;
    proj.depthScale = 1.0f / (farD - nearD);
}

// Screen y grows downwards, hence the subtraction. out needs room for four floats when rhw is set
// and three otherwise.
void RLIB_perspective(const float *v, float *out, int rhw)
{
    float q = RLIB_rhw(v[2]);
    out[0] = proj.sx * v[0] * q + proj.cx;
    out[1] = proj.cy - proj.sy * v[1] * q;
    out[2] = (v[2] - proj.nearD) * proj.depthScale;
    if (rhw)
        out[3] = q;
}

int RLIB_outcode(const float *v)
{
    int code = 0;
    // Scaling by the cotangents turns the side planes into x = z and y = z, so plain comparisons
    // do. With both cotangents 1, the point (5, 0, 3) gets code 32.
    float x = v[0] * proj.cotX, y = v[1] * proj.cotY, z = v[2];
    if (x > z)
        code |= 32;
    else if (x < -z)
        code |= 16;
    if (y > z)
        code |= 4;
    else if (y < -z)
        code |= 8;
    if (z < proj.nearD)
        code |= 1;
    else if (z > proj.farD)
        code |= 2;
    return code;
}

// Returns 0 when all points lie outside one common plane, 1 when some point is outside a plane,
// and 2 when all are inside. Codes 32 and 16 share no bit, so two points on opposite sides give 1:
// the shape between them may cross the view.
int RLIB_outcodes(int count, const float *v)
{
    int all = ~0, any = 0;
    for (int i = 0; i < count; i++) {
        int c = RLIB_outcode(v + 3 * i);
        all &= c;
        any |= c;
    }
    // With no points, all still has every bit set; the count test keeps that from reading as
    // outside, and the result is 2.
    if (count > 0 && all)
        return 0;
    return any ? 1 : 2;
}

int RLIB_boxvisible(const float *box, const Matrix34 *m, float *minZ, float *midZ, float *maxZ)
{
    float corners[24];
    for (int i = 0; i < 8; i++) {
        // box holds the three minima and then the three maxima, and each bit of i picks one of the
        // two for its axis. Corner 5 takes box[3], box[1] and box[5].
        float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
        apply(*m, p, corners + 3 * i);
    }
    int result = RLIB_outcodes(8, corners);
    // The depths are written only for a box that may be seen; on 0 the caller's variables keep
    // their old values.
    if (result) {
        float lo = corners[2], hi = corners[2];
        for (int i = 1; i < 8; i++) {
            lo = std::min(lo, corners[3 * i + 2]);
            hi = std::max(hi, corners[3 * i + 2]);
        }
        if (minZ)
            *minZ = lo;
        if (maxZ)
            *maxZ = hi;
        if (midZ)
            *midZ = (lo + hi) * 0.5f;
    }
    return result;
}

// At 2^23 neighbouring floats are 1 apart, so the addition itself rounds, and the difference of
// the bit patterns is the integer. Ties go to the even number: 2.5 gives 2 and 3.5 gives 4. This
// holds only from 0 up to 2^23. Below 2^23 the spacing is a half, so -3 would give -6, which is
// why roundSigned flips the sign first.
int RLIB_round(float f)
{
    float s = f + 8388608.0f;
    int32_t bits, base;
    float b = 8388608.0f;
    std::memcpy(&bits, &s, 4);
    std::memcpy(&base, &b, 4);
    return bits - base;
}

// Drawing keeps no processor state of its own: every build does its float
// work in single-precision SSE.
void RLIB_setfpu(int) {}

// ---------------------------------------------------------------- slots and points

void RLIB_setcamera(int slot, const Matrix34 *m)
{
    if (!validSlot(slot) || !m)
        return;
    rlib.slots[slot] = *m;
    const float *r = m->m;
    float *eye = &rlib.eyes[3 * static_cast<std::size_t>(slot)];
    // Recovers the camera's world position by turning the translation back through the transposed
    // rotation, which needs a rotation without scaling. For the view matrix with zero angles and x
    // = 5, it gives -(-1 * 5) = 5.
    eye[0] = -(r[0] * r[9] + r[1] * r[10] + r[2] * r[11]);
    eye[1] = -(r[3] * r[9] + r[4] * r[10] + r[5] * r[11]);
    eye[2] = -(r[6] * r[9] + r[7] * r[10] + r[8] * r[11]);
    // Models tested this frame with the old camera count as visible, clipped.
    for (RenderModel *model : rlib.models)
        if (model->viewStamp == rlib.frame)
            model->viewResult = 3;
}

const Matrix34 *RLIB_getslot(int slot) { return validSlot(slot) ? &rlib.slots[slot] : nullptr; }
const float *RLIB_geteye(int slot) { return validSlot(slot) ? &rlib.eyes[3 * static_cast<std::size_t>(slot)] : nullptr; }

// A slot that does not exist leaves out untouched.
void RLIB_transformslot(int slot, int count, const float *in, float *out)
{
    if (!validSlot(slot))
        return;
    for (int i = 0; i < count; i++)
        apply(rlib.slots[slot], in + 3 * i, out + 3 * i);
}

void RLIB_projectworld(int slot, int count, const float *in, float *out)
{
    if (!validSlot(slot))
        return;
    for (int i = 0; i < count; i++) {
        float v[3];
        apply(rlib.slots[slot], in + 3 * i, v);
        RLIB_perspective(v, out + 3 * i, 0);
    }
}

// Results are four floats apart here, against three in RLIB_projectworld.
void RLIB_projectrhw(int slot, int count, const float *in, float *out)
{
    if (!validSlot(slot))
        return;
    for (int i = 0; i < count; i++) {
        float v[3];
        apply(rlib.slots[slot], in + 3 * i, v);
        RLIB_perspective(v, out + 4 * i, 1);
    }
}

void RLIB_projectview(int count, const float *in, float *out)
{
    for (int i = 0; i < count; i++)
        RLIB_perspective(in + 3 * i, out + 3 * i, 0);
}

// Fills only the position and rhw; the other vertex fields are left to the caller.
void RLIB_projectvertices(int count, const float *in, ClipVertex *out)
{
    for (int i = 0; i < count; i++) {
        float p[4];
        RLIB_perspective(in + 3 * i, p, 1);
        out[i].x = p[0];
        out[i].y = p[1];
        out[i].z = p[2];
        out[i].rhw = p[3];
    }
}

// Follows the ray from the eye through the pixel to the plane y = 0. x and z are written only when
// 1 is returned.
int RLIB_pickground(int slot, float px, float py, float *x, float *z)
{
    if (!validSlot(slot))
        return 0;
    const float *m = rlib.slots[slot].m;
    const float *eye = &rlib.eyes[3 * static_cast<std::size_t>(slot)];
    float u = (px - proj.halfW) / proj.focal;
    float v = (py - proj.halfH) / proj.negFocal * proj.ratio;
    // Turns the view direction (u, v, 1) into world space with the transposed rotation.
    float d[3] = {u * m[0] + v * m[1] + m[2], u * m[3] + v * m[4] + m[5], u * m[6] + v * m[7] + m[8]};
    if (d[1] == 0)
        return 0;
    // An eye at height 10 with d[1] = -0.5 gives t = 20. A t of zero or less means the ground is
    // not ahead along the ray, and the negated test below turns away a NaN as well.
    float t = -eye[1] / d[1];
    if (!(t > 0))
        return 0;
    *x = eye[0] + t * d[0];
    *z = eye[2] + t * d[2];
    return 1;
}

void RLIB_screentoworld(int slot, float px, float py, float depth, float *x, float *y, float *z)
{
    if (!validSlot(slot))
        return;
    const float *m = rlib.slots[slot].m;
    // Undoes RLIB_perspective for a known view depth, then takes off the translation; the
    // transposed rotation below completes the way back to world space.
    float vx = (px - proj.cx) * depth / proj.sx - m[9];
    float vy = (proj.cy - py) * depth / proj.sy - m[10];
    float vz = depth - m[11];
    *x = vx * m[0] + vy * m[1] + vz * m[2];
    *y = vx * m[3] + vy * m[4] + vz * m[5];
    *z = vx * m[6] + vy * m[7] + vz * m[8];
}

// ---------------------------------------------------------------- lights

RenderLight *RLIB_newlight()
{
    auto *light = new RenderLight;
    // The list is what RLIB_transformlights walks, so a light made any other way gets no view
    // direction from it.
    rlib.lights.push_back(light);
    return light;
}

namespace {

// Drops one reference and deletes the holder with the last one. The caller's pointer is cleared
// either way, so a repeated release does nothing.
void release(ShadowHolder *&holder)
{
    if (holder && --holder->refs == 0)
        delete holder;
    holder = nullptr;
}

} // namespace

void RLIB_freelight(RenderLight *light)
{
    release(light->active);
    release(light->parked);
    delete light;
}

int RLIB_addlight(RenderLight *light, RenderModel *model)
{
    if (!light || !model)
        return 0;
    for (int i = 0; i < model->lightCount; i++)
        if (model->lights[i] == light)
            return i;
    // A full model refuses the light with -1 and keeps the ones it has.
    if (model->lightCount >= RLIB_MAXLIGHTS)
        return -1;
    model->lights[model->lightCount++] = light;
    return model->lightCount;
}

void RLIB_removelight(RenderLight *light, RenderModel *model)
{
    if (!light || !model)
        return;
    for (int i = 0; i < model->lightCount; i++)
        if (model->lights[i] == light) {
            // Closing the gap keeps the order, which matters because RLIB_modelshade looks only at
            // lights[0].
            for (int k = i; k + 1 < model->lightCount; k++)
                model->lights[k] = model->lights[k + 1];
            model->lights[--model->lightCount] = nullptr;
            return;
        }
}

void RLIB_setlightdir(RenderLight *light, float x, float y, float z)
{
    if (!light)
        return;
    float len = std::sqrt(x * x + y * y + z * z);
    // A zero, NaN or infinite length leaves the old direction in place. Otherwise (3, 0, 4)
    // becomes (0.6, 0, 0.8).
    if (!(len > 0) || !std::isfinite(len))
        return;
    light->dir[0] = x / len;
    light->dir[1] = y / len;
    light->dir[2] = z / len;
}

void RLIB_setlightangles(RenderLight *light, float a1, float a2, float a3)
{
    if (!light)
        return;
    float m[9];
    RLIB_rotation(a1, a2, a3, m);
    // The third row is where the rotation takes the z axis. It already has unit length, and zero
    // angles give (0, 0, 1).
    std::memcpy(light->dir, &m[6], sizeof light->dir);
}

void RLIB_setlightcolour(RenderLight *light, float r, float g, float b)
{
    if (!light)
        return;
    light->colour[0] = r;
    light->colour[1] = g;
    light->colour[2] = b;
}

void RLIB_setlightambient(RenderLight *light, int r, int g, int b)
{
    if (!light)
        return;
    light->ambient[0] = r;
    light->ambient[1] = g;
    light->ambient[2] = b;
}

int RLIB_newshadowmap(RenderLight *light, int width, int height, const uint8_t *cells)
{
    // A horizontal light is refused because both slopes divide by dir[1].
    if (!light || light->dir[1] == 0 || width <= 0 || height <= 0 || !cells)
        return 0;
    auto *holder = new ShadowHolder;
    holder->map.width = width;
    holder->map.height = height;
    // The cells are not copied, so the array must outlive the map.
    holder->map.cells = cells;
    // The slopes say how far a shadow shifts sideways per unit of height. They are fixed here, so
    // turning the light later does not change them.
    holder->map.slopeX = light->dir[0] / light->dir[1];
    holder->map.slopeZ = light->dir[2] / light->dir[1];
    release(light->active);
    light->active = holder;
    return 1;
}

void RLIB_setshadowarea(RenderLight *light, float ox, float oz, float ex, float ez)
{
    if (!light || !light->active)
        return;
    ShadowMap &m = light->active->map;
    m.originX = ox;
    m.originZ = oz;
    // A zero extent keeps the former extent and scale on that axis. A width of 64 cells over 128
    // units gives 0.5 cells per unit.
    if (ex != 0) {
        m.extentX = ex;
        m.cellsX = static_cast<float>(m.width) / ex;
    }
    if (ez != 0) {
        m.extentZ = ez;
        m.cellsZ = static_cast<float>(m.height) / ez;
    }
}

void RLIB_setshadowcolour(RenderLight *light, float r, float g, float b, int ar, int ag, int ab)
{
    if (!light || !light->active)
        return;
    ShadowMap &m = light->active->map;
    m.colour[0] = r;
    m.colour[1] = g;
    m.colour[2] = b;
    m.ambient[0] = ar;
    m.ambient[1] = ag;
    m.ambient[2] = ab;
}

// Turning shadows off parks the map instead of freeing it, so turning them on again needs no new
// one.
void RLIB_enableshadow(RenderLight *light, int on)
{
    if (!light)
        return;
    if (on && !light->active && light->parked) {
        light->active = light->parked;
        light->parked = nullptr;
    } else if (!on && light->active) {
        // If a new map was made while another was parked, the parked one is let go before its
        // place is taken.
        release(light->parked);
        light->parked = light->active;
        light->active = nullptr;
    }
}

// A null light turns baking off for the model.
void RLIB_setbakelight(RenderLight *light, RenderModel *model)
{
    if (model)
        model->bakeLight = light;
}

// Directions take only the rotation of slot 0, without its translation. The results go stale when
// that camera or a light's direction changes.
void RLIB_transformlights()
{
    if (rlib.slots.empty())
        return;
    const float *m = rlib.slots[0].m;
    for (RenderLight *l : rlib.lights) {
        const float *d = l->dir;
        l->viewDir[0] = d[0] * m[0] + d[1] * m[3] + d[2] * m[6];
        l->viewDir[1] = d[0] * m[1] + d[1] * m[4] + d[2] * m[7];
        l->viewDir[2] = d[0] * m[2] + d[1] * m[5] + d[2] * m[8];
    }
}

// Stores the shade as well as returning it, because RLIB_lightbuffer reads it from the model. 255
// means no shadow and is also the result without a light, an active map or a node.
int RLIB_modelshade(RenderModel *model)
{
    if (!model)
        return 255;
    int shade = 255;
    RenderLight *light = model->lightCount ? model->lights[0] : nullptr;
    if (light && light->active && model->nodeCount > 0) {
        const ShadowMap &m = light->active->map;
        const float *t = &model->locals[0].m[9];
        // Slides the model's position along the light down to y = 0 and looks up the cell there.
        // With x = 10, height 4, slope 0.5, origin 0 and 0.5 cells per unit, that is (10 - 2) *
        // 0.5 = cell 4.
        int c = gridCell((t[0] - t[1] * m.slopeX - m.originX) * m.cellsX, m.width);
        int r = gridCell((t[2] - t[1] * m.slopeZ - m.originZ) * m.cellsZ, m.height);
        shade = m.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(c)];
    }
    model->shade = static_cast<uint8_t>(shade);
    return shade;
}

void RLIB_lightbuffer(RenderModel *model, TextureTable *table)
{
    // A table is filled once per frame, so models sharing it get the lights and shade of the first
    // one to arrive.
    if (!model || !table || model->lightCount == 0 || table->lightStamp == rlib.frame)
        return;
    table->lightBuffer.assign(static_cast<std::size_t>(table->materialCount), LightBlock{});
    for (int i = 0; i < model->lightCount; i++) {
        const RenderLight *l = model->lights[i];
        float diffuse[3];
        int ambient[3];
        for (int c = 0; c < 3; c++) {
            diffuse[c] = l->colour[c];
            ambient[c] = l->ambient[c];
        }
        if (l->active && model->shade != 255) {
            const ShadowMap &m = l->active->map;
            // f runs from 0 when lit to 1 in full shadow and blends towards the map's colours. A
            // shade of 102 gives 0.6, so a diffuse 1 against a shadow 0.5 becomes 0.7, and an
            // ambient 100 against 50 becomes 70.
            float f = static_cast<float>(255 - model->shade) * (1.0f / 255);
            for (int c = 0; c < 3; c++) {
                diffuse[c] = l->colour[c] + f * (m.colour[c] - l->colour[c]);
                // The difference is usually negative when a shadow darkens, which RLIB_round alone
                // cannot take.
                ambient[c] = l->ambient[c] + roundSigned(f * static_cast<float>(m.ambient[c] - l->ambient[c]));
            }
        }
        for (int j = 0; j < table->materialCount; j++) {
            LightBlock &b = table->lightBuffer[static_cast<std::size_t>(j)];
            uint32_t alpha = static_cast<uint32_t>(table->materials[j].alpha) << 24;
            for (int c = 0; c < 3; c++) {
                b.diffuse[c][i] = diffuse[c] * 255;
                // The clamp keeps each channel within its byte, so it cannot spill into its
                // neighbour in packed.
                b.ambient[c][i] = clampByte(ambient[c]);
            }
            b.alpha[i] = alpha;
            b.packed[i] = alpha | static_cast<uint32_t>(b.ambient[0][i]) << 16 |
                          static_cast<uint32_t>(b.ambient[1][i]) << 8 | static_cast<uint32_t>(b.ambient[2][i]);
        }
    }
    table->lightStamp = rlib.frame;
}

void RLIB_bakelighting(RenderModel *model)
{
    if (!model || !model->bakeLight)
        return;
    const RenderLight *l = model->bakeLight;
    for (LodRow &row : model->rows)
        for (ModelPart *part : row.parts) {
            // Only the normals of frame 0 are used, so the baked colours do not follow an
            // animation.
            const MeshFrame &f0 = part->frames()[0];
            const float *normals = part->image->at<const float>(f0.normals, 3 * static_cast<std::size_t>(f0.sourceCount));
            // A part without normals, buffer or table, or with a buffer too small for the frame,
            // keeps its colours.
            if (!normals || !part->buffer || part->buffer->count < static_cast<int>(f0.outputCount) ||
                !part->table)
                continue;
            const TextureTable *t = part->table;
            ClipVertex *out = part->buffer->vertices.data();
            int sources = 0, outputs = 0;
            const char *why = nullptr;
            RLIB_walkskin(
                *part->image, part->mesh, [](const SkinBlock &) {},
                [&](int src, int at, int copies, int material) {
                    // Vertices that fall outside the table, the normals or the buffer are passed
                    // over without ending the walk.
                    if (material >= t->materialCount || src >= static_cast<int>(f0.sourceCount) ||
                        at + copies > part->buffer->count)
                        return true;
                    const MaterialRecord &m = t->materials[material];
                    int add[3] = {m.addRed, m.addGreen, m.addBlue};
                    float factor[3] = {m.red, m.green, m.blue};
                    const float *n = normals + 3 * src;
                    // The cosine between normal and light direction when both have unit length. At
                    // zero or below, the vertex gets only the ambient and material terms.
                    float e = n[0] * l->dir[0] + n[1] * l->dir[1] + n[2] * l->dir[2];
                    int rgb[3];
                    for (int c = 0; c < 3; c++) {
                        int v = l->ambient[c] + add[c];
                        if (e > 0)
                            v += RLIB_rnd(e * l->colour[c] * factor[c]);
                        rgb[c] = clampByte(v);
                    }
                    uint32_t colour = static_cast<uint32_t>(m.alpha) << 24 | static_cast<uint32_t>(rgb[0]) << 16 |
                                      static_cast<uint32_t>(rgb[1]) << 8 | static_cast<uint32_t>(rgb[2]);
                    // One source vertex can have several output copies in a row, and all of them
                    // take the same colour.
                    for (int k = 0; k < copies; k++)
                        out[at + k].colour = colour;
                    return true;
                },
                &sources, &outputs, &why);
        }
}
