// In-game popups: the layout reader, the show and hide machine and the
// placement of the shown popup (see popup.h). The texts of the data tags
// are in popuptext.cpp.
#include "presentation/popup.h"

#include "cmn/big.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "presentation/chore.h"
#include "presentation/popuppriv.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstdlib>
#include <cstring>

namespace popup {

// The single state of the popup on show: request, current layout, countdown and motions.
// POPUP_load and POPUP_purge clear it whole.
PopupState P;
// One layout pointer per slot, null where none was loaded. The array owns the layouts until
// POPUP_purge frees them.
PopupLayout **slots = nullptr;

} // namespace popup

using namespace popup;

namespace {

const char *const ARCHIVE = "data\\popups\\popups.big";

// The position in this table is the slot number, which the code below also uses directly, as with
// slots 10, 25 and 34. Slots naming the same file each get their own parsed layout.
const char *const slotFiles[POPUP_SLOTS] = {
    "pulineup.lay", "pustand.lay",  "puteams.lay",  "pugoal.lay",   "pugoal.lay",   "pugoal.lay",
    "pugoal.lay",   "pugoal.lay",   "pugoal.lay",   "pucard.lay",   "pucard.lay",   "puinjury.lay",
    "pusubs.lay",   "pusubs.lay",   "puoffs.lay",   "pupshot.lay",  "pusaves.lay",  "pushots.lay",
    "puflash.lay",  "pucorner.lay", "puposes.lay",  "puaband.lay",  "puclean.lay",  "puman.lay",
    "putop.lay",    "pustats.lay",  "pumath.lay",   "pulineup.lay", "pulineup.lay", "puconscr.lay",
    "putime.lay",   "pustop.lay",   "puconscr.lay", "pucount.lay",  "pupnlty.lay",
};

// ---- the layout reader ----

enum Key {
    K_NONE = 0,
    K_OBJECT = 1,
    K_TYPE = 2,
    K_X = 3,
    K_Y = 4,
    K_WIDTH = 5,
    K_HEIGHT = 6,
    K_NAME = 7,
    K_FNAME = 8,
    K_SNAME = 9,
    K_COUNT = 10,
    // The four colour keys must stay consecutive, because store uses the distance from K_COLOUR as
    // the index of the colour.
    K_COLOUR = 11,
    K_COLOUR2 = 12,
    K_COLOUR3 = 13,
    K_COLOUR4 = 14,
    K_DEPTH = 15,
    K_ALIGN = 16,
    K_TEXTCOLOUR = 17,
    K_FONT = 18,
    K_TEXT = 19,
    K_SECTION = 21,
    K_ANGLE = 22,
    K_STARTTOPLEFT = 23,
    K_PUTRANS = 24,
    // The vertex keys must stay consecutive too, as store subtracts K_VERTEX1 to get the corner's
    // index.
    K_VERTEX1 = 25,
    K_VERTEX2 = 26,
    K_VERTEX3 = 27,
    K_FLIPH = 28,
    K_FLIPV = 29,
};

// Searched in this order: the first whose text occurs anywhere in the line.
const struct {
    // A text contained in another must come after it: "[" after "[object ", and "colour" after
    // "textcolourid" and "colour4", or the shorter one would claim the longer one's lines.
    const char *text;
    Key id;
} keys[] = {
    {"[object ", K_OBJECT},  {"[", K_SECTION},          {"objecttype", K_TYPE},   {"xposition", K_X},
    {"yposition", K_Y},      {"width", K_WIDTH},        {"height", K_HEIGHT},     {"objectname", K_NAME},
    {"fname", K_FNAME},      {"sname", K_SNAME},        {"numobjects", K_COUNT},  {"zposition", K_DEPTH},
    {"align", K_ALIGN},      {"textcolourid", K_TEXTCOLOUR}, {"fontid", K_FONT},  {"textid", K_TEXT},
    {"angle", K_ANGLE},      {"starttopleft", K_STARTTOPLEFT}, {"putrans", K_PUTRANS}, {"vertex1", K_VERTEX1},
    {"vertex2", K_VERTEX2},  {"vertex3", K_VERTEX3},    {"flip_horiz", K_FLIPH},  {"flip_vert", K_FLIPV},
    {"colour4", K_COLOUR4},  {"colour3", K_COLOUR3},    {"colour2", K_COLOUR2},   {"colour", K_COLOUR},
};

// The two fractions give the part of the whole move in which a group acts: the slides take the
// first third, the fades the second and the last. The four zeros are corner and extent, which
// finish fills in for each layout.
const PopupTransition defaultTransitions[POPUP_TRANSITIONS] = {
    {0, POPTRANS_FROM_LEFT, 0.0f, 0.333f, 0, 0, 0, 0},  {1, POPTRANS_FROM_RIGHT, 0.0f, 0.333f, 0, 0, 0, 0},
    {2, POPTRANS_FROM_BELOW, 0.0f, 0.333f, 0, 0, 0, 0}, {3, POPTRANS_FADE, 0.333f, 0.667f, 0, 0, 0, 0},
    {4, POPTRANS_FADE, 0.667f, 1.0f, 0, 0, 0, 0},
};

// Reads the text of a member line by line. A line ends at a carriage return
// or a line feed (and any run of both after it); a 0xFF or zero byte or the
// member's end ends the text. Lines longer than the buffer are cut.
struct LineReader {
    // The text is borrowed and need not end in a zero byte, since end marks one past its last
    // byte.
    const char *p, *end;
    // Overwritten by the next call of next, so a value pointing into it must be used or copied
    // before that.
    char line[POPUP_LINE];

