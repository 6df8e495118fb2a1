// The list widget: format language, item storage, selection, scrolling,
// paging, pointer selection, cell editing and draw.
#include "frontend/widgets/felist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "cmn/print.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"

namespace {

// Effect numbers handed to FEOBJ_soundPlay. SOUND_MOVE follows a step that was taken, SOUND_REFUSE
// one that met an end, and SOUND_BACK answers a press on a disabled item.
constexpr int SOUND_BACK = 0, SOUND_MOVE = 4, SOUND_REFUSE = 6;
// Bits of the key word. canMove and canScroll compare the whole word with one of the four
// directions, while KEY_SELECT is tested as a bit. They lie above the low 16 bits, where release
// looks for a typed character.
constexpr uint32_t KEY_UP = 0x4000000u, KEY_DOWN = 0x8000000u, KEY_RIGHT = 0x10000000u, KEY_LEFT = 0x20000000u;
constexpr uint32_t KEY_SELECT = 0x40000000u;
// init holds the cell records to this same limit, counted apart from the texts, so a list may take
// up to twice this.
constexpr int64_t STORAGE_LIMIT = 8 << 20; // bytes of item texts a list may hold
// Distance of one small step, down or up and sideways, in the units of the scroll position.
constexpr int SMALL_V = 2, SMALL_H = 8;

// Pointer selection's last grid row, shared by every list (linked lists
// sound once per new row).
int lastPointerRow = -1;

// Relies on the common FEObject lying at the start of FEListObject; the way back is taken with
// &l->common.
FEListObject *asList(FEObject *o) { return reinterpret_cast<FEListObject *>(o); }

// A null string counts as empty.
int length(const char16_t *s)
{
    int n = 0;
    while (s && s[n])
        n++;
    return n;
}

// Scroll values may come from outside (messages 1206, 1207): whole numbers
// of them are taken within +-1000000, which no list reaches.
constexpr float SCROLL_LIMIT = 1000000.0f;
int roundToInt(float v)
{
    // Converting a float beyond int's range is undefined, so the limits come first. The test is
    // negated so that a NaN, which fails any comparison, also ends here and gives -1000000. In
    // between, lround takes halves away from zero: 2.5 gives 3.
    if (!(v > -SCROLL_LIMIT))
        return -(int)SCROLL_LIMIT;
    if (v > SCROLL_LIMIT)
        return (int)SCROLL_LIMIT;
    return (int)std::lround(v);
}
// Same limits as roundToInt, but the fraction is dropped: page needs the row the view begins in,
// so scroll 47 with cells of 16 is 2.9 and gives row 2.
int truncToInt(float v)
{
    if (!(v > -SCROLL_LIMIT))
        return -(int)SCROLL_LIMIT;
    return v > SCROLL_LIMIT ? (int)SCROLL_LIMIT : (int)v;
}

// A name is refused when null, empty or beginning with "NULL" in either case. Four characters are
// compared, so a longer name that starts that way is refused as well.
bool usableString(const char *s) { return s && s[0] && strncasecmp(s, "NULL", 4) != 0; }

// out must hold FELIST_FILE_NAME characters. An unusable name leaves an empty string, which init
// takes to mean that there is no image to look up.
void copyFile(char *out, const char *name)
{
    out[0] = 0;
    if (usableString(name))
        FEUTIL_copyName(out, name, FELIST_FILE_NAME - 1);
}

bool inactive(const FEListObject *l) { return l->common.flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED); }

// Rounds up so that a partly filled last row counts: 10 items with 4 across give (10 + 3) / 4 = 3
// rows, and no items give 0. It divides by across, which must stay at least 1; the places that set
// it use atLeastOne.
int gridRows(const FEListObject *l) { return (l->count + l->across - 1) / l->across; }
// Items in the fullest row, which is the first one: less than across only when the whole list is
// shorter than a row.
int rowItems(const FEListObject *l) { return l->count < l->across ? l->count : l->across; }

// Largest scroll that still fills the window: 10 rows of height 16 with 3 visible give 16 * 7 =
// 112. When all rows fit the difference is negative or zero and the list cannot scroll.
float maxScrollY(const FEListObject *l)
{
    const float m = (float)l->cellH * (float)(gridRows(l) - l->visRows);
    return m < 0 ? 0 : m;
}

float maxScrollX(const FEListObject *l)
{
    const float m = (float)l->cellW * (float)(rowItems(l) - l->visColumns);
    return m < 0 ? 0 : m;
}

// An axis without its scroll flag is left as it is. Such an axis moves by smallStep, which bounds
// it by the size of the object instead of by whole cells.
void clampScroll(FEListObject *l)
{
    if (l->listFlags & FELIST_VSCROLL) {
        const float m = maxScrollY(l);
        l->scrollY = l->scrollY < 0 ? 0 : l->scrollY > m ? m : l->scrollY;
    }
    if (l->listFlags & FELIST_HSCROLL) {
        const float m = maxScrollX(l);
        l->scrollX = l->scrollX < 0 ? 0 : l->scrollX > m ? m : l->scrollX;
    }
}

// The upper bound is applied first: in an empty list it makes i -1, and the second test lifts that
// to 0. So 0 can come back when there is no item 0, and callers that read an item must still look
// at count.
int clampIndex(const FEListObject *l, int i)
{
    if (i >= l->count)
        i = l->count - 1;
    return i < 0 ? 0 : i;
}

// While this flag is set draw trusts no stored item and asks the callback for it again; draw
// clears the flag when it has finished.
void changed(FEListObject *l) { l->listFlags |= FELIST_CHANGED; }

void play(FEListObject *l, int effect, int priority) { FEOBJ_soundPlay(&l->common, effect, priority); }

// Answer to a step that cannot go on. page plays the sound by itself, so there the key latch is
// left alone.
void refuse(FEListObject *l)
{
    if (FE_isKeyLatchSet())
        FE_clearKeyLatch();
    play(l, SOUND_REFUSE, 2);
}

// The message carries this list's object in p1, so a screen with several lists can tell them
// apart. Nothing is sent without a screen or a proc, nor when the proc is FE_callScreenProc.
void tellScreen(FEListObject *l, int message, intptr_t p2)
{
    FEScreen *s = l->common.screen;
    if (s && s->proc && s->proc != FE_callScreenProc)
        s->proc(s, message, (intptr_t)&l->common, p2);
}

void selectionChanged(FEListObject *l) { tellScreen(l, FELIST_MSG_CHANGED, 0); }

// A negative delay, the constructor's default, means that this list leaves the current key repeat
// delay alone.
void repeatDelay(FEListObject *l)
{
    if (l->repeatDelay >= 0)
        FE_setKeyRepeatDelay(l->repeatDelay);
}

// Items outside the storage are ignored, so this may run with no storage or with an old selection.
// The bound is capacity, not count: init marks the selection while the list is still empty.
void mark(FEListObject *l, int item, bool on)
{
    if (!l->status || item < 0 || item >= l->capacity)
        return;
    if (on)
        l->status[item] |= FELIST_ITEM_SELECTED;
    else
        l->status[item] &= (uint8_t)~FELIST_ITEM_SELECTED;
}

// The selection moves to item, the marks following.
void choose(FEListObject *l, int item)
{
    // The old mark goes before the new one is set, so choosing the item already selected leaves it
    // marked; the other way round it would lose its mark. This neither scrolls, sounds nor tells
    // the screen, which is left to the callers.
    mark(l, l->selection, false);
    l->selection = (int16_t)item;
    mark(l, item, true);
}

// All texts lie in one block with itemLength characters for each item: with 63 characters item 3
// starts at character 189. The index is not checked here, so callers must have tested it and the
// storage.
char16_t *slotOf(FEListObject *l, int item) { return l->items + (size_t)item * (size_t)l->itemLength; }
FEListCell *cellOf(FEListObject *l, int item, int column)
{
    // Every item has FELIST_COLUMNS records whatever the format uses, so a new format never
    // changes the layout of this array.
    return &l->cells[(size_t)item * FELIST_COLUMNS + (size_t)column];
}
// The offset counts from the start of the item's own slot, and setItem ends each cell's text with
// a zero, so the result can be used as a string.
const char16_t *cellText(FEListObject *l, int item, int column)
{
    return slotOf(l, item) + cellOf(l, item, column)->offset;
}

// ------------------------------------------------------------------ format

int parseNumber(const char16_t *&p)
{
    // Blanks before the number are skipped, and p is moved past all that is read. Without digits
    // the result is 0 and p stays at the character that was not a digit.
    while (*p == u' ' || *p == u'\t')
        p++;
    bool negative = false;
    if (*p == u'-') {
        negative = true;
        p++;
    }
    int v = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Digits beyond this point are read but not counted, which keeps v at or below 999999 and
        // free of overflow: "1234567" gives 123456.
        if (v < 100000)
            v = v * 10 + (*p - u'0');
        p++;
    }
    return negative ? -v : v;
}

// Prints the rest of the format from the refused character on, cut at FELIST_FORMAT characters,
// with a question mark for whatever is not ASCII.
void reportCommand(const char16_t *rest)
{
    std::string narrow;
    for (; *rest && narrow.size() < FELIST_FORMAT; rest++)
        narrow += *rest < 128 ? (char)*rest : '?';
    PRINT_print(PRINT_GENERAL, "Invalid format command <%s>\n", narrow.c_str());
}

