// The vertex pipeline: a part's skin stream run through per-vertex
// routines chosen once by a feature mask (clip codes, one or several
// lights, specular, colours, coordinates), then its triangle groups sent to
// the driver whole or through the clipper.
#include "scene3d/rlibint.h"

#include "cmn/clip.h"
#include "pc/karven.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Bits that maskOf combines and routinesFor looks up. MASK_LIGHT (exactly one light) and
// MASK_LIGHTS (several) exclude each other, and MASK_SPECULAR is added only beside one of them.
enum {
    MASK_CLIP = 1,
    MASK_LIGHT = 2,
    MASK_COLOURS = 4,
    MASK_COORDS = 8,
    MASK_LIGHTS = 16,
    MASK_SPECULAR = 32,
    MASK_ONECOLOUR = 128,
};

// Working state of one RLIB_runskin call. The arrays and settings are fixed for the whole part, m
// and local are rewritten for each sub-block, and runAnd and runOr gather the clip codes of the
// current run.
struct SkinContext {
    Matrix34 m;              // the current sub-block's matrix
    const float *positions;  // current frame, three a source vertex
    const float *normals;    // frame 0
    const uint32_t *colours; // an output vertex each (or one)
    const float *uv;         // an output vertex each
    const LightBlock *lights;
    int materials;
    int lightCount;
    const RenderLight *const *lightList;
    float local[RLIB_MAXLIGHTS][3]; // light directions in node space
    float specular;
    ClipVertex *out;
    uint8_t *codes;
    const ClipBounds *bounds;
    const RlibProjection *proj;
    int runAnd, runOr;
};

// Clamps the upper end only. The value is shifted into a packed colour, so a negative one would
// spill over the other channels.
uint32_t saturate(int v) { return static_cast<uint32_t>(v > 255 ? 255 : v); }

