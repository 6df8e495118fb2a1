// The software 3D driver: colour and depth kept in memory, drawn by a
// rasteriser that follows the OpenGL driver's rules, so that pictures made
// without a graphics board (tests, headless runs) match what players see.
//
// Windows: 1 the display, 2 the hidden window (drawn into), 3 the depth
// buffer, locked as 24-bit values in 32-bit words. Colour is 565 in 16-bit
// modes and 8888 in 32-bit ones. The flip swaps windows 1 and 2 and, when
// the program gave an SDL window, shows the display on it.
//
// The mode list comes from the environment variable "KARVEN_SOFT_MODES",
// in the form the null driver reads; without it the driver offers 320x240,
// 640x480, 800x600 and 1024x768 at 16 and 32 bits.
#include "cmn/clip.h"
#include "karven/kdrv.h"
#include "pc/karvendrv.h"

#include <SDL.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<KarvenMode> modes;
KarvenInfo info;
const int modeBits[] = {16, 32, 0};

bool started = false;
int width = 0, height = 0, bits = 0, bytesPerPixel = 0;
std::vector<unsigned char> colour[3]; // 1 display, 2 hidden
std::vector<uint32_t> depth;          // window 3
int target = 0;
int clipRect[4] = {0, 0, 0, 0}; // x0, y0, x1, y1 (x1, y1 excluded)
KarvenLock lockRecord;
bool locked = false;

std::intptr_t *const states = KDRV_states;

struct Rgba {
    float r, g, b, a;
};

#define HOT inline __attribute__((always_inline))

// A byte's value as a unit float, by table (the same values as computing
// byte * (1 / 255) on every use).
struct UnitTable {
    float value[256];
    UnitTable()
    {
        for (int i = 0; i < 256; i++)
            value[i] = static_cast<float>(i) * (1.0f / 255.0f);
    }
};
const UnitTable units;

HOT float unit(uint32_t byte) { return units.value[byte & 0xFF]; }
HOT Rgba fromArgb(uint32_t c) { return Rgba{unit(c >> 16), unit(c >> 8), unit(c), unit(c >> 24)}; }
// Colours in the pixel pipeline are four floats in the lanes blue, green,
// red, alpha (the byte order of an ARGB word in memory). Each lane goes
// through the same float operations, in the same order, as the channel
// would alone, so the results are those of the channel-by-channel rules.
using Vec = __m128;
HOT Vec vecArgb(uint32_t c)
{
    __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(c));
    __m128i zero = _mm_setzero_si128();
    __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    return _mm_mul_ps(_mm_cvtepi32_ps(words), _mm_set1_ps(1.0f / 255.0f));
}
HOT Vec vecRgba(const Rgba &c) { return _mm_set_ps(c.a, c.r, c.g, c.b); }
HOT float alphaOf(Vec v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
// The colour lanes of a and the alpha lane of b.
HOT Vec withAlphaOf(Vec a, Vec b)
{
    const Vec alpha = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(alpha, a), _mm_and_ps(alpha, b));
}
HOT Vec saturateVec(Vec v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f)); }
// Saturated, scaled to the lanes' maxima and rounded as roundUp rounds.
HOT __m128i quantiseVec(Vec v, Vec maximum)
{
    Vec x = _mm_mul_ps(saturateVec(v), maximum);
    __m128i r = _mm_cvttps_epi32(x);
    Vec up = _mm_cmpge_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(r)), _mm_set1_ps(0.5f));
    return _mm_sub_epi32(r, _mm_castps_si128(up));
}

// floor() for a value within the range of int, without the library call.
HOT int floorInt(float v)
{
    int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}