// One column's section; false when the format ended before it.
void parseSection(const char16_t *&p, FEListColumn &c)
{
    // Clearing the column first makes all its "has" flags 0. hasTemplate becomes 1 only at a brace
    // group, and FELIST_parseFormat reads it to learn whether a column was found. For example
    // "w100 ac{%s}" gives width 100, centred, with the template "%s".
    std::memset(&c, 0, sizeof c);
    for (;;) {
        while (*p == u' ' || *p == u'\t')
            p++;
        const char16_t ch = *p;
        if (ch == 0)
            return;
        p++;
        switch (ch) {
        case u'}':
            return;
        case u'a': {
            while (*p == u' ' || *p == u'\t')
                p++;
            const char16_t letter = *p;
            if (letter)
                p++;
            if (letter == u'c')
                c.align = 1;
            else if (letter == u'l')
                c.align = 0;
            else if (letter == u'r')
                c.align = 2;
            else if (letter == u's')
                c.align = 100;
            // Set for an unknown letter too; the letter is used up and align keeps its value, 0
            // for left unless set earlier in the section. The value 100 draws like left, since
            // drawCells shifts text for 1 and 2 alone.
            c.hasAlign = 1;
            break;
        }
        case u'c':
            c.colour = (uint8_t)parseNumber(p);
            c.hasColour = 1;
            break;
        case u'f':
            c.font = (uint8_t)parseNumber(p);
            c.hasFont = 1;
            break;
        case u'w':
            c.width = (float)parseNumber(p);
            c.hasWidth = 1;
            break;
        case u'x':
            c.x = (float)parseNumber(p);
            c.hasX = 1;
            break;
        case u'y':
            c.y = (float)parseNumber(p);
            c.hasY = 1;
            break;
        case u'{': {
            int n = 0;
            while (*p && *p != u'}') {
                // A template that is too long is cut, but the rest is still read up to the brace,
                // so that the next column starts at the right place.
                if (n < FELIST_TEMPLATE - 1)
                    c.text[n++] = *p;
                p++;
            }
            c.text[n] = 0;
            if (*p == u'}')
                p++;
            c.hasTemplate = 1;
            c.kind = 1;
            // Kind 2 marks a column whose template has "%o", meaning its text names an object.
            // place searches these columns for the object it has to move.
            for (int i = 0; i + 1 < n; i++)
                if (c.text[i] == u'%' && c.text[i + 1] == u'o')
                    c.kind = 2;
            // The brace group closes the section; p now stands at the start of the next column,
            // where FELIST_parseFormat goes on.
            return;
        }
        default:
            // Reported; parsing goes on after the character.
            reportCommand(p - 1);
            break;
        }
    }
}

// ------------------------------------------------------------------ items

// Applies the columns' templates to a source string and writes the cells
// of item i.
void setItem(FEListObject *l, const char16_t *source, int i)
{
    if (!l->items || !l->cells || !l->status || i < 0 || i >= l->capacity || l->itemLength < 1)
        return;
    const int room = l->itemLength;
    // The source is copied before the slot is written, because it may be the slot itself:
    // FELIST_MSG_ITEMTEXT hands out that address. The copy is cut to itemLength - 1 characters.
    std::u16string src;
    for (int k = 0; source && source[k] && k < room - 1; k++)
        src += source[k];
    changed(l);
    // draw zeroes this count and reads it after a callback, to end the pass of a list without wrap
    // once more than visRows items were rebuilt.
    l->rebuilds++;
    l->status[i] |= FELIST_ITEM_SET;

    char16_t *slot = slotOf(l, i);
    int pos = 0;
    size_t field = 0;       // where the next field starts
    bool exhausted = false; // the last field has been taken
    // Text beyond the slot is dropped without notice; the last character is kept back for the
    // closing zero.
    auto put = [&](char16_t ch) {
        if (pos < room - 1)
            slot[pos++] = ch;
    };
    for (int c = 0; c < l->columnCount; c++) {
        FEListCell *cell = cellOf(l, i, c);
        cell->flags = 0;
        cell->colour = 0;
        // When the slot is already full the offset points at its last character, which is set to
        // zero below, so a column that found no room reads as an empty string.
        cell->offset = (uint16_t)(pos < room - 1 ? pos : room - 1);
        const FEListColumn &col = l->columns[c];
        for (const char16_t *t = col.text; *t; t++) {
            if (*t != u'%') {
                put(*t);
                continue;
            }
            const char16_t kind = t[1];
            // A percent sign at the very end of a template is dropped.
            if (!kind)
                break;
            t++;
            // Any letter other than o and s stands for itself, so "%%" gives one percent sign.
            if (kind != u'o' && kind != u's') {
                put(kind);
                continue;
            }
            // With no fields left a placeholder gives nothing, but the fixed text of the templates
            // is still written.
            if (exhausted)
                continue;
            size_t k = field;
            // Copies one field, up to the semicolon. In a "%s" field a mark such as {c3} is taken
            // out and kept as the cell's colour. With two "%s" columns, "{c3}Home;2" becomes
            // "Home" in colour 3 at offset 0 and "2" at offset 5.
            while (k < src.size() && src[k] != u';') {
                if (kind == u's' && src[k] == u'{' && k + 3 < src.size() && src[k + 1] == u'c' && src[k + 2] >= u'0' &&
                    src[k + 2] <= u'9' && src[k + 3] == u'}') {
                    cell->flags |= 1;
                    cell->colour = (uint8_t)(src[k + 2] - u'0');
                    k += 4;
                    continue;
                }
                put(src[k]);
                k++;
            }
            // The field reached the end of the source, so no other follows. A source ending in a
            // semicolon does not stop here and yields one more field, an empty one.
            if (k >= src.size())
                exhausted = true;
            field = k + 1;
        }
        // May use the character that put holds back; after that pos equals room and nothing more
        // is written.
        if (pos < room)
            slot[pos++] = 0;
    }
    if (pos == 0)
        slot[0] = 0;
    slot[room - 1] = 0;

    // A column without a font takes the one before it, as takeColumn does for drawing; otherwise
    // the stored width would not match the drawn text. The width is kept so that draw need not
    // measure each cell every time. The renderer is left with the last font set here.
    int font = l->font;
    for (int c = 0; c < l->columnCount; c++) {
        if (l->columns[c].hasFont)
            font = l->columns[c].font;
        FER_setFont(font);
        float w = 0;
        FER_measureText(cellText(l, i, c), nullptr, nullptr, &w, nullptr);
        cellOf(l, i, c)->width = w;
    }
}

void deleteItem(FEListObject *l, int index)
{
    if (!l->items || l->count <= 0 || index < 0 || index >= l->count)
        return;
    const int after = l->count - 1 - index;
    // Texts, cells and status are moved down together so that an index keeps meaning the same item
    // in all three. The cells need no correction, because their offsets count from the start of
    // the slot.
    if (after > 0) {
        std::memmove(slotOf(l, index), slotOf(l, index + 1),
                     (size_t)after * (size_t)l->itemLength * sizeof(char16_t));
        std::memmove(cellOf(l, index, 0), cellOf(l, index + 1, 0), (size_t)after * FELIST_COLUMNS * sizeof(FEListCell));
        std::memmove(&l->status[index], &l->status[index + 1], (size_t)after);
    }
    l->count--;
    // The slot now past the end loses its flags; otherwise setCount could bring it back as a
    // stored or disabled item.
    l->status[l->count] = 0;
    // The index stays, so after deleting the selected item its successor is selected, or the new
    // last item when there was none.
    l->selection = (int16_t)clampIndex(l, l->selection);
    changed(l);
}

// Keeps the storage and its capacity. The texts are not wiped, but with the cells cleared and
// FELIST_ITEM_SET gone draw treats the slots as not filled.
void emptyList(FEListObject *l)
{
    l->count = 0;
    l->selection = 0;
    if (l->status)
        std::memset(l->status, 0, (size_t)l->capacity);
    if (l->cells)
        std::memset(l->cells, 0, (size_t)l->capacity * FELIST_COLUMNS * sizeof(FEListCell));
    changed(l);
}

// Changes how many items are shown without filling any. This serves lists whose callback supplies
// the texts: draw asks for an item when it comes into view. Without storage the count stays 0, and
// it never exceeds capacity.
void setCount(FEListObject *l, int n)
{
    if (!l->items)
        n = 0;
    l->count = (int16_t)(n < 0 ? 0 : n > l->capacity ? l->capacity : n);
    l->selection = (int16_t)clampIndex(l, l->selection);
    changed(l);
}

// ------------------------------------------------------------------ moves

// The view follows the selection (vertical: the rows; else the columns).
void follow(FEListObject *l, bool vertical)
{
    if (vertical) {
        // Scrolls no further than needed. With cells of 16, 3 visible rows and scroll 0, selecting
        // row 3 gives cy = 48, which is just below the window, so the scroll becomes 48 - 32 = 16
        // and rows 1 to 3 show.
        const float cy = (float)(l->selection / l->across) * (float)l->cellH;
        if (cy < l->scrollY)
            l->scrollY = cy;
        else if (cy >= l->scrollY + (float)l->cellH * (float)l->visRows)
            l->scrollY = cy - (float)l->cellH * (float)(l->visRows - 1);
    } else {
        // The last row may be short; the number of visible columns is then cut to its length
        // before the right edge is worked out.
        const int rowStart = l->across * (l->selection / l->across);
        int rowLength = l->count - rowStart;
        if (rowLength > l->across)
            rowLength = l->across;
        const int vis = l->visColumns < rowLength ? l->visColumns : rowLength;
        const float cx = (float)(l->selection % l->across) * (float)l->cellW;
        if (cx < l->scrollX)
            l->scrollX = cx;
        else if (cx >= l->scrollX + (float)l->cellW * (float)vis)
            l->scrollX = cx - (float)l->cellW * (float)(vis - 1);
    }
    changed(l);
    clampScroll(l);
}