    bool next()
    {
        if (p >= end || *p == '\0' || (unsigned char)*p == 0xFF)
            return false;
        int n = 0;
        while (p < end && *p != '\r' && *p != '\n' && *p != '\0' && (unsigned char)*p != 0xFF) {
            // Characters beyond the buffer are still consumed, so the rest of a long line is not
            // taken for a line of its own.
            if (n < POPUP_LINE - 1)
                line[n++] = *p;
            p++;
        }
        line[n] = '\0';
        while (p < end && (*p == '\r' || *p == '\n'))
            p++;
        return true;
    }
};

// Empty lines, lines starting with a semicolon and lines containing {PSX} are skipped in both the
// layout and its companion.
bool ignored(const char *line) { return line[0] == '\0' || line[0] == ';' || std::strstr(line, "{PSX}"); }

Key keyOf(const char *line)
{
    for (const auto &k : keys)
        if (std::strstr(line, k.text))
            return k.id;
    return K_NONE;
}

// The value after the first "=", trailing blanks and tabs removed; null
// when the line has no "=".
const char *valueOf(char *line)
{
    // Works inside the caller's line and shortens it in place. Blanks before the value stay;
    // strtol and colour skip them.
    char *eq = std::strchr(line, '=');
    if (!eq)
        return nullptr;
    char *v = eq + 1;
    size_t n = std::strlen(v);
    while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == '\t'))
        v[--n] = '\0';
    return v;
}

int32_t number(const char *v)
{
    // Text that is not a number reads as 0. The clamp matters where long is wider than 32 bits.
    const long n = std::strtol(v, nullptr, 10);
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : (int32_t)n;
}

// Accepts hexadecimal with a 0x prefix and nothing else. On failure the output is untouched, so
// the object keeps its colour.
bool colour(const char *v, uint32_t *out)
{
    while (*v == ' ' || *v == '\t')
        v++;
    if (v[0] != '0' || (v[1] != 'x' && v[1] != 'X'))
        return false;
    *out = (uint32_t)std::strtoul(v + 2, nullptr, 16);
    return true;
}

bool pair(const char *v, char sep, int32_t *a, int32_t *b)
{
    char *rest = nullptr;
    const long x = std::strtol(v, &rest, 10);
    // The separator must follow the first number directly: "90-270" gives 90 and 270. On failure
    // neither output is written.
    if (rest == v || *rest != sep)
        return false;
    const char *second = rest + 1;
    const long y = std::strtol(second, &rest, 10);
    if (rest == second)
        return false;
    *a = (int32_t)x;
    *b = (int32_t)y;
    return true;
}

void copyField(char *dst, int capacity, const char *src)
{
    // The last byte is kept for the terminator, so a longer name is cut to fit.
    std::strncpy(dst, src, (size_t)capacity - 1);
    dst[capacity - 1] = '\0';
}

// The types that have a position and a size. Both store and bounds depend on this list, so a new
// drawn type must be added here.
bool placed(int type)
{
    switch (type) {
    case POPOBJ_PICTURE:
    case POPOBJ_TEXT:
    case POPOBJ_FIELD:
    case POPOBJ_RECT_STYLED:
    case POPOBJ_RECT:
    case POPOBJ_ROUND_A:
    case POPOBJ_ROUND_B:
    case POPOBJ_BAR:
    case POPOBJ_ROUND_C:
    case POPOBJ_TRIANGLE:
        return true;
    default:
        return false;
    }
}

bool rounded(int type) { return type == POPOBJ_ROUND_A || type == POPOBJ_ROUND_B || type == POPOBJ_ROUND_C; }
bool rect(int type) { return type == POPOBJ_RECT_STYLED || type == POPOBJ_RECT; }

