// Tournament tree: columns of bracket boxes with eased scrolling.
#include "frontend/widgets/fetree.h"

#include "cmn/print.h"
#include "cmn/wstr.h"
#include "frontend/feres.h"
#include "frontend/fer.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "pc/timer.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t KEY_UP = 0x04000000u, KEY_DOWN = 0x08000000u, KEY_RIGHT = 0x10000000u, KEY_LEFT = 0x20000000u;
constexpr uint32_t END1_COLOUR = 0xFFC0C000u, END2_COLOUR = 0xFF0000C0u, BOX_COLOUR = 0xFF000000u;
// A highlighted half (the user's team) is filled in gold under its black
// outline: its name and scores, drawn after it in their own colours, stay
// readable on it.
constexpr uint32_t HILITE_COLOUR = 0xFFFAB700u;
constexpr int EFFECT_MOVE = 4, EFFECT_BUMP = 6, EFFECT_PRIORITY = 2;
// Control values for FEUTIL_bezier, whose result scales the distance an axis has to travel.
constexpr float CURVE[4] = {0.0f, 0.7f, 0.9f, 1.0f};
constexpr float TICK_STEP = 0.05f; // an animation lasts 20 timer ticks

// The scroll animation shared by every tree.
struct Axis {
    int running;
    float start, target, diff;
    unsigned startTick;
};
// Axis 0 is the column scroll (x) and axis 1 the row scroll (y). FEMSG_INIT of a tree zeroes both.
struct Anim {
    Axis axis[2];
} g_anim;

FETreeObject *asTree(FEObject *o)
{
    return o && o->type == FEOBJ_TYPE_TREE ? reinterpret_cast<FETreeObject *>(o) : nullptr;
}

int roundi(float v) { return (int)std::lround(v); }
// Rounds toward minus infinity where plain division rounds toward zero: floorDiv(-5, 4) is -((5 +
// 3) / 4) = -2, so roundDown(-5, 4) gives -8. A divisor of zero or less gives 0.
int floorDiv(int a, int b) { return b <= 0 ? 0 : (a >= 0 ? a / b : -((-a + b - 1) / b)); }
int roundDown(int v, int r) { return floorDiv(v, r) * r; }

// Distance from one column to the next, gap included: a cell 128 wide with a gap of 64 gives 192.
// Drawing, clamping and key steps share it, so they stay in step.
float pitchX(const FETreeObject *t) { return t->cellW + t->columnGap; }
float pitchY(const FETreeObject *t) { return t->cellH + t->rowGap; }

// Returns null for a negative index or one past the last column; clampY relies on this.
const FETreeGroup *groupAt(const FETreeObject *t, int index)
{
    if (index < 0)
        return nullptr;
    const FETreeGroup *g = t->first;
    for (int i = 0; g && i < index; i++)
        g = g->next;
    return g;
}

float clampX(const FETreeObject *t, float x)
{
    const float pitch = pitchX(t);
    const int p = roundi(pitch);
    if (p <= 0)
        return 0;
    // The integer division drops a partial column, so the right limit is a whole number of
    // pitches. With cellW 128, pitch 192, viewW 1152 and width 400 it is 879 / 192 = 4 columns, or
    // 768.
    const float maxX = (float)(p * (roundi(t->cellW + t->viewW - t->common.width - 1) / p));
    float minX = 0;
    if (!(t->treeFlags & FETREE_KEEP_RIGHT)) {
        const int n = roundi(t->common.width / pitch);
        minX = (float)n - pitch * (float)(n - 1) + t->cellW / 2;
    }
    // The lower limit is applied last, so it wins if the two limits cross.
    if (x > maxX)
        x = maxX;
    if (x < minX)
        x = minX;
    return x;
}