void smallStep(FEListObject *l, int message);

// Moves the selection by one row or column, with the view after it. On an axis without its scroll
// flag the selection stays and the view takes a small step instead.
void move(FEListObject *l, int message)
{
    if (inactive(l))
        return;
    const bool wrap = l->listFlags & FELIST_WRAP;
    const bool vertical = message == FELIST_MSG_MOVEUP || message == FELIST_MSG_MOVEDOWN;
    if (vertical && !(l->listFlags & FELIST_VSCROLL)) {
        smallStep(l, message == FELIST_MSG_MOVEUP ? FELIST_MSG_STEPUP : FELIST_MSG_STEPDOWN);
        return;
    }
    if (!vertical && !(l->listFlags & FELIST_HSCROLL)) {
        smallStep(l, message == FELIST_MSG_MOVERIGHT ? FELIST_MSG_STEPRIGHT : FELIST_MSG_STEPLEFT);
        return;
    }
    if (l->count <= 0) {
        refuse(l);
        return;
    }
    const int sel = clampIndex(l, l->selection);
    // Left and right stay within the row. With 10 items, 4 across and item 9 selected, the row
    // starts at 8 and holds 2, so a move right leaves it and, with wrap, lands on 8.
    const int rowStart = l->across * (sel / l->across);
    int rowLength = l->count - rowStart;
    if (rowLength > l->across)
        rowLength = l->across;
    int target = sel;
    bool out = false;
    switch (message) {
    case FELIST_MSG_MOVEUP:
        target = sel - l->across;
        // Leaving at the top leads to the last item of the list and leaving at the bottom to the
        // first, whatever the column. With 10 items and 4 across, down from item 7 would be item
        // 11, so it counts as leaving although a third row exists.
        if (target < 0) {
            out = true;
            target = l->count - 1;
        }
        break;
    case FELIST_MSG_MOVEDOWN:
        target = sel + l->across;
        if (target >= l->count) {
            out = true;
            target = 0;
        }
        break;
    case FELIST_MSG_MOVERIGHT:
        target = sel + 1;
        if (target >= rowStart + rowLength) {
            out = true;
            target = rowStart;
        }
        break;
    default:
        target = sel - 1;
        if (target < rowStart) {
            out = true;
            target = rowStart + rowLength - 1;
        }
        break;
    }
    if (out && !wrap) {
        refuse(l);
        return;
    }
    // A wrap can land where it began, as with a single item. That is neither a move nor a refusal:
    // no sound and no message, just the clamped index stored.
    if (target == sel) {
        l->selection = (int16_t)sel;
        return;
    }
    // follow reads the new selection, so choose comes first; the screen is told last and finds
    // both selection and scroll settled.
    choose(l, target);
    follow(l, vertical);
    play(l, SOUND_MOVE, 2);
    selectionChanged(l);
}

// Small steps (1019-1022), also the moves and scrolls of an axis that does
// not scroll by cells.
void smallStep(FEListObject *l, int message)
{
    if (inactive(l))
        return;
    changed(l);
    const float objectW = l->common.width, objectH = l->common.height;
    switch (message) {
    case FELIST_MSG_STEPUP:
        l->scrollY -= SMALL_V;
        // The two ends sound differently: a step up that lands exactly on 0 still counts as a
        // move, and the refusal comes with the next one.
        if (l->scrollY < 0) {
            l->scrollY = 0;
            refuse(l);
        } else {
            play(l, SOUND_MOVE, 0);
        }
        break;
    case FELIST_MSG_STEPDOWN: {
        // The view may go down until the last row meets the bottom of the object. 10 rows of 16 in
        // an object 100 high give a cap of 60; from 58 the step reaches 60 and is already sounded
        // as a refusal. Content smaller than the object has a cap of 0.
        float cap = (float)gridRows(l) * (float)l->cellH - objectH;
        if (cap < 0)
            cap = 0;
        if (l->scrollY + SMALL_V >= cap) {
            l->scrollY = cap;
            refuse(l);
        } else {
            l->scrollY += SMALL_V;
            play(l, SOUND_MOVE, 2);
        }
        break;
    }
    case FELIST_MSG_STEPRIGHT: {
        float cap = (float)l->across * (float)l->cellW - objectW;
        if (cap < 0)
            cap = 0;
        if (l->scrollX + SMALL_H >= cap) {
            l->scrollX = cap;
            refuse(l);
        } else {
            l->scrollX += SMALL_H;
            play(l, SOUND_MOVE, 2);
        }
        break;
    }
    default:
        l->scrollX -= SMALL_H;
        if (l->scrollX < 0) {
            l->scrollX = 0;
            refuse(l);
        } else {
            play(l, SOUND_MOVE, 2);
        }
        break;
    }
    // Matters when a small step is asked for on an axis that scrolls by cells: the limit by whole
    // cells then applies too.
    clampScroll(l);
}

// Scrolls by a cell (1000/1208 up, 1001/1209 down, 1210 right, 1211 left),
// or by a small step on an axis that does not scroll.
void scrollCell(FEListObject *l, int message)
{
    // Moves the view alone; the selection stays and may go out of sight. move is the counterpart
    // that takes the selection along.
    if (inactive(l))
        return;
    const bool wrap = l->listFlags & FELIST_WRAP;
    const bool up = message == FELIST_MSG_UP || message == FELIST_MSG_UP2;
    const bool down = message == FELIST_MSG_DOWN || message == FELIST_MSG_DOWN2;
    if ((up || down) && !(l->listFlags & FELIST_VSCROLL)) {
        smallStep(l, up ? FELIST_MSG_STEPUP : FELIST_MSG_STEPDOWN);
        return;
    }
    if (!(up || down) && !(l->listFlags & FELIST_HSCROLL)) {
        smallStep(l, message == FELIST_MSG_RIGHT ? FELIST_MSG_STEPRIGHT : FELIST_MSG_STEPLEFT);
        return;
    }
    changed(l);
    const float ch = l->cellH, cw = l->cellW;
    if (up) {
        const float y = l->scrollY - ch;
        if (y >= 0) {
            l->scrollY = y;
            play(l, SOUND_MOVE, 0);
        } else if (wrap) {
            // Aims at the last row, and clampScroll below brings it back to a full window: 10 rows
            // of 16 with 3 visible give 144, then 112.
            l->scrollY = ch * (float)(gridRows(l) - 1);
            play(l, SOUND_MOVE, 0);
        } else {
            l->scrollY = 0;
            refuse(l);
        }
    } else if (down) {
        const float y = l->scrollY + ch;
        if (wrap) {
            l->scrollY = y < (float)gridRows(l) * ch ? y : 0;
            play(l, SOUND_MOVE, 0);
        } else if (y <= maxScrollY(l)) {
            l->scrollY = y;
            play(l, SOUND_MOVE, 0);
        } else {
            refuse(l);
        }
    } else if (message == FELIST_MSG_RIGHT) {
        const float x = l->scrollX + cw;
        if (x <= maxScrollX(l)) {
            l->scrollX = x;
            play(l, SOUND_MOVE, 2);
        } else if (wrap) {
            l->scrollX = 0;
            play(l, SOUND_MOVE, 2);
        } else {
            l->scrollX = maxScrollX(l);
            refuse(l);
        }
    } else {
        const float x = l->scrollX - cw;
        if (x >= 0) {
            l->scrollX = x;
            play(l, SOUND_MOVE, 2);
        } else if (wrap) {
            l->scrollX = maxScrollX(l);
            play(l, SOUND_MOVE, 2);
        } else {
            l->scrollX = 0;
            refuse(l);
        }
    }
    clampScroll(l);
}