// A key stored into an object by its type; keys a type does not take are
// passed over.
void store(PopupObject &o, Key key, const char *v)
{
    // The keys taken depend on the type, so an object's "objecttype" line must come before the
    // lines that fill it.
    const int t = o.type;
    uint32_t c = 0;
    switch (key) {
    case K_X:
        if (placed(t)) {
            o.x = number(v);
            // A bar's end starts at its origin, and K_STARTTOPLEFT later moves it by the size.
            // Position and size must therefore be read before that key.
            if (t == POPOBJ_BAR)
                o.endX = o.x;
        }
        break;
    case K_Y:
        if (placed(t)) {
            o.y = number(v);
            if (t == POPOBJ_BAR)
                o.endY = o.y;
        }
        break;
    case K_WIDTH:
        if (placed(t))
            o.width = number(v);
        break;
    case K_HEIGHT:
        if (placed(t))
            o.height = number(v);
        break;
    case K_SNAME:
        if (t == POPOBJ_PICTURE)
            copyField(o.shape, POPUP_SHAPE, v);
        break;
    case K_FLIPH:
        if (t == POPOBJ_PICTURE)
            o.flipH = number(v);
        break;
    case K_FLIPV:
        if (t == POPOBJ_PICTURE)
            o.flipV = number(v);
        break;
    case K_ALIGN:
        if (t == POPOBJ_TEXT)
            o.align = number(v);
        break;
    case K_TEXTCOLOUR:
        if (t == POPOBJ_TEXT)
            o.colourId = number(v);
        break;
    case K_FONT:
        if (t == POPOBJ_TEXT || t == POPOBJ_FIELD)
            o.fontId = number(v);
        break;
    case K_TEXT:
        if (t == POPOBJ_TEXT || t == POPOBJ_FIELD)
            o.textId = number(v);
        break;
    // The plain colour fills all the colours the type uses, so a numbered colour lasts only when
    // its line comes after this one.
    case K_COLOUR:
        if (!colour(v, &c))
            break;
        if (rect(t))
            o.colour[0] = o.colour[1] = o.colour[2] = o.colour[3] = c;
        else if (rounded(t) || t == POPOBJ_BAR)
            o.colour[0] = o.colour[1] = c;
        else if (t == POPOBJ_TRIANGLE)
            o.colour[0] = o.colour[1] = o.colour[2] = c;
        break;
    case K_COLOUR2:
    case K_COLOUR3:
    case K_COLOUR4:
        if (!colour(v, &c))
            break;
        // The key's distance from K_COLOUR gives index 1 to 3. Rounded shapes and bars have two
        // colours and triangles three, so higher keys are passed over for them.
        if (rect(t))
            o.colour[key - K_COLOUR] = c;
        else if ((rounded(t) || t == POPOBJ_BAR) && key == K_COLOUR2)
            o.colour[1] = c;
        else if (t == POPOBJ_TRIANGLE && key != K_COLOUR4)
            o.colour[key - K_COLOUR] = c;
        break;
    case K_ANGLE: {
        int32_t a = 0, b = 0;
        if (!rounded(t) || !pair(v, '-', &a, &b))
            break;
        o.quadrants = 0;
        int quadrant = 0;
        // Sets one bit for each quarter turn that starts within the range. "90-270" sets bits 1
        // and 2; "270-450" sets bit 3 and, after wrapping round, bit 0. The limit of four turns
        // bounds the loop for large values.
        for (int32_t step = 0; step < b && step < 360 * 4; step += 90) {
            if (step >= a)
                o.quadrants |= 1u << quadrant;
            quadrant = (quadrant + 1) & 3;
        }
        break;
    }
    case K_STARTTOPLEFT:
        if (t == POPOBJ_BAR) {
            // Picks the diagonal the bar runs along. From x 10, y 20 with width 100 and height 30,
            // a nonzero value gives a line from (10, 20) to (110, 50), and zero gives one from
            // (10, 50) to (110, 20).
            if (number(v) != 0) {
                o.endX += o.width;
                o.endY += o.height;
            } else {
                o.endX += o.width;
                o.y += o.height;
            }
        }
        break;
    case K_VERTEX1:
    case K_VERTEX2:
    case K_VERTEX3: {
        int32_t a = 0, b = 0;
        if (t == POPOBJ_TRIANGLE && pair(v, ',', &a, &b)) {
            o.vx[key - K_VERTEX1] = a;
            o.vy[key - K_VERTEX1] = b;
        }
        break;
    }
    default:
        break;
    }
}

// Companion keys that are stored; the rest are passed over.
bool companionKey(Key k)
{
    switch (k) {
    case K_X:
    case K_Y:
    case K_WIDTH:
    case K_HEIGHT:
    case K_FNAME:
    case K_SNAME:
    case K_COLOUR:
    case K_COLOUR2:
    case K_COLOUR3:
    case K_COLOUR4:
    case K_ALIGN:
    case K_TEXTCOLOUR:
    case K_FONT:
    case K_TEXT:
        return true;
    default:
        return false;
    }
}

// Accepts null and partly built layouts. The objects lie together in one block, so they are freed
// with it and not one by one.
void freeLayout(PopupLayout *l)
{
    if (!l)
        return;
    if (l->block)
        MEM_free(l->block);
    if (l->objects)
        MEM_free(l->objects);
    if (l->transitions)
        MEM_free(l->transitions);
    MEM_free(l);
}

void screenSize(int *w, int *h)
{
    *w = DISPLAY_screenWidth();
    *h = DISPLAY_screenHeight();
    // If either size is not yet positive, both fall back to 640 by 480, so a width and height from
    // different sources are not mixed.
    if (*w <= 0 || *h <= 0) {
        *w = 640;
        *h = 480;
    }
}

