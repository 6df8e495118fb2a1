// Polygon clipper: the clip window, depth limits and vertex outcodes; the
// plane passes that cut polygons and the primitive entry points in front of
// them, which batch what needs no clipping.
#include "cmn/clip.h"

#include "pc/karven.h"

#include <cstring>
#include <utility>

namespace {

// Cuts triangles, quads and lines against the near, far and side planes and passes what is left to
// a caller's hook or the driver binding. Outcodes steer the path: a shared outside bit usually
// drops a primitive early, no relevant bit sends it on whole or batched, and the rest is clipped.
// Polygons are copied into scratch vertices, run through one pass per plane and drawn as a
// triangle fan. Limits, formats, scratch, fan and batch are shared file-level state, so the
// setters must run before drawing and two clips must not overlap.
ClipBounds bounds = {0.0f, 0.0f, 639.0f, 479.0f, 1.0f, 1.0f / 65536.0f, 1.0f, 1.0f, 1.0f / 65535.0f};

// Bytes of the larger of the two layouts CLIP_setvertexlayout can choose, so the scratch area
// holds CLIP_SCRATCH vertices in either one.
enum { MAX_VERTEX = 40 };

// Working vertices that clipping makes, of the current vertex size; a vertex
// made in a format without specular interpolation gets specular 0.
alignas(16) unsigned char scratch[static_cast<int>(CLIP_SCRATCH) * MAX_VERTEX];
// Stride in bytes for scratch and caller vertices alike: 32, or 40 with a second texture
// coordinate pair. Changing it moves the address of every slot but the first.
int vertexSize = 32;

ClipVertex *slot(int n) { return reinterpret_cast<ClipVertex *>(scratch + n * vertexSize); }

// The comparisons are strict, so a vertex exactly on an edge is inside. That lets a vertex placed
// on a plane by cut() pass without a bit for that plane.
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

// Both rhw values must be nonzero and must differ, since they are inverted and their inverses
// subtracted. For nearRhw 1 and farRhw 1/65536, zNear is 1 and depthScale is 1 / (65536 - 1) =
// 1/65535, the same as the initial values. With x 0 and width 639, x = 639 still counts as inside.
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
    for (int i = 0; i < CLIP_SCRATCH; i++)
        slot(i)->specular = 0;
}

const ClipBounds *CLIP_bounds() { return &bounds; }

// Tests depth through rhw, which is one over the depth: a value above nearRhw lies in front of the
// near plane. The branches exclude each other, so far is tested only for a vertex with an rhw from
// 0 to nearRhw.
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

// Tests the four sides only and never sets a near or far bit, so the result causes no depth
// clipping.
uint8_t CLIP_outcodexy(const ClipVertex *v, uint8_t *code)
{
    *code = xybits(v);
    return *code;
}

// Tests depth through z instead of rhw. A vertex with negative z gets the near bit alone, without
// side bits; cut() works out side bits for the vertex it makes on the near plane.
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

// ---------------------------------------------------------------- clipping

namespace {

// The setters below change these; they hold from one draw call to the next. planeMask limits which
// outcode bits lead to clipping, while early rejection looks at the unmasked codes.
int vertexFormat = 0;
int planeMask = 0xFF;
uint32_t modeWord = 0;
int indexSize = 4;
ClipHooks hooks = {};

// One working list entry: a scratch slot and its outcode.
struct Entry {
    // A slot number, not a pointer, because the same number goes into the fan list as a vertex
    // number counted from slot 0.
    int slot;
    uint8_t code;
};
// A working list holds at most LIST_MAX entries; a final list of more than
// FAN_VERTICES would not fit the fan list (only a non-convex four-sided input
// gets there).
enum { LIST_MAX = 64, FAN_VERTICES = CLIP_FANLIMIT / 3 + 2 };

uint32_t fan[CLIP_FANLIMIT];

// Batch of unclipped primitives (vertex numbers, 32 bits each).
enum { BATCH_MAX = 2000 };
// Triangles and quads share this store, so a mesh call empties it before starting. batchEntries
// counts vertex numbers and batchCount counts primitives.
uint32_t batch[BATCH_MAX];
int batchEntries = 0;
int batchCount = 0;

// The high half of the mode word being 1 turns perspective handling of texture coordinates off;
// the low half picks the depth mode. A word of 0x00010001 therefore means affine with depth mode
// 1.
bool affine() { return (modeWord >> 16) == 1; }
int depthMode() { return static_cast<int>(modeWord & 0xFFFF); }

// The second texture pair starts right after the 32-byte vertex, so this may be used only while
// vertexSize is 40.
float *uv2(ClipVertex *v) { return reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(v) + 32); }
const float *uv2(const ClipVertex *v)
{
    return reinterpret_cast<const float *>(reinterpret_cast<const unsigned char *>(v) + 32);
}