HOT float saturate(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
// Rounds a value that is not negative to nearest, halves away from zero (as
// lround does, without the library call: the fraction is exact below 2^23).
HOT uint32_t roundUp(float v)
{
    auto r = static_cast<uint32_t>(v);
    return v - static_cast<float>(r) >= 0.5f ? r + 1 : r;
}
HOT uint32_t roundUp(double v)
{
    auto r = static_cast<uint32_t>(v);
    return v - static_cast<double>(r) >= 0.5 ? r + 1 : r;
}
// Float to an n-bit channel, rounded to nearest as GL converts.
HOT uint32_t quantise(float v, int maximum) { return roundUp(saturate(v) * static_cast<float>(maximum)); }

// The colour buffer drawn into: window 2 while window 3 is selected (the
// depth belongs to it), none while window 0 is.
unsigned char *drawBuffer()
{
    int w = target == 3 ? 2 : target;
    if (w < 1 || w > 2 || colour[w].empty())
        return nullptr;
    return colour[w].data();
}

HOT Rgba loadPixel(const unsigned char *fb, std::size_t i)
{
    if (bytesPerPixel == 2) {
        uint16_t p;
        std::memcpy(&p, fb + 2 * i, 2);
        return Rgba{static_cast<float>(p >> 11) / 31.0f, static_cast<float>(p >> 5 & 63) / 63.0f,
                    static_cast<float>(p & 31) / 31.0f, 1.0f};
    }
    uint32_t p;
    std::memcpy(&p, fb + 4 * i, 4);
    return fromArgb(p);
}

HOT uint32_t packPixel(const Rgba &c)
{
    if (bytesPerPixel == 2)
        return quantise(c.r, 31) << 11 | quantise(c.g, 63) << 5 | quantise(c.b, 31);
    return quantise(c.a, 255) << 24 | quantise(c.r, 255) << 16 | quantise(c.g, 255) << 8 | quantise(c.b, 255);
}

HOT void storePacked(unsigned char *fb, std::size_t i, uint32_t p)
{
    if (bytesPerPixel == 2) {
        auto h = static_cast<uint16_t>(p);
        std::memcpy(fb + 2 * i, &h, 2);
    } else {
        std::memcpy(fb + 4 * i, &p, 4);
    }
}

HOT bool depthPasses(std::intptr_t compare, uint32_t z, uint32_t stored)
{
    switch (compare) {
    case KARVEN_COMPARE_NEVER:
        return false;
    case KARVEN_COMPARE_LESS:
        return z < stored;
    case KARVEN_COMPARE_EQUAL:
        return z == stored;
    case KARVEN_COMPARE_GREATER:
        return z > stored;
    case KARVEN_COMPARE_NOTEQUAL:
        return z != stored;
    case KARVEN_COMPARE_GREATEREQUAL:
        return z >= stored;
    case KARVEN_COMPARE_ALWAYS:
        return true;
    default:
        return z <= stored;
    }
}

// ---------------------------------------------------------------- textures

// Coordinates wrap (repeat); a side of a power of two wraps with a mask.
HOT int wrap(int x, int w)
{
    if ((w & (w - 1)) == 0)
        return x & (w - 1);
    x %= w;
    return x < 0 ? x + w : x;
}

HOT uint32_t texelWord(const KdrvTexture &t, int level, int w, int h, int x, int y)
{
    return t.argb[t.offset[level] + static_cast<std::size_t>(wrap(y, h)) * w + wrap(x, w)];
}

HOT Vec sample(const KdrvTexture &t, bool filter, int level, float u, float v)
{
    int w = std::max(1, t.width >> level), h = std::max(1, t.height >> level);
    float fx = u * static_cast<float>(w), fy = v * static_cast<float>(h);
    if (!filter)
        return vecArgb(texelWord(t, level, w, h, floorInt(fx), floorInt(fy)));
    fx -= 0.5f;
    fy -= 0.5f;
    int ix = floorInt(fx), iy = floorInt(fy);
    Vec ax = _mm_set1_ps(fx - static_cast<float>(ix)), ay = _mm_set1_ps(fy - static_cast<float>(iy));
    Vec c0 = vecArgb(texelWord(t, level, w, h, ix, iy)), c1 = vecArgb(texelWord(t, level, w, h, ix + 1, iy));
    Vec c2 = vecArgb(texelWord(t, level, w, h, ix, iy + 1)), c3 = vecArgb(texelWord(t, level, w, h, ix + 1, iy + 1));
    Vec top = _mm_add_ps(c0, _mm_mul_ps(_mm_sub_ps(c1, c0), ax));
    Vec bottom = _mm_add_ps(c2, _mm_mul_ps(_mm_sub_ps(c3, c2), ax));
    return _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), ay));
}

const KdrvTexture *currentTexture()
{
    const KdrvTexture *t = KDRV_texture(states[KARVEN_STATE_TEXTURE]);
    return t && t->loaded && !t->argb.empty() ? t : nullptr;
}

// ---------------------------------------------------------------- pixels

// What one pixel gets from the interpolated vertex values.
struct Fragment {
    float z, w;       // depth, eye depth (1 / rhw)
    Vec colour, specular;
    float u, v;
    int level;        // mip level
};

// The states a primitive's pixels read, taken once for the primitive.
struct Shading {
    bool depthOn;
    std::intptr_t compare;
    bool fog, blend, filter, specular;
    Vec fogColour;
    float fogDensity;
    const KdrvTexture *tex;
};

Shading shading(const KdrvTexture *tex)
{
    Shading s;
    s.depthOn = states[KARVEN_STATE_DEPTHMODE] == 1;
    s.compare = states[KARVEN_STATE_DEPTHCOMPARE];
    s.fog = states[KARVEN_STATE_FOG] == 1;
    s.blend = states[KARVEN_STATE_BLEND] == 2;
    s.filter = states[KARVEN_STATE_FILTER] != 0;
    s.specular = true;
    s.fogColour = vecArgb(static_cast<uint32_t>(states[KARVEN_STATE_FOGCOLOUR]));
    s.fogDensity = KDRV_float(KARVEN_STATE_FOGDENSITY);
    s.tex = tex;
    return s;
}