// Allocates an array of pointers beside the block of objects, so that finish can sort by swapping
// pointers while the objects stay in place.
bool allocObjects(PopupLayout *l, int count)
{
    // At least one element is requested even for a count of 0, so a null pointer can mean that the
    // allocation failed.
    l->objects = (PopupObject **)MEM_alloc("popupobjectsarray", (int)sizeof(PopupObject *) * (count ? count : 1), 0);
    PopupObject *block = (PopupObject *)MEM_alloc("popupobjects", (int)sizeof(PopupObject) * (count ? count : 1), 0);
    if (!l->objects || !block) {
        if (l->objects)
            MEM_free(l->objects);
        if (block)
            MEM_free(block);
        // Left null so that freeLayout does not free the array a second time.
        l->objects = nullptr;
        return false;
    }
    std::memset(block, 0, sizeof(PopupObject) * (size_t)(count ? count : 1));
    for (int i = 0; i < count; i++)
        l->objects[i] = &block[i];
    if (count == 0)
        l->objects[0] = nullptr;
    l->block = block;
    l->count = count;
    // Slots from 29 on get no transitions, and neither does a layout whose allocation fails here.
    // Its transition count stays 0, visPass then accepts no transition number, and its objects do
    // not move.
    if (l->slot < 29) {
        l->transitions = (PopupTransition *)MEM_alloc("popuptransitions", (int)sizeof defaultTransitions, 0);
        if (l->transitions) {
            std::memcpy(l->transitions, defaultTransitions, sizeof defaultTransitions);
            l->transitionCount = POPUP_TRANSITIONS;
        }
    }
    return true;
}

// Reads the layout text in one pass: "numobjects" creates the objects, each "[object " line moves
// on to the next one, and the lines after it fill that object.
void layPass(PopupLayout *l, const char *text, int bytes)
{
    LineReader r{text, text + bytes, {}};
    int next = 0;
    PopupObject *cur = nullptr;
    bool counted = false;
    while (r.next()) {
        if (ignored(r.line))
            continue;
        const Key k = keyOf(r.line);
        if (k == K_NONE || k == K_SECTION || k == K_PUTRANS)
            continue;
        if (k == K_OBJECT) {
            // Objects beyond the count (or before it) have nowhere to go.
            cur = counted && next < l->count ? l->objects[next++] : nullptr;
            // Type -1 is no placed type, so keys arriving before the object's type have no effect
            // in store.
            if (cur)
                cur->type = -1;
            continue;
        }
        const char *v = valueOf(r.line);
        if (!v)
            continue;
        if (k == K_COUNT) {
            const int32_t n = number(v);
            // The first usable count holds. Later ones are ignored, since allocating again would
            // lose the objects already filled.
            if (counted || n < 0 || n > POPUP_MAX_OBJECTS)
                continue;
            counted = allocObjects(l, n);
            continue;
        }
        if (!cur)
            continue;
        switch (k) {
        case K_TYPE:
            cur->type = number(v);
            if (cur->type == POPOBJ_PICTURE)
                cur->flipH = cur->flipV = 0;
            // Both rectangle types share one set of fields, and bit 0 of the style tells the
            // styled one apart.
            if (cur->type == POPOBJ_RECT_STYLED)
                cur->style |= 1;
            else if (cur->type == POPOBJ_RECT)
                cur->style &= ~1u;
            cur->transition = nullptr;
            break;
        case K_NAME:
            copyField(cur->name, POPUP_NAME, v);
            // The name is turned into a tag number here, once per object as it is loaded.
            cur->tag = POPUP_tagId(v);
            break;
        case K_DEPTH:
            cur->depth = number(v);
            break;
        default:
            store(*cur, k, v);
            break;
        }
    }
}

// Applies the companion text on top of the layout: a section names an object already read, and the
// lines under it replace its values or assign its transition.
void visPass(PopupLayout *l, const char *text, int bytes)
{
    LineReader r{text, text + bytes, {}};
    PopupObject *cur = nullptr;
    while (r.next()) {
        if (ignored(r.line))
            continue;
        const Key k = keyOf(r.line);
        if (k == K_SECTION) {
            const char *open = std::strchr(r.line, '[');
            // Object names are compared by at most four characters of the section's name; the
            // fifth byte is the terminator.
            char name[5] = {};
            for (int i = 0; i < 4 && open[1 + i] && open[1 + i] != ']'; i++)
                name[i] = open[1 + i];
            // With duplicate names, the first object in layout order takes the lines.
            for (int i = 0; i < l->count; i++)
                if (std::strcmp(l->objects[i]->name, name) == 0) {
                    cur = l->objects[i];
                    break;
                }
            continue;
        }
        if (!cur || (k != K_PUTRANS && !companionKey(k)))
            continue;
        const char *v = valueOf(r.line);
        if (!v)
            continue;
        if (k == K_PUTRANS) {
            const int32_t n = number(v);
            // The number is checked against the transitions this layout really has. The pointer
            // stored here also serves later as an index, when POPUP_getPlacement subtracts the
            // start of the array.
            if (n >= 0 && n < l->transitionCount)
                cur->transition = &l->transitions[n];
        } else {
            store(*cur, k, v);
        }
    }
}

// Gives an object's top left corner and size. A bar may run upwards, in which case its end holds
// the smaller y. Types that are not placed give zeros.
void bounds(const PopupObject &o, int32_t *x, int32_t *y, int32_t *w, int32_t *h)
{
    *x = *y = *w = *h = 0;
    if (!placed(o.type))
        return;
    *x = o.x;
    *y = o.type == POPOBJ_BAR && o.endY < o.y ? o.endY : o.y;
    *w = o.width;
    *h = o.height;
}

