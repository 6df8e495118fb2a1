// Screen helpers: tweens, timers, the scrolling panel, box rows, the focus
// indicator, list and slider helpers, ids, text measuring and the sort.
// Then the titles, the ticker and the competition texts.
#include "frontend/widgets/fehelp.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>

#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"
#include "presentation/popup.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmsave.h"
#include "tournament/tmstate.h"

namespace {

// Tween durations, tween progress and box delays all count in these units, three to an update. A
// tween of 10 ticks lasts 30 units, and a box delay of 9 runs out on the third update. Changing
// the value alters the box timing, while a tween still takes its given number of ticks.
constexpr int TICK_UNITS = 3;
constexpr float HALF_PI = 1.57079632679f;
constexpr uint32_t PANEL_STOP = 0x0C000000u;
constexpr uint32_t PANEL_CLIP = FEOBJ_CLIPSET | FEOBJ_COMMON;
constexpr int LANGUAGE_WIDE_LINES = 11;
constexpr float HELPBAR_GAP = 14.0f;
constexpr int HELPBAR_FRAME = 16;
constexpr int BOX_HIDDEN_FRAME = 15;
constexpr float BOX_SPACING = 18.0f;
constexpr float BOX_FIRST_DELAY = 9.0f, BOX_DELAY_STEP = 6.0f;

FETween tweens[FEHELP_TWEENS];
FETimer timers[FEHELP_TIMERS];
bool tweensFullLogged, timersFullLogged;

// One object on the scrolling panel. The stop is a scroll offset, not a screen position, and the
// two step functions consider only focusable items when they look for the next one.
struct PanelItem {
    FEObject *object;
    float stop;
    float height; // gap before it included
    float gap;
    uint16_t value;
    bool focusable;
};

// There is one panel for the whole program, rebuilt by a begin call, one add call per object and
// an end call. stackY is the running bottom edge on the screen while items are added; offset is
// the scroll amount taken off each item's home position. The object pointers are borrowed from the
// screen, so FEHELP_forgetScreen has to drop them before the objects go away.
struct Panel {
    float x, y, width, height;
    float stackY;
    float offset;
    FEObject *slider;
    uint32_t sliderId;
    FEObject *firstFocus;
    FEObject *defaultFocus;
    uint32_t defaultFocusId;
    int count;
    bool fullLogged;
    PanelItem items[FEHELP_PANEL_ITEMS];
};
Panel panel;

// Where each box of a side will stand and how long it still waits. A delay of exactly 0 marks a
// box with nothing pending, which FEHELP_updateBoxes passes over.
struct BoxSide {
    float targetX[FEHELP_BOXES];
    float delay[FEHELP_BOXES];
};
BoxSide boxSides[FEHELP_SIDES];
int boxCount, boxValue;
bool boxesFullLogged;

const char *const BOX_IDS[FEHELP_SIDES] = {"BX10", "BX20", "BX30", "BX40"};

int currentLanguage()
{
    const GameOptions *options = OPTIONS_getCurrent();
    return options ? OPTIONS_getLanguage(options) : 0;
}

FEObject *findOn(const FEScreen *screen, uint32_t id) { return (screen && id) ? FEOBJ_find(screen, id) : nullptr; }

// Maps progress from 0 to 1 onto a curve from 0 to 1. At t = 0.5 the linear kind gives 0.5, the
// ease-out about 0.71 (fast start) and the ease-in, which is the default case, about 0.29 (slow
// start).
float shaped(int kind, float t)
{
    switch (kind) {
    case FEHELP_TWEEN_LINEAR:
        return t;
    case FEHELP_TWEEN_EASEOUT:
        return std::sin(HALF_PI * t);
    default:
        return 1.0f - std::sin(HALF_PI * t + HALF_PI);
    }
}

// Leaves the given font current as a side effect, so code that measures or splits text afterwards
// must set its own font. Null or empty text returns 0 and does not touch the font.
float textWidth(const char16_t *text, int font)
{
    if (!text || !text[0])
        return 0.0f;
    FER_setFont(font);
    float w = 0.0f;
    FER_measureText(text, nullptr, nullptr, &w, nullptr);
    return w;
}

// The width of the text a list shows in its selected row (its first cell).
float selectedRowWidth(FEObject *o)
{
    if (!o || o->type != FEOBJ_TYPE_LIST)
        return 0.0f;
    auto *l = reinterpret_cast<FEListObject *>(o);
    if (l->selection < 0 || l->selection >= l->count || !l->items || !l->cells || l->itemLength <= 0)
        return 0.0f;
    // Each row owns a fixed slot of itemLength characters, so with a length of 40 row 2 begins at
    // character 80. The first cell's offset counts from the slot's start; one at or past the
    // slot's end would read the next row's text, hence the check below.
    const char16_t *slot = l->items + (size_t)l->selection * (size_t)l->itemLength;
    const int offset = l->cells[(size_t)l->selection * FELIST_COLUMNS].offset;
    if (offset >= l->itemLength)
        return 0.0f;
    return textWidth(slot + offset, l->font);
}

// The label of an item: its own text, or the text of its text id, with its
// font and the offset it starts at.
bool itemLabel(FEObject *o, const char16_t **text, int *font, float *offset)
{
    switch (o->type) {
    case FEOBJ_TYPE_BUTTON: {
        auto *b = reinterpret_cast<FEButtonObject *>(o);
        *text = b->text ? b->text : (b->textId ? TEXT_get(b->textId) : nullptr);
        *font = b->font;
        *offset = b->offsetX;
        break;
    }
    case FEOBJ_TYPE_ANIMBUTTON: {
        auto *b = reinterpret_cast<FEAnimButtonObject *>(o);
        *text = b->text ? b->text : (b->textId ? TEXT_get(b->textId) : nullptr);
        *font = b->font;
        *offset = b->offsetX;
        break;
    }
    default:
        return false;
    }
    // An item without visible text reports no label, which sends FEHELP_showHelpBar on to the
    // object that follows the item.
    return *text && (*text)[0];
}

// Exchanges two records of width bytes.
void exchange(unsigned char *a, unsigned char *b, int width)
{
    // Works byte by byte, so records of any size need no spare buffer. Exchanging a record with
    // itself is harmless, which the sort relies on when the pivot already stands in its final
    // place.
    for (int i = 0; i < width; i++) {
        const unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

void quicksort(unsigned char *base, int count, int width, int (*compare)(const void *, const void *))
{
    while (count > 8) {
        unsigned char *first = base, *last = base + (size_t)(count - 1) * width;
        unsigned char *middle = base + (size_t)(count / 2) * width;
        // The middle record, ordered against the first and the last, is the pivot.
        if (compare(middle, first) < 0)
            exchange(middle, first, width);
        if (compare(last, middle) < 0) {
            exchange(last, middle, width);
            if (compare(middle, first) < 0)
                exchange(middle, first, width);
        }
        exchange(middle, first, width); // the pivot waits at the front
        int i = 1, j = count - 1;
        for (;;) {
            // Both scans also stop at records equal to the pivot, so a run of duplicates is
            // exchanged and shared between the two sides instead of piling up on one. The
            // comparisons of i with j keep the scans inside the range.
            while (i <= j && compare(base + (size_t)i * width, first) < 0)
                i++;
            while (j >= i && compare(base + (size_t)j * width, first) > 0)
                j--;
            if (i >= j)
                break;
            exchange(base + (size_t)i * width, base + (size_t)j * width, width);
            i++;
            j--;
        }
        // j now stands on the last record that is not above the pivot, or on the pivot itself at
        // index 0. The exchange puts the pivot in its final place, and both remaining sides leave
        // it out, so each pass shrinks the work.
        exchange(first, base + (size_t)j * width, width);
        // The smaller side first, the larger by the loop: the depth stays small.
        const int left = j, right = count - j - 1;
        unsigned char *rightBase = base + (size_t)(j + 1) * width;
        if (left < right) {
            quicksort(base, left, width, compare);
            base = rightBase;
            count = right;
        } else {
            quicksort(rightBase, right, width, compare);
            count = left;
        }
    }
    // Short ranges: adjacent exchanges.
    for (int i = 1; i < count; i++)
        for (int k = i; k > 0; k--) {
            unsigned char *a = base + (size_t)(k - 1) * width, *b = base + (size_t)k * width;
            if (compare(a, b) <= 0)
                break;
            exchange(a, b, width);
        }
}

// Tells whether an address lies within an object's memory, its type-specific fields included, by
// the size the object records. This finds tweens that write into an object's field though they
// were started without naming the object. A size of 0 counts as a plain FEObject.
bool inObject(const void *p, const FEObject *o)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(o);
    const auto *at = static_cast<const unsigned char *>(p);
    const size_t size = o->size ? o->size : sizeof(FEObject);
    return at >= begin && at < begin + size;
}

} // namespace

// ---------------------------------------------------------------------------
// Tweens.

int FEHELP_startTween(int slot, int kind, float from, float to, int ticks, float *target, int noWrite,
                      FEObject *object)
{
    // A negative slot asks for the first free one. A slot in range is taken as it is, and a tween
    // still running there is replaced without its final value being written.
    if (slot >= FEHELP_TWEENS)
        return -1;
    if (slot < 0) {
        for (int i = 0; i < FEHELP_TWEENS && slot < 0; i++)
            if (tweens[i].kind == FEHELP_TWEEN_FREE)
                slot = i;
        if (slot < 0) {
            // The message is printed once and then held back until a tween ends or the table is
            // cleared, so a screen that keeps asking does not flood the log.
            if (!tweensFullLogged)
                PRINT_print(PRINT_GENERAL, "FEHELP_startTween: all %d tweens are running\n", (int)FEHELP_TWEENS);
            tweensFullLogged = true;
            return -1;
        }
    }
    FETween &t = tweens[slot];
    t.kind = kind;
    t.from = from;
    t.to = to;
    t.duration = (float)(ticks > 0 ? ticks : 0) * TICK_UNITS;
    t.elapsed = 0.0f;
    t.target = target;
    t.noWrite = noWrite;
    t.object = object;
    return slot;
}

// Writes each value before advancing the clock, so the first update writes the start value. A
// linear tween from 0 to 10 over 2 ticks writes 0, 5 and 10 on three updates. With 0 ticks the
// first update writes the end value at once.
void FEHELP_updateTweens()
{
    for (FETween &t : tweens) {
        if (t.kind < FEHELP_TWEEN_LINEAR || t.kind > FEHELP_TWEEN_EASEIN)
            continue;
        const float s = shaped(t.kind, (t.elapsed != 0.0f && t.duration > 0.0f) ? t.elapsed / t.duration : 0.0f);
        if (t.elapsed >= t.duration) {
            // The slot is cleared before the final write, so what that write needs is copied out
            // first. The end value is stored directly and not interpolated, so the target lands on
            // it without rounding error.
            float *target = t.target;
            const bool write = !t.noWrite && target;
            const float to = t.to;
            t = FETween{};
            tweensFullLogged = false;
            if (write)
                *target = to;
        } else {
            // A tween with noWrite set, or without a target, still runs its full time and then
            // frees its slot; its progress can be read through FEHELP_getTween.
            if (!t.noWrite && t.target)
                *t.target = t.from + s * (t.to - t.from);
            t.elapsed += TICK_UNITS;
        }
    }
}

// Drops the tweens where they are: targets keep the last value written and do not jump to their
// end values.
void FEHELP_clearTweens()
{
    for (FETween &t : tweens)
        t = FETween{};
    tweensFullLogged = false;
}

// The pointer leads into the live table. Its contents change with every update, and a finished
// slot may soon hold some other tween.
const FETween *FEHELP_getTween(int slot) { return slot >= 0 && slot < FEHELP_TWEENS ? &tweens[slot] : nullptr; }

// ---------------------------------------------------------------------------
// Timers.

int FEHELP_addTimer(int fireTick, void *data, FEHELP_TimerProc callback, int value)
{
    // fireTick is a moment on the FE_getTicks clock, not a delay, so callers add the current tick
    // themselves. The data pointer is handed to the callback and is also the key by which
    // FEHELP_cancelTimers and FEHELP_forgetScreen find the timer.
    for (int i = 0; i < FEHELP_TIMERS; i++)
        if (!timers[i].active) {
            timers[i] = FETimer{1, fireTick, data, callback, value};
            return i;
        }
    if (!timersFullLogged)
        PRINT_print(PRINT_GENERAL, "FEHELP_addTimer: all %d timers are set\n", (int)FEHELP_TIMERS);
    timersFullLogged = true;
    return -1;
}

void FEHELP_updateTimers()
{
    const int now = FE_getTicks();
    for (FETimer &t : timers) {
        if (!t.active || t.fireTick > now)
            continue;
        // The timer is copied and its slot freed before the callback runs, so a callback may add a
        // new timer, even into this slot. One already due that lands in a later slot still fires
        // in this pass; in this slot or an earlier one it waits for the next update.
        const FETimer fired = t;
        t = FETimer{};
        timersFullLogged = false;
        if (fired.callback)
            fired.callback(fired.data, fired.value);
    }
}

void FEHELP_clearTimers()
{
    for (FETimer &t : timers)
        t = FETimer{};
    timersFullLogged = false;
}

// Removes every timer set with this data pointer, and their callbacks do not run. Timers for
// different purposes that share one object as data go together.
void FEHELP_cancelTimers(void *data)
{
    for (FETimer &t : timers)
        if (t.active && t.data == data)
            t = FETimer{};
}

const FETimer *FEHELP_getTimer(int slot) { return slot >= 0 && slot < FEHELP_TIMERS ? &timers[slot] : nullptr; }

// This and the next function have the timer callback's signature. The object to hide or show is
// the timer's data, so a pending call disappears with its screen in FEHELP_forgetScreen; the
// number is ignored.
void FEHELP_hideCallback(void *object, int) { FEOBJ_hide(static_cast<FEObject *>(object)); }
void FEHELP_showCallback(void *object, int) { FEOBJ_show(static_cast<FEObject *>(object)); }

// Pending callbacks are dropped, not run early: an object waiting for a timer to hide it stays
// visible.
void FEHELP_resetAnimations()
{
    FEHELP_clearTweens();
    FEHELP_clearTimers();
}

// Cuts the links from tweens, timers, the panel and the ticker to a screen's objects. It walks the
// screen's own list and reads each object's size, so it must be called while the objects are still
// linked and in memory.
void FEHELP_forgetScreen(const FEScreen *screen)
{
    if (!screen)
        return;
    for (const FEObject *o = screen->first; o; o = o->next) {
        for (FETween &t : tweens)
            if (t.kind != FEHELP_TWEEN_FREE && (t.object == o || (t.target && inObject(t.target, o))))
                t = FETween{};
        for (FETimer &t : timers)
            if (t.active && t.data == o)
                t = FETimer{};
        // One object of this screen among the items is enough to drop the whole panel. With the
        // count at 0, a later scroll touches no old object.
        for (int i = 0; i < panel.count; i++)
            if (panel.items[i].object == o || panel.slider == o) {
                panel.count = 0;
                panel.slider = panel.firstFocus = panel.defaultFocus = nullptr;
                break;
            }
        if (o == FEHELP_tickerObject())
            FEHELP_stopTicker();
    }
}

// ---------------------------------------------------------------------------
// Scrolling panel.

void FEHELP_panelBegin(FEScreen *screen, float x, float y, float width, float height, uint32_t sliderId,
                       uint32_t defaultFocusId)
{
    // Starts the panel over. Objects of an earlier panel are simply let go, with the position,
    // clip rectangle and flags they last had. The stack begins at the top edge, and each add moves
    // it down.
    panel.x = x;
    panel.y = y;
    panel.width = width;
    panel.height = height;
    panel.stackY = y;
    panel.offset = 0.0f;
    panel.count = 0;
    panel.fullLogged = false;
    panel.sliderId = sliderId;
    // The slider is optional. Without one, FEHELP_panelEnd sets up no scroll bar and the step
    // functions measure from the stored offset.
    panel.slider = findOn(screen, sliderId);
    panel.defaultFocusId = defaultFocusId;
    panel.defaultFocus = findOn(screen, defaultFocusId);
    panel.firstFocus = nullptr;
}

FEObject *FEHELP_panelAdd(FEScreen *screen, uint32_t id, float xOffset, float gap, float height, int value)
{
    // An id missing from the screen takes up no room: the stack does not move, and the next item
    // closes the gap.
    FEObject *o = findOn(screen, id);
    if (!o)
        return nullptr;
    if (panel.count >= FEHELP_PANEL_ITEMS) {
        if (!panel.fullLogged)
            PRINT_print(PRINT_GENERAL, "FEHELP_panelAdd: the panel holds %d items\n", (int)FEHELP_PANEL_ITEMS);
        panel.fullLogged = true;
        return nullptr;
    }
    PanelItem &item = panel.items[panel.count];
    // A stop is the scroll offset that brings the item to where the first
    // one stands: the previous stop, the previous item's height and this
    // item's gap (the previous gap is in the previous stop already).
    item.stop = 0.0f;
    if (panel.count > 0) {
        // With gaps 0, 5, 10 and heights 20, 30, 20 the stops come to 0, then 0 + 20 + 5 = 25,
        // then 25 + 30 + 10 = 65. The first item's own gap shifts all items alike and so does not
        // enter into the stops.
        const PanelItem &prev = panel.items[panel.count - 1];
        item.stop = prev.stop + (prev.height - prev.gap) + gap;
    }
    item.gap = gap;
    item.height = gap + height;
    panel.stackY += gap;
    // The home position is the place at scroll offset 0. FEHELP_panelScroll works from it each
    // time, so repeated scrolling cannot build up an error.
    o->x = o->homeX = panel.x + xOffset;
    o->y = o->homeY = panel.stackY;
    panel.stackY += height;
    // Every item is clipped to the panel's rectangle, so one scrolled partly out is cut at the
    // edge instead of drawn over its surroundings.
    o->clipX = panel.x;
    o->clipY = panel.y;
    o->clipW = panel.width;
    o->clipH = panel.height;
    o->flags |= PANEL_CLIP;
    item.focusable = false;
    switch (o->type) {
    case FEOBJ_TYPE_BUTTON:
    case FEOBJ_TYPE_LIST:
    case FEOBJ_TYPE_ANIMBUTTON:
    case FEOBJ_TYPE_SLIDER:
    case FEOBJ_TYPE_EDIT:
        // An object of a selectable type whose navFlags are 0 is placed and scrolled like the
        // others but is no target for stepping.
        if (o->navFlags) {
            o->navFlags |= PANEL_STOP;
            item.focusable = true;
            if (!panel.firstFocus)
                panel.firstFocus = o;
        }
        break;
    default:
        break;
    }
    FEOBJ_show(o);
    item.object = o;
    // Kept in 16 bits. A value of -1 would become 0xFFFF, which is also what FEHELP_panelItemIndex
    // returns for an object that is not on the panel.
    item.value = (uint16_t)value;
    panel.count++;
    return o;
}

int FEHELP_panelRange()
{
    // The height of the stack beyond the panel's own. A stack of 85 in a panel of 60 gives 25; one
    // of 40 would give -20 and so counts as 0, nothing to scroll. Fractions are cut off.
    const float range = panel.stackY - panel.height - panel.y;
    return range > 0.0f ? (int)range : 0;
}

void FEHELP_panelEnd(FEScreen *screen)
{
    const int range = FEHELP_panelRange();
    bool selected = false;
    if (panel.slider) {
        char name[5];
        FEUTIL_idToStr(panel.sliderId, name);
        // The slider's number is the last character of its id, or the third when the id is padded
        // with a blank. A slider ending in 2 goes with SUA2, SDA2 and SBB2; one that ends in no
        // digit uses number 0.
        const char last = name[3] != ' ' ? name[3] : name[2];
        const int n = (last >= '0' && last <= '9') ? last - '0' : 0;
        FEHELP_setListCount(screen, panel.sliderId, range, FEHELP_makeNumberedId("SUA", n),
                            FEHELP_makeNumberedId("SDA", n), FEHELP_makeNumberedId("SBB", n), panel.defaultFocusId);
        // With nothing to scroll, FEHELP_setListCount has already hidden the slider and selected
        // the default object. Remembering this keeps the lines below from selecting it a second
        // time; they serve the panel without a slider.
        selected = range == 0 && panel.defaultFocus;
    }
    if (range == 0 && !selected && panel.defaultFocus)
        FEOBJ_send(panel.defaultFocus, FEMSG_SELECT, 0, 0);
}

// A larger offset moves the items up the screen: home y 200 at offset 25 draws at 175.
void FEHELP_panelScroll()
{
    for (int i = 0; i < panel.count; i++) {
        FEObject *o = panel.items[i].object;
        o->y = o->homeY - panel.offset;
    }
}

void FEHELP_panelOnScroll(FEScreen *, FEObject *object)
{
    if (!object || object != panel.slider)
        return;
    // The slider's value is the scroll offset itself, since FEHELP_panelEnd gave it the panel's
    // range as its maximum. Events from other objects are ignored, so a screen can pass on
    // whatever it receives.
    panel.offset = (float)FEOBJ_send(object, FESLIDER_MSG_GET, 0, 0);
    FEHELP_panelScroll();
}

int FEHELP_panelItemIndex(const FEObject *object)
{
    for (int i = 0; object && i < panel.count; i++)
        if (panel.items[i].object == object)
            return panel.items[i].value;
    return 0xFFFF;
}

namespace {
// Asks the slider itself, because panel.offset follows only when FEHELP_panelOnScroll is called
// and may lag behind.
int panelPosition() { return panel.slider ? (int)FEOBJ_send(panel.slider, FESLIDER_MSG_GET, 0, 0) : (int)panel.offset; }
} // namespace

// Returns how far to scroll down, as a distance and not a position. With stops at 0, 25 and 65,
// position 25 gives 40.
int FEHELP_panelStepDown()
{
    const int s = panelPosition();
    for (int i = 0; i < panel.count; i++)
        if (panel.items[i].focusable && panel.items[i].stop > (float)s)
            return (int)panel.items[i].stop - s;
    FEOBJ_soundPlay(nullptr, 6, 2);
    if (panel.count == 0)
        return 0;
    // Past the last stop the distance runs to the end of the last item, not to FEHELP_panelRange,
    // so it can be more than the scrolling left. With the last stop at 65 and a height of 30, its
    // gap included, position 65 gives 30.
    const PanelItem &last = panel.items[panel.count - 1];
    return (int)(last.stop + last.height) - s;
}

// The counterpart upwards: from position 40 with stops at 0, 25 and 65 it returns 15. When no
// focusable item lies above, it plays the sound and returns the whole distance to the top.
int FEHELP_panelStepUp()
{
    const int s = panelPosition();
    for (int i = panel.count - 1; i >= 0; i--)
        if (panel.items[i].focusable && panel.items[i].stop < (float)s)
            return s - (int)panel.items[i].stop;
    FEOBJ_soundPlay(nullptr, 6, 2);
    return s;
}

// ---------------------------------------------------------------------------
// Box rows.

void FEHELP_setBoxCount(FEScreen *, int count, int value)
{
    if (count > FEHELP_BOXES) {
        if (!boxesFullLogged)
            PRINT_print(PRINT_GENERAL, "FEHELP_setBoxCount: %d boxes asked for, %d at most\n", count,
                        (int)FEHELP_BOXES);
        boxesFullLogged = true;
        count = FEHELP_BOXES;
    }
    // The count holds for all four sides, so it has to be set before any side is shown. A negative
    // count becomes 0, and then the box functions do nothing.
    boxCount = count < 0 ? 0 : count;
    boxValue = value;
}

void FEHELP_showBoxes(FEScreen *screen, int side, uint32_t listId, int leftwards, float startX, int reversed)
{
    if (side < 0 || side >= FEHELP_SIDES || boxCount <= 0)
        return;
    FEObject *box = findOn(screen, FEUTIL_strToId(BOX_IDS[side]));
    if (!box)
        return;
    // The row starts 4 units after the selected text of the list if a list id is given, else at
    // startX, else where the first box stands. A startX of 0 counts as not given, and a list id
    // that is not found also leaves the first box's place.
    float x = box->x;
    if (listId) {
        if (FEObject *list = findOn(screen, listId))
            x = selectedRowWidth(list) + list->x + 4.0f;
    } else if (startX != 0.0f) {
        x = startX;
    }
    BoxSide &s = boxSides[side];
    // Four boxes get delays of 9, 15, 21 and 27 units, or 27, 21, 15 and 9 when reversed. At three
    // units an update they appear on the third, fifth, seventh and ninth update.
    float delay = reversed ? (float)(boxCount - 1) * BOX_DELAY_STEP + BOX_FIRST_DELAY : BOX_FIRST_DELAY;
    const float step = reversed ? -BOX_DELAY_STEP : BOX_DELAY_STEP;
    // Only the first box is looked up by id. The others are the objects that follow it in the
    // screen's list, so the layout must keep a side's boxes next to each other.
    for (int i = 0; i < boxCount && box; i++, box = box->next) {
        s.targetX[i] = x + (float)i * (leftwards ? -BOX_SPACING : BOX_SPACING);
        s.delay[i] = delay;
        delay += step;
        FEOBJ_show(box);
        // Until its delay runs out the box is held on the hidden frame at its old place;
        // FEHELP_updateBoxes moves it to the stored target and releases it.
        FEOBJ_send(box, FEANIMW_MSG_HOLD, (intptr_t)screen, BOX_HIDDEN_FRAME);
    }
}

void FEHELP_resetBoxes(FEScreen *screen, int side)
{
    if (side < 0 || side >= FEHELP_SIDES)
        return;
    FEObject *box = findOn(screen, FEUTIL_strToId(BOX_IDS[side]));
    // Goes by the current box count, so a side has to be reset before a smaller count is set, or
    // its last boxes are not reached.
    for (int i = 0; i < boxCount && box; i++, box = box->next) {
        boxSides[side].delay[i] = 0.0f;
        FEOBJ_send(box, FEANIMW_MSG_HOLD, (intptr_t)screen, -1);
        FEOBJ_hide(box);
    }
}

void FEHELP_updateBoxes(FEScreen *screen, int side)
{
    if (side < 0 || side >= FEHELP_SIDES)
        return;
    FEObject *box = findOn(screen, FEUTIL_strToId(BOX_IDS[side]));
    BoxSide &s = boxSides[side];
    for (int i = 0; i < boxCount && box; i++, box = box->next) {
        // The exact comparison with 0 holds because a finished delay is set to 0 below and is not
        // left at whatever the subtraction gives.
        if (s.delay[i] == 0.0f)
            continue;
        s.delay[i] -= TICK_UNITS;
        if (s.delay[i] <= 0.0f) {
            FEOBJ_send(box, FEANIMW_MSG_RELEASE, (intptr_t)screen, 0);
            FEOBJ_show(box);
            box->x = s.targetX[i];
            s.delay[i] = 0.0f;
        }
    }
}

// ---------------------------------------------------------------------------
// Focus indicator.

void FEHELP_showHelpBar(FEScreen *screen, FEObject *item)
{
    // Places the one indicator object of the screen just after an item's text: a label starting at
    // x 100 and 60 wide puts it at 100 + 60 + 14 = 174. An item without a label of its own borrows
    // the position of the object after it.
    FEObject *bar = findOn(screen, FEUTIL_strToId("HB04"));
    if (!bar || !item)
        return;
    const char16_t *text = nullptr;
    int font = 0;
    float offset = 0.0f;
    float start = 0.0f, width = 0.0f;
    if (itemLabel(item, &text, &font, &offset)) {
        start = item->x + offset;
        width = textWidth(text, font);
    } else if (FEObject *label = item->next; label && label->type == FEOBJ_TYPE_TEXT) {
        auto *t = reinterpret_cast<FETextObject *>(label);
        const char16_t *own = t->text ? t->text : (t->textId ? TEXT_get(t->textId) : nullptr);
        start = label->x;
        if (own && own[0]) {
            // The split takes no font argument, so the font is made current first. Only the low
            // seven bits of a text object's font field are the font number.
            FER_setFont(t->font & 0x7F);
            char16_t *lines[1] = {nullptr};
            int count = 0;
            // A label that wraps is measured by its first line alone, so the indicator stands
            // beside that line.
            FEUTIL_splitText(own, label->width, &count, lines, 0, 1);
            if (count > 0 && lines[0])
                width = textWidth(lines[0], t->font & 0x7F);
            FEUTIL_freeLines(count, lines);
        }
    } else if (item->next) {
        start = item->next->x;
    }
    bar->x = start + width + HELPBAR_GAP;
    bar->y = item->y;
    FEOBJ_show(bar);
    FEOBJ_send(bar, FEANIMW_MSG_HOLD, (intptr_t)screen, HELPBAR_FRAME);
    FEOBJ_send(bar, FEANIMW_MSG_RELEASE, (intptr_t)screen, HELPBAR_FRAME);
}

void FEHELP_hideHelpBar(FEScreen *screen) { FEOBJ_hide(findOn(screen, FEUTIL_strToId("HB04"))); }

// ---------------------------------------------------------------------------
// List and slider helpers.

FEObject *FEHELP_setListCount(FEScreen *screen, uint32_t listId, int count, uint32_t a, uint32_t b, uint32_t c,
                              uint32_t focusId)
{
    FEObject *list = findOn(screen, listId);
    if (count < 0)
        count = 0;
    // The count goes to the object as its maximum even when it is then hidden, so no old range
    // remains.
    FEOBJ_send(list, FESLIDER_MSG_MAXIMUM, 0, count);
    FEObject *companions[3] = {findOn(screen, a), findOn(screen, b), findOn(screen, c)};
    // Hiding needs a first companion id: with a at 0 the object stays visible even at count 0. The
    // focus is handed to the other object before the hiding, so it is not left on something
    // invisible.
    if (count == 0 && a) {
        if (FEObject *focus = findOn(screen, focusId))
            FEOBJ_send(focus, FEMSG_SELECT, 0, 0);
        FEOBJ_hide(list);
        for (FEObject *o : companions)
            FEOBJ_hide(o);
    } else {
        FEOBJ_show(list);
        for (FEObject *o : companions)
            FEOBJ_show(o);
    }
    return list;
}

void FEHELP_syncListToScrollBar(FEScreen *screen, FEObject *slider, uint32_t listId)
{
    FEObject *o = findOn(screen, listId);
    if (!slider || !o || o->type != FEOBJ_TYPE_LIST)
        return;
    auto *l = reinterpret_cast<FEListObject *>(o);
    const int value = (int)FEOBJ_send(slider, FESLIDER_MSG_GET, 0, 0);
    // The slider's value is the row that should be on top. With cells 20 high and scrollY 60 the
    // top row is 3, so a value of 5 sends two down messages. A cell height of 0 counts as row 0
    // and avoids a division by zero.
    const int top = l->cellH > 0 ? (int)(l->scrollY / (float)l->cellH) : 0;
    int rows = value - top;
    if (rows > 0x7FFF)
        rows = 0x7FFF;
    if (rows < -0x7FFF)
        rows = -0x7FFF;
    for (; rows > 0; rows--)
        FEOBJ_send(o, FELIST_MSG_DOWN, 0, 0);
    for (; rows < 0; rows++)
        FEOBJ_send(o, FELIST_MSG_UP, 0, 0);
}

namespace {
FESliderObject *sliderOn(FEScreen *screen, uint32_t id)
{
    FEObject *o = findOn(screen, id);
    return o && o->type == FEOBJ_TYPE_SLIDER ? reinterpret_cast<FESliderObject *>(o) : nullptr;
}
} // namespace

// Writes the slider's field directly and sends no message. A panel tied to this slider keeps its
// offset until FEHELP_panelOnScroll is called.
void FEHELP_resetScrollPos(FEScreen *screen, uint32_t sliderId)
{
    if (FESliderObject *s = sliderOn(screen, sliderId))
        s->value = 0;
}

void FEHELP_setScrollRange(FEScreen *screen, uint32_t sliderId, int range)
{
    if (FESliderObject *s = sliderOn(screen, sliderId))
        s->maximum = range < 0 ? 0 : range;
}

void FEHELP_setSliderValue(FEScreen *screen, uint32_t sliderId, int value)
{
    FEOBJ_send(findOn(screen, sliderId), FESLIDER_MSG_SET, 0, value);
}

// ---------------------------------------------------------------------------
// Ids.

uint32_t FEHELP_makeId(char a, char b, char c, char d)
{
    // The first character goes into the highest byte, so T, I, T, L make 0x5449544C. The casts
    // through uint8_t keep a character above 127 from spreading its sign over the other bytes.
    return (uint32_t)(uint8_t)a << 24 | (uint32_t)(uint8_t)b << 16 | (uint32_t)(uint8_t)c << 8 | (uint32_t)(uint8_t)d;
}

uint32_t FEHELP_makeNumberedId(const char *prefix, int n)
{
    if (n < 0)
        n = 0;
    if (n > 99)
        n = 99;
    const char p0 = prefix && prefix[0] ? prefix[0] : ' ';
    const char p1 = prefix && prefix[0] && prefix[1] ? prefix[1] : ' ';
    const char p2 = prefix && prefix[0] && prefix[1] ? prefix[2] : 0;
    // A single digit keeps a three-letter prefix; otherwise two digits take the last two places.
    // SUA with 3 gives SUA3, SUA with 12 gives SU12, and BX with 7 gives BX07. Numbers are held to
    // 0-99, and missing prefix letters become blanks.
    if (n < 10 && p2)
        return FEHELP_makeId(p0, p1, p2, (char)('0' + n));
    return FEHELP_makeId(p0, p1, (char)('0' + n / 10), (char)('0' + n % 10));
}

// ---------------------------------------------------------------------------
// Text.

const char16_t *FEHELP_fitText(FEObject *o, const char16_t *text)
{
    if (!text || !o)
        return text;
    int font = 0;
    if (o->type == FEOBJ_TYPE_TEXT)
        font = reinterpret_cast<FETextObject *>(o)->font & 0x7F;
    // A text exactly as wide as the object counts as too wide. Then text[50] may be read even when
    // the long form is shorter, so the caller's buffer must reach that far and hold a terminated
    // text there.
    if (textWidth(text, font) < o->width)
        return text;
    // The short form follows 50 characters after the long one in the
    // caller's buffer; a long form that runs into it, or an empty short
    // form (a group's name has none), leaves the long one for the object
    // to end in "...".
    for (int i = 0; i < 50; i++)
        if (!text[i])
            return text[50] ? text + 50 : text;
    return text;
}

void FEHELP_measureText(const char16_t *text, int font, int flags, float wrapWidth, float *width, float *height)
{
    float w = 0.0f, h = 0.0f;
    if (text && text[0]) {
        FER_setFont(font);
        // Bit 0x80 of the flags asks for wrapping at wrapWidth; without it the text is measured as
        // it stands and wrapWidth is ignored. Null or empty text gives 0 by 0.
        if (!(flags & 0x80)) {
            FER_measureText(text, nullptr, nullptr, &w, &h);
        } else {
            char16_t *lines[FEHELP_MEASURE_LINES] = {};
            int count = 0;
            FEUTIL_splitText(text, wrapWidth, &count, lines, 0, FEHELP_MEASURE_LINES);
            float tallest = 0.0f;
            for (int i = 0; i < count; i++) {
                float lw = 0.0f, lh = 0.0f;
                FER_setFont(font);
                FER_measureText(lines[i], nullptr, nullptr, &lw, &lh);
                if (lw > w)
                    w = lw;
                if (lh > tallest)
                    tallest = lh;
            }
            // Every line counts as high as the tallest one. Three lines of at most 20 make 60, and
            // in language 11 two gaps of 2 bring that to 64.
            h = tallest * (float)count;
            if (count > 1 && currentLanguage() == LANGUAGE_WIDE_LINES)
                h += 2.0f * (float)(count - 1);
            FEUTIL_freeLines(count, lines);
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// Counts every percent sign, so a doubled one counts as two. FEHELP_formatSentence uses it only to
// tell whether a template has room for both names.
int FEHELP_countFormatArgs(const char16_t *text)
{
    int n = 0;
    for (; text && *text; text++)
        n += *text == u'%';
    return n;
}

void FEHELP_sort(void *records, int count, int width, int (*compare)(const void *, const void *))
{
    // Sorts in place without allocating. Records that compare as equal may change their order, so
    // a caller who needs a fixed order must settle ties in the compare function.
    if (!records || count < 2 || width <= 0 || !compare)
        return;
    quicksort(static_cast<unsigned char *>(records), count, width, compare);
}

// ---------------------------------------------------------------------------
// Titles, the ticker and the competition texts.

namespace {

constexpr int LANGUAGE_RIGHT_TO_LEFT = 10;
constexpr float TICKER_STEP = 2.0f;
constexpr int SENTENCE_CHARS = FEHELP_TICKER_CHARS;
constexpr int FIRST_CUP_GROUP = 75;
constexpr int TEXT_TITLE = 7166, TEXT_VERSUS = 5012, TEXT_TWO_GROUPS = 7229, TEXT_GROUP_STAGE = 7226,
              TEXT_LEAGUE_PHASE = 7238;
constexpr uint32_t ID_TITL = 0x5449544C, ID_TERR = 0x54455252;
// Indexed by month from 0 to 11. The ids do not run in calendar order, so they cannot be computed
// from the month.
constexpr int MONTH_TEXTS[12] = {5352, 5351, 5355, 5348, 5356, 5354, 5353, 5349, 5359, 5358, 5357, 5350};

// The module's own heap copy of the current title, or null when there is none;
// FEHELP_freeTitleText releases it.
char16_t *titleText; // "TITLE TEXT"
char16_t groupBuffer[FEHELP_NAME_CHARS];
char16_t teamBuffer[FEHELP_NAME_CHARS];

// The scrolling line in progress; a null object means none. The period is the width of the leading
// blanks plus one copy of the text, after which the picture repeats.
struct Ticker {
    FEObject *object;
    float homeX, wrapX, period;
};
Ticker ticker;

char16_t fixtureLine[SENTENCE_CHARS];
char16_t statusLine[SENTENCE_CHARS];

int gameMode()
{
    const GameOptions *options = OPTIONS_getCurrent();
    return options ? OPTIONS_getGameMode(options) : 0;
}

// The group the tournament front end keeps for the custom tournaments.
int keptGroup()
{
    const ZDTM_CUP *cup = FETM_getContext();
    return cup ? cup->request.customGroup : 0;
}

// Assumes that out has room for FEHELP_NAME_CHARS characters, so smaller buffers must not be
// passed. A null name becomes an empty one.
void copyName(char16_t *out, const char16_t *name)
{
    WSTR_strcpy(out, FEHELP_NAME_CHARS, name ? name : u"");
}

int fontOf(const FEObject *o) { return o->type == FEOBJ_TYPE_TEXT ? reinterpret_cast<const FETextObject *>(o)->font : 0; }

bool textMissing(const char16_t *t)
{
    if (!t || !t[0])
        return true;
    // A text that is not in the database comes back as a placeholder of this form and not as null,
    // so it has to be recognised by its wording.
    return WSTR_strncmp(t, u"id ", 3) == 0 && WSTR_strstr(t, u": NO TEXT") > 0;
}

int sentence(char16_t *out, size_t capacity, int id, const char16_t *a, const char16_t *b)
{
    return FEHELP_formatSentence(out, capacity, TEXT_get(id), a, b);
}

// The result serves as yes or no: non-null for a name in the list, compared without regard to
// case, and null otherwise.
const char16_t *screenNameIs(const FEScreen *screen, const char *const *names, int count)
{
    for (int i = 0; i < count; i++)
        if (strcasecmp(screen->name, names[i]) == 0)
            return u"";
    return nullptr;
}

// The competition sentence's ids for game modes 19-24: by competition type
// and stage, a first id and a second one (0 none).
void cupSentence(int type, int stage, int *first, int *second)
{
    struct Row {
        int type;
        int ids[4][2];
    };
    // Each row has one pair per stage, 0 to 3: type 39 at stage 1 gives 7224 and 7228. An unknown
    // type or stage leaves both ids at 0, for which FEHELP_competitionStatusText returns no text.
    static const Row rows[] = {
        {38, {{7224, 7225}, {7226, 0}, {0, 0}, {0, 0}}},
        {39, {{7227, 0}, {7224, 7228}, {7229, 0}, {7229, 0}}},
        {40, {{7230, 0}, {7224, 0}, {0, 0}, {0, 0}}},
        {41, {{7231, 0}, {7229, 0}, {7229, 0}, {0, 0}}},
        {42, {{7232, 7233}, {7229, 0}, {0, 0}, {0, 0}}},
        {43, {{7238, 0}, {7239, 0}, {0, 0}, {0, 0}}},
    };
    *first = *second = 0;
    if (stage < 0 || stage > 3)
        return;
    for (const Row &r : rows)
        if (r.type == type) {
            *first = r.ids[stage][0];
            *second = r.ids[stage][1];
            return;
        }
}

// The partner of the mode's own group: modes 19 and 20 have 84 and 86 in FEHELP_modeGroupId and
// get 86 and 84 here, and modes 22 and 23 swap 89 and 90 in the same way.
int secondGroupOf(int mode)
{
    switch (mode) {
    case 19: return 86;
    case 20: return 84;
    case 22: return 90;
    case 23: return 89;
    default: return 0;
    }
}

} // namespace

int FEHELP_formatSentence(char16_t *out, size_t capacity, const char16_t *tmpl, const char16_t *a, const char16_t *b)
{
    WSTR_Arg args[2] = {WSTR_txt(a ? a : u""), WSTR_txt(b ? b : u"")};
    const int count = b ? 2 : 1;
    // Language 10 takes the two names in the opposite order. A template with one place is left
    // alone, since the exchange would put b where a belongs.
    if (count == 2 && currentLanguage() == LANGUAGE_RIGHT_TO_LEFT && FEHELP_countFormatArgs(tmpl) >= 2)
        std::swap(args[0], args[1]);
    return WSTR_format(out, capacity, tmpl, args, count);
}

// Returns a shared buffer, so the name lasts only until the next call and has to be copied to be
// kept. An unknown group gives an empty string, not null. Group 0 means none, whereas
// FEHELP_teamName accepts team 0.
const char16_t *FEHELP_groupName(int groupId)
{
    GroupInfo info{};
    groupBuffer[0] = 0;
    if (groupId > 0 && DB_getGroup(&info, (uint32_t)groupId))
        copyName(groupBuffer, info.name);
    return groupBuffer;
}

const char16_t *FEHELP_teamName(int teamId)
{
    TeamInfo info{};
    teamBuffer[0] = 0;
    if (teamId >= 0 && DB_getTeam(&info, (uint32_t)teamId, 0))
        copyName(teamBuffer, info.name);
    return teamBuffer;
}

int FEHELP_groupHasTeam(int teamId, int groupId)
{
    // The listing leaves its rows in the database's shared team list and returns their number.
    // They are read back at once, before another listing can replace them.
    const int n = DB_listGroupTeams((uint32_t)groupId);
    for (int i = 0; i < n; i++)
        if ((int)DB_listAt(DB_table(DBT_SORT_TEAM), i) == teamId)
            return 1;
    return 0;
}

int FEHELP_modeGroupId(int mode)
{
    switch (mode) {
    case 13: return 75;
    case 14: return 65;
    case 15: return 69;
    case 19: case 25: return 84;
    case 20: case 26: case 27: return 86;
    case 21: return 83;
    case 22: return 89;
    case 23: return 90;
    case 24: return 200;
    case 28: return 159;
    case 29: return 163;
    case 30: return 168;
    case 31: return 171;
    case 32: return 175;
    case 33: return 180;
    case 34: return 185;
    case 35: case 36: return keptGroup();
    default: return 0;
    }
}

int FEHELP_modeRewardIndex(int mode)
{
    // The result is the position in this table (mode 24 gives 3), so reordering the entries
    // changes what callers get.
    static const int modes[] = {14, 15, 19, 24, 23, 20, 32, 33, 28, 31, 34};
    for (int i = 0; i < (int)(sizeof modes / sizeof modes[0]); i++)
        if (modes[i] == mode)
            return i;
    return -1;
}

void FEHELP_setTitleText(const char16_t *text)
{
    if (FE_isPauseMode())
        return;
    // The old title is freed before the new one is copied, so text must not be the pointer from
    // FEHELP_getTitleText. If the allocation fails there is no title at all.
    FEHELP_freeTitleText();
    const int n = WSTR_strlen(text);
    titleText = static_cast<char16_t *>(MEM_alloc("TITLE TEXT", (n + 1) * (int)sizeof(char16_t), 0));
    if (titleText)
        WSTR_strcpy(titleText, (size_t)n + 1, text);
}

const char16_t *FEHELP_getTitleText() { return titleText; }

void FEHELP_freeTitleText()
{
    if (titleText)
        MEM_free(titleText);
    titleText = nullptr;
}

void FEHELP_setModeTitle(int mode)
{
    if (FE_isPauseMode())
        return;
    int group = 0;
    // Not the same mapping as FEHELP_modeGroupId: mode 14 takes group 64 here and 65 there, and
    // modes 13 and 25-27 have a group there but get blanks here.
    switch (mode) {
    case 11: {
        const ZDTM_CUP *cup = FETM_getContext();
        FETM_setCompTitle(cup ? cup->curComp : 0);
        return;
    }
    case 14: group = 64; break;
    case 15: group = 69; break;
    case 19: group = 84; break;
    case 20: group = 86; break;
    case 21: group = 83; break;
    case 22: group = 89; break;
    case 23: group = 90; break;
    case 24: group = 200; break;
    case 28: group = 159; break;
    case 29: group = 163; break;
    case 30: group = 168; break;
    case 31: group = 171; break;
    case 32: group = 175; break;
    case 33: group = 180; break;
    case 34: group = 185; break;
    case 35: case 36: group = keptGroup(); break;
    default:
        FEHELP_setTitleText(u"     ");
        return;
    }
    FEHELP_setTitleText(FEHELP_groupName(group));
}

void FEHELP_showScreenTitle(FEScreen *screen)
{
    if (!screen || FE_isPauseMode())
        return;
    static const char *const untitled[] = {"options", "load",    "tmform",  "tmkick",  "tmmain",
                                           "tmstart", "tmstrat", "tmtrbuy", "tmtrsell"};
    const int mode = gameMode();
    // The fixed heading is set only in modes 19-27 and not on the screens listed above; the count
    // passed must match that list. The stored title below goes out in every mode.
    if (mode >= 19 && mode <= 27 && !screenNameIs(screen, untitled, 9))
        FEOBJ_send(findOn(screen, ID_TITL), FETEXT_MSG_SETID, 0, TEXT_TITLE);
    if (titleText)
        FEOBJ_send(findOn(screen, ID_TERR), FETEXT_MSG_SETTEXT, (intptr_t)titleText, 0);
}

// ---------------------------------------------------------------------------
// Ticker.

void FEHELP_startTicker(FEScreen *screen, uint32_t objectId, const char16_t *text)
{
    if (!text || !text[0]) {
        // Empty text clears the named object, or the running ticker's object when the name is not
        // found, and ends the ticker.
        FEObject *o = findOn(screen, objectId);
        if (!o)
            o = ticker.object;
        if (!o)
            return;
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)u"", 0);
        FEHELP_stopTicker();
        return;
    }
    // Puts the previous line back to its home before the new home is read further down. Without
    // this, restarting on the same object would take its scrolled position as home, and the line
    // would drift with each restart.
    if (ticker.object)
        ticker.object->x = ticker.homeX;
    FEObject *o = findOn(screen, objectId);
    if (!o)
        return;
    auto *work = static_cast<char16_t *>(MEM_alloc("tempString", FEHELP_TICKER_CHARS * (int)sizeof(char16_t), 0));
    if (!work)
        return;
    const int font = fontOf(o);
    int n = 0;
    // The blanks belong to the period: they separate the end of one copy from the start of the
    // next. Text beyond the buffer is cut off.
    for (; n < FEHELP_TICKER_BLANKS; n++)
        work[n] = u' ';
    for (int i = 0; text[i] && n < FEHELP_TICKER_CHARS - 1; i++)
        work[n++] = text[i];
    work[n] = 0;
    const int period = n;
    const float w = textWidth(work, font);
    // One period after another until the line covers the object's width
    // and one period more; a period that adds no width ends it.
    float width = w, periodStart = w;
    // With an object 300 wide and a period of 200 the line grows until it is 500 wide, so after
    // moving by a whole period it still fills the object. The terminator is renewed after each
    // character because the line is measured every time.
    for (int k = 0; width < o->width + w && n < FEHELP_TICKER_CHARS - 1; k++) {
        work[n] = work[k % period];
        work[++n] = 0;
        width = textWidth(work, font);
        if ((k + 1) % period == 0) {
            if (width <= periodStart)
                break;
            periodStart = width;
        }
    }
    FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)work, 0);
    MEM_free(work);
    ticker.object = o;
    ticker.period = w;
    ticker.homeX = o->x;
    // Other languages start at home and move left by one period; language 10 starts one period to
    // the left and moves right until it reaches home.
    if (currentLanguage() == LANGUAGE_RIGHT_TO_LEFT) {
        ticker.wrapX = ticker.homeX;
        o->x = ticker.homeX - w;
    } else {
        ticker.wrapX = ticker.homeX - w;
    }
}