// y clamped for the column scroll x shows.
float clampY(const FETreeObject *t, float scrollX, float y)
{
    const int p = roundi(pitchX(t));
    const int r = roundi(pitchY(t));
    if (p <= 0 || r <= 0)
        return 0;
    // The rounded scroll picks the leftmost shown column, whose bracket count sets the limits. A
    // scroll outside the columns is treated as a column of four.
    const FETreeGroup *g = groupAt(t, roundi(scrollX) / p);
    const int c = g ? g->count : 4;
    const int content = r * c;
    const int height = roundDown((int)t->common.height, r);
    const int view = roundi(t->viewH);
    // When the column fits in the object there is nothing to scroll, so the requested y is ignored
    // and one fixed position is returned. With pitch 40, viewH 480 and height 200, that is (480 -
    // 200) / 2 = 140, rounded down to 120.
    if ((int)t->common.height >= content)
        return (float)roundDown((view - height) / 2, r);
    // The low limit is where FEOBJ_treeDrawOps starts the centred column, before the origin is
    // added. With pitch 40, four brackets, viewH 480 and height 120, lo is (480 - 160) / 2 = 160
    // and hi is 160 + 40 = 200.
    const float lo = (float)((view - content) / 2);
    const float hi = lo + (float)roundDown(content - height, r);
    return y < lo ? lo : y > hi ? hi : y;
}

void bump(FEObject *o) { FEOBJ_soundPlay(o, EFFECT_BUMP, EFFECT_PRIORITY); }

// Starts an eased move of an axis to target (clamped); 1 when it moves.
int startMove(FETreeObject *t, int axis, float target, bool quiet)
{
    Axis &a = g_anim.axis[axis];
    // A move in progress is not restarted or redirected; the request is dropped without a sound.
    if (a.running)
        return 0;
    const float from = axis == 0 ? t->scrollX : t->scrollY;
    target = axis == 0 ? clampX(t, target) : clampY(t, t->scrollX, target);
    // Compared after clamping, so a request beyond the limit counts as no move and gives the bump
    // sound instead.
    if (target == from) {
        if (!quiet)
            bump(&t->common);
        return 0;
    }
    a.start = from;
    a.target = target;
    a.diff = target - from;
    a.running = 1;
    a.startTick = TIMER_ticks();
    if (!quiet)
        FEOBJ_soundPlay(&t->common, EFFECT_MOVE, EFFECT_PRIORITY);
    if (axis == 0) {
        // The new column may need another y.
        const float y = clampY(t, target, t->scrollY);
        // The nested call is quiet, so a column change makes one sound. It runs on axis 1 and so
        // cannot recurse again.
        if (y != t->scrollY && !g_anim.axis[1].running)
            startMove(t, 1, y, true);
    }
    return 1;
}

// Run from FEMSG_OBJTICK; it writes the scroll position directly, so while an axis runs it
// overrides values set by other means.
void animate(FETreeObject *t)
{
    for (int axis = 0; axis < 2; axis++) {
        Axis &a = g_anim.axis[axis];
        if (!a.running)
            continue;
        // Unsigned subtraction keeps the elapsed count right when the timer wraps. Ten ticks after
        // the start, s is 0.5.
        const float s = (float)(TIMER_ticks() - a.startTick) * TICK_STEP;
        float v;
        if (s <= 1.0f) {
            v = a.start + FEUTIL_bezier(s, CURVE) * a.diff;
        } else {
            // Ending on the stored target rather than a computed value matters because startMove
            // compares positions for exact equality.
            v = a.target;
            a.running = 0;
        }
        (axis == 0 ? t->scrollX : t->scrollY) = v;
    }
}

// The tree owns its groups and brackets, so pointers handed out by FEOBJ_treeAddGroup and
// FEOBJ_treeAddBracket are dead after this. Each next pointer is read before its node is freed,
// and the cleared list makes a second call harmless.
void freeGroups(FETreeObject *t)
{
    for (FETreeGroup *g = t->first, *ng; g; g = ng) {
        ng = g->next;
        for (FETreeBracket *b = g->first, *nb; b; b = nb) {
            nb = b->next;
            FERES_free(b);
        }
        FERES_free(g);
    }
    t->first = nullptr;
    t->groupCount = 0;
}

// Copies at most FETREE_NAME - 1 characters and always terminates; a null name becomes an empty
// one. Null scores leave the old scores in place.
void setSlot(FETreeSlot *s, const char16_t *name, const int32_t *scores, uint32_t flags, int32_t value)
{
    int n = 0;
    for (; name && name[n] && n < FETREE_NAME - 1; n++)
        s->name[n] = name[n];
    s->name[n] = 0;
    if (scores)
        for (int i = 0; i < FETREE_SCORES; i++)
            s->scores[i] = scores[i];
    // Bits are only added, so passing 0 does not clear earlier flags. An argument of 1 sets both
    // low bits, while 2 or 3 sets just bit 1.
    if (flags)
        s->flags |= (flags & 2) ? 2u : 3u;
    s->value = value;
}