HOT Vec loadPixelVec(const unsigned char *fb, std::size_t i)
{
    if (bytesPerPixel == 2) {
        uint16_t p;
        std::memcpy(&p, fb + 2 * i, 2);
        return _mm_div_ps(_mm_set_ps(1.0f, static_cast<float>(p >> 11), static_cast<float>(p >> 5 & 63),
                                     static_cast<float>(p & 31)),
                          _mm_set_ps(1.0f, 31.0f, 63.0f, 31.0f));
    }
    uint32_t p;
    std::memcpy(&p, fb + 4 * i, 4);
    return vecArgb(p);
}

HOT uint32_t packPixelVec(Vec c)
{
    if (bytesPerPixel == 2) {
        alignas(16) int32_t q[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(q), quantiseVec(c, _mm_set_ps(0.0f, 31.0f, 63.0f, 31.0f)));
        return static_cast<uint32_t>(q[2] << 11 | q[1] << 5 | q[0]);
    }
    __m128i q = quantiseVec(c, _mm_set1_ps(255.0f));
    q = _mm_packs_epi32(q, q);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
}

HOT void shadeAndWrite(const Shading &s, unsigned char *fb, std::size_t i, const Fragment &f)
{
    if (!(f.z >= 0.0f && f.z <= 1.0f))
        return;
    uint32_t z = roundUp(static_cast<double>(f.z) * 16777215.0);
    if (s.depthOn && !depthPasses(s.compare, z, depth[i]))
        return;
    Vec c = f.colour;
    if (s.tex)
        c = _mm_mul_ps(sample(*s.tex, s.filter, f.level, f.u, f.v), c);
    // Specular is added to the colour lanes, which saturate; alpha stays.
    Vec lit = saturateVec(s.specular ? _mm_add_ps(c, f.specular) : c);
    c = withAlphaOf(lit, c);
    if (s.fog) {
        Vec k = _mm_set1_ps(std::exp(-s.fogDensity * f.w));
        Vec fogged = _mm_add_ps(_mm_mul_ps(k, c), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), k), s.fogColour));
        c = withAlphaOf(fogged, c);
    }
    if (s.blend) {
        float alpha = saturate(alphaOf(c));
        if (quantise(alpha, 255) == 0)
            return;
        // Opaque: c * 1 + d * 0 is c, so the pixel below need not be read.
        if (alpha != 1.0f) {
            Vec a = _mm_set1_ps(alpha);
            Vec d = loadPixelVec(fb, i);
            // Alpha lane: a * a + d.a * (1 - a).
            c = withAlphaOf(c, a);
            c = _mm_add_ps(_mm_mul_ps(c, a), _mm_mul_ps(d, _mm_sub_ps(_mm_set1_ps(1.0f), a)));
        }
    }
    storePacked(fb, i, packPixelVec(c));
    if (s.depthOn)
        depth[i] = z;
}

// The drawable area: the clip rectangle within the screen.
void scissor(int &x0, int &y0, int &x1, int &y1)
{
    x0 = std::max(0, clipRect[0]);
    y0 = std::max(0, clipRect[1]);
    x1 = std::min(width, clipRect[2]);
    y1 = std::min(height, clipRect[3]);
}

// ---------------------------------------------------------------- triangles

constexpr double SUBPIXEL = 256.0;
constexpr double COORD_LIMIT = 1048576.0; // pixels; larger coordinates are not drawn

// Vertex values that are interpolated perspective-correctly, premultiplied
// by rhw: rhw, z, colour (4), specular (4), u, v; colours in lane order.
constexpr int VARYINGS = 12;
enum { V_RHW, V_Z, V_C, V_S = V_C + 4, V_U = V_S + 4, V_V };

void varying(const ClipVertex &p, double *a)
{
    double q = p.rhw;
    Rgba c = fromArgb(p.colour), s = fromArgb(p.specular);
    const double values[VARYINGS] = {q,     p.z,   c.b * q, c.g * q, c.r * q, c.a * q,
                                     s.b * q, s.g * q, s.r * q, s.a * q, p.u * q, p.v * q};
    std::memcpy(a, values, sizeof values);
}

bool coordinateOk(const ClipVertex *p)
{
    return std::fabs(p->x) <= COORD_LIMIT && std::fabs(p->y) <= COORD_LIMIT && std::isfinite(p->rhw) &&
           std::isfinite(p->z);
}

// Integer division rounded down and up (the divisor not zero).
inline int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// The mip level of a pixel from the squared texel footprint of one pixel
// step: level k (k >= 1) once log2(footprint) + bias passes k - 0.5, so the
// level is the count of thresholds 2^(2k - 1 - 2 bias) the square passes.
struct MipSteps {
    int levels;
    double threshold[16];
};

