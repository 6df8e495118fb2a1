// Indicators and trails: what the match posts into its indicator queue
// (pass lines, control discs, throw-in marks, stamina bars, the controlled
// player's marks and edge pointers, key hints), the ball and player trails,
// the name labels, the shot power bar and the set-piece aim arrow. Most of
// it is drawn from the pre-draw hooks of scenes 8 (on the ground), 10 (the
// labels) and 12 (screen-space markers), between the 3D models.
#include "render/berindic.h"

#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/texpage.h"
#include "frontend/fer.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/player/control.h"
#include "match/records.h"
#include "netplay/netplay.h"
#include "pc/karven.h"
#include "presentation/camera.h"
#include "presentation/popup.h"
#include "render/ber.h"
#include "render/berhud.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/pads.h"
#include "shell/stepclock.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// The first two are BEFILE rows, read for the sprite shapes and their pages; the other two are
// model files for the aim arrow and its shadow.
constexpr int ROW_INDIC_SHAPES = 19, ROW_INDIC_PAGES = 20, ROW_ARROW = 24, ROW_ARROW_SHADOW = 25;
// One full turn in radians. BER_drawGroundSprite takes its angle in turns, so 0.25 is a right
// angle.
constexpr float TURN = 6.2831853f;

// Name, width and height in pixels of the sprites, by group and entry; the slots are filled in by
// BER_bindIndicatorSprites. Where an indicator kind has sprites, its group has the same number,
// while group 1 is the power bar's. Groups 8 to 10 are empty and must stay as places, or the later
// numbers would shift.
IndicatorGroup sprites[BER_INDICATOR_GROUPS] = {
    {1, {{"fatg", 81, 15}}},
    {3, {{"pwrb", 128, 30}, {"fade", 128, 4}, {"powr", 17, 37}}},
    {4, {{"plyr", 30, 30}, {"back", 30, 30}, {"ofsc", 28, 15}, {"psre", 28, 15}}},
    {2, {{"poss", 30, 30}, {"back", 30, 30}}},
    {2, {{"powr", 17, 37}, {"tac1", 64, 64}}},
    {3, {{"offc", 20, 20}, {"offd", 20, 20}, {"tac1", 50, 50}}},
    {1, {{"injr", 10, 10}}},
    {3, {{"kyaa", 25, 25}, {"kydd", 25, 25}, {"kyww", 25, 25}}},
    {0, {}},
    {0, {}},
    {0, {}},
    {1, {{"thrw", 60, 60}}},
    {1, {{"tac1", 64, 64}}},
};

// Ring buffers of past positions, allocated by initTrail and freed by BER_freeIndicators.
IndicatorTrail ballTrail, playerTrail;

// fraction is the last positive meter over 65000 and may exceed 1. It outlives the meter's return
// to zero, so the bar can fade out at the length it had.
struct PowerBar {
    float fraction;
    float fade; // sixtieths of a second
};
PowerBar powerBar;

// Either model may be null when its file is missing, and the code that uses them tests for that.
struct KickArrow {
    RenderModel *arrow, *shadow;
};
KickArrow kickArrow;

// The power bar's tables: segment centres, shape scales and the shape of
// each segment at each of the 21 levels.
const int kSegmentX[15] = {-46, -40, -33, -26, -19, -12, -6, 0, 6, 11, 16, 22, 28, 33, 38};
// By shape number: 0 hidden, 1 a fifth of full size, 2 full size, 3 half size.
const float kShapeScale[4] = {0.0f, 0.2f, 1.0f, 0.5f};
uint8_t shapeTable[21][15];

// A crest that travels along the bar as the level rises. At level 10 segments 0 to 5 are half
// size, 6 and 7 full, 8 to 10 a fifth, 11 to 13 hidden, and the end segment 14 half size.
void buildShapeTable()
{
    for (int m = 0; m <= 16; m++)
        for (int j = 0; j < 15; j++) {
            int v;
            // Tested first so that the end segment shows at every one of these levels; at level 16
            // the later tests would make it small.
            if (j == 14)
                v = 3;
            else if (j <= m - 5)
                v = 3;
            else if (j == m - 4 || j == m - 3)
                v = 2;
            else if (j >= m - 2 && j <= m)
                v = 1;
            else
                v = 0;
            shapeTable[m][j] = (uint8_t)v;
        }
    // The crest runs off the end: two full segments at 17, one at 18, none at 19. Level 20 is
    // hidden altogether, so between 19 and 20 the whole bar shrinks away.
    for (int j = 0; j < 15; j++) {
        shapeTable[17][j] = j < 13 ? 3 : 2;
        shapeTable[18][j] = j < 14 ? 3 : 2;
        shapeTable[19][j] = 3;
        shapeTable[20][j] = 0;
    }
}

int screenWidth() { return KARVEN_screenwidth(); }
int screenHeight() { return KARVEN_screenheight(); }

