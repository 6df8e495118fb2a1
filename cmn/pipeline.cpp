// The vector transform pipeline.
//
// One portable loop per stage combination, evaluated in single precision in
// the order the formulas are written, so every build gives the same bits.
#include "cmn/pipeline.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "cmn/clip.h"

namespace {

// Other bits are dropped by validate. The low five select the stage function.
const int KNOWN_BITS = 0x1F | MATH_PIPE_CLIPCODES | MATH_PIPE_REPLICATE | MATH_PIPE_FORCEX87;
const int DEFAULT_INSTRIDE = 12;
const int DEFAULT_OUTSTRIDE = 32;

struct Pipe;
typedef void (*StageFn)(const Pipe &p, int n, const char *in, char *out);
typedef void (*PostFn)(const Pipe &p, int n, char *out, int recordBytes);

// The settings and the functions chosen from them, kept in one global between calls. The pointers
// are borrowed: the arrays must outlive their use here, and the setters only swap them.
struct Pipe {
    const Vec3 *translation = nullptr;
    const Mat3 *matrix = nullptr;
    uint8_t *clipcodes = nullptr;
    int instride = DEFAULT_INSTRIDE;
    int outstride = DEFAULT_OUTSTRIDE;
    const int32_t *repcounts = nullptr;
    char *repdest = nullptr;
    uint8_t *repclipcodes = nullptr;
    const int32_t *indexlist = nullptr;
    Vec3 *viewstore = nullptr;
    // The reduced mode that stage and post were chosen for; -1 forces the next call to validate.
    int cachedmode = -1;
    StageFn stage = nullptr;
    PostFn post = nullptr;
    bool forcex87 = false;
    PipeProjection proj = {
        1.0001f, 25000.0f, 0.9999f, 0.00004f, 0.00004f, 319.5f, 319.5f, 319.5f, 239.5f, 639.5f, 479.5f,
        1.0f, 0.75f, 0.70710677f, 0.70710677f, 0.6f, 0.8f,
    };
};

Pipe pipe;

// Copying bytes lets vertices sit at any alignment within a caller's larger records.
inline void load3(const char *p, float v[3]) { std::memcpy(v, p, 12); }
inline void store3(char *p, float x, float y, float z)
{
    float v[3] = {x, y, z};
    std::memcpy(p, v, 12);
}

// One stage combination; the template arguments are the mode bits. The
// rotating stages without a view-space store add a zero translation when
// none is set, so a -0.0 from the rotation comes out as +0.0.
template <bool IDX, bool ROT, bool TRANS, bool PROJ, bool STORE>
void stage(const Pipe &p, int n, const char *in, char *out)
{
    float m[9] = {};
    if (ROT)
        std::memcpy(m, p.matrix->m, sizeof m);
    float t[3] = {0.0f, 0.0f, 0.0f};
    if (TRANS)
        t[0] = p.translation->x, t[1] = p.translation->y, t[2] = p.translation->z;
    const bool addT = TRANS || (ROT && !STORE);
    const PipeProjection &pr = p.proj;
    for (int j = 0; j < n; j++) {
        // An index picks both the source and the destination, so results land at their own
        // positions and records not listed stay untouched.
        int i = IDX ? p.indexlist[j] : j;
        const char *src = in + (std::ptrdiff_t)i * p.instride;
        char *dst = out + (std::ptrdiff_t)i * p.outstride;
        // The vertex is read completely before anything is written, so with equal strides the
        // output may replace the input, as long as projected records have their 16 bytes.
        float v[3];
        load3(src, v);
        float x = v[0], y = v[1], z = v[2];
        if (ROT) {
            // The vertex is a row vector: input (1, 0, 0) comes out as m[0], m[1], m[2]. The
            // results go through temporaries because each one needs the unrotated x, y and z.
            float rx = x * m[0] + y * m[3] + z * m[6];
            float ry = x * m[1] + y * m[4] + z * m[7];
            float rz = x * m[2] + y * m[5] + z * m[8];
            x = rx, y = ry, z = rz;
        }
        if (addT) {
            x = x + t[0];
            y = y + t[1];
            z = z + t[2];
        }
        if (!PROJ) {
            store3(dst, x, y, z);
            continue;
        }
        // The view-space points are packed Vec3s at index i; outstride does not apply to them.
        if (STORE)
            p.viewstore[i] = Vec3{x, y, z};
        // A point at depth 0 gets a fixed large factor instead of a division by zero.
        float w = z == 0.0f ? 10000.0f : 1.0f / z;
        float o[4];
        o[0] = x * pr.xScale * w + pr.xCentre;
        // Subtracted from the centre, because y points up in view space and down on the screen.
        o[1] = pr.yCentre - y * pr.yScale * w;
        // Maps nearZ to 0 and farZ to 1, linearly in z.
        o[2] = (z - pr.nearZ) * pr.invDepth;
        o[3] = w;
        std::memcpy(dst, o, 16);
    }
}

// Picks the stage for one mode at compile time. The store bit counts only together with
// projection, so modes that differ just in a useless store bit share one function.
template <int MODE>
constexpr StageFn stagefor()
{
    constexpr bool proj = (MODE & 0x08) != 0;
    if constexpr ((MODE & 0x0E) == 0)
        return nullptr; // nothing to do for the vertices
    else
        return &stage<(MODE & 1) != 0, (MODE & 2) != 0, (MODE & 4) != 0, proj, proj && (MODE & 0x10) != 0>;
}

template <int... M>
constexpr auto stagetable(std::integer_sequence<int, M...>)
{
    return std::array<StageFn, sizeof...(M)>{stagefor<M>()...};
}

// Index = mode & 0x1F; odd entries are the indexed forms of the even ones.
const auto stages = stagetable(std::make_integer_sequence<int, 32>{});

// A record's outcode, read from its first four floats.
inline uint8_t outcode(const char *rec, int recordBytes)
{
    // Zeroed first, because an unprojected record fills only 12 bytes and the remaining fields
    // must not be left undefined.
    ClipVertex v{};
    std::memcpy(&v, rec, (size_t)recordBytes);
    uint8_t code;
    return CLIP_outcode(&v, &code);
}

void postclipseq(const Pipe &p, int n, char *out, int recordBytes)
{
    for (int j = 0; j < n; j++)
        p.clipcodes[j] = outcode(out + (std::ptrdiff_t)j * p.outstride, recordBytes);
}

void postclipidx(const Pipe &p, int n, char *out, int recordBytes)
{
    for (int j = 0; j < n; j++) {
        // Codes are stored by vertex index, not by position in the list, so they line up with the
        // records.
        int i = p.indexlist[j];
        p.clipcodes[i] = outcode(out + (std::ptrdiff_t)i * p.outstride, recordBytes);
    }
}

// Writes record j repcounts[j] times in a row to the destination, spaced by the output stride; a
// count of 0 or less leaves it out. With codes, each source record gets one in clipcodes and each
// copy gets one in repclipcodes.
template <bool CODES>
void postreplicate(const Pipe &p, int n, char *out, int recordBytes)
{
    char *dest = p.repdest;
    uint8_t *codes = p.repclipcodes;
    for (int j = 0; j < n; j++) {
        const char *rec = out + (std::ptrdiff_t)j * p.outstride;
        uint8_t code = 0;
        if (CODES)
            code = p.clipcodes[j] = outcode(rec, recordBytes);
        for (int k = 0; k < p.repcounts[j]; k++) {
            // Allows the destination to overlap the record being copied.
            std::memmove(dest, rec, (size_t)recordBytes);
            dest += p.outstride;
            if (CODES)
                *codes++ = code;
        }
    }
}

// Index = ((mode >> 15) & 7) | (mode & 1), used when mode & 0x30000.
const PostFn posts[8] = {
    nullptr, nullptr, postclipseq, postclipidx, postreplicate<false>, nullptr, postreplicate<true>, nullptr,
};

// Reduces a mode to the work the current pointers allow, then chooses the stage and post functions
// for it. A missing pointer thus turns its step off rather than failing the call, and the returned
// mode shows what is left.
int validate(int mode)
{
    mode &= KNOWN_BITS;
    if (!pipe.translation)
        mode &= ~MATH_PIPE_TRANSLATE;
    if (!pipe.matrix)
        mode &= ~MATH_PIPE_ROTATE;
    if (!pipe.clipcodes)
        mode &= ~MATH_PIPE_CLIPCODES;
    // Replication exists only for sequential vertices. This test comes before the indexed bit can
    // be dropped, so asking for both loses replication even when no index list is set.
    if ((mode & MATH_PIPE_REPLICATE) &&
        (!pipe.repcounts || !pipe.repdest || ((mode & MATH_PIPE_CLIPCODES) && !pipe.repclipcodes) ||
         (mode & MATH_PIPE_INDEXED)))
        mode &= ~MATH_PIPE_REPLICATE;
    if (!pipe.indexlist)
        mode &= ~MATH_PIPE_INDEXED;
    // The view-space store is written only with projection; without a store
    // to write to, the bit is dropped rather than writing through null.
    if (!pipe.viewstore)
        mode &= ~MATH_PIPE_STORE;
    if (pipe.instride == 0)
        pipe.instride = DEFAULT_INSTRIDE;
    if (pipe.outstride == 0)
        pipe.outstride = DEFAULT_OUTSTRIDE;
    pipe.forcex87 = (mode & MATH_PIPE_FORCEX87) != 0;
    pipe.cachedmode = mode;
    pipe.stage = stages[mode & 0x1F];
    // Bit 0x10000 alone gives 2, postclipseq; with the indexed bit it gives 3, postclipidx;
    // 0x30000 gives 6, postreplicate<true>.
    pipe.post = (mode & 0x30000) ? posts[((mode >> 15) & 7) | (mode & 1)] : nullptr;
    return mode;
}

// Only a null or zero value resets the cached mode, since it may take away something the chosen
// functions use. A newly set pointer needs no reset: a mode asking for its step still differs from
// the reduced one and is validated again.
template <typename T>
T swapin(T &slot, T value, bool dropWhenNull)
{
    T old = slot;
    slot = value;
    if (dropWhenNull)
        pipe.cachedmode = -1;
    return old;
}

} // namespace