// Only ends the movement; the object keeps its text and its present position.
void FEHELP_stopTicker() { ticker.object = nullptr; }
FEObject *FEHELP_tickerObject() { return ticker.object; }
float FEHELP_tickerPeriod() { return ticker.period; }

void FEHELP_updateTicker()
{
    FEObject *o = ticker.object;
    if (!o)
        return;
    if (currentLanguage() == LANGUAGE_RIGHT_TO_LEFT) {
        o->x += TICKER_STEP;
        // Both wraps keep the overshoot, so the step need not divide the period. With home 50 and
        // period 200 in language 10, an x of 52 becomes -148, two past the start of -150; in the
        // other languages -152 becomes 48.
        if (o->x > ticker.wrapX)
            o->x = o->x - ticker.wrapX + ticker.homeX - ticker.period;
    } else {
        o->x -= TICKER_STEP;
        if (o->x < ticker.wrapX)
            o->x += ticker.period;
    }
}

const char16_t *FEHELP_nextFixtureText()
{
    ZDTM_CUP *cup = FETM_getContext();
    // Null means there is nothing to announce: no tournament, a finished one or no fixture left.
    // FEHELP_startTicker takes that as a request to clear its object.
    if (!cup || TM_isFinished(cup))
        return nullptr;
    const ZDTM_SCHEDULE *f = TM_peekNextFixture(cup);
    if (!f)
        return nullptr;
    int month = 0, day = 0, year = 0;
    TM_getFixtureDate(cup, f, &month, &day, &year);
    if (month < 0 || month > 11)
        month = 0;
    char16_t home[FEHELP_NAME_CHARS], away[FEHELP_NAME_CHARS], monthName[FEHELP_NAME_CHARS];
    // Each name is copied at once because FEHELP_teamName uses one buffer, and the second call
    // would overwrite the home side's name.
    copyName(home, FEHELP_teamName(f->home));
    copyName(away, FEHELP_teamName(f->away));
    copyName(monthName, TEXT_get(MONTH_TEXTS[month]));
    FEHELP_formatFixture(fixtureLine, SENTENCE_CHARS, currentLanguage(), monthName, month, day, year, home,
                         TEXT_get(TEXT_VERSUS), away);
    return fixtureLine;
}