// One source vertex and its copies. First and copy routines differ only in
// which table entries use them; Spec says whether this routine applies
// specular.
template <bool Clip, int Light, bool Spec, bool Colours, bool Coords, bool OneColour>
void vertexRoutine(SkinContext &c, int src, int out, int copies, int material)
{
    // The matrix is four rows of three: the first three rows are weighted by the position's x, y
    // and z, and the fourth is the translation.
    const float *p = c.positions + 3 * src;
    const float *m = c.m.m;
    float vx = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9];
    float vy = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10];
    float vz = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11];
    float q = RLIB_rhw(vz);
    ClipVertex v;
    // Both axes are scaled by q for perspective. Screen y grows downwards, hence the subtraction:
    // a scaled height of 40 with a centre of 240 lands on 200.
    v.x = vx * q * c.proj->sx + c.proj->cx;
    v.y = c.proj->cy - vy * q * c.proj->sy;
    // Depth is linear in view z and is 0 at nearD.
    v.z = (vz - c.proj->nearD) * c.proj->depthScale;
    v.rhw = q;
    uint8_t code = 0;
    if constexpr (Clip) {
        const ClipBounds *b = c.bounds;
        if (v.x < b->left)
            code |= 16;
        else if (v.x > b->right)
            code |= 32;
        if (v.y < b->top)
            code |= 4;
        else if (v.y > b->bottom)
            code |= 8;
        // With a negative q every side comparison reads the wrong way round, so all four side bits
        // are inverted and the near bit is set: 61 is 1 + 4 + 8 + 16 + 32. A point that tested as
        // left (16) becomes 45, which is right, top, bottom and near.
        if (q < 0)
            code ^= 61;
        else if (q > b->nearRhw)
            code |= 1;
        // After a run, runAnd keeps the bits that every vertex had and runOr those that at least
        // one had; closeRun judges the run by these two.
        c.runAnd &= code;
        c.runOr |= code;
    }
    uint32_t colour = 0, specular = 0;
    if constexpr (Light != 0) {
        // A material number past the end uses the last block. This needs at least one material,
        // which maskOf checks before it asks for light.
        const LightBlock &lb = c.lights[std::min(material, c.materials - 1)];
        const float *n = c.normals + 3 * src;
        // The normal is used untransformed because the light directions were already brought into
        // this sub-block's node space.
        float e0 = n[0] * c.local[0][0] + n[1] * c.local[0][1] + n[2] * c.local[0][2];
        if constexpr (Light == 1) {
            // Written as a negation so that a NaN also takes the ready-packed colour for faces
            // turned away from the light.
            if (!(e0 > 0)) {
                colour = lb.packed[0];
            } else {
                // Each channel is rounded, added to its ambient part and clamped: e0 0.5 with
                // diffuse 200 and ambient 180 gives 100 + 180 = 280, stored as 255.
                colour = lb.alpha[0] | saturate(RLIB_rnd(e0 * lb.diffuse[0][0]) + lb.ambient[0][0]) << 16 |
                         saturate(RLIB_rnd(e0 * lb.diffuse[1][0]) + lb.ambient[1][0]) << 8 |
                         saturate(RLIB_rnd(e0 * lb.diffuse[2][0]) + lb.ambient[2][0]);
            }
        } else {
            // The sums stay plain integers and are clamped once after the last light, so the order
            // of the lights does not matter.
            int sum[3] = {0, 0, 0};
            bool facing = false;
            for (int i = 0; i < c.lightCount; i++) {
                float e = i == 0 ? e0 : n[0] * c.local[i][0] + n[1] * c.local[i][1] + n[2] * c.local[i][2];
                if (!(e > 0))
                    continue;
                // Kept apart from the sums, since a light may face the vertex and still round to
                // zero; only a vertex that no light faces takes the packed colour.
                facing = true;
                for (int k = 0; k < 3; k++)
                    sum[k] += RLIB_rnd(e * lb.diffuse[k][i]);
            }
            if (!facing)
                colour = lb.packed[0];
            else
                colour = lb.alpha[0] | saturate(lb.ambient[0][0] + sum[0]) << 16 |
                         saturate(lb.ambient[1][0] + sum[1]) << 8 | saturate(lb.ambient[2][0] + sum[2]);
        }
        // Lit vertices without a highlight get black with a full top byte.
        specular = 0xFF000000u;
        if constexpr (Spec) {
            // Only the first light makes a highlight. Its direction is mirrored about the normal,
            // still in node space.
            if (e0 > 0) {
                float r[3];
                for (int k = 0; k < 3; k++)
                    r[k] = 2 * e0 * n[k] - c.local[0][k];
                // The third column of the matrix yields the view-space z of the mirrored
                // direction. It is negated, so s is positive when the reflection heads back
                // towards the viewer.
                float s = -(r[0] * m[2] + r[1] * m[5] + r[2] * m[8]);
                if (s > 0) {
                    // Four squarings raise s to the 16th power. An s of 0.9 gives about 0.185,
                    // which with a specular setting of 200 makes 37 in each channel.
                    float s16 = s * s;
                    s16 *= s16;
                    s16 *= s16;
                    s16 *= s16;
                    uint32_t k = static_cast<uint32_t>(std::min(RLIB_rnd(s16 * c.specular), 255));
                    specular = lb.alpha[0] | k << 16 | k << 8 | k;
                }
            }
        }
    }
    // Position and light are worked out once for the source vertex; its copies differ only in
    // their own colours and coordinates, which are indexed by output vertex.
    for (int k = 0; k < copies; k++) {
        ClipVertex &o = c.out[out + k];
        o.x = v.x;
        o.y = v.y;
        o.z = v.z;
        o.rhw = v.rhw;
        // Fields that a routine does not handle are left as they are in the buffer: unlit routines
        // do not touch specular, and those without coordinates leave u and v alone.
        if constexpr (Light != 0) {
            o.colour = colour;
            o.specular = specular;
        }
        if constexpr (Colours)
            o.colour = c.colours[out + k];
        if constexpr (OneColour)
            o.colour = c.colours[0];
        if constexpr (Coords) {
            o.u = c.uv[2 * (out + k)];
            o.v = c.uv[2 * (out + k) + 1];
        }
        if constexpr (Clip)
            c.codes[out + k] = code;
    }
}

typedef void (*VertexRoutine)(SkinContext &, int, int, int, int);

// The first routine serves source vertices with exactly one output vertex, the copy routine those
// with any other number; RLIB_runskin picks by that number.
struct RoutinePair {
    VertexRoutine first, copy;
};

// Builds both routines from the mask's bits, except specular, which comes from the two flags so
// that each routine can differ from what the mask says.
template <int Mask, bool FirstSpec, bool CopySpec> constexpr RoutinePair pair()
{
    constexpr bool clip = Mask & MASK_CLIP;
    constexpr int light = (Mask & MASK_LIGHT) ? 1 : (Mask & MASK_LIGHTS) ? 2 : 0;
    constexpr bool colours = Mask & MASK_COLOURS, coords = Mask & MASK_COORDS;
    return {vertexRoutine<clip, light, FirstSpec, colours, coords, false>,
            vertexRoutine<clip, light, CopySpec, colours, coords, false>};
}

