// Scroll bar (type 6) and slider (type 9).
#include "frontend/widgets/feslider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "cmn/print.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "pc/mouse.h"

namespace {

// DRAW_SBAR lacks bit 0x40, which barDraw tests, so a bar straight from its constructor draws its
// background at the shape's own size.
constexpr uint32_t DRAW_SBAR = 0x89, DRAW_SLIDER = 9;
constexpr int WHEEL_UNITS = 120; // mouse wheel units per notch
constexpr int DEFAULT_MAXIMUM = 100, DEFAULT_TRACK_END = 32;

// The cast holds only because each widget struct starts with its FEObject; sizeof(T) makes the
// block large enough for the fields behind it. A failed allocation is reported here and passed on
// as null, so constructors need only return.
template <typename T> T *allocObject(const char *tag, int type, FEScreen *screen)
{
    FEObject *o = FEOBJ_alloc(tag, (int)sizeof(T), type, screen);
    if (!o)
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
    return reinterpret_cast<T *>(o);
}

void interactive(FEObject *o, uint32_t drawMode)
{
    // The flags are assigned whole, not added to, so this has to run before any other flag is set
    // on the new object.
    o->flags = FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND;
    o->drawMode = drawMode;
    o->selectSound = (int8_t)255;
}

void copyFile(char *out, const char *name)
{
    // The name is emptied first, so a missing name, an empty one or one starting with "null" in
    // any case leaves an empty file name. The bind functions then give null for each shape, and
    // drawShape skips those.
    out[0] = 0;
    if (name && name[0] && strncasecmp(name, "NULL", 4) != 0)
        FEUTIL_copyName(out, name, FESLIDER_FILE_NAME - 1);
}

// Layout words are stored unsigned but may hold negative offsets. Going through int32_t first
// keeps the sign: 0xFFFFFFF6 becomes -10.0, not about 4.29 billion.
float wordFloat(uint32_t w) { return (float)(int32_t)w; }

bool unusable(const FEObject *o) { return o->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN); }

// The object keeps its clip as corner and size, while the clip call is given two corners.
void setObjectClip(const FEObject *o) { FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH); }

// A bound shape at (x, y), at the given size or, when that is empty, its own.
void drawShape(FEShapeEntry *shape, float x, float y, float w, float h)
{
    if (!shape)
        return;
    // One empty side is enough to drop both given sizes, so a shape is never stretched along a
    // single axis by accident of a missing value. Callers pass 0, 0 to ask for the natural size.
    if (w <= 0.0f || h <= 0.0f) {
        w = (float)shape->width;
        h = (float)shape->height;
    }
    FER_drawShape(shape, x, y, w, h);
}

bool inside(float px, float py, float x, float y, float w, float h)
{
    // The far edge is inclusive at size minus one: x 10 with w 5 accepts 10 to 14. Empty or
    // negative areas never match, which barHitTest relies on when the thumb leaves no track on one
    // side.
    return w > 0.0f && h > 0.0f && px >= x && px <= x + w - 1.0f && py >= y && py <= y + h - 1.0f;
}

// The pointer of a tick: its first argument points to the pointer word and
// the mouse word after it.
bool readPointer(intptr_t p1, float *x, float *y, float *wheel)
{
    // The first word packs two signed 11-bit fields, x in the low bits and y in the 11 bits above
    // them. On a null argument the outputs stay untouched, so callers preload them with the last
    // known values.
    const auto *words = reinterpret_cast<const uint32_t *>(p1);
    if (!words)
        return false;
    *x = (float)FEUTIL_signed11(words[0]);
    *y = (float)FEUTIL_signed11(words[0] >> 11);
    if (wheel)
        *wheel = (float)FEUTIL_signed11(words[1]);
    return true;
}

// ------------------------------------------------------------------ scroll bar

FEScrollBarObject *asBar(FEObject *o) { return reinterpret_cast<FEScrollBarObject *>(o); }

// The axis arithmetic of the scroll bar goes through this choice, so one set of formulas serves
// both directions. Track and thumb offsets are relative to the object's corner, not to the screen.
float along(const FEScrollBarObject *b, float x, float y) { return b->vertical ? y : x; }
float trackOrigin(const FEScrollBarObject *b) { return along(b, b->trackX, b->trackY); }
float trackLength(const FEScrollBarObject *b) { return along(b, b->lengthX, b->lengthY); }
float thumbLength(const FEScrollBarObject *b) { return along(b, b->thumbW, b->thumbH); }
float thumbOffset(const FEScrollBarObject *b) { return along(b, b->thumbX, b->thumbY); }
// True also when both counts are equal. Such a bar has nothing to scroll, so it refuses press and
// release and draws no thumb.
bool everythingVisible(const FEScrollBarObject *b) { return b->visible >= b->total; }

void setThumbOffset(FEScrollBarObject *b, float v) { (b->vertical ? b->thumbY : b->thumbX) = v; }

// Links are kept as ids and looked up on each call, so the bar holds no pointer to an object that
// might be destroyed meanwhile. Only the first link supplies the counts; messages go to all of
// them.
FEObject *firstLink(const FEScrollBarObject *b)
{
    if (b->linkCount == 0 || !b->common.screen)
        return nullptr;
    return FEOBJ_find(b->common.screen, b->links[0]);
}