// Called with rhw before clipping and with 1/rhw after it. Texture coordinates times rhw change
// linearly across the screen, so cut() can interpolate them in a straight line and still be right
// in perspective.
void scaleTexture(ClipVertex *v, float k)
{
    v->u *= k;
    v->v *= k;
    if (vertexSize == 40) {
        uv2(v)[0] *= k;
        uv2(v)[1] *= k;
    }
}

// s - trunc((s - e) t) on one byte of two words.
uint32_t lerpByte(uint32_t s, uint32_t e, int shift, float t)
{
    // The fraction is cut off toward the start value: from 10 to 15 at t 0.5 the step is -2.5, cut
    // to -2, giving 12.
    int a = static_cast<int>(s >> shift & 0xFF), b = static_cast<int>(e >> shift & 0xFF);
    // A vertex that came in broken (a NaN position gives a NaN t) keeps its start colour.
    if (!(t >= 0.0f && t <= 1.0f))
        t = t > 1.0f ? 1.0f : 0.0f;
    int v = a - static_cast<int>(static_cast<float>(a - b) * t);
    return static_cast<uint32_t>(v & 0xFF) << shift;
}

// Intensity reads the low byte only, copies it to the three colour bytes and sets alpha to 255.
// Formats without a case keep the start vertex's colour.
uint32_t lerpColour(int format, uint32_t s, uint32_t e, float t)
{
    switch (format) {
    case CLIP_FORMAT_INTENSITY: {
        uint32_t i = lerpByte(s, e, 0, t);
        return 0xFF000000u | i << 16 | i << 8 | i;
    }
    case CLIP_FORMAT_ARGB:
    case CLIP_FORMAT_SPECULAR:
        return lerpByte(s, e, 24, t) | lerpByte(s, e, 16, t) | lerpByte(s, e, 8, t) | lerpByte(s, e, 0, t);
    case CLIP_FORMAT_ALPHA:
        return lerpByte(s, e, 24, t) | (s & 0x00FFFFFFu);
    case CLIP_FORMAT_GREYALPHA: {
        uint32_t i = lerpByte(s, e, 0, t);
        return lerpByte(s, e, 24, t) | i << 16 | i << 8 | i;
    }
    default:
        return s;
    }
}

inline float lerp(float s, float e, float t) { return s - (s - e) * t; }

// These values index passBit and the plane table in cut(), and cut() compares them to choose rhw,
// y or x. Keep the three in the same order, with depth first, then y, then x.
enum Pass { NEAR_PASS, FAR_PASS, BOTTOM_PASS, TOP_PASS, LEFT_PASS, RIGHT_PASS };
const uint8_t passBit[] = {CLIP_NEAR, CLIP_FAR, CLIP_BOTTOM, CLIP_TOP, CLIP_LEFT, CLIP_RIGHT};

// Makes the vertex on the edge from s to e where it meets the pass's plane.
uint8_t cut(Pass pass, int format, const ClipVertex *s, uint8_t sCode, const ClipVertex *e, ClipVertex *n)
{
    const float plane[] = {bounds.nearRhw, bounds.farRhw, bounds.bottom, bounds.top, bounds.left, bounds.right};
    auto along = [pass](const ClipVertex *v) { return pass <= FAR_PASS ? v->rhw : pass <= TOP_PASS ? v->y : v->x; };
    // Position along the edge, measured in rhw for the depth planes. It can leave 0..1 when one
    // end has a negative rhw: from -0.5 to 0.5 against nearRhw 1 it is -1.5 / -1 = 1.5.
    // Interpolating rhw with that gives exactly 1, so x and y must use it unclamped.
    float t = (along(s) - plane[pass]) / (along(s) - along(e));
    float ta = t; // for texture coordinates and colours
    // Affine texture coordinates were not multiplied by rhw, so a t outside 0..1 would push them
    // past both ends of the edge; they are held to the nearer end instead.
    if (pass == NEAR_PASS && affine())
        ta = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    n->u = lerp(s->u, e->u, ta);
    n->v = lerp(s->v, e->v, ta);
    if (vertexSize == 40) {
        uv2(n)[0] = lerp(uv2(s)[0], uv2(e)[0], ta);
        uv2(n)[1] = lerp(uv2(s)[1], uv2(e)[1], ta);
    }
    n->colour = lerpColour(format, s->colour, e->colour, ta);
    n->specular = format == CLIP_FORMAT_SPECULAR ? lerpColour(CLIP_FORMAT_ARGB, s->specular, e->specular, ta) : 0;
    uint8_t code;
    if (pass == NEAR_PASS || pass == FAR_PASS) {
        n->x = lerp(s->x, e->x, t);
        n->y = lerp(s->y, e->y, t);
        // Set to the plane's exact value rather than interpolated, so rounding can't leave the
        // vertex slightly off the plane.
        n->rhw = pass == NEAR_PASS ? bounds.nearRhw : bounds.farRhw;
        n->z = pass == NEAR_PASS ? 0.0f : 1.0f;
        // The cut moves the vertex to a new place on the screen, so the side bits of the start
        // vertex no longer apply and are worked out afresh.
        code = xybits(n);
    } else {
        n->rhw = lerp(s->rhw, e->rhw, t);
        // Outside depth mode 0 the start vertex's z is kept here; in mode 1 clipInto() works z out
        // from rhw at the end.
        n->z = depthMode() == 0 ? lerp(s->z, e->z, t) : s->z;
        if (pass == BOTTOM_PASS || pass == TOP_PASS) {
            n->x = lerp(s->x, e->x, t);
            n->y = pass == BOTTOM_PASS ? bounds.bottom : bounds.top;
            // The new y lies on the plane, so the old side bits go and only left and right are
            // tested again for the passes still to come. The pass's own bit stays set, which has
            // no effect on later passes because they look at other bits.
            code = static_cast<uint8_t>((sCode & ~(CLIP_TOP | CLIP_BOTTOM | CLIP_LEFT | CLIP_RIGHT)) | passBit[pass] |
                                        (xybits(n) & (CLIP_LEFT | CLIP_RIGHT)));
        } else {
            n->y = lerp(s->y, e->y, t);
            n->x = pass == LEFT_PASS ? bounds.left : bounds.right;
            uint8_t opposite = pass == LEFT_PASS ? CLIP_RIGHT : CLIP_LEFT;
            code = static_cast<uint8_t>((sCode & ~opposite) | passBit[pass]);
        }
    }
    return code;
}

