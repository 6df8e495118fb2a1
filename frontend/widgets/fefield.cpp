// Pitch field: the formation of a team sheet drawn on a pitch.
#include "frontend/widgets/fefield.h"

#include "cmn/print.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"

#include <cstring>

namespace {

// Line patterns: a player count, then up to five (x, y) percentages.
typedef uint8_t PatternRow[FEFIELD_ROW_BYTES];

// The first byte is the number of players in the row, and the pairs after it are read by atPlayer.
// A row with count 0 places nobody. The arrows function knows rows 4, 6 and 8 by number, so moving
// rows means changing it too.
constexpr PatternRow DEFENCE[FEFIELD_DEFENCE_ROWS] = {
    {3, 21, 75, 42, 75, 61, 75},
    {3, 21, 75, 42, 80, 61, 75},
    {4, 1, 75, 21, 75, 61, 75, 80, 75},
    {4, 21, 75, 42, 75, 42, 85, 61, 75},
    {4, 1, 75, 21, 75, 61, 75, 80, 75},
    {5, 1, 75, 21, 75, 42, 75, 61, 75, 80, 75},
    {5, 1, 75, 21, 75, 42, 75, 61, 75, 80, 75},
    {5, 1, 75, 21, 75, 42, 85, 61, 75, 80, 75},
    {5, 1, 75, 21, 75, 42, 85, 61, 75, 80, 75},
    {0},
    {0},
};

// Rows 8 to 11 also carry arrows, chosen by row number in the arrows function, which relies on 8
// and 9 having four players and 10 and 11 having five.
constexpr PatternRow MIDFIELD[FEFIELD_MIDFIELD_ROWS] = {
    {2, 21, 50, 61, 50},
    {3, 21, 50, 42, 50, 61, 50},
    {3, 21, 50, 42, 55, 61, 50},
    {3, 21, 50, 42, 55, 61, 50},
    {3, 21, 50, 42, 45, 61, 50},
    {4, 1, 50, 21, 50, 61, 50, 80, 50},
    {4, 21, 50, 42, 45, 42, 55, 61, 50},
    {4, 21, 45, 21, 55, 61, 45, 61, 55},
    {4, 1, 50, 21, 50, 61, 50, 80, 50},
    {4, 21, 50, 42, 45, 42, 55, 61, 50},
    {5, 1, 47, 21, 53, 42, 45, 61, 53, 80, 47},
    {5, 1, 53, 21, 47, 42, 55, 61, 47, 80, 53},
    {5, 1, 53, 21, 47, 42, 55, 61, 47, 80, 53},
    {5, 1, 47, 21, 53, 42, 45, 61, 53, 80, 47},
    {0},
};

constexpr PatternRow ATTACK[FEFIELD_ATTACK_ROWS] = {
    {1, 42, 30},
    {2, 21, 30, 61, 30},
    {2, 42, 25, 42, 35},
    {3, 21, 30, 42, 30, 61, 30},
    {3, 21, 30, 42, 35, 61, 30},
    {3, 21, 30, 42, 25, 61, 30},
};

// These index the tables below and the values and indicators arrays of the object, so their order
// must agree everywhere.
enum { IND_A, IND_B, IND_C, IND_D, IND_E };
// The setting tables below have room for FEFIELD_A entries in each row and fill the rest with 0;
// loops must stop at these counts.
constexpr int IND_COUNTS[5] = {FEFIELD_A, FEFIELD_BC, FEFIELD_BC, FEFIELD_DE, FEFIELD_DE};
// View mode -> indicator.
constexpr int VIEW_INDICATOR[5] = {IND_B, IND_C, IND_D, IND_E, IND_A};

// The layout settings of the indicators' shapes and positions.
constexpr int IND_SHAPE_OPS[5][FEFIELD_A] = {
    {166, 168, 170, 172, 174}, {176, 178}, {180, 182}, {183, 186, 188}, {162, 163, 164}};
// Runs parallel to IND_SHAPE_OPS: the shape from setting 166 takes its position from setting 167.
constexpr int IND_POS_OPS[5][FEFIELD_A] = {
    {167, 169, 171, 173, 175}, {177, 179}, {181, 184}, {185, 187, 189}, {190, 191, 192}};

constexpr uint32_t DEPTH_SHAPES = 129, DEPTH_MARKERS = 137;

// The last sheet given to a field sets this, and the INIT of any field clears it, so it decides
// for all of them whether markers or the text are shown.
int g_sheetCount; // shared by every pitch field

FEFieldObject *asField(FEObject *o) { return reinterpret_cast<FEFieldObject *>(o); }

// An absent setting reads as 0, which bindId treats as no shape.
uint32_t setting(int op)
{
    const int32_t *v = LAYMAN_getSetting(op);
    return v ? (uint32_t)v[0] : 0;
}
void settingPair(int op, float *x, float *y)
{
    const int32_t *v = LAYMAN_getSetting(op);
    *x = v ? (float)v[0] : 0.0f;
    *y = v ? (float)v[1] : 0.0f;
}

FEShapeEntry *bindId(const FEFieldObject *f, uint32_t id) { return id ? TEXMGR_find(f->file, id) : nullptr; }

// Ids without a shape leave null pointers, which Items::add skips, so a partly described field
// still draws the rest.
void bindAll(FEFieldObject *f)
{
    f->pitch = bindId(f, f->pitchId);
    f->marker = bindId(f, f->markerId);
    for (int i = 0; i < 2; i++)
        f->arrows[i] = bindId(f, f->arrowIds[i]);
    for (int i = 0; i < FEFIELD_EXTRA; i++)
        f->extra[i] = bindId(f, f->extraIds[i]);
    for (int k = 0; k < 5; k++)
        for (int i = 0; i < IND_COUNTS[k]; i++)
            f->indicators[k].shapes[i] = bindId(f, f->indicators[k].ids[i]);
}

// Every shape but the two arrows goes back to the shape table.
void releaseAll(FEFieldObject *f)
{
    TEXMGR_release(f->pitch);
    TEXMGR_release(f->marker);
    // Cleared so that a destroy after a leave does not hand the same entries back twice.
    f->pitch = f->marker = nullptr;
    for (FEShapeEntry *&e : f->extra) {
        TEXMGR_release(e);
        e = nullptr;
    }
    for (FEFieldIndicator &ind : f->indicators)
        for (FEShapeEntry *&e : ind.shapes) {
            TEXMGR_release(e);
            e = nullptr;
        }
}

// Checks the row number as well as the line, since both can come from sheet data; null means no
// such row and callers must test for it.
const uint8_t *patternRow(int line, int row)
{
    switch (line) {
    case 0: return row >= 0 && row < FEFIELD_DEFENCE_ROWS ? DEFENCE[row] : nullptr;
    case 1: return row >= 0 && row < FEFIELD_MIDFIELD_ROWS ? MIDFIELD[row] : nullptr;
    case 2: return row >= 0 && row < FEFIELD_ATTACK_ROWS ? ATTACK[row] : nullptr;
    default: return nullptr;
    }
}

// Collects into an array owned by the caller. The count goes on past max while nothing is written
// there, so it has to be limited before it is used as a number of valid items.
struct Items {
    FEFieldItem *out;
    int max, count;
    void add(FEShapeEntry *e, float x, float y, int kind)
    {
        if (!e)
            return;
        if (count < max)
            out[count] = {e, x, y, kind};
        count++;
    }
};

// Player p has its pair at bytes 1 + 2p and 2 + 2p: player 1 of the first midfield row reads bytes
// 3 and 4, which are 61 and 50. A null row or a player beyond the count adds nothing. dx and dy
// are added after scaling, in screen units.
void atPlayer(const FEFieldObject *f, Items &items, FEShapeEntry *e, const uint8_t *row, int player, float dx,
              float dy, int kind)
{
    if (!row || player >= row[0])
        return;
    float x, y;
    FEOBJ_fieldPlace(&f->common, row[1 + 2 * player], row[2 + 2 * player], &x, &y);
    items.add(e, x + dx, y + dy, kind);
}

void arrows(const FEFieldObject *f, Items &items)
{
    // Both shapes are required, even for the defence, which uses the first one alone.
    if (!f->arrows[0] || !f->arrows[1])
        return;
    const uint8_t *def = patternRow(0, f->defence);
    // The arrows go to the first and last players of the row. Row 4 has four players, so its last
    // is 3; rows 6 and 8 have five, so theirs is 4.
    if (f->defence == 4 || f->defence == 6 || f->defence == 8) {
        const int other = f->defence == 4 ? 3 : 4;
        atPlayer(f, items, f->arrows[0], def, 0, f->arrowX[0], f->arrowY[0], FEFIELD_ITEM_ARROW);
        atPlayer(f, items, f->arrows[0], def, other, f->arrowX[0], f->arrowY[0], FEFIELD_ITEM_ARROW);
    }
    const uint8_t *mid = patternRow(1, f->midfield);
    // Here both arrows are placed at the first player and at the last, four items in all. The last
    // is 3 for rows 8 and 9 and 4 for rows 10 and 11.
    if (f->midfield >= 8 && f->midfield <= 11) {
        const int other = f->midfield <= 9 ? 3 : 4;
        for (int a = 0; a < 2; a++) {
            atPlayer(f, items, f->arrows[a], mid, 0, f->arrowX[a], f->arrowY[a], FEFIELD_ITEM_ARROW);
            atPlayer(f, items, f->arrows[a], mid, other, f->arrowX[a], f->arrowY[a], FEFIELD_ITEM_ARROW);
        }
    }
}

// The layout of the picture comes from FEOBJ_fieldItems; this only draws the list in its order,
// with markers and text at a different depth mode from the other shapes.
void draw(FEFieldObject *f)
{
    FEObject *o = &f->common;
    if (o->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED))
        return;
    FEFieldItem items[FEFIELD_MAX_ITEMS];
    int text = 0;
    const int n = FEOBJ_fieldItems(o, items, FEFIELD_MAX_ITEMS, &text);
    FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH);
    FER_setFade(o->fade);
    for (int i = 0; i < n && i < FEFIELD_MAX_ITEMS; i++) {
        FER_setDepthMode(items[i].kind == FEFIELD_ITEM_MARKER ? DEPTH_MARKERS : DEPTH_SHAPES);
        FEShapeEntry *e = items[i].shape;
        FER_drawShape(e, items[i].x, items[i].y, (float)e->width, (float)e->height);
    }
    if (text) {
        FER_setDepthMode(DEPTH_MARKERS);
        const char16_t *t = TEXT_get(FEFIELD_TEXT_FEW);
        FER_setFont(0);
        FER_setColour(0);
        const float w = (float)FER_measureText(t);
        // Half of the width left over centres the text across the object; its vertical position is
        // the middle of the height, without regard to the font.
        FER_drawText(t, o->x + (o->width - w) / 2, o->y + o->height / 2);
    }
    FER_resetClipRect();
}