// Turns the objects' screen positions into offsets from their transition's corner, so that moving
// the corner moves the whole group. It must run once, after both texts are read.
void finish(PopupLayout *l)
{
    int W, H;
    screenSize(&W, &H);
    for (int i = 0; i < l->transitionCount; i++) {
        // The corners start at the screen's far edge so that the search for the smallest position
        // can lower them.
        l->transitions[i].cornerX = W;
        l->transitions[i].cornerY = H;
        l->transitions[i].extentX = 0;
        l->transitions[i].extentY = 0;
    }
    l->cornerX = W;
    l->cornerY = H;
    // By depth, lowest first: the first object of the smallest depth among
    // the rest is swapped in.
    for (int i = 0; i < l->count; i++) {
        // Compares with "less than", so among equal depths the first one found is taken. Pointers
        // are swapped, which leaves each object's transition untouched.
        int best = i;
        for (int j = i + 1; j < l->count; j++)
            if (l->objects[j]->depth < l->objects[best]->depth)
                best = j;
        PopupObject *t = l->objects[i];
        l->objects[i] = l->objects[best];
        l->objects[best] = t;
    }
    for (int i = 0; i < l->count; i++) {
        const PopupObject &o = *l->objects[i];
        int32_t x, y, w, h;
        bounds(o, &x, &y, &w, &h);
        if (x < l->cornerX)
            l->cornerX = x;
        if (y < l->cornerY)
            l->cornerY = y;
        if (PopupTransition *t = o.transition) {
            if (x < t->cornerX)
                t->cornerX = x;
            if (y < t->cornerY)
                t->cornerY = y;
            // The extents are the greatest single width and height in the group. The slides use
            // them to place the group beyond the screen's edge.
            if (w > t->extentX)
                t->extentX = w;
            if (h > t->extentY)
                t->extentY = h;
        }
    }
    // A second loop, because a corner is final only once all its objects have been seen. Objects
    // at x 100 and 140 share the corner 100 and become 0 and 40. Those without a transition keep
    // their screen positions.
    for (int i = 0; i < l->count; i++) {
        PopupObject &o = *l->objects[i];
        const PopupTransition *t = o.transition;
        if (!t)
            continue;
        o.x -= t->cornerX;
        o.y -= t->cornerY;
        if (o.type == POPOBJ_BAR) {
            o.endX -= t->cornerX;
            o.endY -= t->cornerY;
        } else if (o.type == POPOBJ_TRIANGLE) {
            for (int v = 0; v < 3; v++) {
                o.vx[v] -= t->cornerX;
                o.vy[v] -= t->cornerY;
            }
        }
    }
}

// Returns 1 once the slot holds a layout. A slot that is already filled is refused, so an earlier
// layout is neither replaced nor leaked.
int parse(int slot, const char *lay, int layBytes, const char *vis, int visBytes)
{
    if (!slots || slot < 0 || slot >= POPUP_SLOTS || slots[slot] || !lay)
        return 0;
    PopupLayout *l = (PopupLayout *)MEM_alloc("popup", (int)sizeof(PopupLayout), 0);
    if (!l)
        return 0;
    // Zeroed so that missing arrays read as null and counts as 0, on which the steps below and
    // freeLayout rely.
    std::memset(l, 0, sizeof *l);
    l->slot = slot;
    layPass(l, lay, layBytes);
    if (!l->objects) {
        // No "numobjects": an empty layout.
        allocObjects(l, 0);
    }
    if (vis)
        visPass(l, vis, visBytes);
    // Slot 10 reads the same file as slot 9 but shows other shapes for two pictures. This comes
    // after the companion pass, which could otherwise overwrite them.
    if (slot == 10)
        for (int i = 0; i < l->count; i++) {
            PopupObject &o = *l->objects[i];
            if (o.type != POPOBJ_PICTURE)
                continue;
            if (std::strcmp(o.name, "CRDB") == 0)
                copyField(o.shape, POPUP_SHAPE, "REDB");
            else if (std::strcmp(o.name, "CRDW") == 0)
                copyField(o.shape, POPUP_SHAPE, "REDC");
        }
    finish(l);
    // Stored last, so the slot does not point to a layout that is still being built.
    slots[slot] = l;
    return 1;
}

// Either both hooks are set or neither, which POPUP_setFileHooks ensures, so testing loadHook is
// enough before calling freeHook.
PopupLoadFn loadHook = nullptr;
PopupFreeFn freeHook = nullptr;

// Reads every slot's layout from one archive image and frees the image at the end. This works
// because the parser copies what it needs and keeps no pointer into it.
void loadAll()
{
    int bytes = 0;
    void *image = loadHook ? loadHook(ARCHIVE, 0, &bytes) : DATAPATH_loadFileSize(ARCHIVE, 0, &bytes);
    if (!image) {
        PRINT_print(PRINT_ALERT, "POPUP_load - %s is missing or empty: the match shows no pop-ups\n", ARCHIVE);
        return;
    }
    if (bytes <= 0 || !BIG_validate(image, (size_t)bytes)) {
        PRINT_print(PRINT_ALERT, "POPUP_load - %s is damaged (not a whole archive): the match shows no pop-ups\n",
                    ARCHIVE);
    } else {
        for (int slot = 0; slot < POPUP_SLOTS; slot++) {
            uint32_t off = 0, size = 0;
            // A slot whose file is not in the archive stays null, and a request for it later hides
            // the popup.
            if (!BIG_findentry(image, slotFiles[slot], -1, &off, &size) || off == 0)
                continue;
            char visName[32];
            copyField(visName, sizeof visName, slotFiles[slot]);
            const size_t n = std::strlen(visName);
            // The companion has the same name with the last three letters replaced: "pugoal.lay"
            // becomes "pugoal.vis". The table's names must therefore keep a three-letter ending.
            std::memcpy(visName + n - 3, "vis", 3);
            uint32_t voff = 0, vsize = 0;
            const bool hasVis = BIG_findentry(image, visName, -1, &voff, &vsize) && voff != 0;
            const char *base = (const char *)image;
            parse(slot, base + off, (int)size, hasVis ? base + voff : nullptr, hasVis ? (int)vsize : 0);
        }
    }
    // The image must go back through the partner of whichever function loaded it.
    if (loadHook)
        freeHook(image);
    else
        DATAPATH_freeFile(image);
}