void tellLinks(FEScrollBarObject *b, int message, intptr_t value)
{
    if (!b->common.screen)
        return;
    for (int i = 0; i < b->linkCount && i < FESBAR_LINKS; i++)
        if (FEObject *l = FEOBJ_find(b->common.screen, b->links[i]))
            FEOBJ_send(l, message, 0, value);
}

void barBind(FEScrollBarObject *b)
{
    // An id of 0 or an empty file name gives a null shape, so a rebind also clears rows left from
    // an earlier one.
    for (int i = 0; i < FESBAR_SHAPES; i++)
        b->shapes[i] = (b->file[0] && b->ids[i]) ? TEXMGR_find(b->file, b->ids[i]) : nullptr;
}

void barInit(FEScrollBarObject *b)
{
    if (b->file[0])
        barBind(b);
    // Sizes left empty by the layout are the shapes' own.
    if (FEShapeEntry *bg = b->shapes[FESBAR_BACKGROUND]; bg && (b->bgW <= 0.0f || b->bgH <= 0.0f)) {
        b->bgW = (float)bg->width;
        b->bgH = (float)bg->height;
    }
    if (FEShapeEntry *t = b->shapes[FESBAR_THUMB]; t && (b->thumbW <= 0.0f || b->thumbH <= 0.0f)) {
        b->thumbW = (float)t->width;
        b->thumbH = (float)t->height;
    }
    // The track is inset by 6 at both ends along the bar and takes the full width across it. A
    // vertical background 100 high gives a track from 6 to 94, length 88. This must follow the
    // size defaults above, since it is derived from bgW and bgH.
    if (b->vertical) {
        b->trackX = 0.0f;
        b->trackY = 6.0f;
        b->lengthX = b->bgW;
        b->lengthY = b->bgH - 12.0f;
    } else {
        b->trackX = 6.0f;
        b->trackY = 0.0f;
        b->lengthX = b->bgW - 12.0f;
        b->lengthY = b->bgH;
    }
    setThumbOffset(b, trackOrigin(b));
}

// The counts of the first linked object; the thumb sized and, unless it is
// being dragged, placed from them.
void barQuery(FEScrollBarObject *b, FEObject *first)
{
    // Adding 1 turns each X message into its Y counterpart, so the two message numbers of a pair
    // must stay adjacent, X first.
    const int v = b->vertical ? 1 : 0;
    b->total = (uint16_t)FEOBJ_send(first, FESBAR_MSG_TOTALX + v, 0, 0);
    b->visible = (uint16_t)FEOBJ_send(first, FESBAR_MSG_VISIBLEX + v, 0, 0);
    b->position = (uint16_t)FEOBJ_send(first, FESBAR_MSG_POSITIONX + v, 0, 0);
    // Keeps total at least as large as visible, so that the subtraction of the two further on
    // cannot go negative.
    if (b->total < b->visible)
        b->total = b->visible;
    const float length = trackLength(b);
    if (b->hits & FESBAR_PROPORTIONAL) {
        // The thumb takes the visible share of the track: 10 of 40 rows on a track of 88 gives 22.
        // An empty list gives a thumb as long as the track.
        const float t = b->total ? (float)b->visible * std::trunc(length) / (float)b->total : length;
        if (b->vertical) {
            b->thumbH = t;
            b->thumbW = b->lengthX;
        } else {
            b->thumbW = t;
            b->thumbH = b->lengthY;
        }
    }
    // While the bar is pressed the thumb belongs to the pointer. Placing it from the list here
    // would pull it back to a whole position on every tick and undo the drag.
    if (b->common.flags & FEOBJ_PRESSED)
        return;
    float offset = trackOrigin(b);
    if (b->hits & FESBAR_PROPORTIONAL) {
        // With 40 rows on a track of 88 starting at 6, position 20 puts the thumb at 6 + 44 = 50.
        // At the last position, 30, it starts at 72 and with its length of 22 ends exactly at 94.
        if (b->total)
            offset += length * (float)b->position / (float)b->total;
    } else if (b->total > b->visible) {
        // A thumb of fixed size travels only the track less its own length, over total minus
        // visible positions. With length 88, thumb 16, 40 rows and 10 visible, position 15 gives 6
        // + 72 * 15 / 30 = 42.
        offset += (length - thumbLength(b)) * (float)b->position / (float)(b->total - b->visible);
    }
    setThumbOffset(b, offset);
}