// Id 0 means no shape. The drawing code takes a null shape as the sign to use plain rectangles or
// frames.
FEShapeEntry *bindId(const FETreeObject *t, uint32_t id) { return id ? TEXMGR_find(t->file, id) : nullptr; }

// A name's colour prefix "{c" digit and one more character.
const char16_t *stripColour(const char16_t *name, int *colour)
{
    // "{c3}Name" gives colour 3 and "Name". The tests run left to right and stop at the
    // terminator, so a short string is not read past its end, and name + 4 is at worst the
    // terminator itself.
    if (name[0] == u'{' && name[1] == u'c' && name[2] >= u'0' && name[2] <= u'9' && name[3]) {
        *colour = name[2] - u'0';
        return name + 4;
    }
    return name;
}

// Collects drawing operations in paint order, later ones on top. Once the array is full add
// returns null but still counts, so count may exceed max and must be limited before it is used as
// a length.
struct Ops {
    FETreeOp *out;
    int max, count;
    FETreeOp *add(int kind, float x, float y, float w, float h, uint32_t colour, FEShapeEntry *shape = nullptr)
    {
        FETreeOp *op = count < max ? &out[count] : nullptr;
        count++;
        if (op) {
            std::memset(op, 0, sizeof *op);
            *op = FETreeOp{kind, x, y, w, h, colour, shape, {}};
        }
        return op;
    }
    void text(const char16_t *s, float x, float y, float width, int align, uint32_t colour)
    {
        // The width comes from the font in force, so the tree's font must be set before text is
        // added. For a 40-wide text in a width of 96, align 1 shifts it by 28 and align 2 by 56;
        // other values keep it at the left.
        float w = 0;
        FER_measureText(s, nullptr, nullptr, &w, nullptr);
        const float dx = align == 1 ? (width - w) / 2 : align == 2 ? width - w : 0;
        // The string is copied into the operation because score texts live in a local buffer that
        // is gone by the time they are drawn.
        if (FETreeOp *op = add(FETREE_OP_TEXT, x + dx, y, w, 0, colour))
            WSTR_strcpy(op->text, FETREE_NAME, s);
    }
};

// The name of the first slot is added after the first end box so that it lies on top of it. Each
// box falls back to a coloured rectangle when its shape is not bound.
void endBracket(const FETreeObject *t, Ops &ops, const FETreeBracket *b, float x, float y)
{
    if (t->end1)
        ops.add(FETREE_OP_SHAPE, x + t->end1X, y + t->end1Y, t->end1W, t->end1H, 0, t->end1);
    else
        ops.add(FETREE_OP_RECT, x + t->end1X, y + t->end1Y, t->end1W, t->end1H, END1_COLOUR);
    int colour = 0;
    const char16_t *name = stripColour(b->slots[0].name, &colour);
    ops.text(name, x + t->end1X + t->endTextX, y + t->end1Y + t->endTextY, t->endTextW, t->endAlign, 0);
    if (t->end2)
        ops.add(FETREE_OP_SHAPE, x + t->end2X, y + t->end2Y, t->end2W, t->end2H, 0, t->end2);
    else
        ops.add(FETREE_OP_RECT, x + t->end2X, y + t->end2Y, t->end2W, t->end2H, END2_COLOUR);
}