// The table: the masks that have routines, with the quirks of the ones
// that apply specular in only some of their routines (34, 35 and 42 have
// none in their first routines, 48 none in its copy routine, and 57 uses
// 49's routines, so it copies no coordinates).
struct TableEntry {
    int mask;
    RoutinePair routines;
};
// Every mask maskOf can build without MASK_ONECOLOUR has a row here. A new feature bit needs new
// rows, since RLIB_runskin returns 0 for a mask without routines and the part is not drawn.
const TableEntry table[] = {
    {0, pair<0, false, false>()},   {1, pair<1, false, false>()},   {2, pair<2, false, false>()},
    {3, pair<3, false, false>()},   {4, pair<4, false, false>()},   {5, pair<5, false, false>()},
    {8, pair<8, false, false>()},   {9, pair<9, false, false>()},   {10, pair<10, false, false>()},
    {11, pair<11, false, false>()}, {12, pair<12, false, false>()}, {13, pair<13, false, false>()},
    {16, pair<16, false, false>()}, {17, pair<17, false, false>()}, {24, pair<24, false, false>()},
    {25, pair<25, false, false>()}, {34, pair<34, false, true>()},  {35, pair<35, false, true>()},
    {42, pair<42, false, true>()},  {43, pair<43, true, true>()},   {48, pair<48, true, false>()},
    {49, pair<49, true, true>()},   {56, pair<56, true, true>()},   {57, pair<49, true, true>()},
};

// A part with one colour on the shared buffer, unlit: every vertex takes
// the colour (and its coordinates when asked).
const RoutinePair oneColour[4] = {
    {vertexRoutine<false, 0, false, false, false, true>, vertexRoutine<false, 0, false, false, false, true>},
    {vertexRoutine<true, 0, false, false, false, true>, vertexRoutine<true, 0, false, false, false, true>},
    {vertexRoutine<false, 0, false, false, true, true>, vertexRoutine<false, 0, false, false, true, true>},
    {vertexRoutine<true, 0, false, false, true, true>, vertexRoutine<true, 0, false, false, true, true>},
};

const RoutinePair *routinesFor(int mask)
{
    // Only the clip and coordinate bits choose among these four: 137 is 128 + 8 + 1 and picks
    // entry 3.
    if (mask & MASK_ONECOLOUR)
        return &oneColour[(mask & MASK_CLIP ? 1 : 0) | (mask & MASK_COORDS ? 2 : 0)];
    for (const TableEntry &e : table)
        if (e.mask == mask)
            return &e.routines;
    return nullptr;
}

// The blended matrix of a sub-block, entry by entry.
void blend(const SkinBlock &b, const Matrix34 *nodes, Matrix34 &out)
{
    // Weights are read for all nodes but the last, which takes whatever remains up to 1. With one
    // weight of 0.25, entries 4 and 8 blend to 8 + 0.25 * (4 - 8) = 7. A command of 1 copies the
    // node's matrix; the count must be at least 1.
    const float *last = nodes[b.nodes[b.command - 1]].m;
    for (int k = 0; k < 12; k++) {
        float v = last[k];
        for (int i = 0; i + 1 < b.command; i++)
            v += b.weights[i] * (nodes[b.nodes[i]].m[k] - last[k]);
        out.m[k] = v;
    }
}

// Depth added to the next biased triangle. It carries on across groups and parts until
// RLIB_resetbias.
float runningBias = 0;

void biasedTriangle(const ClipVertex *v, const uint8_t *codes, uint32_t i0, uint32_t i1, uint32_t i2, bool clip)
{
    // The bias goes on copies because triangles share vertices, and biasing in place would add up
    // on the shared ones. The clip codes stay valid, as they depend on x, y and rhw but not on z.
    ClipVertex t[3] = {v[i0], v[i1], v[i2]};
    for (ClipVertex &x : t)
        x.z += runningBias;
    if (clip) {
        const ClipVertex *p[3] = {&t[0], &t[1], &t[2]};
        uint8_t c[3] = {codes[i0], codes[i1], codes[i2]};
        CLIP_drawtri(p, c);
    } else {
        KARVEN_drawtri(&t[0], &t[1], &t[2]);
    }
    // Raised after drawing, in steps of 1/32768: with a step of 2 the first triangle gets nothing
    // and the third 4/32768.
    runningBias += static_cast<float>(RLIB_libstate(RLIB_DEPTHSTEP)) * (1.0f / 32768);
}

} // namespace

