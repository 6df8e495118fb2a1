// The white lines of the pitch: 161 points in 13 polylines built from the
// pitch measures, drawn before the models of scene 4. Near segments are
// ground quads between the line's two edges; far segments are screen
// strips whose width follows depth and viewing angle, so distant lines
// stay visible and even. The colour fades from the near to the far line
// colour of the render parameters with depth.
#include "cmn/clip.h"
#include "cmn/texpage.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float LINE_WIDTH = 15.0f;
// Length of line that takes one repeat of the texture: a segment 100 long runs v from 0 to 2.5.
constexpr float REPEAT = 40.0f;
constexpr float NEAR_LIMIT = 1000.0f;
// In pixels to each side, so a far strip is never thinner than two pixels.
constexpr float MIN_HALF_WIDTH = 1.0f;
constexpr float FADE_DEPTH = 7000.0f;
// This is 1/16000: a view depth of 1000 becomes 0.0625, and 16000 becomes 1.
constexpr float DEPTH_SCALE = 0.0000625f;
constexpr float PI = 3.14159265358979f;
constexpr int ROW_SHAPES = 48, ROW_PAGES = 49;

// Index of a strip in Lines::points; addPoint fills its table in the same order.
enum { CENTRE = 0, INNER = 1, OUTER = 2 };

struct Polyline {
    int first, count;
};

// The geometry is written by BER_buildPitchLines and read by each draw. A point has the same index
// in all three strips, and a polyline is a run of consecutive indices, so one index pair names a
// segment in every strip and its length too.
struct Lines {
    float points[3][BER_LINE_POINTS][3];
    Polyline polylines[BER_LINE_POLYLINES];
    int polylineCount;
    // The last point of a polyline starts no segment, and its entry is not used.
    float lengths[BER_LINE_POINTS]; // segment from point i to i + 1
    float nearColour[3], farColour[3];
    // Nonzero makes the next draw fetch the line colours again.
    int colourFlag;
    TexSlot *slot;
    int pointCount;
};
Lines lines;

// The arguments come as centre, outer, inner, while the strips are stored as centre, inner, outer;
// the table below does the swap. Each call uses up one index, and the total must stay within
// BER_LINE_POINTS.
void addPoint(float x, float z, float ox, float oz, float ix, float iz)
{
    const int i = lines.pointCount++;
    const float c[3][2] = {{x, z}, {ix, iz}, {ox, oz}};
    for (int s = 0; s < 3; s++) {
        lines.points[s][i][0] = c[s][0];
        lines.points[s][i][1] = 0.0f;
        lines.points[s][i][2] = c[s][1];
    }
}

// Must be paired with endPolyline, which derives the count from the points added in between and
// only then moves on to the next polyline.
void beginPolyline()
{
    lines.polylines[lines.polylineCount].first = lines.pointCount;
}

void endPolyline()
{
    Polyline &p = lines.polylines[lines.polylineCount++];
    p.count = lines.pointCount - p.first;
}

// An arc about (cx, cz) of radius r: count points from angle a0 in steps.
void arc(float cx, float cz, float r, float a0, float step, int count)
{
    const float b = 0.3f * LINE_WIDTH;
    beginPolyline();
    for (int k = 0; k < count; k++) {
        // Angle 0 points to +z and grows towards +x, since x takes the sine and z the cosine.
        const float a = a0 + step * (float)k, s = std::sin(a), c = std::cos(a);
        addPoint(cx + r * s, cz + r * c, cx + (r + b) * s, cz + (r + b) * c, cx + (r - b) * s, cz + (r - b) * c);
    }
    endPolyline();
}

// An area in front of the goal line at z sign sz (1 or -1): half width w,
// depth d.
void area(float hl, float w, float d, float sz)
{
    // With the line width of 15 this is 4.5, the distance of each edge from the centre strip.
    const float b = 0.3f * LINE_WIDTH;
    beginPolyline();
    addPoint(w, sz * hl, w + b, sz * hl, w - b, sz * hl);
    // The outer edge lies b deeper into the pitch and b further out, the inner edge b less on both
    // axes, so the two strips meet cleanly at the corner. No side is added on the goal line, which
    // the boundary already covers.
    addPoint(w, sz * (hl - d), w + b, sz * (hl - d - b), w - b, sz * (hl - d + b));
    addPoint(-w, sz * (hl - d), -w - b, sz * (hl - d - b), -w + b, sz * (hl - d + b));
    addPoint(-w, sz * hl, -w - b, sz * hl, -w + b, sz * hl);
    endPolyline();
}