MipSteps mipSteps(const KdrvTexture &t)
{
    MipSteps m;
    m.levels = std::min(t.levels, 16);
    double bias = KDRV_float(KARVEN_STATE_MIPBIAS);
    for (int k = 1; k < m.levels; k++)
        m.threshold[k] = std::exp2(2.0 * k - 1.0 - 2.0 * bias);
    return m;
}

inline int mipLevel(const MipSteps &m, double footprint2)
{
    int level = 0;
    while (level + 1 < m.levels && footprint2 > m.threshold[level + 1])
        level++;
    return level;
}

void drawTriangle(const ClipVertex *p0, const ClipVertex *p1, const ClipVertex *p2)
{
    unsigned char *fb = drawBuffer();
    if (!fb || !p0 || !p1 || !p2 || !coordinateOk(p0) || !coordinateOk(p1) || !coordinateOk(p2))
        return;
    const ClipVertex *p[3] = {p0, p1, p2};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; k++) {
        X[k] = std::llround(static_cast<double>(p[k]->x) * SUBPIXEL);
        Y[k] = std::llround(static_cast<double>(p[k]->y) * SUBPIXEL);
    }
    // Screen cross product (B - A) x (C - A), y down.
    int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    std::intptr_t cull = states[KARVEN_STATE_CULL];
    if ((cull == KARVEN_CULL_CW && cross >= 0) || (cull == KARVEN_CULL_CCW && cross < 0) || cross == 0)
        return;
    // Walk the corners so that the inside of every edge is positive.
    int order[3] = {0, 1, 2};
    if (cross < 0) {
        std::swap(order[1], order[2]);
        cross = -cross;
    }
    int64_t x[3], y[3];
    double a[3][VARYINGS];
    for (int k = 0; k < 3; k++) {
        x[k] = X[order[k]];
        y[k] = Y[order[k]];
        varying(*p[order[k]], a[k]);
    }
    int sx0, sy0, sx1, sy1;
    scissor(sx0, sy0, sx1, sy1);
    auto lo = [](int64_t v) { return static_cast<int>(std::floor(static_cast<double>(v) / SUBPIXEL)); };
    int bx0 = std::max(sx0, lo(std::min({x[0], x[1], x[2]}))), bx1 = std::min(sx1 - 1, lo(std::max({x[0], x[1], x[2]})));
    int by0 = std::max(sy0, lo(std::min({y[0], y[1], y[2]}))), by1 = std::min(sy1 - 1, lo(std::max({y[0], y[1], y[2]})));
    if (bx0 > bx1 || by0 > by1)
        return;
    // Edge k runs from corner k+1 to corner k+2 and is opposite corner k;
    // its function (C - B) x (P - B) is positive on the inside. A pixel
    // centre exactly on an edge is drawn for one of the two triangles
    // sharing it, as GL does (its top-left rule, with GL's y upwards): on
    // left edges (going up the screen in this winding) and on bottom edges
    // (going left along a row). The functions are exact integers, stepped
    // by whole pixels.
    int64_t ex[3], ey[3], stepX[3], stepY[3], atOrigin[3], least[3];
    for (int k = 0; k < 3; k++) {
        int b = (k + 1) % 3, c = (k + 2) % 3;
        ex[k] = x[c] - x[b];
        ey[k] = y[c] - y[b];
        bool inclusive = ey[k] < 0 || (ey[k] == 0 && ex[k] < 0);
        least[k] = inclusive ? 0 : 1;
        stepX[k] = -ey[k] * 256;
        stepY[k] = ex[k] * 256;
        atOrigin[k] = ex[k] * (static_cast<int64_t>(by0) * 256 + 128 - y[b]) -
                      ey[k] * (static_cast<int64_t>(bx0) * 256 + 128 - x[b]);
    }
    const KdrvTexture *tex = currentTexture();
    Shading sh = shading(tex);
    sh.specular = (p0->specular | p1->specular | p2->specular) & 0x00FFFFFFu;
    bool mipmapped = tex && tex->levels > 1;
    MipSteps mips{};
    if (mipmapped)
        mips = mipSteps(*tex);
    // The values are linear in the weights e/area: their steps along a row
    // and down a column.
    double area = static_cast<double>(cross), inverse = 1.0 / area;
    double dx[VARYINGS], dy[VARYINGS];
    for (int n = 0; n < VARYINGS; n++) {
        dx[n] = dy[n] = 0;
        for (int k = 0; k < 3; k++) {
            dx[n] += static_cast<double>(stepX[k]) * inverse * a[k][n];
            dy[n] += static_cast<double>(stepY[k]) * inverse * a[k][n];
        }
    }
    double tw = tex ? tex->width : 0, th = tex ? tex->height : 0;
    for (int py = by0; py <= by1; py++) {
        int64_t row[3];
        // The first and last pixel inside all three edges on this row.
        int64_t first = bx0, last = bx1;
        for (int k = 0; k < 3; k++) {
            row[k] = atOrigin[k] + stepY[k] * (py - by0);
            // row + stepX * d >= least
            if (stepX[k] == 0) {
                if (row[k] < least[k])
                    first = last + 1;
            } else if (stepX[k] > 0) {
                first = std::max(first, bx0 + ceilDiv(least[k] - row[k], stepX[k]));
            } else {
                last = std::min(last, bx0 + floorDiv(least[k] - row[k], stepX[k]));
            }
        }
        if (first > last)
            continue;
        double value[VARYINGS];
        {
            int64_t d = first - bx0;
            double l[3];
            for (int k = 0; k < 3; k++)
                l[k] = static_cast<double>(row[k] + stepX[k] * d) / area;
            for (int n = 0; n < VARYINGS; n++)
                value[n] = l[0] * a[0][n] + l[1] * a[1][n] + l[2] * a[2][n];
        }
        std::size_t i = static_cast<std::size_t>(py) * width + static_cast<std::size_t>(first);
        for (int64_t px = first; px <= last; px++, i++) {
            double rhw = value[V_RHW];
            double q = rhw != 0.0 ? 1.0 / rhw : 0.0;
            Fragment f;
            f.z = static_cast<float>(value[V_Z]);
            f.w = static_cast<float>(q);
            __m128d qq = _mm_set1_pd(q);
            f.colour = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(value + V_C), qq)),
                                     _mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(value + V_C + 2), qq)));
            f.specular = _mm_setzero_ps();
            if (sh.specular)
                f.specular = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(value + V_S), qq)),
                                           _mm_cvtpd_ps(_mm_mul_pd(_mm_loadu_pd(value + V_S + 2), qq)));
            double u = value[V_U] * q, v = value[V_V] * q;
            f.u = static_cast<float>(u);
            f.v = static_cast<float>(v);
            f.level = 0;
            if (mipmapped) {
                // The level from the texel footprint of one pixel step.
                double qx = 1.0 / (rhw + dx[V_RHW]), qy = 1.0 / (rhw + dy[V_RHW]);
                double ux = (value[V_U] + dx[V_U]) * qx - u, vx = (value[V_V] + dx[V_V]) * qx - v;
                double uy = (value[V_U] + dy[V_U]) * qy - u, vy = (value[V_V] + dy[V_V]) * qy - v;
                double fx = ux * ux * tw * tw + vx * vx * th * th, fy = uy * uy * tw * tw + vy * vy * th * th;
                f.level = mipLevel(mips, std::max(fx, fy));
            }
            shadeAndWrite(sh, fb, i, f);
            for (int n = 0; n < VARYINGS; n++)
                value[n] += dx[n];
        }
    }
}