void RLIB_resetbias() { runningBias = 0; }

// The part's skin stream through the routines: 0 nothing inside, 1 partly,
// 2 wholly inside.
int RLIB_runskin(ModelPart *part, const Matrix34 *nodes, int result, int mask, const float *uv,
                 const uint32_t *colours)
{
    const RoutinePair *routines = routinesFor(mask);
    if (!routines)
        return 0;
    const MeshFrame *frames = part->frames();
    const MeshFrame &f0 = frames[0];
    SkinContext c{};
    // Positions come from the current frame but the count and the normals from frame 0, so all
    // frames of a part must share its vertex layout.
    c.positions = part->image->at<const float>(frames[part->frame].positions, 3 * static_cast<std::size_t>(f0.sourceCount));
    c.normals = part->image->at<const float>(f0.normals, 3 * static_cast<std::size_t>(f0.sourceCount));
    c.colours = colours;
    c.uv = uv;
    // The buffer is not measured here; RLIB_skinpart checks beforehand that it holds the part's
    // output vertices.
    c.out = part->buffer->vertices.data();
    c.codes = part->buffer->codes.data();
    c.bounds = CLIP_bounds();
    c.proj = RLIB_projection();
    c.specular = RLIB_getfloat(RLIB_libstate(RLIB_SPECULAR));
    RenderModel *model = part->model;
    // Unlit masks leave lightCount at 0, so the per-block light loop below does nothing and
    // lightList is not read.
    if (mask & (MASK_LIGHT | MASK_LIGHTS)) {
        c.lights = part->table->lightBuffer.data();
        c.materials = part->table->materialCount;
        c.lightCount = (mask & MASK_LIGHT) ? 1 : model->lightCount;
        c.lightList = model->lights;
    }
    if (!c.positions)
        return 0;
    bool anyInside = false, allInside = true;
    bool runOpen = false;
    int runCopies = 0;
    auto closeRun = [&]() {
        if (!runOpen)
            return;
        // A bit common to all codes puts the run outside, and no bits at all puts it inside. Codes
        // 16 and 20 share 16 and give 0; codes 16 and 32 share nothing but are not clear, and give
        // 1. Without clip codes the run counts as inside.
        int r = (mask & MASK_CLIP) ? (c.runAnd ? 0 : c.runOr ? 1 : 2) : 2;
        anyInside = anyInside || r != 0;
        allInside = allInside && r == 2;
        runOpen = false;
    };
    int sources, outputs;
    const char *why;
    RLIB_walkskin(
        *part->image, part->mesh,
        [&](const SkinBlock &b) {
            // The open run belongs to the previous sub-block, so it is judged before the matrix
            // changes.
            closeRun();
            blend(b, nodes, c.m);
            // Light directions into this sub-block's node space.
            for (int i = 0; i < c.lightCount; i++) {
                // This multiplies by the transpose of the matrix's 3x3 part, which undoes a pure
                // rotation. Turning a few lights once is cheaper than turning every normal.
                const float *l = c.lightList[i]->viewDir;
                for (int k = 0; k < 3; k++)
                    c.local[i][k] = l[0] * c.m.m[3 * k] + l[1] * c.m.m[3 * k + 1] + l[2] * c.m.m[3 * k + 2];
            }
        },
        [&](int src, int out, int copies, int material) {
            // A run is a stretch of vertices in one sub-block with the same number of copies; a
            // change in that number starts a new one.
            if (!runOpen || copies != runCopies) {
                closeRun();
                runOpen = true;
                runCopies = copies;
                // All bits set is the neutral start for the AND, as 0 is for the OR.
                c.runAnd = ~0;
                c.runOr = 0;
            }
            (copies == 1 ? routines->first : routines->copy)(c, src, out, copies, material);
            return true;
        },
        &sources, &outputs, &why);
    // No later block or vertex closes the last run, so it is done here.
    closeRun();
    // A caller's 2 stands, since no codes were made to judge by. Otherwise the part is 0 only if
    // no run reached inside, which includes a part without vertices, and 2 only if all runs were
    // wholly inside.
    int partResult = result == 2 ? 2 : !anyInside ? 0 : allInside ? 2 : 1;
    // The offset counts in 1/32768 of the depth range. It can follow the clip test because the
    // codes do not look at depth.
    std::intptr_t offset = RLIB_libstate(RLIB_DEPTHOFFSET);
    if (offset && partResult) {
        float add = static_cast<float>(offset) * (1.0f / 32768);
        for (int i = 0; i < outputs; i++)
            c.out[i].z += add;
    }
    return partResult;
}