// 16.16 fixed point to float: 0x18000 gives 1.5.
float fixedToFloat(int32_t v) { return (float)v * (1.0f / 65536.0f); }
// Takes the integer's bits as a float, for an indicator parameter that carries one, where a cast
// would convert the number instead.
float bitsToFloat(int32_t v)
{
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// The slot's rectangle from its first texel's centre to its last's.
void slotCoordinates(const TexSlot *slot, ClipVertex v[4])
{
    // Without a usable page the whole 0..1 range is kept, which also avoids dividing by a zero
    // page size.
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (slot && slot->page && slot->page->width > 0 && slot->page->height > 0) {
        const float pw = (float)slot->page->width, ph = (float)slot->page->height;
        // Half a texel inside the edges, so that filtering doesn't pull in the neighbours on the
        // page. A slot at u = 64, 32 wide on a 256 page, runs from 64.5/256 to 95.5/256.
        u0 = ((float)slot->u + 0.5f) / pw;
        u1 = ((float)(slot->u + slot->width) - 0.5f) / pw;
        v0 = ((float)slot->v + 0.5f) / ph;
        v1 = ((float)(slot->v + slot->height) - 0.5f) / ph;
    }
    // Clockwise from the slot's top-left corner; callers must give their four vertices in the
    // matching order.
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; k++) {
        v[k].u = uv[k][0];
        v[k].v = uv[k][1];
    }
}

// Projects four world corners and draws them through the clipper.
void drawWorldQuad(const TexSlot *slot, const float corners[4][3], uint32_t colour)
{
    // The callers pass corners already taken through RLIB_transformslot, so the projection is the
    // one step left.
    ClipVertex v[4] = {};
    RLIB_projectvertices(4, &corners[0][0], v);
    for (ClipVertex &k : v)
        k.colour = colour;
    slotCoordinates(slot, v);
    TEXPAGE_bindSlot(const_cast<TexSlot *>(slot));
    RLIB_flushstate();
    CLIP_drawquad(&v[0], &v[1], &v[2], &v[3]);
}

// out must not be a or b, since the inputs are still read after out[0] is written.
void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A vector of length zero is left as it is, not divided by zero.
void normalise(float v[3])
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f)
        for (int i = 0; i < 3; i++)
            v[i] /= l;
}

// No range check: group and e have to be valid. The one entry number that comes from the indicator
// queue, for kind 7, is checked by its caller.
const IndicatorSprite &entry(int group, int e) { return sprites[group].entries[e]; }

// Frees the old points first, so a second set-up doesn't leak them. If the allocation fails, count
// stays 0 and BER_drawTrail draws nothing.
void initTrail(IndicatorTrail &t, int points, int smoothing, uint32_t colour, int group, int scale,
               const char *tag)
{
    MEM_free(t.points);
    t = IndicatorTrail{};
    t.smoothing = smoothing;
    t.colour = colour;
    t.group = group;
    t.heightScale = t.widthScale = scale;
    t.points = static_cast<float *>(MEM_alloc(tag, points * 3 * (int)sizeof(float), 16));
    t.count = t.points ? points : 0;
}

// Null for row -1, which the ground hook also walks and which has no player behind it.
const SceneObject *objectOfRow(int row) { return row >= 0 && row < 22 ? &BER_scene.objects[row] : nullptr; }

// The kit colour of the object's kit record, opaque.
uint32_t kitColourOf(const SceneObject &o)
{
    // A kind outside the kit table falls back to kit 0.
    const int kind = o.kind >= 0 && o.kind < BER_KITS ? o.kind : 0;
    return (BER_kitColour(BER_scene.kits[kind].colourIndex) & 0xFFFFFFu) | 0xFF000000u;
}

// From the indicator's pad number to a colour index, and from that to the colour.
uint32_t padColourOf(int32_t parameter) { return BER_hudColour(BER_padColour(parameter)); }

} // namespace

// ---------------------------------------------------------------- colours

uint32_t BER_hudColour(int index)
{
    static const uint32_t colours[11] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFEAF00u, 0xFF0000AAu,
                                         0xFF007700u, 0xFF85BD00u, 0xFF9B0000u, 0xFFFF7732u,
                                         0xFFA40CD5u, 0xFF77A5EBu, 0xFFA0A0A0u};
    // An index outside the table gives opaque black.
    return index >= 0 && index < 11 ? colours[index] : 0xFF000000u;
}

uint32_t BER_kitColour(int index) { return BER_getKitColour(index); }

// During net play a pad that belongs to another machine gets colour 1, white in BER_hudColour.
// Pads of this machine, and slots without an entry, use their controller colour.
int BER_padColour(int slot)
{
    if (NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0)) {
        const PadNode *node = PADS_getSlotEntry(slot);
        if (node && node->machine != NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0))
            return 1;
    }
    // Without the controller screen's order the pad number picks the colour.
    return BER_getControllerColour(slot);
}

// ---------------------------------------------------------------- sprites