// Copies what is needed, so the sheet need not outlive the message, and later changes to it show
// only after it is sent again. A null sheet keeps the previous values.
void takeSheet(FEFieldObject *f, const TeamSheet *sheet)
{
    if (!sheet)
        return;
    g_sheetCount = sheet->formationSize;
    // An active set outside the range falls back to the first one.
    const TacticSet &set = sheet->sets[sheet->activeSet < SHEET_SETS ? sheet->activeSet : 0];
    f->values[IND_A] = set.value0;
    f->values[IND_B] = set.flag3;
    f->values[IND_C] = set.value4;
    f->values[IND_D] = set.blocks[0];
    f->values[IND_E] = set.blocks[1];
    f->defence = set.rows[0];
    f->midfield = set.rows[1];
    f->attack = set.rows[2];
}

} // namespace

void FEOBJ_fieldRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_FIELD, FEOBJ_fieldProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_FIELD, FEOBJ_field);
}

// The settings are read during construction and stored as ids; the shapes themselves are looked up
// by bindAll at INIT.
FEObject *FEOBJ_field(FEScreen *screen, const LayoutObject *r)
{
    auto *f = reinterpret_cast<FEFieldObject *>(
        FEOBJ_alloc("FEOBJ_field", (int)sizeof(FEFieldObject), FEOBJ_TYPE_FIELD, screen));
    if (!f) {
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
        return nullptr;
    }
    if (r->rowText[0] && *r->rowText[0] && strcasecmp(r->rowText[0], "NULL"))
        FEUTIL_copyName(f->file, r->rowText[0], FEFIELD_FILE_NAME - 1);
    f->pitchId = setting(155);
    f->markerId = setting(156);
    f->arrowIds[0] = setting(157);
    f->arrowIds[1] = setting(158);
    for (int i = 0; i < FEFIELD_EXTRA; i++)
        f->extraIds[i] = setting(159 + i);
    for (int k = 0; k < 5; k++)
        for (int i = 0; i < IND_COUNTS[k]; i++) {
            f->indicators[k].ids[i] = setting(IND_SHAPE_OPS[k][i]);
            settingPair(IND_POS_OPS[k][i], &f->indicators[k].x[i], &f->indicators[k].y[i]);
        }
    settingPair(193, &f->arrowX[0], &f->arrowY[0]);
    settingPair(194, &f->arrowX[1], &f->arrowY[1]);
    return &f->common;
}