void barHitTest(FEScrollBarObject *b)
{
    const FEObject *o = &b->common;
    const float px = b->pointerX, py = b->pointerY;
    // The same word also carries the FESBAR_PROPORTIONAL and FESBAR_ATEND bits, so the hit bits
    // are masked out instead of zeroing the word.
    b->hits &= (uint16_t)~FESBAR_HITS;
    const float tx = o->x + b->thumbX, ty = o->y + b->thumbY;
    // The track before and after the thumb, along the bar.
    float beforeX = o->x + b->trackX, beforeY = o->y + b->trackY, beforeW = b->lengthX, beforeH = b->lengthY;
    float afterX = beforeX, afterY = beforeY, afterW = beforeW, afterH = beforeH;
    // The thumb splits the track in two. On a track from 6 to 94 with the thumb at 50 and 22 long,
    // the part before is 44 long and the part after starts at 72 and is 22 long.
    if (b->vertical) {
        beforeH = ty - beforeY;
        afterY = ty + b->thumbH;
        afterH = o->y + b->trackY + b->lengthY - afterY;
    } else {
        beforeW = tx - beforeX;
        afterX = tx + b->thumbW;
        afterW = o->x + b->trackX + b->lengthX - afterX;
    }
    const struct {
        uint16_t flag;
        float x, y, w, h;
    } areas[5] = {
        {FESBAR_HIT_FIRST, o->x + b->firstX, o->y + b->firstY, b->firstW, b->firstH},
        {FESBAR_HIT_SECOND, o->x + b->secondX, o->y + b->secondY, b->secondW, b->secondH},
        {FESBAR_HIT_THUMB, tx, ty, b->thumbW, b->thumbH},
        {FESBAR_HIT_BEFORE, beforeX, beforeY, beforeW, beforeH},
        {FESBAR_HIT_AFTER, afterX, afterY, afterW, afterH},
    };
    // The first match wins, so at most one hit bit is set here: the two end areas come before the
    // thumb, and the thumb before the track on either side of it.
    for (const auto &a : areas)
        if (inside(px, py, a.x, a.y, a.w, a.h)) {
            b->hits |= a.flag;
            return;
        }
}

// The position a dragged thumb stands for: the inverse of its placement.
int barDragPosition(const FEScrollBarObject *b)
{
    // Uses the same two scales as barQuery, turned round. A proportional thumb 44 past the origin
    // on a track of 88 with 40 rows gives position 20; a fixed one 36 along a travel of 72 with 30
    // positions gives 15. With no length or travel the answer is 0.
    const float offset = thumbOffset(b) - trackOrigin(b);
    double p = 0.0;
    if (b->hits & FESBAR_PROPORTIONAL) {
        const float length = trackLength(b);
        if (length > 0.0f)
            p = (double)offset * b->total / length;
    } else {
        const float travel = trackLength(b) - thumbLength(b);
        if (travel > 0.0f)
            p = (double)offset / travel * (b->total - b->visible);
    }
    return (int)std::lround(p);
}

void barDrag(FEScrollBarObject *b, float px, float py)
{
    // The drag is relative: it adds the pointer's movement since the last tick, so the thumb keeps
    // the spot where it was grabbed. barTick must therefore leave pointerX and pointerY at their
    // old values until this has run.
    const float moved = along(b, px - b->pointerX, py - b->pointerY);
    if (moved == 0.0f)
        return;
    const float lo = trackOrigin(b);
    float hi = lo + trackLength(b) - thumbLength(b);
    // A thumb longer than the track would put the upper limit below the lower one; both then
    // become the track's start.
    if (hi < lo)
        hi = lo;
    float t = thumbOffset(b) + moved;
    if (t <= lo || t >= hi) {
        t = t <= lo ? lo : hi;
        // FESBAR_ATEND remembers that the thumb already rests at an end, so sound 6 plays once on
        // arrival and not on each further push.
        if (!(b->hits & FESBAR_ATEND))
            FEOBJ_soundPlay(&b->common, 6, 2);
        b->hits |= FESBAR_ATEND;
    } else {
        b->hits &= (uint16_t)~FESBAR_ATEND;
        FEOBJ_soundPlay(&b->common, 4, 0);
    }
    setThumbOffset(b, t);
    // Each linked object is told the new position, not just the first. barQuery reads the first
    // one's counts again on the next tick.
    tellLinks(b, b->vertical ? FESBAR_MSG_DRAGY : FESBAR_MSG_DRAGX, barDragPosition(b));
}

void barTick(FEScrollBarObject *b, intptr_t p1)
{
    FEObject *o = &b->common;
    if (unusable(o) || b->linkCount == 0)
        return;
    // The counts and the thumb are refreshed before the hit test, which works from the thumb's
    // current place.
    if (FEObject *first = firstLink(b))
        barQuery(b, first);
    float px = b->pointerX, py = b->pointerY;
    if (!readPointer(p1, &px, &py, nullptr))
        return;
    // The hit part is chosen only while the bar is not pressed. During a press it stays fixed, so
    // a drag goes on even when the pointer slips off the thumb.
    if (!(o->flags & FEOBJ_PRESSED)) {
        b->pointerX = px;
        b->pointerY = py;
        barHitTest(b);
    } else if (b->hits & FESBAR_HIT_THUMB) {
        barDrag(b, px, py);
    }
    b->pointerX = px;
    b->pointerY = py;
}