void bracket(const FETreeObject *t, Ops &ops, const FETreeBracket *b, float x, float y)
{
    // Leaves a gap of 4 between the two halves: with cellH 32 each half is 14 high, the first from
    // 0 to 14 and the second from 18 to 32.
    const float half = t->cellH / 2 - 2;
    if (!t->background) {
        for (int s = 0; s < 2; s++) {
            const FETreeSlot &slot = b->slots[s];
            if (slot.flags & FETREE_FLAG_NOBOX)
                continue;
            const float by = y + (s ? half + 4 : 0);
            if (slot.flags & FETREE_FLAG_HILITE)
                ops.add(FETREE_OP_RECT, x, by, t->cellW, half, HILITE_COLOUR);
            // Added after the fill, which would otherwise cover the outline.
            ops.add(FETREE_OP_FRAME, x, by, t->cellW, half, BOX_COLOUR);
        }
    } else if (!(b->slots[0].name[0] == u' ' && b->slots[1].name[0] == u' ')) {
        // The background is left out only when both names begin with a space; one such name is not
        // enough.
        ops.add(FETREE_OP_SHAPE, x, y, t->cellW, t->cellH, 0, t->background);
    }
    for (int s = 0; s < 2; s++) {
        const FETreeSlot &slot = b->slots[s];
        // teamColour is the default, and a colour prefix in the name replaces it. These are small
        // numbers for FER_setColour, unlike the 32-bit colour words that rectangles and frames
        // carry.
        int colour = t->teamColour;
        const char16_t *name = stripColour(slot.name, &colour);
        ops.text(name, x + t->nameX[s], y + t->nameY[s], t->nameWidth, t->nameAlign, (uint32_t)colour);
        const float q = t->scoreWidth;
        for (int k = 0; k < slot.scoreCount && k < FETREE_SCORES; k++) {
            const int32_t v = slot.scores[k];
            // The first score is not skipped even when it holds the hidden value; negative scores
            // that are drawn appear as "-".
            if (k > 0 && v == FETREE_SCORE_HIDDEN)
                continue;
            char16_t text[16];
            if (v < 0)
                WSTR_strcpy(text, 16, u"-");
            else
                WSTR_sprintf(text, 16, u"%d", (int)v);
            // Each score gets a field of half scoreWidth and is centred in it. With scoreWidth 24
            // the fields are 12 wide and their centres lie at 6, 18 and 30 from scoreX.
            const float centre = x + t->scoreX[s] + q / 4 + (float)k * (q / 2);
            ops.text(text, centre - q / 4, y + t->scoreY[s], q / 2, 1, 0);
        }
    }
}

// Builds the operation list first and replays it in order. A hidden or empty tree returns before
// it touches clip, depth or font.
void draw(FETreeObject *t)
{
    FETreeOp ops[FETREE_MAX_OPS];
    const int n = FEOBJ_treeDrawOps(&t->common, ops, FETREE_MAX_OPS);
    if (n <= 0)
        return;
    FEObject *o = &t->common;
    // Brackets that are only partly visible pass the test in FEOBJ_treeDrawOps, so the clip
    // rectangle has to cut them at the edge.
    FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH);
    FER_setDepthMode(o->drawMode);
    FER_setFont(t->font);
    for (int i = 0; i < n && i < FETREE_MAX_OPS; i++) {
        const FETreeOp &op = ops[i];
        switch (op.kind) {
        case FETREE_OP_SHAPE: FER_drawShape(op.shape, op.x, op.y, op.w, op.h); break;
        case FETREE_OP_RECT: FER_fillRect(op.x, op.y, op.w, op.h, op.colour, op.colour, op.colour, op.colour); break;
        // The frame takes its far corner as an inclusive point, hence the - 1: a box 128 wide at x
        // 10 ends at 137.
        case FETREE_OP_FRAME: FER_drawFrame(op.x, op.y, op.x + op.w - 1, op.y + op.h - 1, op.colour); break;
        default:
            FER_setColour((int)op.colour);
            FER_drawText(op.text, op.x, op.y);
            break;
        }
    }
    FER_resetClipRect();
}

// Leaves both values alone when the record lacks the setting, which is how the constructor's
// defaults survive. LAYMAN_getSetting is not given the record, so LAYMAN_has is asked about it
// first.
void takePair(const LayoutObject *r, int op, float *a, float *b)
{
    if (!LAYMAN_has(r, op))
        return;
    if (const int32_t *v = LAYMAN_getSetting(op)) {
        *a = (float)v[0];
        *b = (float)v[1];
    }
}

} // namespace

void FEOBJ_treeRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_TREE, FEOBJ_treeProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_TREE, FEOBJ_tree);
}