const IndicatorGroup *BER_getIndicatorGroup(int group)
{
    return group >= 0 && group < BER_INDICATOR_GROUPS ? &sprites[group] : nullptr;
}

// Needs the DEFAULT slots to exist already, so BER_initIndicators calls it after the pages and
// shapes are in.
void BER_bindIndicatorSprites()
{
    for (IndicatorGroup &g : sprites)
        for (int e = 0; e < g.count; e++)
            g.entries[e].slot = TEXPAGE_findSlot("DEFAULT", g.entries[e].name);
}

// Width and height are world units. The quad is built square to the line from the point to the
// camera, with its right axis level, so it faces the viewer from anywhere.
void BER_drawBillboard(const TexSlot *slot, const float point[3], float width, float height, uint32_t colour)
{
    Fixed eye[3] = {};
    int heading, pitch, fov, roll;
    CAMERA_getView(eye, &heading, &pitch, &fov, &roll);
    const float camera[3] = {fixedToFloat(eye[0]), fixedToFloat(eye[1]), fixedToFloat(eye[2])};
    const float v[3] = {camera[0] - point[0], camera[1] - point[1], camera[2] - point[2]};
    const float yAxis[3] = {0.0f, 1.0f, 0.0f};
    float right[3], up[3];
    // With the camera along +z from the point, right comes out as (-1, 0, 0) and up as (0, -1, 0):
    // up really points down, and the corner order below goes with that. A camera exactly above or
    // below gives a zero right axis, and the quad shrinks to a point.
    cross(v, yAxis, right);
    normalise(right);
    cross(v, right, up);
    normalise(up);
    // Half sizes, because the corners go out from the centre both ways.
    for (int i = 0; i < 3; i++) {
        right[i] *= width / 2.0f;
        up[i] *= height / 2.0f;
    }
    float corners[4][3];
    for (int i = 0; i < 3; i++) {
        corners[0][i] = point[i] + right[i] + up[i];
        corners[1][i] = point[i] + right[i] - up[i];
        corners[2][i] = point[i] - right[i] - up[i];
        corners[3][i] = point[i] - right[i] + up[i];
    }
    float view[4][3];
    RLIB_transformslot(0, 4, &corners[0][0], &view[0][0]);
    // One corner level with or behind the eye drops the whole billboard.
    for (const auto &c : view)
        if (c[2] <= 0.0f)
            return;
    drawWorldQuad(slot, view, colour);
}

// A flat quad at the point's own height, turned around the point by angle, in turns.
void BER_drawGroundSprite(const TexSlot *slot, const float point[3], float width, float height, uint32_t colour,
                          float angle)
{
    const float a = width / 2.0f, b = height / 2.0f;
    const float local[4][2] = {{-a, b}, {a, b}, {a, -b}, {-a, -b}};
    const float s = std::sin(angle * TURN), c = std::cos(angle * TURN);
    float corners[4][3];
    for (int k = 0; k < 4; k++) {
        float dx = local[k][0], dz = local[k][1];
        if (angle != 0.0f) {
            const float rx = dx * c - dz * s, rz = dx * s + dz * c;
            dx = rx;
            dz = rz;
        }
        corners[k][0] = point[0] + dx;
        corners[k][1] = point[1];
        corners[k][2] = point[2] + dz;
    }
    float view[4][3];
    RLIB_transformslot(0, 4, &corners[0][0], &view[0][0]);
    // Dropped only when all four corners are behind the eye. A large disc partly behind the camera
    // still goes to the clipper, unlike a billboard.
    int behind = 0;
    for (const auto &k : view)
        behind += k[2] <= 0.01f;
    if (behind == 4)
        return;
    drawWorldQuad(slot, view, colour);
}