void page(FEListObject *l, int message)
{
    // Scrolls by a window at a time. Paging up or down also pulls the selection into the new
    // window, while paging sideways leaves it alone.
    if (inactive(l))
        return;
    const float ch = l->cellH, cw = l->cellW;
    switch (message) {
    case FELIST_MSG_PAGEUP: {
        if (!(l->visRows < l->count)) {
            play(l, SOUND_REFUSE, 2);
            return;
        }
        if (l->scrollY > 0)
            changed(l);
        float y = l->scrollY - ch * (float)l->visRows;
        if (y < 0) {
            y = 0;
            play(l, SOUND_REFUSE, 2);
        }
        l->scrollY = y;
        clampScroll(l);
        // The selection is pulled up to the last visible row, keeping its column. With one item
        // across, cells of 16 and 3 visible rows, a page up from scroll 96 gives 48; the last
        // visible row is 3 + 3 - 1 = 5, so item 8 gives way to item 5.
        const int lastRow = truncToInt(l->scrollY / ch) + l->visRows - 1;
        if (l->selection / l->across > lastRow) {
            choose(l, clampIndex(l, lastRow * l->across + l->selection % l->across));
        }
        l->selection = (int16_t)clampIndex(l, l->selection);
        break;
    }
    case FELIST_MSG_PAGEDOWN: {
        if (!(l->visRows < l->count)) {
            play(l, SOUND_REFUSE, 2);
            return;
        }
        const int rows = gridRows(l);
        float limit = ch * (float)(rows - l->visRows);
        if (limit < 0)
            limit = 0;
        float y = l->scrollY + ch * (float)l->visRows;
        // A page that stops short at the end is not refused, the next one is. With 10 rows of 16
        // and 3 visible the limit is 112: from 96 the sum is 144 and becomes 112 quietly, from 112
        // it is 160, the full height, and is refused.
        if (y >= (float)rows * ch) {
            y = limit;
            play(l, SOUND_REFUSE, 2);
        } else if (y > limit) {
            y = limit;
        }
        const float before = l->scrollY;
        l->scrollY = y;
        clampScroll(l);
        // Compared after clamping, so a page that ends where it began does not make the callback
        // fill the items again.
        if (l->scrollY != before)
            changed(l);
        // The reverse of paging up: a selection above the window moves down to its first row, in
        // the same column.
        const int firstRow = truncToInt(l->scrollY / ch);
        if (l->selection / l->across < firstRow)
            choose(l, clampIndex(l, firstRow * l->across + l->selection % l->across));
        l->selection = (int16_t)clampIndex(l, l->selection);
        break;
    }
    case FELIST_MSG_PAGERIGHT:
        if (l->listFlags & FELIST_HSCROLL) {
            // Negative when the whole row fits; the scroll then takes that value and clampScroll
            // lifts it to 0. With cells of 100, 10 in a row and 4 visible it is 600: from 400 the
            // page goes to 800 and is clamped to 600, from 500 it ends at 600 with the refusing
            // sound.
            const float m = cw * (float)(rowItems(l) - l->visColumns);
            if (m <= l->scrollX + cw) {
                l->scrollX = m;
                play(l, SOUND_REFUSE, 2);
            } else if (m > l->scrollX) {
                l->scrollX += cw * (float)l->visColumns;
            }
        } else {
            // Without column scrolling one wide cell is shifted in thirds under the object. A cell
            // of 900 in an object 320 wide has a cap of 580: the first page gives 300, the second
            // would give 600 and stops at 580.
            const float cap = (float)(l->cellW - roundToInt(l->common.width));
            l->scrollX += (float)(l->cellW / 3);
            if (l->scrollX >= cap) {
                l->scrollX = cap < 0 ? 0 : cap;
                play(l, SOUND_REFUSE, 2);
            }
        }
        changed(l);
        clampScroll(l);
        break;
    default:
        l->scrollX -= (l->listFlags & FELIST_HSCROLL) ? cw * (float)l->visColumns : (float)(l->cellW / 3);
        if (l->scrollX < 0) {
            l->scrollX = 0;
            play(l, SOUND_REFUSE, 2);
        }
        changed(l);
        clampScroll(l);
        break;
    }
    // Also reached after an end was met and SOUND_REFUSE played with priority 2; this call has
    // priority 0. The early returns for lists that fit their window skip it.
    play(l, SOUND_MOVE, 0);
}

// Tells whether a move in the key's direction would be accepted, without making it, so its tests
// must stay in step with those in move. An axis without its scroll flag answers yes, since move
// passes it to smallStep. Any other key gives 0.
int canMove(FEListObject *l, uint32_t key)
{
    if (inactive(l))
        return 0;
    const bool wrap = l->listFlags & FELIST_WRAP;
    const int sel = l->selection;
    const int rowStart = l->across * (sel / l->across);
    int rowEnd = rowStart + l->across;
    if (rowEnd > l->count)
        rowEnd = l->count;
    switch (key) {
    case KEY_UP:
        return wrap || !(l->listFlags & FELIST_VSCROLL) || sel >= l->across;
    case KEY_DOWN:
        return wrap || !(l->listFlags & FELIST_VSCROLL) || sel + l->across < l->count;
    case KEY_RIGHT:
        return wrap || !(l->listFlags & FELIST_HSCROLL) || sel + 1 < rowEnd;
    case KEY_LEFT:
        return wrap || !(l->listFlags & FELIST_HSCROLL) || sel - 1 >= rowStart;
    default:
        return 0;
    }
}

// Looks one cell ahead of the present scroll position and ignores the selection. It changes
// nothing, and an axis without its scroll flag answers yes here too.
int canScroll(FEListObject *l, uint32_t key)
{
    if (inactive(l))
        return 0;
    const bool wrap = l->listFlags & FELIST_WRAP;
    const float ch = l->cellH, cw = l->cellW;
    switch (key) {
    case KEY_UP:
        return !(l->listFlags & FELIST_VSCROLL) || l->scrollY - ch >= 0;
    case KEY_DOWN:
        return !(l->listFlags & FELIST_VSCROLL) || (float)gridRows(l) * ch > l->scrollY + ch;
    case KEY_RIGHT:
        return wrap || !(l->listFlags & FELIST_HSCROLL) || maxScrollX(l) >= l->scrollX + cw;
    case KEY_LEFT:
        return wrap || !(l->listFlags & FELIST_HSCROLL) || l->scrollX - cw >= 0;
    default:
        return 0;
    }
}

// Selects an item and brings it into view on both axes with the least scrolling, without sound or
// message. With cells of 16, 3 visible rows and scroll 0, item 5 of a single column lies at 80, so
// the scroll becomes 80 - 32 = 48 and rows 3 to 5 show.
void showItem(FEListObject *l, int index)
{
    choose(l, clampIndex(l, index));
    const float cx = (float)(l->selection % l->across) * (float)l->cellW;
    const float cy = (float)(l->selection / l->across) * (float)l->cellH;
    if (cx < l->scrollX)
        l->scrollX = cx;
    else if ((float)l->cellW * (float)l->visColumns < cx + (float)l->cellW - l->scrollX)
        l->scrollX = cx - (float)l->cellW * (float)(l->visColumns - 1);
    if (cy < l->scrollY)
        l->scrollY = cy;
    else if ((float)l->cellH * (float)l->visRows < cy + (float)l->cellH - l->scrollY)
        l->scrollY = cy - (float)l->cellH * (float)(l->visRows - 1);
    changed(l);
}

// ------------------------------------------------------------------ pointer

void hover(FEListObject *l, intptr_t p1)
{
    FEObject *o = &l->common;
    // The pointer selects only in the list that has the focus, and not while a cell is edited,
    // when the selection has to stay on the edited item.
    if (o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED) || !(o->flags & FEOBJ_FOCUSED) ||
        (l->listFlags & (FELIST_EDITING | FELIST_ALWAYSSHOW)))
        return;
    int px = l->pointerX, py = l->pointerY;
    // p1 may point at a packed word with x in its low 11 bits and y in the next 11. Without it the
    // position kept by the last tick is used.
    if (p1) {
        const uint32_t word = *reinterpret_cast<const uint32_t *>(p1);
        px = FEUTIL_signed11(word);
        py = FEUTIL_signed11(word >> 11);
    }
    const int column = (px - roundToInt(o->x)) / l->cellW;
    const int row = (py - roundToInt(o->y)) / l->cellH;
    const int columns = l->count < l->visColumns ? l->count : l->visColumns;
    const int rowLimit = l->count / l->across + 1 < l->visRows ? l->count / l->across + 1 : l->visRows;
    // The sign is tested on the distances themselves: integer division rounds toward zero, so a
    // pointer 5 left of the list would otherwise count as column 0.
    if (px - roundToInt(o->x) < 0 || py - roundToInt(o->y) < 0 || column >= columns || row >= rowLimit)
        return;
    // Adds the scrolled rows and columns to the place in the window: with scroll 32, cells of 16
    // and one across, window row 1 is item 3. It is worked out in 64 bits because a scroll near
    // the limit times a large across exceeds an int. Places beyond the last item are dropped next.
    const int64_t at =
        ((int64_t)roundToInt(l->scrollY) / l->cellH + row) * l->across + roundToInt(l->scrollX) / l->cellW + column;
    if (at < 0 || at >= l->count || at == l->selection)
        return;
    const int item = (int)at;
    choose(l, item);
    // A row-locked list selects by row: whichever column is pointed at, the first visible item of
    // that row is taken.
    if (l->listFlags & FELIST_ROWLOCKED)
        choose(l, clampIndex(l, l->across * (item / l->across) + roundToInt(l->scrollX) / l->cellW));
    if (o->flags & FEOBJ_LISTOPTION) {
        const int gridRow = item / l->across;
        int guard = 0;
        // The linked lists stand side by side as one table, so they all select the same grid row,
        // each in its own first visible column. The walk ends on returning to this list, at a null
        // link, or after 64 steps should the chain never come back here.
        for (FEListObject *other = l->link; other && other != l && guard < 64; other = other->link, guard++) {
            const int sel = gridRow * other->across + roundToInt(other->scrollX) / other->cellW;
            choose(other, clampIndex(other, sel));
        }
        if (gridRow != lastPointerRow)
            play(l, SOUND_MOVE, 2);
        lastPointerRow = gridRow;
    }
    selectionChanged(l);
}

// Column under the last recorded press, or -1. release stores that position, so the answer belongs
// to the latest release and not to where the pointer is now.
int pressColumn(FEListObject *l)
{
    const FEObject *o = &l->common;
    if (inactive(l))
        return -1;
    const int rel = l->pressX - roundToInt(o->x) + roundToInt(l->scrollX);
    if (rel < 0 || l->pressY < roundToInt(o->y))
        return -1;
    // Reduced to a place within one cell, so any grid column gives the same answer. With cells of
    // 320 and columns 100 and 60 wide, 430 becomes 110, which lies in 100 to 160 and gives column
    // 1. As in drawing, a column without a width takes the one before it.
    const float inCell = (float)(rel % l->cellW);
    float x = 0, w = 0;
    for (int c = 0; c < l->columnCount; c++) {
        const FEListColumn &col = l->columns[c];
        if (col.hasX)
            x = col.x;
        if (col.hasWidth)
            w = col.width;
        if (inCell >= x && inCell < x + w)
            return c;
        x += w;
    }
    return -1;
}

// ------------------------------------------------------------------ editing