// What one clip works on: the list and the next free scratch slot.
struct Work {
    Entry list[LIST_MAX];
    int count;
    int next;
};

// One pass over the working list: 0 when the list or the scratch area would
// overflow.
bool runPass(Work &w, Pass pass, int format)
{
    // The result is built apart because the loop still reads the old list, including its last
    // entry at the start.
    Entry out[LIST_MAX];
    int n = 0;
    uint8_t bit = passBit[pass];
    for (int i = 0; i < w.count; i++) {
        // Walks the edges from each previous entry to the current one, beginning with the closing
        // edge. For triangle 0, 1, 2 with only 1 outside, the output is 2, 0, the cut on 0-1, the
        // cut on 1-2: the starting point shifts but the winding stays.
        const Entry &s = w.list[i == 0 ? w.count - 1 : i - 1];
        const Entry &e = w.list[i];
        if (!(s.code & bit))
            out[n++] = s;
        if (((s.code ^ e.code) & bit) != 0) {
            // Slots of dropped vertices are not reused within a clip, so the scratch area can run
            // out even while the list is short.
            if (w.next >= CLIP_SCRATCH)
                return false;
            ClipVertex *v = slot(w.next);
            uint8_t code = cut(pass, format, slot(s.slot), s.code, slot(e.slot), v);
            // Marks vertices made on the near plane, so that clipAndDraw() can tell whether an
            // original vertex is left.
            if (format == CLIP_FORMAT_NEARONLY)
                code |= CLIP_NEAR;
            out[n++] = Entry{w.next++, code};
        }
        // One step adds at most two entries, so at least two places must stay free for the next
        // one.
        if (n > LIST_MAX - 2)
            return false;
    }
    std::memcpy(w.list, out, sizeof(Entry) * n);
    w.count = n;
    return true;
}

uint8_t orCodes(const Work &w)
{
    uint8_t c = 0;
    for (int i = 0; i < w.count; i++)
        c |= w.list[i].code;
    return c;
}

// The driver is reached through the binding's entries alone (the clipper
// also serves programs that bind no driver).
void setIndexWidth(int width)
{
    if (KARVEN_binding.setstate)
        KARVEN_binding.setstate(KARVEN_STATE_INDEXWIDTH, width);
}

int meshRoute(ClipMeshFn hook, KARVEN_meshfn driver, int count, const ClipVertex *vertices, const void *numbers)
{
    // Fan and batch hold 32-bit numbers. A hook gets them as they are, while the driver is
    // switched to four bytes for the call and then back to the caller's index size.
    if (hook)
        return hook(count, vertices, numbers);
    setIndexWidth(4);
    int r = driver ? driver(count, vertices, numbers) : 0;
    setIndexWidth(indexSize);
    return r;
}

int routeTrimesh(int count, const ClipVertex *vertices, const void *numbers)
{
    return meshRoute(hooks.trimesh, KARVEN_binding.drawtrimesh, count, vertices, numbers);
}