// ---- the show and hide machine ----

// The motion window of a transition over d frames, truncated after the
// subtraction.
void windowOf(const PopupTransition &t, int d, bool in, int *first, int *last)
{
    // Frames count down from d. Over 30 frames, a window of 0 to 0.333 gives 30 to 20 when coming
    // in and 9 to 0 when going out, so a group that arrives first leaves last.
    const float D = (float)d;
    if (in) {
        *first = (int)(D - D * t.start);
        *last = (int)(D - D * t.end);
    } else {
        *first = (int)(D - D * (1.0f - t.end));
        *last = (int)(D - D * (1.0f - t.start));
    }
    // A window shorter than a frame is widened to one, or its group would get no step at all and
    // miss its move.
    if (*first == *last) {
        if (*first < d)
            (*first)++;
        else
            (*last)--;
    }
}

// Whole pixels go into the upper 16 bits. The shift is done on an unsigned value because v can be
// negative.
Fixed fx(int v) { return (Fixed)((uint32_t)v << 16); }
// Half a pixel in this format. It is added to the distances so that truncated steps still end
// within the target pixel.
constexpr Fixed HALF = 0x8000;

// Puts the groups at their final corner, fully visible and still. It also ties motion i to
// transition i of the current layout, so it must run before setupMotions.
void rest()
{
    for (int i = 0; i < POPUP_TRANSITIONS; i++) {
        PopupMotion &m = P.motion[i];
        const PopupTransition *t = P.current && i < P.current->transitionCount ? &P.current->transitions[i] : nullptr;
        m.transition = t;
        m.x = t ? fx(t->cornerX) : 0;
        m.y = t ? fx(t->cornerY) : 0;
        m.fade = 1.0f;
        m.dx = m.dy = 0;
        m.dfade = 0.0f;
        m.first = m.last = 0;
    }
}

void setupMotions(int frames, bool in)
{
    int W, H;
    screenSize(&W, &H);
    for (int i = 0; i < POPUP_TRANSITIONS; i++) {
        PopupMotion &m = P.motion[i];
        const PopupTransition *t = m.transition;
        if (!t)
            continue;
        windowOf(*t, frames, in, &m.first, &m.last);
        // The number of steps POPUP_update will take in the window, with 1 as a floor because it
        // is a divisor.
        const int n = m.first - m.last > 0 ? m.first - m.last : 1;
        const int cx = t->cornerX, cy = t->cornerY, ex = t->extentX, ey = t->extentY;
        m.dx = m.dy = 0;
        m.dfade = 0.0f;
        if (in) {
            switch (t->kind) {
            case POPTRANS_FROM_BELOW:
                m.x = fx(cx);
                m.y = fx(640);
                m.dy = (fx(cy) - fx(639) - HALF) / n;
                break;
            case POPTRANS_FROM_ABOVE:
                m.x = fx(cx);
                m.y = fx(-ey);
                m.dy = (fx(cy + ey) + HALF) / n;
                break;
            // Starts just beyond the left edge. With corner 40, extent 200 and 20 steps, it goes
            // from -200 in steps of 12.025 to about 40.5, which is drawn at 40.
            case POPTRANS_FROM_LEFT:
                m.x = fx(-ex);
                m.y = fx(cy);
                m.dx = (fx(cx + ex) + HALF) / n;
                break;
            case POPTRANS_FROM_RIGHT:
                m.x = fx(W);
                m.y = fx(cy);
                m.dx = (fx(cx - W) + HALF) / n;
                break;
            case POPTRANS_FADE:
            case POPTRANS_FLASH:
                m.x = fx(cx);
                m.y = fx(cy);
                break;
            default:
                break;
            }
            // The sliding kinds must have lower numbers than the fading ones for this test. Their
            // fade runs from -0.5 to 1 and is clamped at 0, so the group stays invisible for the
            // first third of its slide.
            if (t->kind <= POPTRANS_FROM_RIGHT) {
                m.fade = -0.5f;
                m.dfade = 1.5f / (float)n;
                m.clamped = 1;
            } else if (t->kind == POPTRANS_FADE) {
                m.fade = 0.0f;
                m.dfade = 1.0f / (float)n;
                m.clamped = 1;
            } else if (t->kind == POPTRANS_FLASH) {
                // A flash runs from 0 to 3 without a clamp. POPUP_getPlacement folds values above
                // 2 back, so the brightness rises to 2 and then falls to 1.
                m.fade = 0.0f;
                m.dfade = 3.0f / (float)n;
                m.clamped = 0;
            }
        } else {
            // Going out sets steps but no starting position, since the group leaves from where it
            // is.
            switch (t->kind) {
            case POPTRANS_FROM_BELOW:
                m.dy = (fx(639) + HALF - fx(cy)) / n;
                break;
            case POPTRANS_FROM_ABOVE:
                m.dy = (-fx(cy + ey) - HALF) / n;
                break;
            case POPTRANS_FROM_LEFT:
                m.dx = (-fx(cx + ex) - HALF) / n;
                break;
            case POPTRANS_FROM_RIGHT:
                m.dx = (fx(W - cx) - HALF) / n;
                break;
            default:
                break;
            }
            // The step is taken from the present fade, as the popup may be told to leave before it
            // has fully appeared.
            if (t->kind <= POPTRANS_FROM_RIGHT)
                m.dfade = (-m.fade - 0.5f) / (float)n;
            else if (t->kind == POPTRANS_FADE || t->kind == POPTRANS_FLASH)
                m.dfade = -m.fade / (float)n;
        }
    }
}