void RLIB_drawgroup(int count, const ClipVertex *vertices, const uint8_t *codes, int indexCount,
                    const uint16_t *indices, const uint32_t *copies, int result)
{
    int t = indexCount / 3;
    if (t <= 0)
        return;
    int mode = RLIB_getoption(12);
    // The other modes read the 32-bit copies, so a group without them falls back to mode 0 and its
    // 16-bit indices.
    if (mode != 0 && !copies)
        mode = 0;
    // Mode 2 hands over whole meshes only, so the step between triangles does not apply there.
    bool bias = RLIB_libstate(RLIB_DEPTHSTEP) != 0 && mode != 2;
    bool inside = result == 2;
    if (mode == 2) {
        KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, 4);
        if (inside && RLIB_getoption(0) && !RLIB_getoption(8)) {
            // The record lives on the stack and its address is good only inside this block. It
            // carries the 16-bit indices, while the other two branches use the 32-bit copies.
            KarvenMeshCommand record{KARVEN_MESHCOMMAND_KIND, KARVEN_MESHCOMMAND_SIZE, vertices,
                                     static_cast<uint16_t>(count), 0, indices, static_cast<uint16_t>(indexCount)};
            KARVEN_setstate(KARVEN_STATE_MESHCOMMAND, reinterpret_cast<std::intptr_t>(&record));
        } else if (inside) {
            KARVEN_drawtrimesh(t, vertices, copies);
        } else {
            CLIP_setindexsize(4);
            CLIP_drawtrimesh(t, vertices, copies, codes);
        }
    } else {
        int width = mode == 0 ? 2 : 4;
        const void *numbers = mode == 0 ? static_cast<const void *>(indices) : static_cast<const void *>(copies);
        // Widens either index table to 32 bits, so that biasedTriangle needs only one form.
        auto index = [&](int k) { return mode == 0 ? static_cast<uint32_t>(indices[k]) : copies[k]; };
        if (inside) {
            KARVEN_setstate(KARVEN_STATE_INDEXWIDTH, width);
            if (!bias)
                KARVEN_drawtrimesh(t, vertices, numbers);
            else
                for (int i = 0; i < t; i++)
                    biasedTriangle(vertices, codes, index(3 * i), index(3 * i + 1), index(3 * i + 2), false);
        } else {
            // The clipper reads its own index size and sets the driver's
            // behind our back: both are put right around its calls.
            CLIP_setindexsize(width);
            if (!bias)
                CLIP_drawtrimesh(t, vertices, numbers, codes);
            else
                for (int i = 0; i < t; i++)
                    biasedTriangle(vertices, codes, index(3 * i), index(3 * i + 1), index(3 * i + 2), true);
            CLIP_setindexsize(4);
        }
    }
    if (RLIB_getoption(9)) {
        KARVEN_flushwindow();
        KARVEN_sync(0);
    }
}

namespace {

// The feature mask of a part draw.
int maskOf(ModelPart *part, int result, const float *uv, const uint32_t *colours)
{
    RenderModel *model = part->model;
    const MeshFrame &f0 = part->frames()[0];
    // A part known to be wholly inside skips the clip tests, and its codes are then not written;
    // RLIB_drawpart passes none on for it.
    int mask = result == 2 ? 0 : MASK_CLIP;
    // The light buffer must hold exactly one block a material, because the routines index it by
    // material without checking its size.
    bool lit = model->lightCount > 0 && f0.normals && part->table && part->table->materialCount > 0 &&
               part->table->lightBuffer.size() == static_cast<std::size_t>(part->table->materialCount) &&
               !RLIB_getoption(16);
    // Light wins over the part's own colours, which are then ignored; the table has no routine
    // that combines them.
    if (lit) {
        mask |= model->lightCount == 1 ? MASK_LIGHT : MASK_LIGHTS;
        if (RLIB_getfloat(RLIB_libstate(RLIB_SPECULAR)) != 0)
            mask |= MASK_SPECULAR;
    } else if (colours) {
        mask |= f0.colourCount == 1 ? MASK_ONECOLOUR : MASK_COLOURS;
    }
    if (uv)
        mask |= MASK_COORDS;
    return mask;
}

// Only the low eight bits count, so a state of 0x100 is still unsorted.
int sortedMode() { return RLIB_libstate(RLIB_SORTED) & 0xFF ? 1 : 0; }

} // namespace