// Pixel coordinates, drawn directly and not through the clipper. A null slot gives a plain
// coloured rectangle.
void BER_drawScreenQuad(float x, float y, float width, float height, uint32_t colour, const TexSlot *slot)
{
    ClipVertex v[4] = {};
    const float at[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    for (int k = 0; k < 4; k++) {
        v[k].x = at[k][0];
        v[k].y = at[k][1];
        // One depth for the four corners, with rhw its reciprocal, so the picture is mapped
        // without perspective.
        v[k].z = 0.5f;
        v[k].rhw = 2.0f;
        v[k].colour = colour;
    }
    if (slot) {
        slotCoordinates(slot, v);
        TEXPAGE_selectSlot(const_cast<TexSlot *>(slot));
    } else {
        DTEX_settexture(nullptr);
    }
    KARVEN_drawquad(&v[0], &v[1], &v[2], &v[3]);
}

// Stands the sprite on a point 120 units above the object, bottom edge centred there: projected to
// (320, 200), a 30x30 sprite starts at (305, 170). Points behind the camera are skipped.
void BER_drawOverheadSprite(const SceneObject *object, int group, int e, uint32_t colour)
{
    const float p[3] = {object->x, object->y + 120.0f, object->z};
    float s[3];
    RLIB_projectworld(0, 1, p, s);
    if (s[2] <= 0.0f)
        return;
    // The screen test uses the size of the group's first entry, so layers of equal size laid over
    // each other appear and vanish together.
    const IndicatorSprite &sprite = entry(group, e), &first = entry(group, 0);
    const int left = (int)(s[0] - (float)(sprite.width / 2)), top = (int)(s[1] - (float)sprite.height);
    // Only wholly inside the screen.
    if (left > 0 && left + first.width < screenWidth() && top > 0 && top + first.height < screenHeight())
        BER_drawScreenQuad((float)left, (float)top, (float)sprite.width, (float)sprite.height, colour, sprite.slot);
}

// Cuts the segment c-p at a line, keeping the side the normal points to. Whichever end is outside
// moves onto the line; if both ends are on one side, neither moves.
void BER_clipToHalfPlane(float c[2], float p[2], const float line[2], const float normal[2])
{
    const float s1 = (c[0] - line[0]) * normal[0] + (c[1] - line[1]) * normal[1];
    const float s2 = (p[0] - line[0]) * normal[0] + (p[1] - line[1]) * normal[1];
    if ((s1 < 0.0f && s2 < 0.0f) || (s1 > 0.0f && s2 > 0.0f))
        return;
    // Past the test above, equal distances mean both are zero: the segment lies on the line, and
    // the division below would fail.
    if (s1 == s2)
        return;
    // With c at y = 240, p at y = -60 and the line y = 30 facing down the screen, s1 = 210 and s2
    // = -90, so t = 0.7 and p moves to y = 30.
    const float t = s1 / (s1 - s2);
    const float x = c[0] + t * (p[0] - c[0]), y = c[1] + t * (p[1] - c[1]);
    if (s1 < 0.0f) {
        c[0] = x;
        c[1] = y;
    } else {
        p[0] = x;
        p[1] = y;
    }
}

// Points at the object's spot on the ground. The line from the screen's centre to that spot is cut
// at a frame inside the screen edges, and the sprite is drawn, turned, where it ends. A spot
// inside the frame gets the sprite right on it.
void BER_drawEdgePointer(const SceneObject *object, int group, int e, uint32_t colour)
{
    if (object->word292 == 1 || AI_clock.periodKind == PERIOD_SHOOTOUT)
        return;
    const float W = (float)screenWidth(), H = (float)screenHeight();
    float c[2] = {W * 0.5f, H * 0.5f};
    const float world[3] = {object->x, 0.0f, object->z};
    float view[3];
    RLIB_transformslot(0, 1, world, view);
    // Projecting a point behind the camera mirrors it through the centre; flipping x and y
    // beforehand keeps the pointer on the correct side.
    if (view[2] < 0.0f) {
        view[0] = -view[0];
        view[1] = -view[1];
    }
    float projected[3];
    RLIB_projectview(1, view, projected);
    float p[2] = {projected[0], projected[1]};
    // The direction from the spot back to the centre: 0 for a spot straight to the left, half a
    // turn for one to the right. It can be taken before the clipping, which moves p along this
    // same line.
    const float angle = std::atan2(-(p[1] - c[1]), -(p[0] - c[0]));
    const IndicatorSprite &sprite = entry(group, e);
    const float w = (float)sprite.width, h = (float)sprite.height;
    // The frame is inset by a full sprite height at top and bottom and a full width at the sides,
    // so the turned sprite stays on screen.
    const float lines[4][2] = {{0.0f, h}, {w, 0.0f}, {0.0f, H - h}, {W - w, 0.0f}};
    const float normals[4][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    // c starts at the centre, inside the frame, so p is the end that gets moved.
    for (int k = 0; k < 4; k++)
        BER_clipToHalfPlane(c, p, lines[k], normals[k]);
    const float corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    const float s = std::sin(angle), co = std::cos(angle);
    ClipVertex v[4] = {};
    for (int k = 0; k < 4; k++) {
        float dx = corners[k][0], dy = corners[k][1];
        if (angle != 0.0f) {
            const float rx = dx * co - dy * s, ry = dx * s + dy * co;
            dx = rx;
            dy = ry;
        }
        v[k].x = p[0] + dx;
        v[k].y = p[1] + dy;
        v[k].z = 0.000625f;
        v[k].rhw = 0.1f;
        v[k].colour = colour;
    }
    slotCoordinates(sprite.slot, v);
    TEXPAGE_selectSlot(const_cast<TexSlot *>(sprite.slot));
    CLIP_drawquad(&v[0], &v[1], &v[2], &v[3]);
}

// ---------------------------------------------------------------- trails

IndicatorTrail *BER_getTrail(int which) { return which == 0 ? &ballTrail : which == 1 ? &playerTrail : nullptr; }

// Adds the position to the ring and draws the ring from oldest to newest, growing and getting more
// solid. It stores a point on each call, so the trail's length in time depends on how often it is
// called.
void BER_drawTrail(IndicatorTrail *t, const float position[3], int framesLeft, int reference)
{
    if (!t || !t->points || t->count <= 0)
        return;
    float *pts = t->points;
    const int n = t->count;
    // More frames left than last time means a new trail. Filling the ring with the present
    // position keeps it from being joined to where the old one ended.
    if (framesLeft > t->last) {
        for (int i = 0; i < n; i++)
            std::memcpy(pts + 3 * i, position, 3 * sizeof(float));
        t->index = 0;
    }
    t->last = framesLeft;
    // Full until framesLeft drops below reference, then falling evenly: 15 frames left of 30 give
    // 127.
    t->alpha = reference < framesLeft ? 255 : (int)((float)framesLeft / (float)reference * 255.0f);
    // Stores an extra point halfway between the newest one and the new position. Each call then
    // uses two places, so the ball's ten points reach back five calls.
    if (t->smoothing) {
        const float *prev = pts + 3 * ((t->index + n - 1) % n);
        float *at = pts + 3 * t->index;
        for (int k = 0; k < 3; k++)
            at[k] = (prev[k] + position[k]) / 2.0f;
        t->index = (t->index + 1) % n;
    }
    std::memcpy(pts + 3 * t->index, position, 3 * sizeof(float));
    t->index = (t->index + 1) % n;
    // Saved and put back after the loop, because models are drawn after this.
    const std::intptr_t saved = KARVEN_getstate(KARVEN_STATE_DEPTHMODE);
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    const IndicatorSprite &sprite = entry(t->group, 0);
    for (int i = 1; i <= n; i++) {
        const float x = (float)i / (float)n;
        // index now stands on the oldest point. With 12 points and index 3, i = 1 reads point 3
        // and i = 12 reads point 2, the newest.
        const float *p = pts + 3 * ((t->index + i - 1) % n);
        const uint32_t colour = (t->colour & 0xFFFFFFu) | ((uint32_t)(int)(x * (float)t->alpha) << 24);
        BER_drawBillboard(sprite.slot, p, (float)t->widthScale * x, (float)t->heightScale * x, colour);
    }
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, saved);
}

// ---------------------------------------------------------------- the hooks

void BER_drawGroundIndicators(int)
{
    const MatchSceneRecord &s = BER_scene;
    // Despite its name this switch governs everything in the three hooks, the labels and the power
    // bar included.
    if (!s.ballTrailSwitch)
        return;
    // This hook and BER_drawScreenIndicators walk the same queue, so each starts by setting the
    // cursors back.
    AI_resetIndicatorCursors();
    // Row -1 holds indicators without a player; the kinds that need an object skip it.
    for (int row = -1; row < 22; row++) {
        const SceneObject *o = objectOfRow(row);
        while (PitchIndicator *e = AI_nextIndicator(row)) {
            switch (e->kind) {
            case 4: {
                if (!o)
                    break;
                const uint32_t kit = kitColourOf(*o);
                if (s.passIndicatorA) {
                    // The four parameters are the two ends of the line, x then z, in fixed point.
                    const float a[3] = {fixedToFloat(e->params[0]), 0.0f, fixedToFloat(e->params[1])};
                    const float b[3] = {fixedToFloat(e->params[2]), 0.0f, fixedToFloat(e->params[3])};
                    float d[3] = {b[0] - a[0], 0.0f, b[2] - a[2]};
                    const float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
                    // One disc for each whole 150 units, starting at the first end: a line of 1000
                    // gets six, at 0 to 750. A line shorter than 150 gets none, so a direction of
                    // zero length is not used.
                    const int dots = (int)(length * 0.006666667f);
                    normalise(d);
                    for (int i = 0; i < dots; i++) {
                        const float p[3] = {a[0] + d[0] * 150.0f * (float)i, 0.0f, a[2] + d[2] * 150.0f * (float)i};
                        BER_drawGroundSprite(entry(4, 1).slot, p, 100.0f, 100.0f, kit, 0.0f);
                    }
                }
                if (s.passIndicatorB) {
                    // The alpha byte is left out because BER_drawTrail puts in its own.
                    playerTrail.colour = kit & 0xFFFFFFu;
                    const float p[3] = {o->x, o->y + 77.0f, o->z};
                    BER_drawTrail(&playerTrail, p, e->frames, 30);
                }
                break;
            }
            case 5:
                if (o) {
                    const float p[3] = {o->x, 0.0f, o->z};
                    BER_drawGroundSprite(entry(5, 2).slot, p, 50.0f, 50.0f, padColourOf(e->params[0]), 0.0f);
                }
                break;
            case 11: {
                const float p[3] = {fixedToFloat(e->params[0]), 0.0f, fixedToFloat(e->params[1])};
                BER_drawGroundSprite(entry(11, 0).slot, p, 60.0f, 60.0f, 0xFFFFFFFFu, 0.0f);
                break;
            }
            case 12:
                BER_drawTrail(&ballTrail, s.ball, e->frames, 60);
                break;
            default:
                break;
            }
        }
    }
    // A constant 100 is above the reference of 60, so the trail stays fully solid, and it doesn't
    // count as a new trail on each frame because last is then 100 too.
    if (CONFIG_getint("RENDER_BALL_TRAIL") == 1)
        BER_drawTrail(&ballTrail, s.ball, 100, 60);
}

void BER_drawNameLabels(int)
{
    if (!BER_scene.ballTrailSwitch)
        return;
    const float W = (float)screenWidth(), H = (float)screenHeight();
    for (int i = 0; i < BER_OBJECTS; i++) {
        const SceneObject &o = BER_scene.objects[i];
        if (!o.label || !o.present)
            continue;
        const float p[3] = {o.x, o.y, o.z};
        float sp[3];
        RLIB_projectworld(0, 1, p, sp);
        FER_setFont(2);
        const char16_t *text = reinterpret_cast<const char16_t *>(o.name);
        float w = 0, h = 0;
        FER_measureText(text, nullptr, nullptr, &w, &h);
        const float x = sp[0] - w / 2.0f, y = sp[1] + 8.0f;
        // Drawn as long as some part of the label is on the screen.
        if (x < W && x + w > 0.0f && y < H && y + h > 0.0f)
            FER_drawText(text, x, y);
        // The text has bound its font's texture, so both layers are cleared before the scene's
        // drawing goes on.
        RLIB_settexture(0);
        DTEX_settexture(nullptr);
    }
}

// Compares meter values, not sides, so it also holds when both meters are equal, as when both are
// at rest. A machine side of 2 accepts whichever meter the scene carries.
int BER_isPowerBarLocal()
{
    const int side = PADS_getMachineSide(NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0));
    if (side == 2)
        return 1;
    return CONTROL_getPowerMeter(side != 0) == BER_scene.powerMeter;
}