// Declared ahead because setState and takeRequest call each other.
void takeRequest(bool queued, int frames);

// Enters a state and prepares its motion. With 0 frames a move is skipped and its final state
// entered at once.
void setState(int state, int frames)
{
    P.countdown = frames;
    // The countdown runs down while the old popup leaves; this copy keeps the frame count for the
    // new one that follows it.
    P.queued = frames;
    P.state = state;
    switch (state) {
    case POPSTATE_COMING_IN:
    case POPSTATE_COMING_IN_QUEUED:
        if (frames != 0)
            setupMotions(frames, true);
        else
            setState(POPSTATE_SHOWN, 0);
        break;
    case POPSTATE_GOING_OUT:
        if (frames != 0)
            setupMotions(frames, false);
        else
            setState(POPSTATE_HIDDEN, 0);
        break;
    case POPSTATE_GOING_OUT_QUEUED:
        // With nothing to go out over, the new popup is taken at once.
        if (frames != 0)
            setupMotions(frames, false);
        else
            takeRequest(true, 0);
        break;
    case POPSTATE_HIDDEN:
        P.current = nullptr;
        break;
    case POPSTATE_SHOWN:
        // Snaps the groups to their exact corners, which removes what is left of the rounded
        // steps.
        rest();
        break;
    default:
        break;
    }
}

void takeRequest(bool queued, int frames)
{
    // Wraps from 255 to 0, so it can show that a new request was taken but not how many.
    P.serial = (uint8_t)(P.serial + 1);
    // The request is copied when the popup is taken, not when the event arrives. A queued popup
    // therefore shows the request as it stands once the old one has gone.
    std::memcpy(&P.request, CHORE_getPopupRequest(), sizeof P.request);
    const int slot = P.request.slot;
    P.current = slots && slot >= 0 && slot < POPUP_SLOTS ? slots[slot] : nullptr;
    if (!P.current) {
        setState(POPSTATE_HIDDEN, 0);
        return;
    }
    // The motions must belong to the new layout before setState works out their steps, so rest
    // runs in between.
    P.countdown = 0;
    P.queued = 0;
    P.state = POPSTATE_SHOWN;
    rest();
    setState(queued ? POPSTATE_COMING_IN_QUEUED : POPSTATE_COMING_IN, frames);
    fillSlotData();
}

// Copies the bytes because the payload's alignment is not known. A null payload or a negative
// count gives 0, an instant change.
int32_t payloadFrames(const void *payload)
{
    int32_t n = 0;
    if (payload)
        std::memcpy(&n, payload, 4);
    return n < 0 ? 0 : n;
}

} // namespace

// ---- the interface ----

void POPUP_load()
{
    std::memset(&P, 0, sizeof P);
    // An existing slot array is kept along with its layouts, since parse refuses slots that are
    // filled.
    if (!slots) {
        slots = (PopupLayout **)MEM_alloc("BE:PopIO", (int)sizeof(PopupLayout *) * POPUP_SLOTS, 0);
        if (!slots)
            return;
        std::memset(slots, 0, sizeof(PopupLayout *) * POPUP_SLOTS);
    }
    loadAll();
    EVENT_subscribe(EVENT_POPUP_SHOW, 4, POPUP_onEvent);
    EVENT_subscribe(EVENT_POPUP_HIDE, 4, POPUP_onEvent);
}

void POPUP_purge()
{
    if (slots) {
        for (int i = 0; i < POPUP_SLOTS; i++)
            freeLayout(slots[i]);
        MEM_free(slots);
        slots = nullptr;
    }
    // The state goes too, because its current layout and motions point into the memory just freed.
    std::memset(&P, 0, sizeof P);
}

// Hooks are accepted as a pair. If either is null both are dropped, and loading goes through the
// data path functions again.
void POPUP_setFileHooks(PopupLoadFn load, PopupFreeFn release)
{
    loadHook = load && release ? load : nullptr;
    freeHook = load && release ? release : nullptr;
}

const PopupLayout *POPUP_getLayout(int slot)
{
    return slots && slot >= 0 && slot < POPUP_SLOTS ? slots[slot] : nullptr;
}