// The usual course is INIT to bind the shapes, then a sheet and a view, then drawing. INIT resets
// the shared count, so a sheet sent before it would no longer give markers until sent again.
intptr_t FEOBJ_fieldProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEFieldObject *f = asField(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        bindAll(f);
        o->flags |= FEOBJ_SELECTABLE;
        g_sheetCount = 0;
        o->fade = 1.0f;
        return 0;
    case FEMSG_OBJLEAVE:
        releaseAll(f);
        return 0;
    case FEMSG_DESTROY:
        releaseAll(f);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        draw(f);
        return 0;
    case FEFIELD_MSG_A:
    // Answered with 0 here so that they do not reach the default procedure.
    case FEFIELD_MSG_B: return 0;
    case FEFIELD_MSG_VIEW:
        f->view = (uint8_t)p2;
        return 0;
    case FEFIELD_MSG_SHEET:
        takeSheet(f, reinterpret_cast<const TeamSheet *>(p1));
        return 0;
    default: return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

int FEOBJ_fieldSheetCount() { return g_sheetCount; }

// Builds the list in drawing order: pitch, indicator, arrows, markers. Missing shapes take no
// place in it. The result is limited to max, and text, when given, reports whether the message
// replaces the markers.
int FEOBJ_fieldItems(FEObject *o, FEFieldItem *out, int max, int *text)
{
    if (text)
        *text = 0;
    if (!o || o->type != FEOBJ_TYPE_FIELD)
        return 0;
    FEFieldObject *f = asField(o);
    Items items{out, max, 0};
    items.add(f->pitch, o->x, o->y, FEFIELD_ITEM_PITCH);
    // A view above 4 uses the indicator of view 0.
    const int k = VIEW_INDICATOR[f->view <= 4 ? f->view : 0];
    const int value = f->values[k];
    // The first indicator counts backwards: value 0 selects shape 4 and value 4 selects shape 0. A
    // value outside the table shows no indicator.
    const int shape = k == IND_A ? 4 - value : value;
    if (shape >= 0 && shape < IND_COUNTS[k])
        items.add(f->indicators[k].shapes[shape], o->x + f->indicators[k].x[shape], o->y + f->indicators[k].y[shape],
                  FEFIELD_ITEM_INDICATOR);
    arrows(f, items);
    // With so few players the markers are left out, but the pitch, indicator and arrows already
    // added remain.
    if (g_sheetCount <= FEFIELD_FEW) {
        if (text)
            *text = 1;
        return items.count < max ? items.count : max;
    }
    const int rows[3] = {f->defence, f->midfield, f->attack};
    for (int line = 0; line < 3; line++) {
        const uint8_t *row = patternRow(line, rows[line]);
        for (int p = 0; row && p < row[0] && p < 5; p++)
            atPlayer(f, items, f->marker, row, p, 0, 0, FEFIELD_ITEM_MARKER);
    }
    return items.count < max ? items.count : max;
}

// xy receives up to five pairs, so it needs room for ten numbers; null just asks for the count. An
// empty row and an invalid one both return 0.
int FEOBJ_fieldPattern(int line, int row, int *xy)
{
    const uint8_t *r = patternRow(line, row);
    if (!r)
        return 0;
    for (int i = 0; xy && i < r[0] && i < 5; i++) {
        xy[2 * i] = r[1 + 2 * i];
        xy[2 * i + 1] = r[2 + 2 * i];
    }
    return r[0];
}

// Percentages scale the object's size, with the height stretched by 1.2 before fixed shifts of 1
// and 50. At x 10 and width 200, px 50 gives 109; at y 100 and height 300, py 50 gives 230.
void FEOBJ_fieldPlace(const FEObject *o, int px, int py, float *x, float *y)
{
    *x = (float)px * o->width * 0.01f + o->x - 1.0f;
    *y = (float)py * o->height * 1.2f * 0.01f + o->y - 50.0f;
}