void endEdit(FEListObject *l)
{
    // Returning when no edit is open keeps FE_unlockFocus paired with the one lock from startEdit.
    // The item needs no update here, because release rebuilds it as keys are accepted.
    if (!(l->listFlags & FELIST_EDITING))
        return;
    l->listFlags &= (uint8_t)~FELIST_EDITING;
    l->entry.text = static_cast<char16_t *>(FERES_free(l->entry.text));
    FE_unlockFocus();
    changed(l);
}

void startEdit(FEListObject *l, int item, int column)
{
    if (l->listFlags & FELIST_EDITING)
        return;
    if (!l->items || item < 0 || item >= l->count || column < 0 || column >= l->columnCount)
        return;
    FETextEntry &e = l->entry;
    e.text = nullptr;
    FETEXT_init(&e, 0);
    FETEXT_reset(&e);
    FEListColumn cols[FELIST_COLUMNS];
    const int n = FELIST_parseFormat(l->format, cols);
    const int max = l->maxEdit > 0 ? l->maxEdit : 1;
    auto *buffer = static_cast<char16_t *>(FERES_alloc((max + 1) * (int)sizeof(char16_t), "listed"));
    // The editing flag is not set and the focus not locked yet, so a failed allocation leaves
    // nothing to undo.
    if (!buffer)
        return;
    std::memset(buffer, 0, (size_t)(max + 1) * sizeof(char16_t));
    l->listFlags |= FELIST_EDITING;
    l->editItem = (int16_t)item;
    l->editColumn = (int16_t)column;
    e.text = buffer;
    e.maxLength = (uint16_t)max;
    e.lines = 1;
    e.lineHeight = (float)l->cellH;
    e.cursorShape = l->cursorShape;
    e.width = column < n && cols[column].hasWidth ? cols[column].width : (float)l->cellW;
    // The font carries over from earlier columns up to the edited one, so the entry uses the font
    // the cell is drawn in.
    int font = l->font;
    for (int c = 0; c <= column && c < n; c++)
        if (cols[c].hasFont)
            font = cols[c].font;
    e.font = (int8_t)font;
    const char16_t *text = cellText(l, item, column);
    int k = 0;
    // The cell's present text is what the edit starts from, cut at maxEdit characters; the buffer
    // was zeroed and has one character more, so it stays terminated.
    while (text[k] && text[k] != u';' && k < max) {
        buffer[k] = text[k];
        k++;
    }
    // The cursor starts behind the text, but at 0 for Hebrew.
    e.cursor = FETEXT_language() == FETEXT_LANGUAGE_HEBREW ? 0 : (uint16_t)k;
    // Keeps the focus here until endEdit; meanwhile this list also ignores select and deselect
    // messages.
    FE_lockFocus();
    changed(l);
}

// The edited item made again from its cells joined by ";", the edited
// cell's text taken from the edit buffer.
void rebuildEdited(FEListObject *l)
{
    const int item = l->editItem;
    if (!l->items || item < 0 || item >= l->count || !l->entry.text)
        return;
    const int room = l->itemLength;
    // The joined text needs its own buffer, since the other cells are still being read from the
    // slot that setItem is about to overwrite. It is as long as the slot, and put keeps one
    // character for the zero.
    auto *temp = static_cast<char16_t *>(FERES_alloc(room * (int)sizeof(char16_t), "tempbuf"));
    if (!temp)
        return;
    int pos = 0;
    auto put = [&](char16_t ch) {
        if (pos < room - 1)
            temp[pos++] = ch;
    };
    for (int c = 0; c < l->columnCount; c++) {
        if (c > 0)
            put(u';');
        const char16_t *t = c == l->editColumn ? l->entry.text : cellText(l, item, c);
        while (*t)
            put(*t++);
    }
    temp[pos] = 0;
    setItem(l, temp, item);
    FERES_free(temp);
}

void release(FEListObject *l, intptr_t p1, uint32_t key)
{
    (void)p1;
    // A disabled item is not activated, and the earlier press position stays recorded.
    if ((key & KEY_SELECT) && l->status && l->selection >= 0 && l->selection < l->count &&
        (l->status[l->selection] & FELIST_ITEM_DISABLED))
        return;
    // Stored before FEOBJ_activate, so that a FELIST_MSG_PRESSCOLUMN sent during the activation
    // sees this press.
    l->pressX = l->pointerX;
    l->pressY = l->pointerY;
    // While editing, the low 16 bits are a character for the text entry. A result of 0 ends the
    // matter with the item rebuilt; any other result goes on to the normal activation.
    if ((l->listFlags & FELIST_EDITING) && (key & 0xFFFF)) {
        if (FETEXT_key(&l->common, &l->entry, (int)(key & 0xFFFF), l->filter) == 0) {
            rebuildEdited(l);
            return;
        }
    }
    FEOBJ_activate(&l->common, key);
}

// ------------------------------------------------------------------ 1044

int place(FEListObject *l, FEObject *target)
{
    // Puts a separate object onto the cell that names it. It returns 1 when x or y changed and 0
    // when the object was already there, was not found or is null.
    if (!target)
        return 0;
    FEObject *o = &l->common;
    float before[3] = {0, 0, 0};
    FEOBJ_send(target, FEMSG_GETPOS, (intptr_t)before, 0);
    float at = 0, x = 0, w = 0;
    // Goes through the columns adding up their widths in at, so each object column is searched at
    // its own left edge. Without storage the loop is skipped and the object counts as not found.
    for (int c = 0; c < l->columnCount && l->items; c++) {
        const FEListColumn &col = l->columns[c];
        if (col.hasX)
            x = col.x;
        if (col.hasWidth)
            w = col.width;
        (void)x;
        if (col.kind == 2) {
            for (int j = 0; j < l->count; j++) {
                if (FEUTIL_wideToId(cellText(l, j, c)) != target->id)
                    continue;
                // The cell's place moves with the scroll, so the object travels with the list. Its
                // third coordinate is handed back as it was read.
                float pos[3] = {o->x - l->scrollX + at, o->y - l->scrollY + (float)(j / l->across) * (float)l->cellH,
                                before[2]};
                FEOBJ_send(target, FEMSG_SETPOS, (intptr_t)pos, 0);
                // The object takes over the list's clip area, so that it is cut off at the same
                // edges when its row scrolls out.
                const float clipAt[2] = {o->clipX, o->clipY}, clipSize[2] = {o->clipW, o->clipH};
                FEOBJ_send(target, FEMSG_SETCLIP, (intptr_t)clipAt, (intptr_t)clipSize);
                return pos[0] != before[0] || pos[1] != before[1];
            }
        }
        at += w;
    }
    // An object that no item names is parked just beyond the right and bottom edges of the screen.
    float off[3] = {(float)FE_SCREEN_WIDTH, (float)FE_SCREEN_HEIGHT, before[2]};
    FEOBJ_send(target, FEMSG_SETPOS, (intptr_t)off, 0);
    return 0;
}

// ------------------------------------------------------------------ draw

bool linkedFocus(FEListObject *l)
{
    // Linked lists are highlighted together: the focus in any one of them counts for all that can
    // be reached from here, within 64 steps.
    if (l->common.flags & FEOBJ_FOCUSED)
        return true;
    int guard = 0;
    for (FEListObject *other = l->link; other && other != l && guard < 64; other = other->link, guard++)
        if (other->common.flags & FEOBJ_FOCUSED)
            return true;
    return false;
}

// Where a column's cells lie and how they are drawn: a column's place,
// width, height, alignment and font carry on into the next unless it sets
// its own, and each column starts where the one before ended.
struct ColumnPlace {
    float x = 0, w = 0, y = 0;
    int align = 0, font = 0;
};

// Does not move on to the next column; the callers add the width to x themselves once they are
// done with this one.
void takeColumn(const FEListColumn &col, ColumnPlace &p)
{
    if (col.hasX)
        p.x = col.x;
    if (col.hasWidth)
        p.w = col.width;
    if (col.hasY)
        p.y = col.y;
    if (col.hasAlign)
        p.align = col.align;
    if (col.hasFont)
        p.font = col.font;
}

// The room a column's text has: its width, or the rest of the cell.
float roomOf(const FEListObject *l, const ColumnPlace &p) { return p.w > 0 ? p.w : (float)l->cellW - p.x; }

// Draws the columns of one item from the cells that setItem stored. emphasised means that the
// item's state has fixed the colour, and neither the format nor the text may change it.
void drawCells(FEListObject *l, int item, float cellX, float cellY, int colour, bool emphasised)
{
    ColumnPlace p;
    p.font = l->font;
    for (int c = 0; c < l->columnCount; c++) {
        const FEListColumn &col = l->columns[c];
        takeColumn(col, p);
        const float x = p.x, w = p.w, yOffset = p.y;
        const int align = p.align, font = p.font;
        // The parameter itself is overwritten, so a column's colour also holds for the columns
        // after it until one sets its own.
        if (col.hasColour && !emphasised)
            colour = col.colour;
        if (col.hasTemplate) {
            const FEListCell *cell = cellOf(l, item, c);
            const char16_t *text = cellText(l, item, c);
            FER_setFont(font);
            FER_setColour((cell->flags & 1) && !emphasised ? cell->colour : colour);
            // A text wider than its column (or than the rest of the cell)
            // ends in "..." rather than run into the next; the one being
            // edited is shown whole.
            const float room = roomOf(l, p);
            float textW = cell->width;
            char16_t fitted[FELIST_FIT_CHARS];
            const bool editing = (l->listFlags & FELIST_EDITING) && item == l->editItem && c == l->editColumn;
            if (textW > room && room > 0 && !editing)
                text = FEUTIL_fitWidth(text, room, fitted, FELIST_FIT_CHARS, &textW);
            float offset = 0;
            // Text is shifted only inside a column wide enough for it. In a width of 100, text of
            // 40 starts at 30 when centred and at 100 - 40 - 5 = 55 on the right. The 5 is a
            // margin, and max keeps text of 98 at 0 instead of -3.
            if (textW <= w) {
                if (align == 1)
                    offset = (w - textW) * 0.5f;
                else if (align == 2)
                    offset = std::max(0.0f, w - textW - 5.0f);
            }
            if ((l->listFlags & FELIST_EDITING) && item == l->selection && item == l->editItem &&
                c == l->editColumn && l->entry.blinkState == 1 && l->cursorShape) {
                // The cursor stands behind the characters before it, so that part is measured by
                // itself in the font already set. Its position is held to the length of the text
                // for the case that the entry runs ahead of the stored cell.
                std::u16string before(text, (size_t)(l->entry.cursor < length(text) ? l->entry.cursor : length(text)));
                float bw = 0;
                FER_measureText(before.c_str(), nullptr, nullptr, &bw, nullptr);
                FER_drawShape(l->cursorShape, cellX + x + offset + bw, cellY + yOffset - 2.0f,
                              (float)l->cursorShape->width, (float)l->cursorShape->height);
            }
            FER_drawText(text, cellX + x + offset, cellY + yOffset);
        }
        p.x += w;
    }
}