// Blends a segment's size between two neighbouring levels. At fraction 0.525 the level is 10 and a
// half: segment 8 goes from 0.2 at level 10 to 1.0 at level 11, giving 0.6. A segment or fraction
// out of range gives 0.
float BER_powerSegmentScale(float fraction, int j)
{
    if (j < 0 || j >= 15 || !(fraction > 0.0f) || fraction > 1.0f)
        return 0.0f;
    const int m = (int)(fraction * 20.0f);
    const float f = fraction * 20.0f - (float)m;
    float u = kShapeScale[shapeTable[m][j]];
    // Level 20 is the last row, so there is no next one to blend with.
    if (m < 20)
        u = u + (kShapeScale[shapeTable[m + 1][j]] - u) * f;
    return u;
}

// A positive meter sets the length and refills the fade. At zero the bar keeps its last length and
// fades over 64 ticks, with alpha 127 at the halfway mark.
void BER_drawPowerBar()
{
    const float v = (float)BER_scene.powerMeter;
    int alpha;
    if (v / 65000.0f > 0.0f) {
        powerBar.fraction = v / 65000.0f;
        powerBar.fade = 64.0f;
        alpha = 255;
    } else {
        if (powerBar.fade <= 0.0f)
            return;
        powerBar.fade -= (float)STEPCLOCK_getFrameTicks();
        if (powerBar.fade < 0.0f)
            powerBar.fade = 0.0f;
        alpha = (int)(powerBar.fade / 64.0f * 255.0f);
        if (powerBar.fade == 0.0f)
            return;
    }
    const int W = screenWidth(), H = screenHeight();
    const float fraction = powerBar.fraction;
    if (fraction > 0.0f && fraction <= 1.0f) {
        // The line the segments are centred on: higher up when a popup shows, 15 pixels above the
        // radar when that is on, otherwise at 85 percent of the height.
        float base;
        if (POPUP_getCurrent())
            base = (float)H * 0.75f;
        else if (BER_scene.radarSwitch)
            base = BER_getRadarTop() - 15.0f;
        else
            base = (float)(int)((float)H * 0.85f);
        for (int j = 0; j < 15; j++) {
            const float u = BER_powerSegmentScale(fraction, j);
            if (u <= 0.0f)
                continue;
            // The size is cut to whole pixels and centred on the segment's place: at u = 0.5 it is
            // 8x18.
            const int height = (int)(37.0f * u), width = (int)(17.0f * u);
            const float left = (float)(kSegmentX[j] - width / 2 + W / 2);
            const float top = base - (float)(height / 2);
            uint32_t rgb;
            if (j < 8) {
                rgb = 0xFFFFFFu;
            } else if (j < 14) {
                // Segments 8 to 13 go from near white to green: d is 0.125 at 8, giving (230, 252,
                // 230), and 0.75 at 13, giving (100, 232, 100). The last segment is red.
                const float d = 1.0f - (float)(15 - j) * 0.125f;
                rgb = (uint32_t)(255 - (int)(207.0f * d)) << 16 | (uint32_t)(255 - (int)(31.0f * d)) << 8 |
                      (uint32_t)(255 - (int)(207.0f * d));
            } else {
                rgb = 0xD02020u;
            }
            BER_drawScreenQuad(left, top, (float)width, (float)height, rgb | (uint32_t)alpha << 24, entry(1, 2).slot);
        }
    } else if (fraction > 1.0f) {
        // Past full power one red strip replaces the segments. It is 256x4 while the meter is held
        // and shrinks towards the centre with the fade: 128x2 at fade 32.
        const int width = (int)(powerBar.fade / 32.0f * 128.0f), height = (int)(powerBar.fade / 64.0f * 4.0f);
        const float left = (float)((W - width) / 2), top = (float)(int)((float)H * 0.85f - (float)height / 2.0f);
        BER_drawScreenQuad(left, top, (float)width, (float)height, (uint32_t)alpha << 24 | 0xFF4040u,
                           entry(1, 1).slot);
    }
}