int MATH_pipeline(int mode, int n, const void *in, void *out)
{
    if (mode != pipe.cachedmode)
        mode = validate(mode);
    // Comes after validation, so an empty call still prepares the functions for a mode, though it
    // returns 0.
    if (n <= 0 || !in || !out)
        return 0;
    const char *src = (const char *)in;
    char *dst = (char *)out;
    // The stage must run first, because the post functions read the records it wrote. Without a
    // stage they work on what out already holds.
    if (pipe.stage)
        pipe.stage(pipe, n, src, dst);
    if (pipe.post)
        pipe.post(pipe, n, dst, (mode & MATH_PIPE_PROJECT) ? 16 : 12);
    return mode;
}

// Each setter returns the previous value, so a caller can put it back afterwards as the two
// functions below do.
const Vec3 *MATH_settranslation(const Vec3 *t) { return swapin(pipe.translation, t, !t); }
const Mat3 *MATH_setmatrix(const Mat3 *m) { return swapin(pipe.matrix, m, !m); }
uint8_t *MATH_setclipcodes(uint8_t *codes) { return swapin(pipe.clipcodes, codes, !codes); }
int MATH_setinstride(int bytes) { return swapin(pipe.instride, bytes, bytes == 0); }
int MATH_setoutstride(int bytes) { return swapin(pipe.outstride, bytes, bytes == 0); }
const int32_t *MATH_setrepcounts(const int32_t *counts) { return swapin(pipe.repcounts, counts, !counts); }
void *MATH_setrepdest(void *dest) { return swapin(pipe.repdest, (char *)dest, !dest); }
uint8_t *MATH_setrepclipcodes(uint8_t *codes) { return swapin(pipe.repclipcodes, codes, !codes); }
const int32_t *MATH_setindexlist(const int32_t *indices) { return swapin(pipe.indexlist, indices, !indices); }
Vec3 *MATH_setviewstore(Vec3 *store) { return swapin(pipe.viewstore, store, !store); }