void barPress(FEScrollBarObject *b, intptr_t p1, uint32_t key)
{
    FEObject *o = &b->common;
    if (unusable(o) || everythingVisible(b))
        return;
    o->flags |= FEOBJ_PRESSED;
    if (b->hits & (FESBAR_HIT_FIRST | FESBAR_HIT_SECOND))
        FEOBJ_soundPlay(o, 4, 0);
    if (b->hits & (FESBAR_HIT_BEFORE | FESBAR_HIT_AFTER))
        FEOBJ_soundPlay(o, 4, 0);
    // An arrow key acts through the same hit bits as a click on the end areas, so drawing and
    // release need no separate key path. Keys across the bar's direction are ignored here.
    const uint32_t firstKey = b->vertical ? FE_KEY_UP : FE_KEY_LEFT;
    const uint32_t secondKey = b->vertical ? FE_KEY_DOWN : FE_KEY_RIGHT;
    if (key & firstKey)
        b->hits |= FESBAR_HIT_FIRST;
    if (key & secondKey)
        b->hits |= FESBAR_HIT_SECOND;
    if (b->hits & FESBAR_HIT_THUMB) {
        b->pressX = b->pointerX;
        b->pressY = b->pointerY;
    }
    FEOBJ_dispatch(o, FEMSG_PRESS, p1, key);
}

void barRelease(FEScrollBarObject *b, intptr_t p1, uint32_t key)
{
    FEObject *o = &b->common;
    if (unusable(o) || everythingVisible(b))
        return;
    o->flags &= ~FEOBJ_PRESSED;
    const bool v = b->vertical;
    // Several hit bits can be set when a key is pressed while the pointer rests on the bar. Only
    // the first match in this order is sent: an arrow key with the pointer on the thumb reports
    // the end area, but with the pointer on the track it reports the track.
    const struct {
        uint16_t flag;
        int message;
    } order[5] = {
        {FESBAR_HIT_BEFORE, v ? FESBAR_MSG_BEFOREY : FESBAR_MSG_BEFOREX},
        {FESBAR_HIT_AFTER, v ? FESBAR_MSG_AFTERY : FESBAR_MSG_AFTERX},
        {FESBAR_HIT_FIRST, v ? FESBAR_MSG_FIRSTY : FESBAR_MSG_FIRSTX},
        {FESBAR_HIT_SECOND, v ? FESBAR_MSG_SECONDY : FESBAR_MSG_SECONDX},
        {FESBAR_HIT_THUMB, FESBAR_MSG_THUMB},
    };
    // The links are told on release, not on press. DESELECT clears the hit bits, so a press
    // abandoned that way sends them nothing.
    for (const auto &e : order)
        if (b->hits & e.flag) {
            tellLinks(b, e.message, 0);
            break;
        }
    FEOBJ_dispatch(o, FEMSG_RELEASE, p1, key);
}

void barDraw(FEScrollBarObject *b)
{
    const FEObject *o = &b->common;
    if (o->flags & FEOBJ_HIDDEN)
        return;
    setObjectClip(o);
    FER_setDepthMode(o->drawMode);
    if (FEShapeEntry *bg = b->shapes[FESBAR_BACKGROUND]) {
        // Bit 0x40 stretches the background to its laid-out size; otherwise the empty size makes
        // drawShape use the shape's own. The track is computed from bgW and bgH in both cases.
        if (o->drawMode & 0x40)
            drawShape(bg, o->x + b->bgX, o->y + b->bgY, b->bgW, b->bgH);
        else
            drawShape(bg, o->x + b->bgX, o->y + b->bgY, 0.0f, 0.0f);
    }
    const bool pressed = o->flags & FEOBJ_PRESSED;
    // A pressed shape is used only if it is bound; without one the normal shape stays on screen
    // during the press.
    FEShapeEntry *first = b->shapes[pressed && (b->hits & FESBAR_HIT_FIRST) && b->shapes[FESBAR_FIRSTPRESSED]
                                        ? FESBAR_FIRSTPRESSED
                                        : FESBAR_FIRST];
    FEShapeEntry *second = b->shapes[pressed && (b->hits & FESBAR_HIT_SECOND) && b->shapes[FESBAR_SECONDPRESSED]
                                         ? FESBAR_SECONDPRESSED
                                         : FESBAR_SECOND];
    if (b->firstW > 0.0f && b->firstH > 0.0f)
        drawShape(first, o->x + b->firstX, o->y + b->firstY, b->firstW, b->firstH);
    if (b->secondW > 0.0f && b->secondH > 0.0f)
        drawShape(second, o->x + b->secondX, o->y + b->secondY, b->secondW, b->secondH);
    if (b->visible < b->total && b->thumbW > 0.0f && b->thumbH > 0.0f)
        drawShape(b->shapes[FESBAR_THUMB], o->x + b->thumbX, o->y + b->thumbY, b->thumbW, b->thumbH);
}

// ------------------------------------------------------------------ slider

FESliderObject *asSlider(FEObject *o) { return reinterpret_cast<FESliderObject *>(o); }

float sliderThumbLength(const FESliderObject *s) { return s->vertical ? s->thumbH : s->thumbW; }
float sliderThumb(const FESliderObject *s) { return s->vertical ? s->thumbY : s->thumbX; }
void setSliderThumb(FESliderObject *s, float v) { (s->vertical ? s->thumbY : s->thumbX) = v; }
// The distance the thumb's leading edge can cover. It is zero or negative when the thumb fills the
// track, and both conversions between thumb and value test for that before dividing.
float sliderTravel(const FESliderObject *s) { return s->trackEnd - s->trackStart - sliderThumbLength(s); }

// Takes 64 bits so that callers can add a step to a 32-bit value without overflow. The minimum is
// tested last and so wins if the range is ever reversed.
int32_t clampValue(const FESliderObject *s, int64_t v)
{
    if (v > s->maximum)
        v = s->maximum;
    if (v < s->minimum)
        v = s->minimum;
    return (int32_t)v;
}