void BER_resetPowerBar() { powerBar = PowerBar{}; }

void BER_drawScreenIndicators(int)
{
    const MatchSceneRecord &s = BER_scene;
    if (!s.ballTrailSwitch)
        return;
    const int W = screenWidth(), H = screenHeight();
    AI_resetIndicatorCursors();
    // Starts at 0, unlike the ground hook, so o is never null here.
    for (int row = 0; row < 22; row++) {
        const SceneObject *o = objectOfRow(row);
        while (PitchIndicator *e = AI_nextIndicator(row)) {
            switch (e->kind) {
            case 0: {
                if (!s.powerBarSwitch)
                    break;
                // The parameter holds a float's bits, in percent: 75.0 becomes 0.75.
                const float fraction = bitsToFloat(e->params[0]) * 0.01f;
                // Group 0 has its bar a tenth of the width from the left and the other group as
                // far from the right: at 640 wide they start at 64 and 495.
                const int a = o->group == 0 ? (int)((float)W * 0.1f) : (int)((float)W - (float)W * 0.1f - 81.0f);
                const int g = (int)((float)H * 0.9f);
                BER_drawScreenQuad((float)a, (float)g, 81, 15, BER_hudColour(1), entry(0, 0).slot);
                // The spent part is covered in black from the right, inside a 7 pixel border. At
                // 0.75, t is 17 and the cover runs from a + 57 to a + 74; a full bar needs no
                // cover.
                const int t = (int)((1.0f - fraction) * 68.0f);
                if (t > 0)
                    BER_drawScreenQuad((float)(a + 81 - t - 7), (float)(g + 4), (float)t, 7, BER_hudColour(0),
                                       nullptr);
                FER_setFont(1);
                FER_setColour(0);
                const char16_t *label = reinterpret_cast<const char16_t *>(o->name);
                float w = 0, h = 0;
                FER_measureText(label, nullptr, nullptr, &w, &h);
                // The name lines up with the bar's outer end text-wise: right-aligned to it for
                // group 0, left-aligned for the other.
                if (w > 0 && h > 0)
                    FER_drawText(label, o->group == 0 ? (float)(a + 81) - w : (float)a, (float)(g + 20));
                break;
            }
            case 2:
                // The white layer goes first and the pad's colour over it, for the overhead mark
                // and the edge pointer alike.
                BER_drawOverheadSprite(o, 2, 0, BER_hudColour(1));
                BER_drawOverheadSprite(o, 2, 1, padColourOf(e->params[0]));
                BER_drawEdgePointer(o, 2, 2, BER_hudColour(1));
                BER_drawEdgePointer(o, 2, 3, padColourOf(e->params[0]));
                break;
            case 3:
                BER_drawOverheadSprite(o, 3, 0, BER_hudColour(1));
                BER_drawOverheadSprite(o, 3, 1, padColourOf(e->params[0]));
                break;
            case 5:
                // The disc for this kind is drawn by the ground hook; this adds the pointer on the
                // screen.
                BER_drawEdgePointer(o, 5, 0, padColourOf(e->params[0]));
                BER_drawEdgePointer(o, 5, 1, 0xFFFFFFFFu);
                break;
            case 6:
                BER_drawOverheadSprite(o, 6, 0, 0xFFFFFFFFu);
                break;
            case 7: {
                // Comes from the queue, so it is checked against the group's count before it picks
                // an entry.
                const int k = e->params[0];
                if (k >= 0 && k < sprites[7].count)
                    BER_drawOverheadSprite(o, 7, k, BER_hudColour(7));
                break;
            }
            default:
                break;
            }
        }
    }
    if (BER_isPowerBarLocal())
        BER_drawPowerBar();
}