// ---------------------------------------------------------------- lines and points

Fragment vertexFragment(const ClipVertex &p)
{
    Fragment f{};
    f.z = p.z;
    f.w = p.rhw != 0.0f ? 1.0f / p.rhw : 0.0f;
    f.colour = vecArgb(p.colour);
    f.specular = vecArgb(p.specular);
    return f;
}

void drawPoint(const ClipVertex *p)
{
    unsigned char *fb = drawBuffer();
    if (!fb || !p || !coordinateOk(p))
        return;
    int x = static_cast<int>(std::floor(p->x)), y = static_cast<int>(std::floor(p->y));
    int sx0, sy0, sx1, sy1;
    scissor(sx0, sy0, sx1, sy1);
    if (x < sx0 || x >= sx1 || y < sy0 || y >= sy1)
        return;
    shadeAndWrite(shading(nullptr), fb, static_cast<std::size_t>(y) * width + x, vertexFragment(*p));
}

// A line of width 1 by the diamond rule: along its major axis, one pixel for
// each pixel centre from the start (included) to the end (excluded), in the
// row or column the line crosses there. Colours are perspective-correct.
void drawLine(const ClipVertex *p0, const ClipVertex *p1)
{
    unsigned char *fb = drawBuffer();
    if (!fb || !p0 || !p1 || !coordinateOk(p0) || !coordinateOk(p1))
        return;
    double x0 = p0->x, y0 = p0->y, x1 = p1->x, y1 = p1->y;
    double dx = x1 - x0, dy = y1 - y0;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    double length = xMajor ? dx : dy;
    if (length == 0.0)
        return;
    int sx0, sy0, sx1, sy1;
    scissor(sx0, sy0, sx1, sy1);
    double start = xMajor ? x0 : y0, end = xMajor ? x1 : y1;
    // Pixel centres c + 0.5 in [start, end) or (end, start].
    int first, last, step;
    if (length > 0) {
        first = static_cast<int>(std::ceil(start - 0.5));
        last = static_cast<int>(std::ceil(end - 0.5)) - 1;
        step = 1;
    } else {
        first = static_cast<int>(std::floor(start - 0.5));
        last = static_cast<int>(std::floor(end - 0.5)) + 1;
        step = -1;
    }
    if ((last - first) * step < 0)
        return;
    Fragment a = vertexFragment(*p0), b = vertexFragment(*p1);
    const Rgba colour0 = fromArgb(p0->colour), colour1 = fromArgb(p1->colour);
    const Rgba specular0 = fromArgb(p0->specular), specular1 = fromArgb(p1->specular);
    const Shading sh = shading(nullptr);
    double q0 = p0->rhw, q1 = p1->rhw;
    for (int i = first;; i += step) {
        double t = (i + 0.5 - start) / length;
        double minor = xMajor ? y0 + dy * t : x0 + dx * t;
        int m = static_cast<int>(std::floor(minor));
        int px = xMajor ? i : m, py = xMajor ? m : i;
        if (px >= sx0 && px < sx1 && py >= sy0 && py < sy1) {
            double rhw = q0 + (q1 - q0) * t;
            double w0 = (1 - t) * q0 / rhw, w1 = t * q1 / rhw; // perspective weights
            if (rhw == 0.0)
                w0 = 1 - t, w1 = t;
            Fragment f{};
            f.z = static_cast<float>(a.z + (b.z - a.z) * t);
            f.w = rhw != 0.0 ? static_cast<float>(1.0 / rhw) : 0.0f;
            auto mix = [&](const Rgba &c0, const Rgba &c1) {
                return Rgba{static_cast<float>(c0.r * w0 + c1.r * w1), static_cast<float>(c0.g * w0 + c1.g * w1),
                            static_cast<float>(c0.b * w0 + c1.b * w1), static_cast<float>(c0.a * w0 + c1.a * w1)};
            };
            f.colour = vecRgba(mix(colour0, colour1));
            f.specular = vecRgba(mix(specular0, specular1));
            shadeAndWrite(sh, fb, static_cast<std::size_t>(py) * width + px, f);
        }
        if (i == last)
            break;
    }
}