// The thumb from the value: at the track start when there is no range or
// no travel.
void thumbFromValue(FESliderObject *s)
{
    const float travel = sliderTravel(s);
    const int64_t span = (int64_t)s->maximum - s->minimum;
    float t = s->trackStart;
    // With a track from 10 to 110 and a thumb of 20 the travel is 80, so value 25 in a range of 0
    // to 100 puts the thumb at 10 + 20 = 30. The span is 64-bit because the difference of two
    // 32-bit limits may not fit in 32.
    if (span > 0 && travel > 0.0f)
        t += (float)((double)travel * (double)((int64_t)s->value - s->minimum) / (double)span);
    if (t > s->trackEnd)
        t = s->trackEnd;
    if (t < s->trackStart)
        t = s->trackStart;
    setSliderThumb(s, t);
}

int32_t valueFromThumb(const FESliderObject *s)
{
    const float travel = sliderTravel(s);
    const int64_t span = (int64_t)s->maximum - s->minimum;
    if (span <= 0 || travel <= 0.0f)
        return s->minimum;
    // The inverse of thumbFromValue: a thumb at 30 on a track starting at 10 with travel 80 and
    // range 0 to 100 gives 20 * 100 / 80 = 25. Results between two values are rounded to the
    // nearest.
    const double v = (double)(sliderThumb(s) - s->trackStart) * (double)span / (double)travel + (double)s->minimum;
    if (v >= (double)s->maximum)
        return s->maximum;
    if (v <= (double)s->minimum)
        return s->minimum;
    return clampValue(s, std::llround(v));
}

// After every change of the value the wheel is put on it, so that the next
// notch moves on from here. The wheel word of the ticks shows the new place
// only once the controls have read the mouse again: until it does, the
// slider is out of step and takes no wheel movement (the tick puts it back
// in step when the word shows the value).
void wheelInStep(FESliderObject *s)
{
    // The mouse state counts wheel units while the slider compares whole notches, so value 7 is
    // stored as 840 and expected back as 7. The clamp to 2^30 keeps the product within an int.
    MOUSE_setstate(5, (int)std::clamp<int64_t>((int64_t)s->value * WHEEL_UNITS, -(1 << 30), 1 << 30));
    s->wheelCopy = (float)s->value;
    s->wheel = s->lastWheel = s->wheelCopy;
    s->sliderFlags &= (uint16_t)~FESLIDER_WHEELSTEP;
}

void setValue(FESliderObject *s, int64_t v)
{
    // The value is clamped first because both following steps read it. The screen is not told from
    // here; callers that want that send FESLIDER_SCREEN_CHANGED themselves.
    s->value = clampValue(s, v);
    wheelInStep(s);
    thumbFromValue(s);
}

void sliderStep(FESliderObject *s, int64_t d)
{
    FEObject *o = &s->common;
    if (unusable(o))
        return;
    const int64_t v = (int64_t)s->value + d;
    // A step past the range still moves as far as it can: 95 plus 10 with a maximum of 100 ends at
    // 100, with sound 6. Landing exactly on a limit counts as an ordinary step.
    if (v < s->minimum || v > s->maximum) {
        FEOBJ_soundPlay(o, 6, 2);
        s->sliderFlags |= FESLIDER_ATLIMIT;
    } else {
        FEOBJ_soundPlay(o, 4, 0);
        s->sliderFlags &= (uint16_t)~FESLIDER_ATLIMIT;
    }
    setValue(s, v);
}

void sliderStepAsked(FESliderObject *s, int message, intptr_t d)
{
    FEObject *o = &s->common;
    int32_t step = (int32_t)d;
    // A step of 0 asks the screen for the size: its procedure gets the address of the local
    // variable and may write the amount there. The pointer is valid only during the call. If the
    // step is still 0 afterwards, nothing happens.
    if (step == 0 && o->screen)
        FE_callScreenProc(o->screen, message, (intptr_t)&step, (intptr_t)o->id);
    if (step == 0)
        return;
    // The step is widened before it is negated, since the lowest 32-bit number has no positive
    // counterpart in 32 bits.
    sliderStep(s, message == FESLIDER_MSG_STEPUP ? (int64_t)step : -(int64_t)step);
    FE_callScreenProc(o->screen, FESLIDER_SCREEN_CHANGED, (intptr_t)o, 0);
}

void sliderBind(FESliderObject *s)
{
    for (int i = 0; i < FESLIDER_SHAPES; i++)
        s->shapes[i] = (s->file[0] && s->ids[i]) ? TEXMGR_find(s->file, s->ids[i]) : nullptr;
}

// The shapes are let go on leave. They are only dropped, not released to
// the shape table: the rows belong to the screen's loaded art, and a release
// would clear them for every other object (a screen under an overlay) that
// draws the same shapes.
void sliderRelease(FESliderObject *s)
{
    for (FEShapeEntry *&shape : s->shapes)
        shape = nullptr;
}

void sliderInit(FESliderObject *s)
{
    if (s->file[0])
        sliderBind(s);
    // The value is not consulted here: the thumb waits at the track's start until a later change
    // of value or maximum places it. Clearing the flags also puts the wheel out of step, so the
    // first ticks only synchronise it.
    setSliderThumb(s, s->trackStart);
    s->sliderFlags = 0;
}