void draw(FEListObject *l)
{
    FEObject *o = &l->common;
    if (o->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED))
        return;
    // Without storage there is nothing to draw or rebuild, so the changed flag is dropped as at
    // the end of a normal pass.
    if (!l->items || !l->cells || !l->status) {
        l->listFlags &= (uint8_t)~FELIST_CHANGED;
        return;
    }
    FER_setFade(o->fade);
    FER_setDepthMode(o->drawMode);
    const bool wrap = l->listFlags & FELIST_WRAP;
    // Index of the item in the window's top left cell, in 64 bits for the same reason as in hover.
    // The scroll is cut to whole cells, so a row or column is never drawn partly shifted.
    const int64_t first =
        ((int64_t)roundToInt(l->scrollY) / l->cellH) * l->across + roundToInt(l->scrollX) / l->cellW;
    const bool focused = linkedFocus(l) || (l->hiMode & FELIST_HI_UNFOCUSED);
    const bool option = o->flags & FEOBJ_LISTOPTION;
    const bool always = l->listFlags & FELIST_ALWAYSSHOW;
    const bool showShape = always || ((l->hiMode & FELIST_HI_SHAPE) && focused && l->hiShape && option);
    const bool showRect = always || ((l->hiMode & FELIST_HI_RECT) && focused && option);
    const bool selectedColour = (l->hiMode & FELIST_HI_TEXT) && focused && option;
    l->rebuilds = 0;
    // A window row shows the grid row's items only: columns past the row's
    // end would repeat the next row's items.
    const int firstColumn = roundToInt(l->scrollX) / l->cellW;
    int columns = l->across - firstColumn;
    if (columns > l->visColumns)
        columns = l->visColumns;
    for (int r = 0; r < l->visRows; r++) {
        for (int k = 0; k < columns; k++) {
            int64_t at = first + (int64_t)r * l->across + k;
            if (at < 0)
                goto done;
            if (at >= l->count) {
                if (!wrap || l->count <= 0)
                    goto done;
                at = 0;
            }
            if (at >= l->capacity)
                goto done;
            const int item = (int)at;
            const float cellX = o->x + (float)(k * l->cellW), cellY = o->y + (float)(r * l->cellH);
            // Items need the callback when they were never set or when the list changed. A
            // callback that fills an item through setItem sets the changed flag again, so the
            // items after it in this pass are asked for as well.
            const bool stored = !(l->listFlags & FELIST_CHANGED) && (l->status[item] & FELIST_ITEM_SET);
            if (!stored && l->callback) {
                l->callback(l, item);
                if ((l->listFlags & FELIST_CHANGED) && !wrap && l->rebuilds >= l->visRows + 1)
                    goto done;
            }
            // The first state that applies decides: selected, marked, then disabled. These
            // override all colours in the format and in the text; an item in none of these states
            // starts from colour 0 and lets its columns change it.
            int colour = l->colours[0];
            bool emphasised = true;
            if (item == l->selection && selectedColour)
                colour = l->colours[1];
            else if (l->status[item] & FELIST_ITEM_MARKED)
                colour = l->colours[2];
            else if ((o->flags & FEOBJ_DISABLED) || (l->status[item] & FELIST_ITEM_DISABLED))
                colour = l->colours[3];
            else
                emphasised = false;
            // The list keeps its clip area as position and size, while this call takes two
            // corners.
            FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH);
            // Shape and rectangle are drawn before the cells, so the text lies on top of them.
            if (item == l->selection && l->count > 0) {
                if ((l->hiMode & FELIST_HI_SHAPE) && showShape && l->hiShape) {
                    const bool sized = o->drawMode & 0x40;
                    FER_drawShape(l->hiShape, cellX + l->hiX, cellY + l->hiY,
                                  sized ? l->hiW : (float)l->hiShape->width,
                                  sized ? l->hiH : (float)l->hiShape->height);
                }
                if ((l->hiMode & FELIST_HI_RECT) && showRect) {
                    // The depth mode is put back afterwards, since bit 4 is meant for the
                    // highlight and not for the text that follows.
                    const uint32_t mode = FER_getDepthMode();
                    if (l->hiMode & FELIST_HI_RECTMODE)
                        FER_setDepthMode(mode | 4);
                    FER_fillRect(cellX + l->hiX, cellY + l->hiY, l->hiW, l->hiH, l->hiColours[0], l->hiColours[1],
                                 l->hiColours[2], l->hiColours[3]);
                    FER_setDepthMode(mode);
                }
            }
            drawCells(l, item, cellX, cellY, colour, emphasised);
        }
    }
done:
    // From here on stored items are taken as current until something calls changed again.
    l->listFlags &= (uint8_t)~FELIST_CHANGED;
}

// ------------------------------------------------------------------ life

void forget(FEListObject *l)
{
    l->hiShape = nullptr;
    l->cursorShape = nullptr;
    l->entry.cursorShape = nullptr;
    // An edit is closed before the storage goes, which frees its buffer and releases the focus; a
    // list leaving the screen with the lock held would keep the focus from the others.
    if (l->listFlags & FELIST_EDITING)
        endEdit(l);
    l->items = static_cast<char16_t *>(FERES_free(l->items));
    l->status = static_cast<uint8_t *>(FERES_free(l->status));
    l->cells = static_cast<FEListCell *>(FERES_free(l->cells));
    // capacity is not reset, so the rest of the code must test the storage pointers and not rely
    // on capacity alone.
    l->count = 0;
    l->selection = 0;
}

void init(FEListObject *l)
{
    l->hiShape = l->hiFile[0] && l->hiId ? TEXMGR_find(l->hiFile, l->hiId) : nullptr;
    l->cursorShape = nullptr;
    if (l->cursorFile[0] && l->cursorId) {
        char part[FELIST_FILE_NAME];
        FEUTIL_stripPath(l->cursorFile, part);
        l->cursorShape = TEXMGR_find(part, l->cursorId);
    }
    // A list that already has storage keeps it with its items, count and selection, so a repeated
    // init does not empty it.
    if (!l->items) {
        l->capacity = (int32_t)l->across * (int32_t)l->rows;
        const int64_t bytes = (int64_t)l->capacity * l->itemLength * (int64_t)sizeof(char16_t);
        const int64_t cellBytes = (int64_t)l->capacity * FELIST_COLUMNS * (int64_t)sizeof(FEListCell);
        // Item numbers are kept in 16 bits, hence the bound on capacity. The sizes are worked out
        // in 64 bits so that an oversized layout is caught here and not wrapped to a small number.
        // The default of 1 by 128 items of 63 characters needs 128 * 63 * 2 = 16128 bytes. A
        // refused list works as an empty one.
        if (l->capacity > 0x7FFF || bytes > STORAGE_LIMIT || cellBytes > STORAGE_LIMIT) {
            PRINT_print(PRINT_GENERAL, "FEOBJ_list: %d items of %d characters are too many\n", (int)l->capacity,
                        (int)l->itemLength);
            l->capacity = 0;
        } else {
            l->items = static_cast<char16_t *>(FERES_alloc((int)bytes, "itembuffer"));
            l->status = static_cast<uint8_t *>(FERES_alloc(l->capacity, "itemStatus"));
            l->cells = static_cast<FEListCell *>(FERES_alloc((int)cellBytes, "itemp"));
            // All three blocks or none: a partial success is given back, so the later checks need
            // not handle a mixture.
            if (!l->items || !l->status || !l->cells) {
                l->items = static_cast<char16_t *>(FERES_free(l->items));
                l->status = static_cast<uint8_t *>(FERES_free(l->status));
                l->cells = static_cast<FEListCell *>(FERES_free(l->cells));
                l->capacity = 0;
            } else {
                std::memset(l->items, 0, (size_t)bytes);
                std::memset(l->status, 0, (size_t)l->capacity);
                std::memset(l->cells, 0, (size_t)cellBytes);
            }
        }
        l->count = 0;
        l->selection = 0;
    }
    // The flags come from the size of the grid, not from how much of it is visible: one row never
    // scrolls down by cells, and one column never sideways.
    l->listFlags &= (uint8_t)~(FELIST_VSCROLL | FELIST_HSCROLL);
    if (l->rows > 1)
        l->listFlags |= FELIST_VSCROLL;
    if (l->across > 1)
        l->listFlags |= FELIST_HSCROLL;
    // A callback set before this message is lost, so FELIST_MSG_CALLBACK has to come after it.
    l->callback = nullptr;
    l->common.fade = 1.0f;
    int n = 0;
    for (; l->formatNarrow[n] && n < FELIST_FORMAT - 1; n++)
        l->format[n] = (unsigned char)l->formatNarrow[n];
    // An empty narrow format leaves a wide one from setFormat in place; otherwise a repeated init
    // would wipe it.
    if (n > 0 || !l->format[0])
        l->format[n] = 0;
    l->columnCount = (int16_t)FELIST_parseFormat(l->format, l->columns);
    mark(l, l->selection, true);
}