// Borrows the global settings for one call and restores them. Output is packed Vec3s; the input
// stride is not set here, so the current one applies.
int MATH_vecrotaten(int n, const Vec3 *in, const Mat3 *m, Vec3 *out)
{
    const Mat3 *oldm = MATH_setmatrix(m);
    int oldstride = MATH_setoutstride(12);
    int r = MATH_pipeline(MATH_PIPE_ROTATE, n, in, out);
    MATH_setmatrix(oldm);
    MATH_setoutstride(oldstride);
    return r;
}

int MATH_vecrottransn(int n, const Vec3 *in, const Mat3 *m, const Vec3 *t, void *out, int stride)
{
    const Mat3 *oldm = MATH_setmatrix(m);
    const Vec3 *oldt = MATH_settranslation(t);
    int oldstride = MATH_setoutstride(stride);
    int r = MATH_pipeline(MATH_PIPE_ROTATE | MATH_PIPE_TRANSLATE, n, in, out);
    MATH_setmatrix(oldm);
    MATH_settranslation(oldt);
    MATH_setoutstride(oldstride);
    return r;
}

// ---------------------------------------------------------------- projection

const PipeProjection *MATH_projection() { return &pipe.proj; }

void MATH_setprojection(float x, float y, float width, float height, float nearZ, float farZ, float halfH,
                        float halfV)
{
    const float lo = 0.002777778f, hi = 0.24722223f; // 1 and 89 degrees
    // The angles are in full turns, 1/360 being one degree. The limits keep both tangents finite
    // and above zero, which the scales below divide by.
    halfH = halfH < lo ? lo : (halfH > hi ? hi : halfH);
    halfV = halfV < lo ? lo : (halfV > hi ? hi : halfV);
    PipeProjection &p = pipe.proj;
    p.nearZ = nearZ;
    p.farZ = farZ;
    p.invNear = 1.0f / nearZ;
    p.invFar = 1.0f / farZ;
    // The depth range must not be empty, and neither plane may lie at 0.
    p.invDepth = 1.0f / (farZ - nearZ);
    MATH_sincosf(&halfH, &p.sinH, &p.cosH);
    MATH_sincosf(&halfV, &p.sinV, &p.cosV);
    p.tanH = p.sinH / p.cosH;
    p.tanV = p.sinV / p.cosV;
    // Pixel centres: a 640-wide viewport spans 0..639 about 319.5.
    float halfW = (width - 1.0f) * 0.5f, halfHt = (height - 1.0f) * 0.5f;
    p.xCentre = x + halfW;
    p.yCentre = y + halfHt;
    // With x = 0, width 640 and a half angle of 45 degrees the tangent is 1 and the scale 319.5,
    // so a point with x = z lands on 319.5 + 319.5 = 639, the last pixel.
    p.xScale = halfW / p.tanH;
    p.yScale = halfHt / p.tanV;
    p.right = x + width - 0.5f;
    p.bottom = y + height - 0.5f;
    // The clipper gets the same viewport and depth limits, so a change to the projection has to
    // pass through here to keep the two in step.
    CLIP_setviewport(x, y, p.right - x, p.bottom - y, p.invNear, p.invFar);
}