// Clamped to 0..1: depth 3500 gives 0.5, depths behind the viewer give 0, and beyond 7000 the far
// colour holds.
float fade(float z)
{
    float f = z / FADE_DEPTH;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

uint32_t colourAt(float z)
{
    const float f = fade(z);
    uint32_t c = 0xFF000000u;
    for (int i = 0; i < 3; i++) {
        const float v = lines.nearColour[i] + (lines.farColour[i] - lines.nearColour[i]) * f;
        int n = (int)std::lround(v);
        n = n < 0 ? 0 : n > 255 ? 255 : n;
        // Channel 0 goes to bits 16 to 23, channel 1 to bits 8 to 15 and channel 2 to the lowest
        // byte. A channel of 200 near and 100 far is 150 at depth 3500.
        c |= (uint32_t)n << (16 - 8 * i);
    }
    return c;
}

// Grades both packed colours once and keeps them as floats for colourAt to blend. Clearing the
// flag spares later draws this work until it is set again.
void takeColours()
{
    const uint32_t *params = BER_getRenderParams();
    const uint32_t n = BER_gradeColour(params[BER_PARAM_NEAR_LINES]);
    const uint32_t f = BER_gradeColour(params[BER_PARAM_FAR_LINES]);
    for (int i = 0; i < 3; i++) {
        lines.nearColour[i] = (float)((n >> (16 - 8 * i)) & 255);
        lines.farColour[i] = (float)((f >> (16 - 8 * i)) & 255);
    }
    lines.colourFlag = 0;
}

void vertex(ClipVertex &v, const float screen[2], float z, float u, float vv, uint32_t colour)
{
    v.x = screen[0];
    v.y = screen[1];
    v.z = z * DEPTH_SCALE;
    // Divides by the view depth, which therefore must not be 0.
    v.rhw = 1.0f / z;
    v.colour = colour;
    v.specular = 0;
    v.u = u;
    v.v = vv;
}

void drawNear(int a, int b, float va, float vb)
{
    float world[4][3], view[4][3];
    // The corners run round the quad: inner a, outer a, outer b, inner b. Another order would
    // cross its sides.
    std::memcpy(world[0], lines.points[INNER][a], sizeof world[0]);
    std::memcpy(world[1], lines.points[OUTER][a], sizeof world[1]);
    std::memcpy(world[2], lines.points[OUTER][b], sizeof world[2]);
    std::memcpy(world[3], lines.points[INNER][b], sizeof world[3]);
    RLIB_transformslot(0, 4, &world[0][0], &view[0][0]);
    ClipVertex q[4];
    // With detail word 16 off, the whole segment takes the colour of its end a and does not fade
    // along its length.
    const bool perEnd = BER_getDetail(16) != 0;
    // The two edges can differ in depth, so an end is coloured by their mean.
    const float za = (view[0][2] + view[1][2]) * 0.5f;
    const float zb = (view[2][2] + view[3][2]) * 0.5f;
    const uint32_t ca = colourAt(za), cb = perEnd ? colourAt(zb) : ca;
    for (int i = 0; i < 4; i++) {
        float p[4];
        RLIB_perspective(view[i], p, 1);
        const bool endA = i < 2;
        const float u = i == 0 || i == 3 ? 0.0f : 1.0f;
        vertex(q[i], p, view[i][2], u, endA ? va : vb, endA ? ca : cb);
    }
    CLIP_drawquad(&q[0], &q[1], &q[2], &q[3]);
}

// The end a of a view-space segment moved along it to depth `plane`; v
// follows.
void cutAt(float *a, const float *b, float *va, float vb, float plane)
{
    // The ends must differ in depth, which holds when they lie on opposite sides of the plane.
    // From depth -3 to 5 with the plane at 1, t is 4 / 8 = 0.5, and v moves halfway as well.
    const float t = (plane - a[2]) / (b[2] - a[2]);
    for (int i = 0; i < 3; i++)
        a[i] += (b[i] - a[i]) * t;
    // Set outright, so that rounding cannot leave the end just short of the plane.
    a[2] = plane;
    *va += (vb - *va) * t;
}

// Cuts the segment at a side plane x cotX = +-z (view space).
void clipSide(float *a, float *b, float *va, float *vb)
{
    const float k = RLIB_projection()->cotX;
    for (int side = -1; side <= 1; side += 2) {
        // A positive value means that the end lies outside this side plane. The second pass works
        // on the ends as the first one left them.
        const float da = a[0] * k * (float)side - a[2], db = b[0] * k * (float)side - b[2];
        if (da > 0 && db > 0)
            return;
        if (da > 0 || db > 0) {
            float *out = da > 0 ? a : b;
            float *vout = da > 0 ? va : vb;
            const float *in = da > 0 ? b : a;
            const float vin = da > 0 ? *vb : *va;
            // The share of the way from the outer end to the plane: distances 2 and -6 give 2 / 8
            // = 0.25. As just one end is outside, the divisor is above zero.
            const float t = (da > 0 ? da : db) / ((da > 0 ? da : db) - (da > 0 ? db : da));
            for (int i = 0; i < 3; i++)
                out[i] += (in[i] - out[i]) * t;
            *vout += (vin - *vout) * t;
        }
    }
}

float stripWidth(float z, float sinT)
{
    const float w = (float)KARVEN_screenwidth();
    // Camera height over depth stands for how steeply the ground is seen; 1 is the cap.
    float h = BER_scene.camera[1] / z;
    if (h > 1.0f)
        h = 1.0f;
    // An upright line on screen keeps the full projected width, a level one is flattened by h. On
    // a screen 800 wide, at depth 6000 with camera height 600, that is 2 pixels upright and 0.2
    // level, which drawFar then raises to its minimum.
    return w * LINE_WIDTH / z * (h + std::fabs(sinT) * (1.0f - h));
}

// Works on the centre strip alone and makes the width on screen. The cut at depth 1 has to precede
// the projection, and the side cut needs the projected ends to know whether it applies.
void drawFar(int a, int b, float va, float vb)
{
    float pa[3], pb[3];
    RLIB_transformslot(0, 1, lines.points[CENTRE][a], pa);
    RLIB_transformslot(0, 1, lines.points[CENTRE][b], pb);
    if (!BER_cutLineSegment(pa, pb, &va, &vb))
        return;
    float sa[3], sb[3];
    RLIB_perspective(pa, sa, 0);
    RLIB_perspective(pb, sb, 0);
    const float w = (float)KARVEN_screenwidth(), h = (float)KARVEN_screenheight();
    auto code = [w, h](const float *s) {
        return (s[0] < 0 ? 1 : 0) | (s[0] > w ? 2 : 0) | (s[1] < 0 ? 4 : 0) | (s[1] > h ? 8 : 0);
    };
    // A shared bit means that both ends are beyond the same screen edge, so nothing can show.
    // Codes 1 and 5 are dropped, while 1 and 2 may cross the screen and go on.
    if (code(sa) & code(sb))
        return;
    // Only the left and right bits call for a cut; a line past the top or bottom goes on uncut.
    // The ends have moved in view space, so they are projected again.
    if ((code(sa) | code(sb)) & 3) {
        clipSide(pa, pb, &va, &vb);
        RLIB_perspective(pa, sa, 0);
        RLIB_perspective(pb, sb, 0);
    }
    // A segment under one pixel both ways is left out.
    const float dx = sb[0] - sa[0], dy = sb[1] - sa[1];
    if (std::fabs(dx) < 1.0f && std::fabs(dy) < 1.0f)
        return;
    const float sinT = std::sin(std::atan2(dy, dx));
    float ha = stripWidth(pa[2], sinT) * 0.5f, hb = stripWidth(pb[2], sinT) * 0.5f;
    ha = ha < MIN_HALF_WIDTH ? MIN_HALF_WIDTH : ha;
    hb = hb < MIN_HALF_WIDTH ? MIN_HALF_WIDTH : hb;
    // True for the steeper lines, which are widened sideways; the others are widened up and down.
    // The strip ends are thus cut along a screen axis, not square to the line.
    const bool alongX = std::fabs(dy) > std::fabs(dx);
    // Taken from the depths after cutting, so the fade matches what is drawn.
    const uint32_t ca = colourAt(pa[2]), cb = colourAt(pb[2]);
    ClipVertex q[4];
    const float ends[4][2] = {
        {sa[0] - (alongX ? ha : 0), sa[1] - (alongX ? 0 : ha)},
        {sa[0] + (alongX ? ha : 0), sa[1] + (alongX ? 0 : ha)},
        {sb[0] + (alongX ? hb : 0), sb[1] + (alongX ? 0 : hb)},
        {sb[0] - (alongX ? hb : 0), sb[1] - (alongX ? 0 : hb)},
    };
    vertex(q[0], ends[0], pa[2], 0.0f, va, ca);
    vertex(q[1], ends[1], pa[2], 1.0f, va, ca);
    vertex(q[2], ends[2], pb[2], 1.0f, vb, cb);
    vertex(q[3], ends[3], pb[2], 0.0f, vb, cb);
    CLIP_drawquad(&q[0], &q[1], &q[2], &q[3]);
}

} // namespace