int routeQuadmesh(int count, const ClipVertex *vertices, const void *numbers)
{
    return meshRoute(hooks.quadmesh, KARVEN_binding.drawquadmesh, count, vertices, numbers);
}

int routeTri(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c)
{
    if (hooks.tri)
        return hooks.tri(a, b, c);
    return KARVEN_binding.drawtri ? KARVEN_binding.drawtri(a, b, c) : 0;
}

int routeQuad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d)
{
    if (hooks.quad)
        return hooks.quad(a, b, c, d);
    return KARVEN_binding.drawquad ? KARVEN_binding.drawquad(a, b, c, d) : 0;
}

int routeLine(const ClipVertex *a, const ClipVertex *b)
{
    if (hooks.line)
        return hooks.line(a, b);
    return KARVEN_binding.drawline ? KARVEN_binding.drawline(a, b) : 0;
}

enum ClipResult { CLIPPED, GONE, TOO_MANY };

// Steps shared by drawing and testing: copy, premultiply, the passes and
// the finish of each remaining vertex.
ClipResult clipInto(Work &w, const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count, int format)
{
    // Works on copies, since the scaling and finishing steps below would otherwise change the
    // caller's vertices. Inputs take slots 0 to count - 1 and new vertices follow.
    w.count = count;
    for (int i = 0; i < count; i++) {
        std::memcpy(slot(i), vertices[i], vertexSize);
        w.list[i] = Entry{i, codes[i]};
    }
    w.next = count;
    bool nearOnly = format == CLIP_FORMAT_NEARONLY;
    bool flat = !nearOnly && affine();
    if (!flat)
        for (int i = 0; i < count; i++)
            scaleTexture(slot(i), slot(i)->rhw);
    if (nearOnly) {
        if ((mask & CLIP_NEAR) && !runPass(w, NEAR_PASS, format))
            return TOO_MANY;
        if (w.count < 3)
            return GONE;
    } else {
        // The caller's mask decides the first pair of passes. Once a pair has run, the codes of
        // the remaining vertices decide instead, because a cut can bring up new sides: a vertex
        // made on the near plane may lie left of the window and need the left pass, which the mask
        // did not ask for.
        uint8_t decide = static_cast<uint8_t>(mask);
        static const Pass pairs[3][2] = {{NEAR_PASS, FAR_PASS}, {BOTTOM_PASS, TOP_PASS}, {LEFT_PASS, RIGHT_PASS}};
        for (const auto &pair : pairs) {
            bool ran = false;
            for (Pass pass : pair) {
                if (!(decide & passBit[pass]))
                    continue;
                ran = true;
                if (!runPass(w, pass, format))
                    return TOO_MANY;
                // Fewer than three vertices enclose no area, so nothing is left to draw.
                if (w.count < 3)
                    return GONE;
            }
            if (ran)
                decide = orCodes(w);
        }
    }
    // A fan of n vertices takes n - 2 triangles of three numbers, so this bound keeps buildFan()
    // within CLIP_FANLIMIT.
    if (w.count > FAN_VERTICES)
        return TOO_MANY;
    for (int i = 0; i < w.count; i++) {
        ClipVertex *v = slot(w.list[i].slot);
        float q = 1.0f / v->rhw;
        if (!flat)
            scaleTexture(v, q);
        // Maps depth linearly from 0 at the near plane to 1 at the far plane. With zNear 1 and
        // depthScale 1/65535, a depth of 32768.5 gives 32767.5 / 65535 = 0.5.
        if (!nearOnly && depthMode() == 1)
            v->z = (q - bounds.zNear) * bounds.depthScale;
    }
    return CLIPPED;
}

void buildFan(const Work &w)
{
    // Each triangle joins the first entry to two neighbours: five entries give (0, 1, 2), (0, 2,
    // 3) and (0, 3, 4). This covers a convex polygon.
    for (int k = 1; k + 1 < w.count; k++) {
        fan[3 * (k - 1)] = static_cast<uint32_t>(w.list[0].slot);
        fan[3 * (k - 1) + 1] = static_cast<uint32_t>(w.list[k].slot);
        fan[3 * (k - 1) + 2] = static_cast<uint32_t>(w.list[k + 1].slot);
    }
}

int clipAndDraw(const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count);

// A four-sided input whose remainder would not fit the fan: the two
// triangles (0, 1, 2) and (0, 2, 3) on their own.
int splitQuad(const ClipVertex *const *vertices, const uint8_t *codes, bool draw)
{
    // The result starts as "nothing" in the caller's terms, -1 for drawing and 0 for testing, and
    // changes as soon as one half reports otherwise. The recursion ends here because a three-sided
    // input is never split.
    int result = draw ? -1 : 0;
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto &c : corners) {
        const ClipVertex *v[3] = {vertices[c[0]], vertices[c[1]], vertices[c[2]]};
        uint8_t k[3] = {codes[c[0]], codes[c[1]], codes[c[2]]};
        int m = (k[0] | k[1] | k[2]) & planeMask;
        int r = draw ? clipAndDraw(v, k, m, 3) : CLIP_testpolygon(v, k, m, 3);
        if (draw ? r == 0 : r != 0)
            result = r;
    }
    return result;
}