void MATH_setperspective(float x, float y, float width, float height, float nearZ, float farZ, float halfH)
{
    float s, c;
    MATH_sincosf(&halfH, &s, &c);
    // Chooses the vertical angle so that tanV = tanH * height / width, which gives both axes
    // nearly the same scale. For 640 by 480 and 45 degrees, tanV is 0.75, about 36.9 degrees.
    float halfV = MATH_atan2f(height * s, width * c);
    MATH_setprojection(x, y, width, height, nearZ, farZ, halfH, halfV);
}

void MATH_projectpoint(const Vec3 *p, HVec *out, uint8_t *code)
{
    float rec[4];
    // Calls the stage directly, so the pipeline's pointers and cached mode play no part. The point
    // must already be in view space.
    stage<false, false, false, true, false>(pipe, 1, (const char *)p, (char *)rec);
    *out = HVec{rec[0], rec[1], rec[2], rec[3]};
    if (code)
        *code = outcode((const char *)rec, 16);
}

void MATH_unproject(float x, float y, Vec3 *out)
{
    // Inverts the projection for depth 1; multiplying the result by z gives the point at depth z
    // behind that pixel. With centre and scale both 319.5, x = 639 gives 1.
    const PipeProjection &p = pipe.proj;
    *out = Vec3{(x - p.xCentre) / p.xScale, (p.yCentre - y) / p.yScale, 1.0f};
}