int POPUP_getState() { return P.state; }

void POPUP_onEvent(int id, const void *payload)
{
    // Both show and hide events are ignored when popups are disabled in the configuration or the
    // mode class is 2.
    if (CONFIG_getint("DISABLE_POPUPS") || OPTIONS_getModeClass(OPTIONS_getCurrent()) == 2)
        return;
    const int n = payloadFrames(payload);
    if (id == EVENT_POPUP_SHOW) {
        // A popup on show shares the time with its successor: 30 frames become 15 to leave and 15
        // to arrive. In the other states the new request is taken at once over the full count.
        if (P.state == POPSTATE_SHOWN)
            setState(POPSTATE_GOING_OUT_QUEUED, n / 2);
        else
            takeRequest(false, n);
    } else if (id == EVENT_POPUP_HIDE) {
        setState(POPSTATE_GOING_OUT, n);
    }
}

// Each call is one frame of the machine. A move of n frames takes n calls to count down, and the
// call after them changes the state.
void POPUP_update()
{
    if (P.state == POPSTATE_HIDDEN)
        return;
    if (P.countdown <= 0) {
        switch (P.state) {
        case POPSTATE_COMING_IN:
        case POPSTATE_COMING_IN_QUEUED:
            setState(POPSTATE_SHOWN, 0);
            break;
        case POPSTATE_GOING_OUT:
            setState(POPSTATE_HIDDEN, 0);
            break;
        case POPSTATE_GOING_OUT_QUEUED:
            // The old popup has gone, and the new one comes in over the frames kept when the
            // change began.
            takeRequest(true, P.queued);
            break;
        default:
            break;
        }
        return;
    }
    for (PopupMotion &m : P.motion) {
        // A group moves while the countdown is above last and not above first. A window of 20 to
        // 10 gives 10 steps, the number setupMotions divided by.
        if (!m.transition || P.countdown <= m.last || P.countdown > m.first)
            continue;
        m.x += m.dx;
        m.y += m.dy;
        m.fade += m.dfade;
    }
    P.countdown--;
}

// Gives the offset to add to an object's own position, and its fade. Objects of another layout or
// without a transition get just the screen offset and a fade of 1.
void POPUP_getPlacement(const PopupLayout *layout, const PopupObject *object, int *x, int *y, float *fade)
{
    int ox = 0, oy = 0;
    float f = 1.0f;
    if (layout && layout == P.current && object && object->transition) {
        // The object's transition pointer minus the start of the array gives the index of its
        // motion.
        const PopupMotion &m = P.motion[object->transition - layout->transitions];
        ox = m.x >> 16;
        oy = m.y >> 16;
        f = m.fade;
        // Clamped fades stay between 0 and 2. The others are mirrored at both ends, so -0.4
        // becomes 0.4 and 2.5 becomes 1.5.
        if (m.clamped)
            f = f < 0.0f ? 0.0f : f > 2.0f ? 2.0f : f;
        else if (f < 0.0f)
            f = -f;
        else if (f > 2.0f)
            f = 4.0f - f;
    }
    int W, H;
    screenSize(&W, &H);
    const int slot = layout ? layout->slot : -1;
    // These slots are centred as an area of 640 by 448, slot 34 gets no screen offset, and the
    // rest are centred across but tied to the bottom edge. On 800 by 600 the first group moves by
    // 80 and 76, the last by 80 and 176.
    if (slot == 0 || slot == 25 || slot == 27 || slot == 28) {
        ox += (W - 640) / 2;
        oy += (H - 448) / 2;
    } else if (slot != 34) {
        ox += (W - 640) / 2;
        oy += H - 424;
    }
    *x = ox;
    *y = oy;
    *fade = f;
}

// Null while hidden, so a caller needs no separate test of the state.
const PopupLayout *POPUP_getCurrent() { return P.state != POPSTATE_HIDDEN ? P.current : nullptr; }
int POPUP_getCountdown() { return P.countdown; }
int POPUP_getSerial() { return P.serial; }
// Points at the live copy, which changes when the next request is taken.
const PopupRequest *POPUP_getRequest() { return &P.request; }

// Returns 0 and leaves the output alone when the index is out of range, the motion has no
// transition or no layout is current.
int POPUP_getMotion(int index, PopupMotionInfo *out)
{
    if (index < 0 || index >= POPUP_TRANSITIONS || !P.motion[index].transition || !P.current)
        return 0;
    const PopupMotion &m = P.motion[index];
    *out = PopupMotionInfo{m.first, m.last, m.x, m.y, m.fade, m.clamped};
    return 1;
}

// Parses a layout given as text into a slot, creating the slot array if POPUP_load has not done
// so. The same limits apply as for the archive: a filled slot, a bad slot number or a null layout
// text gives 0.
int POPUP_parseLayoutText(int slot, const char *lay, int layBytes, const char *vis, int visBytes)
{
    if (!slots) {
        slots = (PopupLayout **)MEM_alloc("BE:PopIO", (int)sizeof(PopupLayout *) * POPUP_SLOTS, 0);
        if (!slots)
            return 0;
        std::memset(slots, 0, sizeof(PopupLayout *) * POPUP_SLOTS);
    }
    return parse(slot, lay, layBytes, vis, visBytes);
}