int FEHELP_formatFixture(char16_t *out, size_t cap, int language, const char16_t *monthName, int month, int day,
                         int year, const char16_t *home, const char16_t *versus, const char16_t *away)
{
    const char16_t *m = monthName, *v = versus;
    // The month comes in counted from 0, so the languages that print it as a number need one more.
    // Month 2, day 5, year 4 begins the line with '04 3/5 in language 11 and with 3/5 '04 in
    // language 12.
    const int n = month + 1;
    switch (language) {
    case 0:
    case 9:
        return WSTR_sprintf(out, cap, u"%s %d '%02d  -  %s %s %s", m, day, year, home, v, away);
    case 2:
        return WSTR_sprintf(out, cap, u"%d %s %02d  -  %s %s %s", day, m, year, home, v, away);
    case 10:
        return WSTR_sprintf(out, cap, u"'%02d %s %d  -  %s %s %s", year, m, day, home, v, away);
    case 11:
        return WSTR_sprintf(out, cap, u"'%02d %d/%d   -  %s %s %s", year, n, day, home, v, away);
    case 12:
        return WSTR_sprintf(out, cap, u"%d/%d '%02d  -  %s %s %s", n, day, year, home, v, away);
    default:
        return WSTR_sprintf(out, cap, u"%d %s '%02d  -  %s %s %s", day, m, year, home, v, away);
    }
}