// Transforms, lights and writes a part's vertices; its result.
int RLIB_skinpart(const Matrix34 *nodes, ModelPart *part, int result)
{
    // The routines write outputCount vertices without a bound of their own, so a smaller buffer
    // ends the draw here.
    if (!part->buffer || part->buffer->count < static_cast<int>(part->frames()[0].outputCount))
        return 0;
    RLIB_selectframe(part, sortedMode());
    const MeshFrame &f0 = part->frames()[0];
    const float *uv = nullptr;
    // A part with its own buffer is given neither coordinates nor colours, so the routines leave
    // what that buffer already holds. Otherwise an override comes before the image's own set.
    if (!part->ownBuffer) {
        if (!part->uvOverride.empty()) {
            uv = part->uvOverride.data();
        } else if (f0.uvSets) {
            // The second word of the record is the offset of the coordinates. If either read fails
            // uv stays null, and maskOf then leaves coordinates out.
            const uint32_t *rec = part->image->at<const uint32_t>(f0.uvRecord, 2);
            uv = rec ? part->image->at<const float>(rec[1], 2 * static_cast<std::size_t>(f0.outputCount)) : nullptr;
        }
    }
    const uint32_t *colours = nullptr;
    if (f0.colourCount && !part->ownBuffer)
        colours = part->image->at<const uint32_t>(f0.colours, f0.colourCount);
    // The mask is built from the same two pointers that are passed on, so a coordinate or colour
    // routine is not chosen with a null source.
    int r = RLIB_runskin(part, nodes, result, maskOf(part, result, uv, colours), uv, colours);
    // RLIB_drawpartgroup reads this result, so a part must be skinned before its groups are drawn.
    part->viewResult = r;
    part->viewStamp = rlib.frame;
    if (r == 2)
        part->buffer->fullStamp = rlib.frame;
    return r;
}

void RLIB_drawpartgroup(ModelPart *part, int g)
{
    const GroupRecord &gr = part->groups()[g];
    const uint16_t *idx = part->image->at<const uint16_t>(gr.indices, gr.indexCount);
    // A group without wide copies passes null, which makes RLIB_drawgroup use the 16-bit indices.
    const uint32_t *copies = static_cast<std::size_t>(g) < part->indexCopies.size() && !part->indexCopies[g].empty()
                                 ? part->indexCopies[g].data()
                                 : nullptr;
    RLIB_drawgroup(static_cast<int>(part->frames()[0].outputCount), part->buffer->vertices.data(),
                   part->buffer->codes.data(), static_cast<int>(gr.indexCount), idx, copies, part->viewResult);
}

int RLIB_drawpart(const Matrix34 *nodes, ModelPart *part, int result)
{
    if (!part || !nodes)
        return 0;
    int r = RLIB_skinpart(nodes, part, result);
    if (r == 0)
        return 0;
    const GroupRecord *groups = part->groups();
    for (uint32_t g = 0; g < part->mesh->groupCount; g++) {
        // The group's attributes must be in force before the handle and states are read, and every
        // path through the loop reaches the matching pop.
        RLIB_pushattribs(part->groupSets[g]);
        std::intptr_t handle = RLIB_pendinghandle();
        // An odd texture handle skips the group.
        if (!(handle & 1)) {
            if (RLIB_libstate(RLIB_QUEUE)) {
                const uint16_t *idx = part->image->at<const uint16_t>(groups[g].indices, groups[g].indexCount);
                // The queue records the pending state itself, so nothing is flushed here. A part
                // wholly inside passes no codes, since this pass wrote none and the buffer may
                // hold old ones.
                RLIB_queuetris(part->buffer->vertices.data(), r == 1 ? part->buffer->codes.data() : nullptr,
                               static_cast<int>(part->frames()[0].outputCount),
                               static_cast<int>(groups[g].indexCount / 3), idx);
            } else {
                RLIB_flushstate();
                RLIB_drawpartgroup(part, static_cast<int>(g));
            }
        }
        RLIB_popattribs(part->groupSets[g]);
    }
    return r;
}