int clipAndDraw(const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count)
{
    // Returns -1 for an unusable format or count and when clipping leaves nothing. Otherwise it
    // returns 0, whatever the hook or driver answered.
    if (vertexFormat == CLIP_FORMAT_NONE || vertexFormat < 0 || vertexFormat > 7 || count < 3 || count > 4)
        return -1;
    Work w;
    ClipResult r = clipInto(w, vertices, codes, mask, count, vertexFormat);
    if (r == TOO_MANY)
        return count == 4 ? splitQuad(vertices, codes, true) : -1;
    if (r == GONE)
        return -1;
    // With near-only clipping the sides were not cut. A bit common to the remaining vertices means
    // they lie beyond one side or were all made on the near plane, and then nothing is drawn.
    if (vertexFormat == CLIP_FORMAT_NEARONLY) {
        uint8_t all = 0xFF;
        for (int i = 0; i < w.count; i++)
            all &= w.list[i].code;
        if (all)
            return 0;
    }
    buildFan(w);
    // The fan has its own list, so triangles or quads waiting in the batch are not disturbed by a
    // clip.
    routeTrimesh(w.count - 2, slot(0), fan);
    return 0;
}

uint16_t numberAt(const void *numbers, int i)
{
    // Takes the low 16 bits, low byte first, whatever the entry width, so vertex numbers must stay
    // below 65536.
    const auto *p = static_cast<const unsigned char *>(numbers) + static_cast<std::ptrdiff_t>(i) * indexSize;
    // Entries of one byte are read alone, never beyond the list.
    if (indexSize == 1)
        return p[0];
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

const ClipVertex *vertexAt(const ClipVertex *vertices, unsigned n)
{
    // Steps by vertexSize, because indexing the pointer would go by sizeof(ClipVertex) and ignore
    // the chosen layout.
    return reinterpret_cast<const ClipVertex *>(reinterpret_cast<const unsigned char *>(vertices) +
                                                static_cast<std::size_t>(n) * vertexSize);
}

void flushTriangles(const ClipVertex *vertices)
{
    // The batch stores numbers only, so vertices must be the same array those numbers were taken
    // from.
    if (batchCount > 0)
        routeTrimesh(batchCount, vertices, batch);
    batchEntries = batchCount = 0;
}

void flushQuads(const ClipVertex *vertices)
{
    if (batchCount > 0)
        routeQuadmesh(batchCount, vertices, batch);
    batchEntries = batchCount = 0;
}

// Flushes the waiting triangles, or with test set only empties the batch:
// 1 (something is drawn).
int flushOrCount(const ClipVertex *vertices, bool test)
{
    if (test)
        batchEntries = batchCount = 0;
    else
        flushTriangles(vertices);
    return 1;
}

// One triangle of a batched mesh: appended when it needs no clipping, else
// clipped after the batch was flushed when more than `early` triangles wait.
// With test set nothing is drawn and the result says what would be.
int batchTriangle(const ClipVertex *vertices, const uint16_t *n, const uint8_t *codes, int early, bool test)
{
    uint8_t k[3] = {codes[n[0]], codes[n[1]], codes[n[2]]};
    // A bit shared by the three corners puts the whole triangle beyond one plane, so it is skipped
    // without clipping.
    if (k[0] & k[1] & k[2])
        return 0;
    int mask = (k[0] | k[1] | k[2]) & planeMask;
    int result = 0;
    if (mask == 0) {
        for (int i = 0; i < 3; i++)
            batch[batchEntries++] = n[i];
        batchCount++;
        // Entries grow by three, so this flushes at 1998, which is 666 triangles. One more would
        // need 2001 places and the batch has 2000.
        if (batchEntries > 1997)
            result |= flushOrCount(vertices, test);
        return result;
    }
    // A clipped triangle is drawn at once, so up to `early` triangles that came before it may be
    // drawn after it. Raising the limit saves driver calls but loosens the drawing order further.
    if (batchCount > early)
        result |= flushOrCount(vertices, test);
    const ClipVertex *v[3] = {vertexAt(vertices, n[0]), vertexAt(vertices, n[1]), vertexAt(vertices, n[2])};
    if (test)
        result |= CLIP_testpolygon(v, k, mask, 3);
    else
        clipAndDraw(v, k, mask, 3);
    return result;
}

// Quads of a mesh drawn whole or as batched triangles (0, 1, 2), (0, 2, 3).
int quadTriangles(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes, bool test)
{
    if (count <= 0 || !vertices || !numbers || !codes)
        return 0;
    batchEntries = batchCount = 0;
    int result = 0;
    for (int q = 0; q < count; q++) {
        uint16_t n[4];
        for (int i = 0; i < 4; i++)
            n[i] = numberAt(numbers, 4 * q + i);
        uint8_t k[4] = {codes[n[0]], codes[n[1]], codes[n[2]], codes[n[3]]};
        if (k[0] & k[1] & k[2] & k[3])
            continue;
        // A quad that needs no clipping goes straight to the quad route and can overtake triangles
        // waiting in the batch. When testing, it only sets bit 0 of the result.
        if (((k[0] | k[1] | k[2] | k[3]) & planeMask) == 0) {
            result |= 1;
            if (!test)
                routeQuad(vertexAt(vertices, n[0]), vertexAt(vertices, n[1]), vertexAt(vertices, n[2]),
                          vertexAt(vertices, n[3]));
            continue;
        }
        const uint16_t first[3] = {n[0], n[1], n[2]}, second[3] = {n[0], n[2], n[3]};
        result |= batchTriangle(vertices, first, codes, 4, test);
        result |= batchTriangle(vertices, second, codes, 4, test);
    }
    if (batchCount > 0)
        result |= flushOrCount(vertices, test);
    return result;
}

} // namespace