void sliderTick(FESliderObject *s, intptr_t p1)
{
    FEObject *o = &s->common;
    if (unusable(o))
        return;
    // Without focus the pointer, wheel and hover bits are not updated, so a slider that is not
    // selected does not react to the wheel.
    if (o->flags & FEOBJ_FOCUSED) {
        float wheel = s->wheel;
        if (readPointer(p1, &s->pointerX, &s->pointerY, &wheel)) {
            // Three cases: in step, the word is taken as new movement; out of step but showing the
            // value, the slider is in step again with no movement counted; otherwise the word is
            // stale and the wheel is set once more. After a change from 5 to 7, words still
            // showing 5 are thus not read as two notches back.
            if (s->sliderFlags & FESLIDER_WHEELSTEP) {
                s->wheel = wheel;
            } else if (wheel == s->wheelCopy) {
                s->sliderFlags |= FESLIDER_WHEELSTEP;
                s->wheel = s->lastWheel = wheel;
            } else {
                MOUSE_setstate(5, (int)s->wheelCopy * WHEEL_UNITS);
            }
        }
        // The hover bits are frozen during a press, so a grabbed thumb stays grabbed when the
        // pointer leaves it.
        if (!(o->flags & FEOBJ_PRESSED)) {
            s->sliderFlags &= (uint16_t)~(FESLIDER_OVERTHUMB | FESLIDER_OVERBAR);
            if (inside(s->pointerX, s->pointerY, o->x + s->thumbX, o->y + s->thumbY, s->thumbW, s->thumbH))
                s->sliderFlags |= FESLIDER_OVERTHUMB;
            else if (inside(s->pointerX, s->pointerY, o->x + s->barX, o->y + s->barY, s->barW, s->barH))
                s->sliderFlags |= FESLIDER_OVERBAR;
        }
    }
    bool changed = false;
    // The wheel counts only while the pointer is over the thumb or the bar. If the word goes from
    // 5 to 7, the slider steps by 2; sliderStep then sets wheel and lastWheel to the new value, so
    // the same notches are not counted twice.
    if (s->wheel != s->lastWheel && (s->sliderFlags & FESLIDER_WHEELSTEP) &&
        (s->sliderFlags & (FESLIDER_OVERTHUMB | FESLIDER_OVERBAR))) {
        sliderStep(s, (int64_t)(s->wheel - s->lastWheel));
        changed = true;
    }
    const float moved = s->vertical ? s->pointerY - s->lastY : s->pointerX - s->lastX;
    if ((o->flags & FEOBJ_PRESSED) && (s->sliderFlags & FESLIDER_OVERTHUMB) && moved != 0.0f) {
        const float lo = s->trackStart;
        // The upper limit leaves room for the thumb's length, and falls back to the start if the
        // thumb is longer than the track.
        float hi = s->trackEnd - sliderThumbLength(s);
        if (hi < lo)
            hi = lo;
        float t = sliderThumb(s) + moved;
        if (t <= lo || t >= hi) {
            t = t <= lo ? lo : hi;
            if (!(s->sliderFlags & FESLIDER_ATLIMIT))
                FEOBJ_soundPlay(o, 6, 2);
            s->sliderFlags |= FESLIDER_ATLIMIT;
        } else {
            s->sliderFlags &= (uint16_t)~FESLIDER_ATLIMIT;
            FEOBJ_soundPlay(o, 4, 0);
        }
        setSliderThumb(s, t);
        const int32_t v = valueFromThumb(s);
        // setValue is avoided on purpose of the drag: it would snap the thumb to the rounded
        // value. With travel 80 over a range of 0 to 4, a value is 20 wide, and moves of 5 would
        // each round back to where they began. Here the thumb keeps its place, so small moves add
        // up.
        if (v != s->value) {
            s->value = v;
            wheelInStep(s);
        }
        // Set for any thumb movement, even one that leaves the rounded value as it was, so the
        // screen may get the changed message with an equal value.
        changed = true;
    }
    if (changed)
        FE_callScreenProc(o->screen, FESLIDER_SCREEN_CHANGED, (intptr_t)o, 0);
    // Stored last, as both the wheel and the drag test above compare against the previous tick.
    s->lastX = s->pointerX;
    s->lastY = s->pointerY;
    s->lastWheel = s->wheel;
}

void sliderPress(FESliderObject *s, intptr_t p1, uint32_t key)
{
    FEObject *o = &s->common;
    if (unusable(o))
        return;
    o->flags |= FEOBJ_PRESSED;
    // Restarts the measuring at the grab point, so the first tick of a drag counts only movement
    // made after the press.
    if ((key & FE_KEY_BUTTON1) && (s->sliderFlags & FESLIDER_OVERTHUMB)) {
        s->lastX = s->pointerX;
        s->lastY = s->pointerY;
        s->lastWheel = s->wheel;
    }
    // Only the upper 16 bits of the key word are passed on, unlike the scroll bar, which hands
    // over the whole word.
    FEOBJ_dispatch(o, FEMSG_PRESS, p1, key & 0xFFFF0000u);
}