void setFormat(FEListObject *l, const char16_t *format)
{
    // Items already stored keep the cells made with the old format until they are set again.
    int n = 0;
    for (; format && format[n] && n < FELIST_FORMAT - 1; n++)
        l->format[n] = format[n];
    l->format[n] = 0;
    // Dropped so that a later init does not go back to the layout's format.
    l->formatNarrow[0] = 0;
    l->columnCount = (int16_t)FELIST_parseFormat(l->format, l->columns);
    changed(l);
}

// out must have room for itemLength characters. It becomes an empty string when the remembered
// cell no longer exists, for example after items were deleted.
void copyCell(FEListObject *l, char16_t *out)
{
    if (!out)
        return;
    out[0] = 0;
    const int item = l->rememberItem, column = l->rememberColumn;
    if (!l->items || item < 0 || item >= l->count || column < 0 || column >= l->columnCount)
        return;
    const char16_t *t = cellText(l, item, column);
    int k = 0;
    while (t[k] && t[k] != u';' && k < l->itemLength - 1) {
        out[k] = t[k];
        k++;
    }
    out[k] = 0;
}

// Grid and cell sizes are used as divisors throughout, so none may be 0, and they are stored in 16
// bits.
int16_t atLeastOne(int v) { return (int16_t)(v < 1 ? 1 : v > 0x7FFF ? 0x7FFF : v); }

// Takes the index in full width, so a large message parameter is refused before it could be cut
// down to a valid one.
bool itemOk(const FEListObject *l, intptr_t i) { return l->status && i >= 0 && i < l->count; }

} // namespace

// ---------------------------------------------------------------------------

int FELIST_fitsColumn(const FEListObject *l, int column, const char16_t *text)
{
    // Missing text or an unknown column counts as fitting, so a caller gets a "no" only for text
    // that would really be shortened.
    if (!l || !text || column < 0 || column >= l->columnCount)
        return 1;
    // The column placed as the cells are drawn.
    ColumnPlace p;
    p.font = l->font;
    // Walks the columns before this one, because its place, width and font may be inherited from
    // them.
    for (int c = 0; c < column; c++) {
        takeColumn(l->columns[c], p);
        p.x += p.w;
    }
    takeColumn(l->columns[column], p);
    const float room = roomOf(l, p);
    if (room <= 0)
        return 1;
    // The font is restored, so asking in the middle of other drawing does not disturb it.
    const int saved = FER_getFont();
    FER_setFont(p.font);
    const int width = FER_measureText(text);
    FER_setFont(saved);
    return (float)width <= room;
}

int FELIST_parseFormat(const char16_t *format, FEListColumn *columns)
{
    // Reads up to FELIST_COLUMNS sections and returns how many had a template. "w100{%s} w50
    // ar{%o}" gives 2: a text column 100 wide and a right-aligned object column of 50. Settings
    // after the last template belong to no column and are dropped.
    if (!format || !columns)
        return 0;
    const char16_t *p = format;
    int n = 0;
    while (n < FELIST_COLUMNS && *p) {
        parseSection(p, columns[n]);
        if (!columns[n].hasTemplate)
            break;
        n++;
    }
    // Clears the unused columns, including one that was begun but had no template.
    for (int i = n; i < FELIST_COLUMNS; i++)
        std::memset(&columns[i], 0, sizeof columns[i]);
    return n;
}

void FEOBJ_listRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_LIST, FEOBJ_listProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_LIST, FEOBJ_list);
}

// Sets the defaults, then lets the layout record replace them. In most fields a zero means "not
// given" and keeps the default. No item storage is made here; that waits for FEMSG_INIT.
FEObject *FEOBJ_list(FEScreen *screen, const LayoutObject *r)
{
    FEObject *o = FEOBJ_alloc("FEOBJ_list", (int)sizeof(FEListObject), FEOBJ_TYPE_LIST, screen);
    if (!o)
        return nullptr;
    FEListObject *l = asList(o);
    o->flags = FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND;
    o->drawMode = 129;
    o->selectSound = (int8_t)255;
    l->across = 1;
    l->rows = 128;
    l->itemLength = 63;
    l->cellW = 320;
    l->cellH = 16;
    l->visColumns = 2;
    l->visRows = 3;
    l->maxEdit = 16;
    l->colours[0] = 0;
    l->colours[1] = 1;
    l->colours[2] = 1;
    l->colours[3] = 4;
    l->hiMode = FELIST_HI_TEXT;
    l->hiColours[0] = l->hiColours[3] = 0xFFE0E010u;
    l->hiColours[1] = l->hiColours[2] = 0xFFFFFFFFu;
    l->repeatDelay = -1;
    l->editItem = l->editColumn = -1;
    l->rememberItem = l->rememberColumn = -1;

    copyFile(l->hiFile, r->rowText[0]);
    l->hiId = r->imageId;
    copyFile(l->cursorFile, r->text2);
    l->cursorId = r->value392;
    if (r->listFormat)
        FEUTIL_copyName(l->formatNarrow, r->listFormat, FELIST_FORMAT - 1);
    // Two 12-bit numbers in one word: 0xA004 gives 4 across and 10 rows.
    const uint32_t across = r->packedA & 0xFFF, rows = (r->packedA >> 12) & 0xFFF;
    if (across)
        l->across = atLeastOne((int)across);
    if (rows)
        l->rows = atLeastOne((int)rows);
    // At least 2, which leaves one character besides the closing zero.
    if (const uint32_t n = (r->packedD >> 9) & 0x3FF)
        l->itemLength = (int16_t)(n < 2 ? 2 : n);
    if (r->value1336)
        l->cellW = atLeastOne((int)(r->value1336 & 0x7FFF));
    if (r->word1024)
        l->cellH = atLeastOne(r->word1024);
    if (const uint32_t n = (r->packedE >> 10) & 31)
        l->visColumns = (int16_t)n;
    if (const uint32_t n = (r->flags >> 14) & 63)
        l->visRows = (int16_t)n;
    if (r->flags & 0x100)
        l->listFlags |= FELIST_WRAP;
    if (const uint32_t n = (r->packedC >> 10) & 31)
        l->font = (uint8_t)n;
    // Colour 0 is a valid choice here, so a flag tells whether the field was given; the other
    // three colours go by being nonzero.
    if (r->layoutFlags & 0x80)
        l->colours[0] = (uint8_t)((r->packedD >> 19) & 15);
    if (r->value1020)
        l->colours[1] = (uint8_t)r->value1020;
    if (r->value1664)
        l->colours[2] = (uint8_t)r->value1664;
    if (r->value704)
        l->colours[3] = (uint8_t)r->value704;
    if (r->byteD)
        l->hiMode = r->byteD;
    if (r->pair1720[0] || r->pair1720[1]) {
        l->hiX = (float)(int32_t)r->pair1720[0];
        l->hiY = (float)(int32_t)r->pair1720[1];
    }
    if (r->pair1732[0] || r->pair1732[1]) {
        l->hiW = (float)(int32_t)r->pair1732[0];
        l->hiH = (float)(int32_t)r->pair1732[1];
    }
    if (r->value1728)
        l->hiColours[0] = l->hiColours[3] = r->value1728;
    // Held to FEEDIT_BUFFER - 1; startEdit adds one character for the zero.
    if (const uint32_t n = (r->flags >> 22) & 0x3FF)
        l->maxEdit = (int16_t)(n < FEEDIT_BUFFER - 1 ? n : FEEDIT_BUFFER - 1);
    if (r->wordC)
        l->repeatDelay = r->wordC;
    if (r->flags & 0x2)
        o->flags |= FEOBJ_LISTOPTION;
    o->navFlags = r->navFlags;
    return o;
}