// ---------------------------------------------------------------- meshes

unsigned number(const void *list, int i)
{
    if (states[KARVEN_STATE_INDEXWIDTH] == 2) {
        uint16_t n;
        std::memcpy(&n, static_cast<const char *>(list) + 2 * i, 2);
        return n;
    }
    uint32_t n;
    std::memcpy(&n, static_cast<const char *>(list) + 4 * i, 4);
    return n;
}

bool meshOk(int count, const ClipVertex *vertices, const void *list)
{
    return count > 0 && vertices && list && drawBuffer();
}

} // namespace

// ---------------------------------------------------------------- entries

// The mode list and the information record, read again while no mode is
// open (so that the environment can change them between runs).
EXPORT KarvenInfo *KARVEN_about()
{
    if (modes.empty() || width == 0) {
        KDRV_readmodes("KARVEN_SOFT_MODES", "320x240x16,320x240x32," KDRV_DEFAULT_MODES, modeBits, modes);
        KDRV_fillinfo(info, modes, 1, KARVEN_DEVICE_SOFTWARE, 32u << 20, "software");
    }
    return &info;
}

EXPORT int KARVEN_init()
{
    KARVEN_about();
    started = states[KARVEN_STATE_HOST] != 0;
    KDRV_resetstates();
    return started ? 1 : 0;
}

EXPORT int KARVEN_setvideomode(int mode, int, int)
{
    KARVEN_about();
    if (!started || mode < 1 || mode >= static_cast<int>(modes.size()))
        return 0;
    const KarvenMode &m = modes[mode];
    width = m.width;
    height = m.height;
    bits = m.bits;
    bytesPerPixel = bits == 16 ? 2 : 4;
    std::size_t pixels = static_cast<std::size_t>(width) * height;
    for (int i = 1; i <= 2; i++)
        colour[i].assign(pixels * bytesPerPixel, 0);
    depth.assign(pixels, 0xFFFFFF);
    clipRect[0] = clipRect[1] = 0;
    clipRect[2] = width;
    clipRect[3] = height;
    target = 2;
    locked = false;
    KDRV_modechanged(mode);
    return 1;
}

EXPORT int KARVEN_restore()
{
    started = false;
    for (auto &b : colour)
        std::vector<unsigned char>().swap(b);
    std::vector<uint32_t>().swap(depth);
    width = height = bits = bytesPerPixel = 0;
    target = 0;
    locked = false;
    KDRV_treset();
    return 1;
}