FEObject *FEOBJ_tree(FEScreen *screen, const LayoutObject *r)
{
    auto *t = reinterpret_cast<FETreeObject *>(
        FEOBJ_alloc("FEOBJ_tree", (int)sizeof(FETreeObject), FEOBJ_TYPE_TREE, screen));
    if (!t) {
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
        return nullptr;
    }
    // A missing or empty name, or "NULL" in any letter case, means no shape file is recorded.
    if (r->rowText[0] && *r->rowText[0] && strcasecmp(r->rowText[0], "NULL"))
        FEUTIL_copyName(t->file, r->rowText[0], FETREE_FILE_NAME - 1);
    t->backgroundId = r->imageId;
    t->endId1 = r->rowTextId[0];
    t->endId2 = r->rowTextId[1];
    t->font = r->font;
    // Defaults come before the layout settings so that the settings can override them. cellW gets
    // none here; FEMSG_INIT supplies it when it is not positive.
    t->cellH = 32;
    t->columnGap = 64;
    t->rowGap = 16;
    t->nameY[1] = 16;
    t->scoreX[0] = t->scoreX[1] = 100;
    t->scoreY[1] = 16;
    t->nameWidth = 96;
    t->scoreWidth = 24;
    t->end1X = t->end2X = 32;
    t->end1Y = 64;
    t->end2Y = -64;
    takePair(r, 116, &t->cellW, &t->cellH);
    takePair(r, 117, &t->columnGap, &t->rowGap);
    takePair(r, 118, &t->originX, &t->originY);
    takePair(r, 119, &t->nameX[0], &t->nameY[0]);
    takePair(r, 120, &t->nameX[1], &t->nameY[1]);
    if (const int32_t *v = LAYMAN_getSetting(121))
        t->treeFlags = (uint32_t)v[0];
    takePair(r, 122, &t->scoreX[0], &t->scoreY[0]);
    takePair(r, 123, &t->scoreX[1], &t->scoreY[1]);
    takePair(r, 124, &t->nameWidth, &t->scoreWidth);
    takePair(r, 125, &t->end1X, &t->end1Y);
    if (LAYMAN_has(r, 126))
        if (const int32_t *v = LAYMAN_getSetting(126))
            t->nameAlign = (uint8_t)v[0];
    if (LAYMAN_has(r, 127))
        if (const int32_t *v = LAYMAN_getSetting(127))
            t->endAlign = (uint8_t)v[0];
    takePair(r, 128, &t->end1W, &t->end1H);
    takePair(r, 129, &t->end2X, &t->end2Y);
    takePair(r, 196, &t->end2W, &t->end2H);
    takePair(r, 197, &t->endTextX, &t->endTextY);
    return &t->common;
}

intptr_t FEOBJ_treeProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    FETreeObject *t = asTree(o);
    if (!t)
        return 0;
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        o->flags |= FEOBJ_SELECTABLE;
        t->scrollX = t->scrollY = 0;
        t->end1 = bindId(t, t->endId1);
        t->background = bindId(t, t->backgroundId);
        t->end2 = bindId(t, t->endId2);
        // Columns added before this message are lost, so the tree must be filled after it.
        freeGroups(t);
        // Replaces the height as well, so a tree without a cell width gets 128 by 24 even if a
        // height was set.
        if (t->cellW <= 0) {
            t->cellW = 128;
            t->cellH = 24;
        }
        t->teamColour = 3;
        t->endTextColour = 3;
        // Puts back a 640 by 480 view, so FEOBJ_treeSetExtent has to be called after this message
        // to have effect.
        t->viewX = t->viewY = 0;
        t->viewW = 640;
        t->viewH = 480;
        // Must follow the cell size fallback, whose result it may copy. The second end box takes
        // the object's height rather than the cell's.
        if (t->end1W <= 0 || t->end1H <= 0) {
            t->end1W = t->cellW;
            t->end1H = t->cellH;
        }
        if (t->end2W <= 0 || t->end2H <= 0) {
            t->end2W = t->cellW;
            t->end2H = o->height;
        }
        // Leaves the same margin on both sides: an end box 128 wide with endTextX 8 gives 112. It
        // needs end1W settled above.
        if (t->endTextW <= 0)
            t->endTextW = t->end1W - 2 * t->endTextX;
        // Drops a move that was still running, which would otherwise go on with old start and
        // target values.
        std::memset(&g_anim, 0, sizeof g_anim);
        return 0;
    case FEMSG_OBJLEAVE:
        // Only the contents go; the object stays, and its columns must be added again before it
        // can show anything.
        freeGroups(t);
        return 0;
    case FEMSG_DESTROY:
        freeGroups(t);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        draw(t);
        return 0;
    case FEMSG_OBJTICK:
        animate(t);
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEMSG_SETPOS: return 0;
    case FETREE_MSG_SETX:
        // Jumps at once, without easing or sound. Set x before y, because the limits for y depend
        // on the column that scrollX shows.
        t->scrollX = clampX(t, (float)p2);
        return 0;
    case FETREE_MSG_SETY:
        t->scrollY = clampY(t, t->scrollX, (float)p2);
        return 0;
    case FETREE_MSG_MOVEX:
        // p2 is a distance from the current scroll, not a position, and may be negative.
        startMove(t, 0, t->scrollX + (float)p2, false);
        return 0;
    case FETREE_MSG_MOVEY:
        startMove(t, 1, t->scrollY + (float)p2, false);
        return 0;
    case FETREE_MSG_SCROLL:
        FEOBJ_treeScroll(o, (uint32_t)p2);
        return 0;
    default: return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