// ---------------------------------------------------------------- build and free

void BER_initIndicators()
{
    // The power bar reads this table, so it is filled before the hooks are set.
    buildShapeTable();
    const int scenes[3] = {8, 10, 12};
    const RlibSceneCallback hooks[3] = {BER_drawGroundIndicators, BER_drawNameLabels, BER_drawScreenIndicators};
    for (int k = 0; k < 3; k++) {
        RLIB_setscenecallback(scenes[k], hooks[k], 0);
        if (AttribSet *a = RLIB_sceneattribs(RLIB_getscene(scenes[k]))) {
            RLIB_attrib(a, 1010, 2);
            RLIB_attrib(a, 1040, 7);
            RLIB_attrib(a, 1002, 0);
        }
    }
    // The order matters: pages first, then the shapes placed on them, then the lookup of the
    // sprites by name.
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_INDIC_PAGES);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
    if (const void *shapes = BEFILE_getData(ROW_INDIC_SHAPES))
        TEXPAGE_assignShapes(shapes);
    BER_bindIndicatorSprites();
    initTrail(ballTrail, 10, 1, 0xEF7F19u, 12, 30, "ball trail pos");
    // Colour 0 is a placeholder, as the ground hook sets the kit's colour before each draw.
    initTrail(playerTrail, 12, 0, 0, 4, 40, "player trail pos");
    powerBar = PowerBar{};
}