void CLIP_setvertexformat(int format)
{
    vertexFormat = format;
    // Near-only clipping ignores side and far bits when deciding whether to clip, so primitives
    // that cross those planes are passed on uncut.
    planeMask = format == CLIP_FORMAT_NEARONLY ? CLIP_NEAR : 0xFF;
}

void CLIP_setmode(uint32_t word) { modeWord = word; }

void CLIP_setvertexlayout(int layout) { vertexSize = layout == 1 ? 40 : 32; }

void CLIP_setindexsize(int size)
{
    // Other sizes are ignored and the previous one stays. The driver is not told here; it gets
    // this width after a mesh has been sent to it.
    if (size == 1 || size == 2 || size == 4 || size == 8)
        indexSize = size;
}

// The hooks are copied, so the caller's struct need not outlive the call. Null removes them and
// drawing goes to the driver binding again.
void CLIP_sethooks(const ClipHooks *h) { hooks = h ? *h : ClipHooks{}; }

int CLIP_vertexformat() { return vertexFormat; }
int CLIP_planemask() { return planeMask; }

int CLIP_polygon(const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count)
{
    return clipAndDraw(vertices, codes, mask, count);
}

// Returns 3 when something would remain and 0 when not. It overwrites the scratch vertices and the
// fan list, and it uses the flat format whatever the current one is.
int CLIP_testpolygon(const ClipVertex *const *vertices, const uint8_t *codes, int mask, int count)
{
    if (count < 3 || count > 4)
        return 0;
    Work w;
    ClipResult r = clipInto(w, vertices, codes, mask, count, CLIP_FORMAT_FLAT);
    if (r == TOO_MANY)
        return count == 4 ? splitQuad(vertices, codes, false) : 0;
    if (r == GONE)
        return 0;
    buildFan(w);
    return 3;
}

// ---------------------------------------------------------------- primitives

int CLIP_drawtri(const ClipVertex *const *vertices, const uint8_t *codes)
{
    // Does not check for a shared outside bit; callers that want the cheap rejection do it first.
    // Without it, such a triangle goes through the passes if its bits are in planeMask.
    int mask = (codes[0] | codes[1] | codes[2]) & planeMask;
    if (mask == 0)
        return routeTri(vertices[0], vertices[1], vertices[2]);
    return clipAndDraw(vertices, codes, mask, 3);
}

int CLIP_drawtrivertices(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c)
{
    const ClipVertex *v[3] = {a, b, c};
    uint8_t k[3];
    for (int i = 0; i < 3; i++)
        CLIP_outcode(v[i], &k[i]);
    if (k[0] & k[1] & k[2])
        return 0;
    return CLIP_drawtri(v, k);
}

namespace {

// The two triangles (0, 1, 2) and (0, 2, 3) of a quad that needs clipping.
void splitTriangle(const ClipVertex *const *v, const uint8_t *k)
{
    // A quad that is not wholly outside can still have one half beyond a single plane, so each
    // half is checked again.
    if (k[0] & k[1] & k[2])
        return;
    CLIP_drawtri(v, k);
}

} // namespace

int CLIP_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d)
{
    const ClipVertex *v[4] = {a, b, c, d};
    uint8_t k[4];
    for (int i = 0; i < 4; i++)
        CLIP_outcode(v[i], &k[i]);
    if (k[0] & k[1] & k[2] & k[3])
        return 0;
    return CLIP_drawquadcoded(v, k);
}