// Adds a column at the right, since drawing walks the list from left to right. The tree keeps
// ownership; the caller gets the pointer only to fill the column. Returns null for a non-tree or
// when memory runs out.
FETreeGroup *FEOBJ_treeAddGroup(FEObject *tree)
{
    FETreeObject *t = asTree(tree);
    if (!t)
        return nullptr;
    auto *g = static_cast<FETreeGroup *>(FERES_alloc((int)sizeof(FETreeGroup), "group"));
    if (!g)
        return nullptr;
    std::memset(g, 0, sizeof *g);
    // Walking the links rather than the nodes lets an empty list and a filled one be handled
    // alike.
    FETreeGroup **at = &t->first;
    while (*at)
        at = &(*at)->next;
    *at = g;
    t->groupCount++;
    return g;
}

// Adds a bracket at the bottom of the column. The count kept here centres the column in
// FEOBJ_treeDrawOps and sets the scroll limits in clampY, so it must match the list.
FETreeBracket *FEOBJ_treeAddBracket(FETreeGroup *group)
{
    if (!group)
        return nullptr;
    auto *b = static_cast<FETreeBracket *>(FERES_alloc((int)sizeof(FETreeBracket), "bracket"));
    if (!b)
        return nullptr;
    std::memset(b, 0, sizeof *b);
    FETreeBracket **at = &group->first;
    while (*at)
        at = &(*at)->next;
    *at = b;
    group->count++;
    return b;
}

void FEOBJ_treeSetTeamA(FETreeBracket *b, const char16_t *name, const int32_t *scores, uint32_t flags, int32_t value)
{
    if (b)
        setSlot(&b->slots[0], name, scores, flags, value);
}

void FEOBJ_treeSetTeamB(FETreeBracket *b, const char16_t *name, const int32_t *scores, uint32_t flags, int32_t value)
{
    if (b)
        setSlot(&b->slots[1], name, scores, flags, value);
}

// A new bracket has a count of 0 and the team setters do not change it, so scores stay invisible
// until this is called. Values are limited to 0 through FETREE_SCORES.
void FEOBJ_treeSetScoreCount(FETreeSlot *slot, int n)
{
    if (slot)
        slot->scoreCount = (uint8_t)(n < 0 ? 0 : n > FETREE_SCORES ? FETREE_SCORES : n);
}

// Affects the left scroll limit at once, but the view size only when FEOBJ_treeSetExtent is next
// called, so set the flag first.
void FEOBJ_treeSetFlag(FEObject *tree, int on)
{
    if (FETreeObject *t = asTree(tree))
        t->treeFlags = on ? (t->treeFlags | FETREE_KEEP_RIGHT) : (t->treeFlags & ~(uint32_t)FETREE_KEEP_RIGHT);
}

// Returns the flag's own bit, so test for non-zero rather than for 1.
int FEOBJ_treeGetFlag(FEObject *tree)
{
    FETreeObject *t = asTree(tree);
    return t ? (int)(t->treeFlags & FETREE_KEEP_RIGHT) : 0;
}