EXPORT int KARVEN_window(int n)
{
    if (n < 0 || n > 3)
        return 0;
    target = n;
    return 1;
}

EXPORT KarvenLock *KARVEN_lockwindow()
{
    if (locked || width == 0)
        return nullptr;
    if (target == 3)
        lockRecord = KarvenLock{depth.data(), width * 4, KARVEN_FORMAT_8888, width, height};
    else if (target == 1 || target == 2)
        lockRecord = KarvenLock{colour[target].data(), width * bytesPerPixel,
                                bits == 16 ? KARVEN_FORMAT_565 : KARVEN_FORMAT_8888, width, height};
    else
        return nullptr;
    locked = true;
    return &lockRecord;
}

EXPORT int KARVEN_unlockwindow(KarvenLock *lock)
{
    if (!locked || lock != &lockRecord)
        return 0;
    locked = false;
    return 1;
}

EXPORT int KARVEN_clearwindow()
{
    if (width == 0 || target < 1 || target > 3)
        return 0;
    int x0, y0, x1, y1;
    scissor(x0, y0, x1, y1);
    if (target == 3) {
        for (int y = y0; y < y1; y++)
            std::fill_n(depth.begin() + static_cast<std::ptrdiff_t>(y) * width + x0, std::max(0, x1 - x0), 0xFFFFFFu);
        return 1;
    }
    unsigned char *fb = colour[target].data();
    uint32_t c = packPixel(fromArgb(static_cast<uint32_t>(states[KARVEN_STATE_CLEARCOLOUR])));
    for (int y = y0; y < y1; y++) {
        std::size_t row = static_cast<std::size_t>(y) * width;
        if (bytesPerPixel == 4)
            std::fill_n(reinterpret_cast<uint32_t *>(fb) + row + x0, std::max(0, x1 - x0), c);
        else
            std::fill_n(reinterpret_cast<uint16_t *>(fb) + row + x0, std::max(0, x1 - x0), static_cast<uint16_t>(c));
    }
    return 1;
}

EXPORT int KARVEN_flushwindow() { return 1; }

EXPORT int KARVEN_pageflip()
{
    if (!started || width == 0)
        return 0;
    colour[1].swap(colour[2]);
    auto *window = reinterpret_cast<SDL_Window *>(states[KARVEN_STATE_WINDOWHANDLE]);
    bool hold = states[KARVEN_STATE_SUSPEND] == 1 && states[KARVEN_STATE_PRESENT] == 0;
    if (window && !hold) {
        SDL_Surface *screen = SDL_GetWindowSurface(window);
        SDL_Surface *picture = SDL_CreateRGBSurfaceWithFormatFrom(
            colour[1].data(), width, height, bits, width * bytesPerPixel,
            bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
        if (screen && picture) {
            if (screen->w == width && screen->h == height)
                SDL_BlitSurface(picture, nullptr, screen, nullptr);
            else
                SDL_BlitScaled(picture, nullptr, screen, nullptr);
            SDL_UpdateWindowSurface(window);
        }
        if (picture)
            SDL_FreeSurface(picture);
    }
    return 1;
}

EXPORT int KARVEN_sync(int) { return 1; }

EXPORT int KARVEN_clip(int x0, int y0, int x1, int y1)
{
    clipRect[0] = x0;
    clipRect[1] = y0;
    clipRect[2] = x1;
    clipRect[3] = y1;
    return 1;
}

namespace {

// The pixels of the current target for the rectangle calls: colour of
// windows 1 and 2, the depth words of window 3.
int copyRect(int x, int y, int w, int h, void *pixels, int pitch, bool read)
{
    unsigned char *fb;
    int bpp;
    if (target == 3 && !depth.empty()) {
        fb = reinterpret_cast<unsigned char *>(depth.data());
        bpp = 4;
    } else if ((target == 1 || target == 2) && !colour[target].empty()) {
        fb = colour[target].data();
        bpp = bytesPerPixel;
    } else {
        return 0;
    }
    return KDRV_copyrect(fb, width, height, bpp, x, y, w, h, pixels, pitch, read);
}

} // namespace

EXPORT int KARVEN_readrect(int x, int y, int w, int h, void *pixels, int pitch)
{
    return copyRect(x, y, w, h, pixels, pitch, true);
}

EXPORT int KARVEN_writerect(int x, int y, int w, int h, void *pixels, int pitch)
{
    return copyRect(x, y, w, h, pixels, pitch, false);
}

EXPORT int KARVEN_setstate(int state, std::intptr_t value)
{
    if (!KDRV_accepts(state, value))
        return 0;
    KDRV_store(state, value);
    if (state == KARVEN_STATE_MESHCOMMAND && value) {
        const auto *m = reinterpret_cast<const KarvenMeshCommand *>(value);
        if (m->kind != KARVEN_MESHCOMMAND_KIND || m->size != KARVEN_MESHCOMMAND_SIZE || !m->vertices || !m->indices)
            return 0;
        for (int i = 0; i + 2 < m->indexCount; i += 3) {
            uint16_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
            if (a < m->vertexCount && b < m->vertexCount && c < m->vertexCount)
                drawTriangle(m->vertices + a, m->vertices + b, m->vertices + c);
        }
    }
    return 1;
}

EXPORT std::intptr_t KARVEN_getstate(int state)
{
    if (state == KARVEN_STATE_DEVICEREADY)
        return 1;
    if (state == KARVEN_STATE_TEXTUREFREE)
        return static_cast<std::intptr_t>(KDRV_freebytes());
    return state >= 0 && state < KARVEN_STATE_COUNT ? states[state] : 0;
}

EXPORT std::intptr_t KARVEN_talloc(int w, int h, int format, int clut, int mip)
{
    KARVEN_about();
    return KDRV_talloc(w, h, format, clut, mip);
}

EXPORT int KARVEN_tupdate(std::intptr_t handle, const void *texels, const void *palette)
{
    return KDRV_tupdate(handle, texels, palette, true);
}

EXPORT int KARVEN_tupdaterect(std::intptr_t, int, int, int, int, const void *) { return 0; }

EXPORT int KARVEN_settexture(std::intptr_t handle)
{
    if (handle != 0 && !KDRV_texture(handle))
        handle = 0;
    states[KARVEN_STATE_TEXTURE] = handle;
    return 1;
}

EXPORT int KARVEN_treset()
{
    KDRV_treset();
    states[KARVEN_STATE_TEXTURE] = 0;
    return 1;
}

EXPORT int KARVEN_tfree(std::intptr_t handle)
{
    if (states[KARVEN_STATE_TEXTURE] == handle)
        states[KARVEN_STATE_TEXTURE] = 0;
    return KDRV_tfree(handle);
}

EXPORT int KARVEN_is() { return 1; }
EXPORT int KARVEN_selectdisplay(int) { return 1; }

EXPORT int KARVEN_drawpoint(const ClipVertex *a)
{
    drawPoint(a);
    return 1;
}

EXPORT int KARVEN_drawsprite(const ClipVertex *a)
{
    drawPoint(a);
    return 1;
}

EXPORT int KARVEN_drawline(const ClipVertex *a, const ClipVertex *b)
{
    drawLine(a, b);
    return 1;
}

EXPORT int KARVEN_drawtri(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c)
{
    drawTriangle(a, b, c);
    return 1;
}

EXPORT int KARVEN_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d)
{
    drawTriangle(a, b, c);
    drawTriangle(a, c, d);
    return 1;
}