intptr_t FEOBJ_listProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEListObject *l = asList(o);
    // The cases look at the low 16 bits, while the default proc is given the message unchanged.
    const int m = message & 0xFFFF;
    switch (m) {
    case FEMSG_INIT:
        init(l);
        return 0;
    // The storage goes but the object stays, so a later FEMSG_INIT can make the list anew, empty.
    case FEMSG_OBJLEAVE:
        forget(l);
        return 0;
    case FEMSG_DESTROY:
        forget(l);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJTICK:
        if (p1) {
            const uint32_t word = *reinterpret_cast<const uint32_t *>(p1);
            l->pointerX = (int16_t)FEUTIL_signed11(word);
            l->pointerY = (int16_t)FEUTIL_signed11(word >> 11);
        }
        if (l->listFlags & FELIST_EDITING)
            FETEXT_blink(&l->entry, (int)p2);
        return 0;
    case FEMSG_PRESS:
        if (((uint32_t)p2 & KEY_SELECT) && itemOk(l, l->selection) &&
            (l->status[l->selection] & FELIST_ITEM_DISABLED)) {
            play(l, SOUND_BACK, 2);
            return 0;
        }
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEMSG_RELEASE:
        release(l, p1, (uint32_t)p2);
        return 0;
    case FEMSG_HOVER:
        hover(l, p1);
        return 0;
    case FEMSG_SELECT:
    case FEMSG_DESELECT:
        // With the focus locked, as during an edit, the change is ignored entirely and the screen
        // is not told.
        if (inactive(l) || FE_isFocusLocked())
            return 0;
        FEOBJ_defaultProc(o, message, p1, p2);
        selectionChanged(l);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        draw(l);
        return 0;
    case FELIST_MSG_COLOUR:
        l->colours[0] = (uint8_t)p2;
        return 0;
    case FELIST_MSG_UP:
    case FELIST_MSG_DOWN:
        scrollCell(l, m);
        repeatDelay(l);
        return 0;
    case FELIST_MSG_FORMAT:
        setFormat(l, reinterpret_cast<const char16_t *>(p1));
        return 0;
    case FELIST_MSG_ADD:
        // An item too many is dropped without notice; senders can compare FELIST_MSG_COUNT with
        // FELIST_MSG_CAPACITY first.
        if (!l->items || l->count >= l->capacity)
            return 0;
        l->status[l->count] = 0;
        setItem(l, reinterpret_cast<const char16_t *>(p1), l->count);
        // setItem has set FELIST_ITEM_SET; clearing it again means that a list with a callback
        // still asks for this item when it is drawn.
        l->status[l->count] = 0;
        l->count++;
        return 0;
    case FELIST_MSG_DELETE:
        deleteItem(l, (int)p2);
        return 0;
    case FELIST_MSG_EMPTY:
        emptyList(l);
        return 0;
    case FELIST_MSG_VISROWS:
        return l->visRows;
    case FELIST_MSG_VISCOLUMNS:
        return l->visColumns;
    case FELIST_MSG_COUNT:
        return l->count;
    case FELIST_MSG_CAPACITY:
        return l->capacity;
    case FELIST_MSG_SET:
        // Any slot within capacity may be filled, even beyond count. It shows once
        // FELIST_MSG_SETCOUNT or further items raise the count.
        if (p2 >= 0 && p2 < l->capacity)
            setItem(l, reinterpret_cast<const char16_t *>(p1), (int)p2);
        return 0;
    case FELIST_MSG_SHOW:
        showItem(l, (int)p2);
        return 0;
    case FELIST_MSG_GETSEL:
        l->selection = (int16_t)clampIndex(l, l->selection);
        return l->selection;
    case FELIST_MSG_PRESSCOLUMN:
        return pressColumn(l);
    case FELIST_MSG_SELECT:
        // Does not scroll; FELIST_MSG_SHOW is the one that also brings the item into view.
        choose(l, clampIndex(l, (int)p2));
        return 0;
    case FELIST_MSG_MOVEUP:
    case FELIST_MSG_MOVEDOWN:
    case FELIST_MSG_MOVERIGHT:
    case FELIST_MSG_MOVELEFT:
        move(l, m);
        // Sent even when the move was refused, with the message number telling the screen which
        // move was tried.
        tellScreen(l, FELIST_SCREEN_SCROLLED, m);
        repeatDelay(l);
        return 0;
    case FELIST_MSG_STEPUP:
    case FELIST_MSG_STEPDOWN:
    case FELIST_MSG_STEPRIGHT:
    case FELIST_MSG_STEPLEFT:
        smallStep(l, m);
        return 0;
    case FELIST_MSG_FIRSTCOLUMN:
        return roundToInt(l->scrollX) / l->cellW;
    case FELIST_MSG_FIRSTROW:
        return roundToInt(l->scrollY) / l->cellH;
    case FELIST_MSG_SETACROSS:
        l->across = atLeastOne((int)p2);
        // The count becomes the whole grid, 40 for 4 across and 10 rows, but setCount holds it to
        // the capacity from init, since the storage does not grow here.
        setCount(l, (int)((int64_t)l->across * l->rows > 0x7FFF ? 0x7FFF : l->across * l->rows));
        return 0;
    case FELIST_MSG_SETROWS:
        l->rows = atLeastOne((int)p2);
        setCount(l, (int)((int64_t)l->across * l->rows > 0x7FFF ? 0x7FFF : l->across * l->rows));
        return 0;
    case FELIST_MSG_STATUSOR:
        if (itemOk(l, p1))
            l->status[p1] |= (uint8_t)p2;
        return 0;
    case FELIST_MSG_STATUSCLEAR:
        if (itemOk(l, p1))
            l->status[p1] &= (uint8_t)~p2;
        return 0;
    case FELIST_MSG_STATUS:
        return itemOk(l, p1) ? l->status[p1] : 0;
    case FELIST_MSG_ITEMTEXT:
        return l->items && p2 >= 0 && p2 < l->capacity ? (intptr_t)slotOf(l, (int)p2) : 0;
    case FELIST_MSG_EDIT:
        startEdit(l, (int)p1, (int)p2);
        return 0;
    case FELIST_MSG_ENDEDIT:
        endEdit(l);
        return 0;
    case FELIST_MSG_EDITING:
        return (l->listFlags & FELIST_EDITING) ? 1 : 0;
    case FELIST_MSG_REMEMBER:
        // The column is checked against the fixed maximum because the format may still change;
        // copyCell compares it with the real column count when the text is fetched.
        if (p1 >= 0 && p1 < l->count && p2 >= 0 && p2 < FELIST_COLUMNS) {
            l->rememberItem = (int16_t)p1;
            l->rememberColumn = (int16_t)p2;
        }
        return 0;
    case FELIST_MSG_CELLTEXT:
        copyCell(l, reinterpret_cast<char16_t *>(p1));
        return 0;
    case FELIST_MSG_CANMOVE:
        return canMove(l, (uint32_t)p2);
    case FELIST_MSG_CANSCROLL:
        return canScroll(l, (uint32_t)p2);
    case FELIST_MSG_FILTER:
        l->filter = reinterpret_cast<FETEXT_Filter>(p1);
        return 0;
    case FELIST_MSG_ALWAYSON:
        l->listFlags |= FELIST_ALWAYSSHOW;
        return 0;
    case FELIST_MSG_ALWAYSOFF:
        l->listFlags &= (uint8_t)~FELIST_ALWAYSSHOW;
        return 0;
    case FELIST_MSG_ALWAYS:
        return (l->listFlags & FELIST_ALWAYSSHOW) ? 1 : 0;
    case FELIST_MSG_CALLBACK:
        if (p2 == 0)
            l->callback = reinterpret_cast<FELIST_DrawCallback>(p1);
        return 0;
    case FELIST_MSG_SETCOUNT:
        // Cut before the conversion to int, so a huge parameter cannot turn into a small or
        // negative count.
        setCount(l, (int)(p2 > 0x7FFF ? 0x7FFF : p2));
        return 0;
    case FELIST_MSG_PLACE:
        return place(l, reinterpret_cast<FEObject *>(p1));
    case FELIST_MSG_LINK:
        // Stores one link of the chain. For the lists to select together from any member, the last
        // one has to point back to the first.
        l->link = reinterpret_cast<FEListObject *>(p1);
        return 0;
    case FELIST_MSG_ROWLOCK:
        l->listFlags |= FELIST_ROWLOCKED;
        return 0;
    case FELIST_MSG_ACROSS:
        return l->across;
    case FELIST_MSG_ROWS:
        return l->rows;
    case FELIST_MSG_CONTENTW:
        return rowItems(l) * l->cellW;
    case FELIST_MSG_CONTENTH:
        return gridRows(l) * l->cellH;
    case FELIST_MSG_WINDOWW:
        // On an axis that scrolls by cells the window is a number of whole cells, otherwise it is
        // the object's own size. Together with the content size this gives a slider its range.
        return (l->listFlags & FELIST_HSCROLL) ? l->visColumns * l->cellW : roundToInt(o->width);
    case FELIST_MSG_WINDOWH:
        return (l->listFlags & FELIST_VSCROLL) ? l->visRows * l->cellH : roundToInt(o->height);
    case FELIST_MSG_SCROLLX:
        return roundToInt(l->scrollX);
    case FELIST_MSG_SCROLLY:
        return roundToInt(l->scrollY);
    case FELIST_MSG_SETSCROLLX:
    case FELIST_MSG_SETSCROLLY:
        (m == FELIST_MSG_SETSCROLLX ? l->scrollX : l->scrollY) = (float)(int)p2;
        // The new value was stored as it came; clampScroll corrects it before the screen is told,
        // so a slider that reads the position back gets one the list really has.
        changed(l);
        clampScroll(l);
        tellScreen(l, FELIST_SCREEN_SCROLLED, m);
        return 0;
    case FELIST_MSG_UP2:
    case FELIST_MSG_DOWN2:
    case FELIST_MSG_RIGHT:
    case FELIST_MSG_LEFT:
        scrollCell(l, m);
        tellScreen(l, FELIST_SCREEN_SCROLLED, m);
        repeatDelay(l);
        return 0;
    case FELIST_MSG_PAGEUP:
    case FELIST_MSG_PAGEDOWN:
    case FELIST_MSG_PAGERIGHT:
    case FELIST_MSG_PAGELEFT:
        page(l, m);
        tellScreen(l, FELIST_SCREEN_SCROLLED, m);
        return 0;
    case FELIST_MSG_SNAP:
        // Goes back to the start of the cell the view begins in: scroll 47 with cells of 16
        // becomes 32.
        l->scrollX = (float)((roundToInt(l->scrollX) / l->cellW) * l->cellW);
        l->scrollY = (float)((roundToInt(l->scrollY) / l->cellH) * l->cellH);
        changed(l);
        // The screen gets two messages, the first with 0 and the second with the number of the
        // snap message.
        tellScreen(l, FELIST_SCREEN_SCROLLED, 0);
        tellScreen(l, FELIST_SCREEN_SCROLLED, m);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