// Starts from empty counts, so it can be run again for other pitch measures. The arcs must be
// added before the straight lines, because the draw tells them apart by the index of their first
// point.
void BER_buildPitchLines()
{
    std::memset(&lines.points, 0, sizeof lines.points);
    lines.pointCount = 0;
    lines.polylineCount = 0;
    const float *lm = BER_scene.landmarks;
    // Halves, because the pitch is centred on the origin.
    const float hw = lm[BER_LM_WIDTH] / 2, hl = lm[BER_LM_LENGTH] / 2;
    const float pw = lm[BER_LM_BOX_WIDTH] / 2, pd = lm[BER_LM_BOX_DEPTH];
    const float gw = lm[BER_LM_GOALAREA_WIDTH] / 2, gd = lm[BER_LM_GOALAREA_DEPTH];
    const float r = lm[BER_LM_CIRCLE_RADIUS], corner = lm[BER_LM_CORNER_RADIUS];
    const float spot = hl - lm[BER_LM_SPOT_DISTANCE] + 4.0f;
    const float b = 0.3f * LINE_WIDTH;
    // Arcs: the centre circle, the two penalty arcs, the corner arcs (each
    // quarter turned into the pitch).
    arc(0, 0, r, 0, 2 * PI / 64, 65);
    beginPolyline();
    for (int k = 0; k < 21; k++) {
        // Twenty steps run from about 127.6 to 232.5 degrees, centred on 180, where the cosine is
        // -1: the arc bulges from the spot towards the middle of the pitch.
        const float a = 2.2270401f + (float)k * 0.0915425f, s = std::sin(a), c = std::cos(a);
        addPoint(r * s, spot + r * c, (r + b) * s, spot + (r + b) * c, (r - b) * s, spot + (r - b) * c);
    }
    endPolyline();
    beginPolyline();
    for (int k = 0; k < 21; k++) {
        const float a = 2.2270401f + (float)k * 0.0915425f, s = std::sin(a), c = std::cos(a);
        // The same arc with z negated as a whole, for the other end.
        addPoint(r * s, -(spot + r * c), (r + b) * s, -(spot + (r + b) * c), (r - b) * s, -(spot + (r - b) * c));
    }
    endPolyline();
    // The order matters: corner k starts at k * 90 degrees. Corner 0 at (-hw, -hl) sweeps 0 to 90
    // degrees, towards +x and +z, which is into the pitch. Seven points in steps of 15 degrees
    // make the quarter.
    const float corners[4][2] = {{-hw, -hl}, {-hw, hl}, {hw, hl}, {hw, -hl}};
    for (int k = 0; k < 4; k++)
        arc(corners[k][0], corners[k][1], corner, (float)k * PI / 2, PI / 12, 7);
    // Straight lines: the boundary, the areas at +z, then at -z, the
    // halfway line.
    beginPolyline();
    addPoint(hw, hl, hw + b, hl + b, hw - b, hl - b);
    // The long sides are split at the halfway line, giving shorter segments for the choice between
    // near and far drawing.
    addPoint(hw, 0, hw + b, 0, hw - b, 0);
    addPoint(hw, -hl, hw + b, -hl - b, hw - b, -hl + b);
    addPoint(-hw, -hl, -hw - b, -hl - b, -hw + b, -hl + b);
    addPoint(-hw, 0, -hw - b, 0, -hw + b, 0);
    addPoint(-hw, hl, -hw - b, hl + b, -hw + b, hl - b);
    // Repeats the first point to close the loop.
    addPoint(hw, hl, hw + b, hl + b, hw - b, hl - b);
    endPolyline();
    area(hl, pw, pd, 1);
    area(hl, gw, gd, 1);
    area(hl, pw, pd, -1);
    area(hl, gw, gd, -1);
    beginPolyline();
    // This line runs along x, so its two edges differ in z instead.
    addPoint(hw, 0, hw, -b, hw, b);
    addPoint(0, 0, 0, -b, 0, b);
    addPoint(-hw, 0, -hw, -b, -hw, b);
    endPolyline();
    // Segment lengths of the centre strip.
    for (int p = 0; p < lines.polylineCount; p++) {
        const Polyline &pl = lines.polylines[p];
        for (int i = pl.first; i + 1 < pl.first + pl.count; i++) {
            const float *a = lines.points[CENTRE][i], *c = lines.points[CENTRE][i + 1];
            // Height is left out, as all points lie at y 0.
            lines.lengths[i] = std::hypot(c[0] - a[0], c[2] - a[2]);
        }
    }
}