EXPORT int KARVEN_drawtrimesh(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    for (int i = 0; i < count; i++)
        drawTriangle(v + number(list, 3 * i), v + number(list, 3 * i + 1), v + number(list, 3 * i + 2));
    return 1;
}

EXPORT int KARVEN_drawquadmesh(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    for (int i = 0; i < count; i++) {
        const ClipVertex *a = v + number(list, 4 * i), *b = v + number(list, 4 * i + 1),
                         *c = v + number(list, 4 * i + 2), *d = v + number(list, 4 * i + 3);
        drawTriangle(a, b, c);
        drawTriangle(a, c, d);
    }
    return 1;
}

EXPORT int KARVEN_drawtrifan(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    for (int i = 0; i < count; i++)
        drawTriangle(v + number(list, 0), v + number(list, i + 1), v + number(list, i + 2));
    return 1;
}

EXPORT int KARVEN_drawtristrip(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    // Odd triangles swap their first two corners, which keeps the winding.
    for (int i = 0; i < count; i++) {
        const ClipVertex *a = v + number(list, i), *b = v + number(list, i + 1), *c = v + number(list, i + 2);
        if (i & 1)
            drawTriangle(b, a, c);
        else
            drawTriangle(a, b, c);
    }
    return 1;
}

EXPORT int KARVEN_drawlinemesh(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    for (int i = 0; i < count; i++)
        drawLine(v + number(list, 2 * i), v + number(list, 2 * i + 1));
    return 1;
}

EXPORT int KARVEN_drawlinestrip(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    for (int i = 0; i < count; i++)
        drawLine(v + number(list, i), v + number(list, i + 1));
    return 1;
}

EXPORT int KARVEN_drawpointmesh(int count, const ClipVertex *v, const void *list)
{
    if (!meshOk(count, v, list))
        return 0;
    for (int i = 0; i < count; i++)
        drawPoint(v + number(list, i));
    return 1;
}

EXPORT int KARVEN_drawspritemesh(int count, const ClipVertex *v, const void *list)
{
    return KARVEN_drawpointmesh(count, v, list);
}
