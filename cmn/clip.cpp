// Polygon clipper: the clip window, depth limits and vertex outcodes.
#include "cmn/clip.h"

namespace {

ClipBounds bounds = {0.0f, 0.0f, 639.0f, 479.0f, 1.0f, 1.0f / 65536.0f, 1.0f, 1.0f, 1.0f / 65535.0f};

// Working vertices that clipping makes; a vertex made in a format without
// specular interpolation keeps the specular word cleared here.
ClipVertex scratch[CLIP_SCRATCH];

inline uint8_t xybits(const ClipVertex *v)
{
    uint8_t c = 0;
    if (v->x < bounds.left)
        c |= CLIP_LEFT;
    if (v->x > bounds.right)
        c |= CLIP_RIGHT;
    if (v->y < bounds.top)
        c |= CLIP_TOP;
    if (v->y > bounds.bottom)
        c |= CLIP_BOTTOM;
    return c;
}

} // namespace

void CLIP_setviewport(float x, float y, float width, float height, float nearRhw, float farRhw)
{
    bounds.left = x;
    bounds.top = y;
    bounds.right = x + width;
    bounds.bottom = y + height;
    bounds.nearRhw = nearRhw;
    bounds.farRhw = farRhw;
    bounds.farZ = 1.0f;
    bounds.zNear = 1.0f / nearRhw;
    bounds.depthScale = 1.0f / (1.0f / farRhw - 1.0f / nearRhw);
    for (auto &v : scratch)
        v.specular = 0;
}

const ClipBounds *CLIP_bounds() { return &bounds; }

uint8_t CLIP_outcode(const ClipVertex *v, uint8_t *code)
{
    uint8_t c = xybits(v);
    if (v->rhw < 0.0f)
        c ^= 0x3D;
    else if (v->rhw > bounds.nearRhw)
        c |= CLIP_NEAR;
    else if (v->z >= bounds.farZ)
        c |= CLIP_FAR;
    *code = c;
    return c;
}

uint8_t CLIP_outcodexy(const ClipVertex *v, uint8_t *code)
{
    *code = xybits(v);
    return *code;
}

uint8_t CLIP_outcodez(const ClipVertex *v, uint8_t *code)
{
    uint8_t c;
    if (v->z < 0.0f)
        c = CLIP_NEAR;
    else
        c = (uint8_t)((v->z >= bounds.farZ ? CLIP_FAR : 0) | xybits(v));
    *code = c;
    return c;
}

uint8_t CLIP_outcodenear(const ClipVertex *v, uint8_t *code)
{
    *code = v->z < 0.0f ? CLIP_NEAR : 0;
    return *code;
}