void sliderDraw(FESliderObject *s)
{
    const FEObject *o = &s->common;
    if (o->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED))
        return;
    setObjectClip(o);
    FER_setDepthMode(o->drawMode);
    // The order matters when several states hold: a common value of 1 wins over focus, and focus
    // over disabled. A state with no shape bound falls back to the plain bar.
    int bar = FESLIDER_BAR;
    if (o->value == 1)
        bar = FESLIDER_BARON;
    else if (o->flags & FEOBJ_FOCUSED)
        bar = FESLIDER_BARFOCUSED;
    else if (o->flags & FEOBJ_DISABLED)
        bar = FESLIDER_BARDISABLED;
    drawShape(s->shapes[bar] ? s->shapes[bar] : s->shapes[FESLIDER_BAR], o->x + s->barX, o->y + s->barY, s->barW,
              s->barH);
    int thumb = FESLIDER_THUMB;
    if ((o->flags & FEOBJ_PRESSED) && s->shapes[FESLIDER_THUMBPRESSED])
        thumb = FESLIDER_THUMBPRESSED;
    else if ((s->sliderFlags & FESLIDER_OVERTHUMB) && s->shapes[FESLIDER_THUMBOVER])
        thumb = FESLIDER_THUMBOVER;
    drawShape(s->shapes[thumb], o->x + s->thumbX, o->y + s->thumbY, s->thumbW, s->thumbH);
}

} // namespace

// ---------------------------------------------------------------------------
// Registrars and constructors.

void FEOBJ_sliderRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_SLIDER, FEOBJ_slideProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_SLIDER, FEOBJ_slide);
}

void FEOBJ_sbarRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_SBAR, FEOBJ_sbarProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_SBAR, FEOBJ_sbar);
}

FEObject *FEOBJ_sbar(FEScreen *screen, const LayoutObject *r)
{
    auto *b = allocObject<FEScrollBarObject>("FEOBJ_sbar", FEOBJ_TYPE_SBAR, screen);
    if (!b)
        return nullptr;
    interactive(&b->common, DRAW_SBAR);
    // Only the background and thumb ids come from the record. The linked objects are set
    // separately through FEOBJ_sbarSetLinks, and barTick does nothing while there are none.
    copyFile(b->file, r->rowText[0]);
    b->ids[FESBAR_BACKGROUND] = r->imageId;
    b->ids[FESBAR_THUMB] = r->value1672;
    b->vertical = (r->flags & 0x80) ? 1 : 0;
    b->bgX = wordFloat(r->pair1616[0]);
    b->bgY = wordFloat(r->pair1616[1]);
    b->bgW = wordFloat(r->pair1624[0]);
    b->bgH = wordFloat(r->pair1624[1]);
    b->thumbX = wordFloat(r->pair1688[0]);
    b->thumbY = wordFloat(r->pair1688[1]);
    b->thumbW = wordFloat(r->pair1696[0]);
    b->thumbH = wordFloat(r->pair1696[1]);
    return &b->common;
}

FEObject *FEOBJ_slide(FEScreen *screen, const LayoutObject *r)
{
    auto *s = allocObject<FESliderObject>("FEOBJ_slide", FEOBJ_TYPE_SLIDER, screen);
    if (!s)
        return nullptr;
    interactive(&s->common, DRAW_SLIDER);
    copyFile(s->file, r->rowText[0]);
    // The plain bar prefers valueC and takes the image id only when that is 0.
    s->ids[FESLIDER_BAR] = r->valueC ? r->valueC : r->imageId;
    s->ids[FESLIDER_BARFOCUSED] = r->valueB;
    s->ids[FESLIDER_BARON] = r->valueA;
    s->ids[FESLIDER_BARDISABLED] = r->value1672;
    s->ids[FESLIDER_THUMB] = r->sliderValue1;
    s->ids[FESLIDER_THUMBOVER] = r->sliderValue2;
    s->ids[FESLIDER_THUMBPRESSED] = r->value1612;
    s->vertical = (r->flags & 0x80) ? 1 : 0;
    s->barX = wordFloat(r->pair1616[0]);
    s->barY = wordFloat(r->pair1616[1]);
    s->thumbX = wordFloat(r->pair1624[0]);
    s->thumbY = wordFloat(r->pair1624[1]);
    s->barW = wordFloat(r->pair1688[0]);
    s->barH = wordFloat(r->pair1688[1]);
    s->thumbW = wordFloat(r->pair1696[0]);
    s->thumbH = wordFloat(r->pair1696[1]);
    // The track's start is the 9-bit field from bit 16 up, 0 to 511: a packedC of 0x00140000 gives
    // 20. For the end and the maximum, LAYMAN_has tells a field that was left out, which gets the
    // default, from one that was set to 0.
    s->trackStart = (float)((r->packedC >> 16) & 0x1FF);
    s->trackEnd = LAYMAN_has(r, 81) ? (float)(r->packedD & 0x1FF) : (float)DEFAULT_TRACK_END;
    s->minimum = r->byteB;
    s->maximum = LAYMAN_has(r, 67) ? (int32_t)r->byteA : DEFAULT_MAXIMUM;
    if (s->maximum < s->minimum)
        s->maximum = s->minimum;
    s->common.navFlags = r->navFlags;
    return &s->common;
}