void FEHELP_showNextFixture(FEScreen *screen, uint32_t objectId)
{
    // Without this check, a missing object together with a null text would make FEHELP_startTicker
    // clear whichever other object has the running ticker.
    if (!findOn(screen, objectId))
        return;
    FEHELP_startTicker(screen, objectId, FEHELP_nextFixtureText());
}

const char16_t *FEHELP_competitionStatusText()
{
    ZDTM_CUP *cup = FETM_getContext();
    const ZDTM_COMP *comp = cup ? TM_getComp(cup, 0) : nullptr;
    if (!comp)
        return nullptr;
    const int mode = gameMode();
    const int s = comp->stageIndex;
    int first = 0, second = 0;
    char16_t a[FEHELP_NAME_CHARS] = {}, b[FEHELP_NAME_CHARS] = {};
    bool two = false;
    char16_t titles[3][FETM_TITLE_CHARS];
    auto titleLine = [&]() {
        FETM_getTitles(titles[0], titles[1], titles[2], 0);
        copyName(a, titles[0]);
    };
    // The order of the tests matters. The cup modes use the table, modes 14 and 15 go by stage
    // number, and the stage kind is tested before modes 7, 8, 35 and 36, so a stage of kind 1 gets
    // text 7063 in those modes too.
    if (mode >= 19 && mode <= 24) {
        cupSentence(cup->compType, s, &first, &second);
        copyName(a, FEHELP_groupName(FIRST_CUP_GROUP));
        if (first == TEXT_TWO_GROUPS || second == TEXT_TWO_GROUPS) {
            // The mode's second group, then the first cup's.
            const int g = secondGroupOf(mode);
            // The first cup's name moves to b before a is overwritten. In mode 19, a becomes the
            // name of group 86 and b that of group 75. Both sentences are then given two names,
            // even if only one of them is the two-group text.
            copyName(b, a);
            copyName(a, g ? FEHELP_groupName(g) : u"");
            two = true;
        }
    } else if (mode == 14) {
        first = s == 0 ? 7054 : s == 1 ? 7055 : s == 2 ? 7056 : 7057;
        titleLine();
    } else if (mode == 15) {
        first = s == 0 ? 7059 : 7060;
        titleLine();
    } else if (TM_getStageKind(cup, 0) == 1) {
        first = 7063;
        titleLine();
    } else if ((mode == 7 || mode == 8 || mode == 35 || mode == 36) && comp->stage.stageType == TM_STAGE_GROUPS &&
               comp->stage.groupCount > 1) {
        // A group stage before the knock-out rounds: the size byte names the
        // first knock-out round, which is not yet under way.
        first = TEXT_GROUP_STAGE;
        titleLine();
    } else if ((mode == 7 || mode == 8 || mode == 35 || mode == 36) && comp->stage.stageType == TM_STAGE_GROUPS) {
        // A league: every side in one table, no knock-out round under way.
        first = TEXT_LEAGUE_PHASE;
        titleLine();
    } else if (mode == 7 || mode == 8 || mode == 35 || mode == 36) {
        first = 7062;
        // Sizes 2, 4 and 8 have texts of their own and any other size shares 7619. If the text is
        // missing, the size is written as an ordinal instead.
        const int size = cup->request.generated[TMGEN_GROUPS];
        const int id = size == 2 ? 7620 : size == 4 ? 7621 : size == 8 ? 7622 : 7619;
        const char16_t *t = TEXT_get(id);
        copyName(a, textMissing(t) ? POPUP_ordinalText(size) : t);
    } else if (mode == 29 || mode == 30 || mode == 34) {
        first = 7062;
        copyName(a, POPUP_ordinalText(2));
    } else if (mode == 28 || mode == 31) {
        first = 7056;
        titleLine();
    } else {
        first = 7062;
        copyName(a, POPUP_ordinalText(1));
    }
    if (!first)
        return nullptr;
    int n = sentence(statusLine, SENTENCE_CHARS, first, a, two ? b : nullptr);
    if (second) {
        // The second sentence follows in the same buffer after the ticker's usual run of blanks. n
        // counts the characters so far, and only the room that remains is passed on, so a long
        // first sentence shortens the second and does not overrun the buffer.
        for (int i = 0; i < FEHELP_TICKER_BLANKS && n < SENTENCE_CHARS - 1; i++)
            statusLine[n++] = u' ';
        statusLine[n] = 0;
        sentence(statusLine + n, (size_t)(SENTENCE_CHARS - n), second, a, two ? b : nullptr);
    }
    return statusLine;
}

void FEHELP_competitionStatus(FEScreen *screen, uint32_t objectId)
{
    FEHELP_startTicker(screen, objectId, FEHELP_competitionStatusText());
}