// When clipping is needed, both arrays are changed in place: corners 0, 1, 2, 3 end as 0, 2, 3, 3.
// Callers must pass arrays they can spare, as CLIP_drawquad and CLIP_drawquadlist do with local
// copies.
int CLIP_drawquadcoded(const ClipVertex **vertices, uint8_t *codes)
{
    if (((codes[0] | codes[1] | codes[2] | codes[3]) & planeMask) == 0)
        return routeQuad(vertices[0], vertices[1], vertices[2], vertices[3]);
    splitTriangle(vertices, codes);
    vertices[1] = vertices[2];
    vertices[2] = vertices[3];
    codes[1] = codes[2];
    codes[2] = codes[3];
    splitTriangle(vertices, codes);
    return 0;
}

// Sends each triangle on its own, so list order is kept, at the price of one call per triangle.
// CLIP_drawtrimesh batches instead and may reorder.
int CLIP_drawtrilist(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    for (int i = 0; i < count; i++) {
        uint16_t n[3] = {numberAt(numbers, 3 * i), numberAt(numbers, 3 * i + 1), numberAt(numbers, 3 * i + 2)};
        uint8_t k[3] = {codes[n[0]], codes[n[1]], codes[n[2]]};
        if (k[0] & k[1] & k[2])
            continue;
        const ClipVertex *v[3] = {vertexAt(vertices, n[0]), vertexAt(vertices, n[1]), vertexAt(vertices, n[2])};
        CLIP_drawtri(v, k);
    }
    return 0;
}

int CLIP_drawquadlist(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    for (int i = 0; i < count; i++) {
        const ClipVertex *v[4];
        uint8_t k[4];
        for (int j = 0; j < 4; j++) {
            uint16_t n = numberAt(numbers, 4 * i + j);
            v[j] = vertexAt(vertices, n);
            k[j] = codes[n];
        }
        if (k[0] & k[1] & k[2] & k[3])
            continue;
        CLIP_drawquadcoded(v, k);
    }
    return 0;
}

int CLIP_drawlinemesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    for (int i = 0; i < count; i++) {
        uint16_t a = numberAt(numbers, 2 * i), b = numberAt(numbers, 2 * i + 1);
        if (codes[a] & codes[b])
            continue;
        CLIP_drawline(vertexAt(vertices, a), vertexAt(vertices, b), codes[a], codes[b]);
    }
    return 0;
}

// count is the number of triangles, so the list must hold count + 2 numbers.
int CLIP_drawtristrip(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    for (int k = 0; k < count; k++) {
        uint16_t n[3] = {numberAt(numbers, k), numberAt(numbers, k + 1), numberAt(numbers, k + 2)};
        // Neighbouring triangles of a strip wind in opposite directions. Swapping the ends of
        // every second one evens this out: 5, 6, 7, 8 gives (5, 6, 7) and (8, 7, 6).
        if (k & 1)
            std::swap(n[0], n[2]);
        const ClipVertex *v[3] = {vertexAt(vertices, n[0]), vertexAt(vertices, n[1]), vertexAt(vertices, n[2])};
        uint8_t c[3] = {codes[n[0]], codes[n[1]], codes[n[2]]};
        CLIP_drawtri(v, c);
    }
    return 0;
}

int CLIP_drawtrimesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    if (count <= 0 || !vertices || !numbers || !codes)
        return 0;
    batchEntries = batchCount = 0;
    for (int i = 0; i < count; i++) {
        uint16_t n[3] = {numberAt(numbers, 3 * i), numberAt(numbers, 3 * i + 1), numberAt(numbers, 3 * i + 2)};
        batchTriangle(vertices, n, codes, 200, false);
    }
    flushTriangles(vertices);
    return 0;
}

int CLIP_drawquadtrimesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    quadTriangles(count, vertices, numbers, codes, false);
    return 0;
}

int CLIP_testquadmesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    return quadTriangles(count, vertices, numbers, codes, true);
}