int FEOBJ_sbarSetLinks(FEObject *o, const uint32_t *ids, int count)
{
    if (!o || o->type != FEOBJ_TYPE_SBAR || count < 0 || (count > 0 && !ids))
        return 0;
    // Too many ids refuse the whole call and leave the old links in place, instead of linking only
    // some. A count of 0 is valid, even with null ids, and unlinks the bar.
    if (count > FESBAR_LINKS) {
        PRINT_print(PRINT_GENERAL, "FEOBJ_sbarSetLinks: %d links asked for, %d at most\n", count, (int)FESBAR_LINKS);
        return 0;
    }
    FEScrollBarObject *b = asBar(o);
    for (int i = 0; i < count; i++)
        b->links[i] = ids[i];
    b->linkCount = (uint8_t)count;
    return 1;
}

void FEOBJ_sbarSetProportional(FEObject *o, int on)
{
    if (!o || o->type != FEOBJ_TYPE_SBAR)
        return;
    FEScrollBarObject *b = asBar(o);
    // Only the mode bit changes here; the thumb is resized by the next barQuery. Switching the
    // mode off leaves the thumb at its last computed size.
    if (on)
        b->hits |= FESBAR_PROPORTIONAL;
    else
        b->hits &= (uint16_t)~FESBAR_PROPORTIONAL;
}

// ---------------------------------------------------------------------------
// Procedures.

intptr_t FEOBJ_sbarProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEScrollBarObject *b = asBar(o);
    // Only the low 16 bits choose the case, but the default branch passes the message on with all
    // its bits.
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        barInit(b);
        return 0;
    // Leaving only forgets the shapes; the next FEMSG_INIT looks them up again by file and id.
    case FEMSG_OBJLEAVE:
        for (FEShapeEntry *&s : b->shapes)
            s = nullptr;
        return 0;
    case FEMSG_DESTROY:
        for (FEShapeEntry *&s : b->shapes)
            s = nullptr;
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        barDraw(b);
        return 0;
    case FEMSG_OBJTICK:
        barTick(b, p1);
        return 0;
    case FEMSG_PRESS:
        barPress(b, p1, (uint32_t)p2);
        return 0;
    case FEMSG_RELEASE:
        barRelease(b, p1, (uint32_t)p2);
        return 0;
    case FEMSG_DESELECT:
        // A bar let go of outside itself is no longer pressed: its thumb
        // follows the list again.
        b->hits &= (uint16_t)~FESBAR_HITS;
        o->flags &= ~(FEOBJ_FOCUSED | FEOBJ_PRESSED);
        FE_clearFocus();
        FEOBJ_dispatch(o, FEMSG_DESELECT, p1, (uint32_t)p2);
        return 0;
    // Hover is swallowed here, so FEOBJ_defaultProc does not see it for a scroll bar.
    case FEMSG_HOVER:
        return 0;
    // The offset is measured from the object's corner and so includes the track's origin, whereas
    // the travel below is a pure length.
    case FESBAR_MSG_THUMBOFFSET:
        return (intptr_t)std::lround(thumbOffset(b));
    case FESBAR_MSG_TRAVEL:
        return (intptr_t)std::lround(trackLength(b) - thumbLength(b));
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_slideProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FESliderObject *s = asSlider(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        sliderInit(s);
        return 0;
    case FEMSG_OBJLEAVE:
        sliderRelease(s);
        return 0;
    case FEMSG_DESTROY:
        sliderRelease(s);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        sliderDraw(s);
        return 0;
    case FEMSG_OBJTICK:
        sliderTick(s, p1);
        return 0;
    case FEMSG_PRESS:
        sliderPress(s, p1, (uint32_t)p2);
        return 0;
    case FEMSG_DESELECT:
        // Dropping FESLIDER_WHEELSTEP makes the slider synchronise again when it regains focus, so
        // wheel turns made elsewhere in between are not taken as steps.
        s->sliderFlags &= (uint16_t)~(FESLIDER_OVERTHUMB | FESLIDER_OVERBAR | FESLIDER_WHEELSTEP);
        o->flags &= ~(FEOBJ_FOCUSED | FEOBJ_PRESSED);
        FE_clearFocus();
        FEOBJ_dispatch(o, FEMSG_DESELECT, p1, (uint32_t)p2);
        return 0;
    case FESLIDER_MSG_SET:
        // Setting or stepping by message does not notify the screen; the up and down step messages
        // do.
        setValue(s, (int32_t)p2);
        return 0;
    case FESLIDER_MSG_GET:
        return s->value;
    case FESLIDER_MSG_STEP:
        sliderStep(s, (int32_t)p2);
        return 0;
    case FESLIDER_MSG_MAXIMUM:
        s->maximum = (int32_t)p2;
        if (s->maximum < s->minimum)
            s->maximum = s->minimum;
        // Setting the value again applies the new limit and moves the thumb to the new scale:
        // lowering the maximum from 100 to 50 brings a value of 80 down to 50.
        setValue(s, s->value);
        return 0;
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        // The masked message is passed because sliderStepAsked compares it to tell up from down
        // and forwards it to the screen.
        sliderStepAsked(s, message & 0xFFFF, p2);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