void FEOBJ_treeSetExtent(FEObject *tree, int columns, int rows)
{
    FETreeObject *t = asTree(tree);
    if (!t)
        return;
    t->viewX = t->viewY = 0;
    // The flag adds one more column of width: four columns at pitch 192 give 768 without it and
    // 960 with it.
    t->viewW = (float)columns * pitchX(t) + ((t->treeFlags & FETREE_KEEP_RIGHT) ? pitchX(t) : 0);
    t->viewH = (float)rows * pitchY(t);
    if (t->treeFlags & FETREE_KEEP_RIGHT) {
        // Height from the top of the second end box to the bottom of the first. With end1H 32,
        // end1Y 64 and end2Y -64 it is 160, and a smaller view is raised to that.
        const float least = t->end1H + t->end1Y - t->end2Y;
        if (t->viewH < least)
            t->viewH = least;
    }
}

float FEOBJ_treeColumnWidth(FEObject *tree)
{
    FETreeObject *t = asTree(tree);
    return t ? pitchX(t) : 0;
}

float FEOBJ_treeRowHeight(FEObject *tree)
{
    FETreeObject *t = asTree(tree);
    return t ? pitchY(t) : 0;
}

// Replaces the shape of the second end box. The id is stored too, so the next FEMSG_INIT binds the
// same shape again.
void FEOBJ_treeSetHighlight(FEObject *tree, uint32_t id)
{
    if (FETreeObject *t = asTree(tree)) {
        t->endId2 = id;
        t->end2 = bindId(t, id);
    }
}

// Moves one column or row per call, and the keys are tested separately, so a horizontal and a
// vertical key can act together. If the column change has already started a quiet y move, the up
// or down request is dropped by startMove.
void FEOBJ_treeScroll(FEObject *tree, uint32_t key)
{
    FETreeObject *t = asTree(tree);
    if (!t)
        return;
    if (key & KEY_RIGHT) {
        // Moving right needs brackets in both of the first two columns; otherwise there is nothing
        // to move to and the bump sounds.
        const FETreeGroup *second = t->first ? t->first->next : nullptr;
        if (t->first && t->first->count > 0 && second && second->count > 0)
            startMove(t, 0, t->scrollX + pitchX(t), false);
        else
            bump(tree);
    }
    if (key & KEY_LEFT) {
        if (t->scrollX > 0)
            startMove(t, 0, t->scrollX - pitchX(t), false);
        else
            bump(tree);
    }
    if (key & KEY_UP)
        startMove(t, 1, t->scrollY - pitchY(t), false);
    if (key & KEY_DOWN)
        startMove(t, 1, t->scrollY + pitchY(t), false);
}

// Turns the tree into a flat list without drawing it; draw replays the result. Returns the number
// of entries written, at most max.
int FEOBJ_treeDrawOps(FEObject *tree, FETreeOp *out, int max)
{
    FETreeObject *t = asTree(tree);
    if (!t || (tree->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED)))
        return 0;
    Ops ops{out, max, 0};
    // The font is switched because text is measured while the list is built, and the caller's font
    // is put back at the end.
    const int font = FER_getFont();
    FER_setFont(t->font);
    const float rowPitch = pitchY(t);
    float columnX = t->viewX + t->originX;
    for (const FETreeGroup *g = t->first; g; g = g->next, columnX += pitchX(t)) {
        const float x = columnX + tree->x - t->scrollX;
        // Centres each column in the view, so shorter rounds sit midway beside longer ones. With
        // viewH 480 and pitch 40, eight brackets start at 80 and four at 160.
        float rowY = (t->viewH - (float)g->count * rowPitch) / 2 + t->originY + t->viewY;
        for (const FETreeBracket *b = g->first; b; b = b->next, rowY += rowPitch) {
            const float y = rowY + tree->y - t->scrollY;
            // Skips brackets wholly outside. One that starts less than a cell above or left of the
            // screen edge still counts as visible.
            if (!(y > -t->cellH && x > -t->cellW && y < tree->y + tree->clipY + tree->clipH &&
                  x < tree->x + tree->clipX + tree->clipW))
                continue;
            // The whole flag word must match, so an end bracket with a further bit set is drawn as
            // an ordinary one.
            if (b->slots[0].flags == FETREE_FLAG_END)
                endBracket(t, ops, b, x, y);
            else
                bracket(t, ops, b, x, y);
        }
    }
    FER_setFont(font);
    return ops.count < max ? ops.count : max;
}

// Needs no tree because the animation state is shared; an axis other than 0 or 1 gives 0.
int FEOBJ_treeAnimating(int axis) { return axis >= 0 && axis < 2 ? g_anim.axis[axis].running : 0; }