int CLIP_drawquadmesh(int count, const ClipVertex *vertices, const void *numbers, const uint8_t *codes)
{
    if (count <= 0 || !vertices || !numbers || !codes)
        return 0;
    batchEntries = batchCount = 0;
    for (int q = 0; q < count; q++) {
        uint16_t n[4];
        uint8_t k[4];
        for (int i = 0; i < 4; i++) {
            n[i] = numberAt(numbers, 4 * q + i);
            k[i] = codes[n[i]];
        }
        if (k[0] & k[1] & k[2] & k[3])
            continue;
        int mask = (k[0] | k[1] | k[2] | k[3]) & planeMask;
        if (mask == 0) {
            for (int i = 0; i < 4; i++)
                batch[batchEntries++] = n[i];
            batchCount++;
            // Entries grow by four, so this flushes at exactly 2000, or 500 quads, when the batch
            // is full.
            if (batchEntries > 1996)
                flushQuads(vertices);
            continue;
        }
        if (batchCount > 200)
            flushQuads(vertices);
        const ClipVertex *v[4] = {vertexAt(vertices, n[0]), vertexAt(vertices, n[1]), vertexAt(vertices, n[2]),
                                  vertexAt(vertices, n[3])};
        // Clipped as one four-sided polygon, whose remainder is drawn as triangles. It is split
        // into two triangles only when the working list, the scratch area or the fan would
        // overflow.
        clipAndDraw(v, k, mask, 4);
    }
    flushQuads(vertices);
    return 0;
}

// ---------------------------------------------------------------- lines

namespace {

// Moves a line end along the line to the given x or y.
void moveTo(ClipVertex &p, const ClipVertex &o, bool alongX, float target)
{
    // The two ends must differ in the chosen coordinate. From (-10, 0) towards (30, 40) with
    // target x 0, t is -10 / -40 = 0.25 and y becomes 10. Only x and y change.
    if (alongX) {
        float t = (p.x - target) / (p.x - o.x);
        p.y = p.y - (p.y - o.y) * t;
        p.x = target;
    } else {
        float t = (p.y - target) / (p.y - o.y);
        p.x = p.x - (p.x - o.x) * t;
        p.y = target;
    }
}

} // namespace

int CLIP_drawline(const ClipVertex *a, const ClipVertex *b, uint8_t codeA, uint8_t codeB)
{
    if (codeA & codeB)
        return 0;
    if ((codeA | codeB) == 0)
        return routeLine(a, b);
    ClipVertex A{}, B{};
    // The ends are copied so that the caller's vertices stay as they are. Texture coordinates are
    // not copied and remain 0 in a clipped line.
    for (auto [dst, src] : {std::pair<ClipVertex *, const ClipVertex *>{&A, a}, {&B, b}}) {
        dst->x = src->x;
        dst->y = src->y;
        dst->z = src->z;
        dst->rhw = src->rhw;
        dst->colour = src->colour;
        dst->specular = src->specular;
    }
    uint8_t ca = codeA, cb = codeB;
    const uint8_t xbits = CLIP_LEFT | CLIP_RIGHT, ybits = CLIP_TOP | CLIP_BOTTOM;
    // Depth planes: near for A then B, far for A then B.
    struct DepthPlane {
        uint8_t bit;
        float rhw, z;
    };
    const DepthPlane planes[2] = {{CLIP_NEAR, bounds.nearRhw, 0.0f}, {CLIP_FAR, bounds.farRhw, 1.0f}};
    for (const DepthPlane &plane : planes) {
        for (int end = 0; end < 2; end++) {
            ClipVertex &p = end ? B : A;
            const ClipVertex &o = end ? A : B;
            uint8_t &c = end ? cb : ca;
            if (!(c & plane.bit))
                continue;
            // When B is cut, A may already have been moved. It still lies on the same line, so the
            // result holds.
            float t = (p.rhw - plane.rhw) / (p.rhw - o.rhw);
            p.x = p.x - (p.x - o.x) * t;
            p.y = p.y - (p.y - o.y) * t;
            p.z = plane.z;
            p.rhw = plane.rhw;
            // The new position gets fresh side bits and loses its depth bits. The two ends may now
            // share a side, which shows that the visible part of the line misses the window.
            c = xybits(&p);
            if (ca & cb)
                return 0;
        }
    }
    for (int end = 0; end < 2; end++) {
        ClipVertex &p = end ? B : A;
        const ClipVertex &o = end ? A : B;
        uint8_t &c = end ? cb : ca;
        if (!(c & xbits))
            continue;
        moveTo(p, o, true, (c & CLIP_LEFT) ? bounds.left : bounds.right);
        // The end now sits on the left or right edge, so those bits are cleared. Its y has
        // changed, so top and bottom are tested again before the last loop relies on them.
        c = static_cast<uint8_t>((c & ~ybits & ~xbits) | (xybits(&p) & ybits));
        if (ca & cb)
            return 0;
    }
    // Runs last: both ends are within left and right by now, and a point cut between them stays
    // there, so x needs no further check.
    for (int end = 0; end < 2; end++) {
        ClipVertex &p = end ? B : A;
        const ClipVertex &o = end ? A : B;
        uint8_t c = end ? cb : ca;
        if (c & CLIP_TOP)
            moveTo(p, o, false, bounds.top);
        else if (c & CLIP_BOTTOM)
            moveTo(p, o, false, bounds.bottom);
    }
    return routeLine(&A, &B);
}