// Expects the landmarks and the detail words to be set already: the first shape the lines, and
// word 15 decides on one attribute here and is not looked at again by the draw.
void BER_initPitchLines()
{
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_PAGES);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
    const void *shapes = BEFILE_getData(ROW_SHAPES);
    if (shapes)
        TEXPAGE_assignShapes(shapes);
    // Looked up after the pages and shapes have been taken in; a null slot makes the draw use
    // texture 0.
    lines.slot = TEXPAGE_findSlot("DEFAULT", "line");
    BER_buildPitchLines();
    // Leaves the colours to the first draw, which reads the render parameters as they are then.
    lines.colourFlag = 1;
    AttribSet *s = RLIB_sceneattribs(RLIB_getscene(4));
    RLIB_attrib(s, 1004, 0);
    RLIB_attrib(s, 1008, 0);
    RLIB_attrib(s, 1010, 2);
    RLIB_attrib(s, 1006, 1);
    RLIB_attrib(s, 1013, 1);
    if (BER_getDetail(15))
        RLIB_attrib(s, 1009, 1);
    RLIB_attrib(s, 1040, 7);
    RLIB_attrib(s, 1002, 0);
    RLIB_setscenecallback(4, BER_drawPitchLines, 0);
}

void BER_drawPitchLines(int)
{
    if (lines.colourFlag)
        takeColours();
    // The scene's states first, then the line texture over them.
    RLIB_flushstate();
    RLIB_settexture(lines.slot && lines.slot->page ? reinterpret_cast<std::intptr_t>(lines.slot->page->texture) : 0);
    // Centre points only, used for their depths in choosing a path; drawNear and drawFar transform
    // their own points. Being static, the buffer is shared by all calls.
    static float view[BER_LINE_POINTS][3];
    RLIB_transformslot(0, lines.pointCount, &lines.points[CENTRE][0][0], &view[0][0]);
    for (int p = 0; p < lines.polylineCount; p++) {
        const Polyline &pl = lines.polylines[p];
        const bool isArc = pl.first < BER_LINE_ARC_POINTS;
        for (int i = pl.first; i + 1 < pl.first + pl.count; i++) {
            const float z1 = view[i][2], z2 = view[i + 1][2];
            bool nearPath;
            if (isArc) {
                // An arc segment goes by the nearest end in front of the viewer. With depths -50
                // and 1200, d is 1200 and the far path is taken.
                float d = 0;
                if (z1 > 0 && z2 > 0)
                    d = z1 < z2 ? z1 : z2;
                else if (z1 > 0 || z2 > 0)
                    d = z1 > 0 ? z1 : z2;
                nearPath = (z1 > 0 || z2 > 0) && d < NEAR_LIMIT;
            } else {
                // A straight segment goes by the end closest to depth 0 on either side, so -50 and
                // 1200 take the near path. With both ends behind the viewer the far path is
                // chosen, and its depth cut drops the segment.
                const float r1 = std::round(z1), r2 = std::round(z2);
                const float d = std::fabs(r1) < std::fabs(r2) ? r1 : r2;
                nearPath = (z1 > 0 || z2 > 0) && std::fabs(d) < NEAR_LIMIT;
            }
            // The texture starts afresh at 0 on each segment.
            const float v2 = lines.lengths[i] / REPEAT;
            if (nearPath)
                drawNear(i, i + 1, 0.0f, v2);
            else
                drawFar(i, i + 1, 0.0f, v2);
        }
    }
}

// Strip 0 is the centre, 1 the inner and 2 the outer edge; anything out of range gives null.
const float *BER_getLinePoint(int strip, int i)
{
    if (strip < 0 || strip > 2 || i < 0 || i >= BER_LINE_POINTS)
        return nullptr;
    return lines.points[strip][i];
}

// Blends the colours last taken, so they must have been fetched by a draw or by
// BER_takeLineColours.
uint32_t BER_lineColourAt(float z)
{
    return colourAt(z);
}

// Fetches the colours at once, whatever the flag says, and clears it.
void BER_takeLineColours()
{
    takeColours();
}

// Returns 0 and leaves the segment untouched when both ends are nearer than depth 1. Otherwise at
// most one end moves, its texture coordinate with it, and both depths are at least 1, so the
// projection can divide by them.
int BER_cutLineSegment(float *a, float *b, float *va, float *vb)
{
    if (a[2] < 1.0f && b[2] < 1.0f)
        return 0;
    if (a[2] < 1.0f)
        cutAt(a, b, va, *vb, 1.0f);
    else if (b[2] < 1.0f)
        cutAt(b, a, vb, *va, 1.0f);
    return 1;
}