void BER_freeIndicators()
{
    MEM_free(ballTrail.points);
    MEM_free(playerTrail.points);
    // Clears the freed pointers and the counts, so a later BER_drawTrail returns at once.
    ballTrail = IndicatorTrail{};
    playerTrail = IndicatorTrail{};
}

// ---------------------------------------------------------------- the aim arrow

void BER_initKickArrow()
{
    kickArrow = KickArrow{};
    if (void *root = BER_getModelFile(ROW_ARROW)) {
        kickArrow.arrow = RLIB_addmodel(root, "", 11, 0, 0, 0);
        if (kickArrow.arrow) {
            if (PartGroup *parts = RLIB_addparts(root, "", kickArrow.arrow, 0, 0))
                RLIB_setgroupcolour(parts, 0x88FFFFFFu);
            TEXPAGE_bindMaterial(kickArrow.arrow, "arro", TEXPAGE_findSlot("DEFAULT", "arro"));
        }
    }
    if (void *root = BER_getModelFile(ROW_ARROW_SHADOW)) {
        kickArrow.shadow = RLIB_addmodel(root, "", 9, 0, 0, 0);
        if (kickArrow.shadow)
            if (PartGroup *parts = RLIB_addparts(root, "", kickArrow.shadow, 0, 0))
                RLIB_setgroupcolour(parts, 0x40000000u);
    }
    if (AttribSet *a = RLIB_sceneattribs(RLIB_getscene(11))) {
        RLIB_attrib(a, 1056, 0);
        RLIB_attrib(a, 1010, 2);
    }
    // Hidden until BER_updateKickArrow finds the marker switched on.
    if (kickArrow.arrow)
        RLIB_showmodel(kickArrow.arrow, 0);
    if (kickArrow.shadow)
        RLIB_showmodel(kickArrow.shadow, 0);
}

// A heading counts 1024 to the turn. It is moved by half a turn towards zero, scaled to radians
// and turned on by a quarter: 0 gives -pi/2, 256 gives 0 and 512 gives pi/2.
float BER_kickArrowYaw(float heading)
{
    return (heading < 0.0f ? heading + 512.0f : heading - 512.0f) * (1.0f / 512.0f) * 3.14159265f + 1.5707963f;
}

void BER_updateKickArrow()
{
    const MatchSceneRecord &s = BER_scene;
    const bool on = s.markerSwitch != 0;
    // Runs before the early return, so switching the marker off also hides the models.
    for (RenderModel *m : {kickArrow.arrow, kickArrow.shadow})
        if (m)
            RLIB_showmodel(m, on ? 1 : 0);
    if (!on)
        return;
    const float *aim = s.marker; // position, heading, elevation, six bend angles
    const float yaw = BER_kickArrowYaw(aim[BER_MARKER_HEADING]);
    // Copied by value at once, so the next RLIB_makematrix call can't change it.
    const Matrix34 shadow = *RLIB_makematrix(0.0f, yaw, 0.0f, aim[0], aim[1], aim[2]);
    const Matrix34 tilt = *RLIB_makematrix(0.0f, 0.0f, aim[BER_MARKER_ELEVATION], 0.0f, 0.0f, 0.0f);
    // The tilt is applied first and then the shadow's turn and place, so the arrow rises from the
    // same spot while its shadow stays level.
    const Matrix34 arrow = *RLIB_mulmatrix(&tilt, &shadow);
    if (kickArrow.arrow)
        RLIB_setmodelmatrix(kickArrow.arrow, 0, &arrow);
    if (kickArrow.shadow)
        RLIB_setmodelmatrix(kickArrow.shadow, 0, &shadow);
    // Node 1 takes the first bend angle and node 5 the fifth. Both models get the same bends, so
    // the shadow keeps the arrow's curve.
    for (int node = 1; node <= 5; node++) {
        const float bend = aim[BER_MARKER_BENDS + node - 1];
        for (RenderModel *m : {kickArrow.arrow, kickArrow.shadow})
            if (m)
                RLIB_setmodelrotation(m, node, 0.0f, bend, 0.0f);
    }
}
