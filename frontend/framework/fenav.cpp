// Navigation table and focus.
#include "frontend/framework/fenav.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cmn/print.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"

namespace {

// The table is a snapshot of one screen's objects, and the focus is a plain pointer into a
// screen's list; neither owns the objects. Anything that frees objects has to drop the focus and
// rebuild the table, or both point at freed memory.
NavTab *table;
FEObject *focus;
int focusLock;
int focusRepeat;
int pointerX, pointerY;
uint32_t memory[FE_FOCUS_MEMORY_ROWS];
// 0 means that the next focus is to be passed over by FE_rememberFocus; 1 means that focuses are
// recorded.
int armed;
bool overflowLogged;

// The order matters: a name's position is its row in memory, and the row constants below count on
// it. A name listed twice, such as cmpteam, resolves to its first row.
const char *const memoryNames[FE_FOCUS_MEMORY_ROWS] = {
    "matchsel", "options",  "cmpteam",  "fcontr",   "fload",    "foptns",   "fteam",    "tmform",
    "tmkick",   "tmmain",   "tmstart",  "tmstrat",  "custmain", "editteam", "tmtrbuy",  "tmtrsell",
    "tcontr",   "tload",    "tteam",    "thub",     "load",     "u22brack", "u22contr", "u22fix",
    "u22knock", "u22fknoc", "u22load",  "u22optns", "u22perf",  "u22team",  "wccontr",  "wcfix",
    "wcfknoc",  "wcfstan",  "wcgroup",  "wcknock",  "wcload",   "wcoptns",  "wcperf",   "wcstand",
    "wcteam",   "cmpcontr", "cmpfix",   "cmpfknoc", "cmpfstan", "cmpknock", "cmpload",  "cmpoptns",
    "cmpstand", "cmpteam",  "cmpperf",  "custehub", "custsqud", "editply1", "editply2", "editply3",
    "cccreat",  "cccontr",  "ccfix",    "ccfknoc",  "ccfstan",  "ccgroup",  "ccknock",  "ccload",
    "ccoptns",  "ccperf",   "ccstand",  "ccteam",   "ccbrack",  "toucontr", "toufix",   "toufknoc",
    "toufstan", "tougroup", "touknock", "touload",  "touoptns", "touperf",  "toustand", "touteam",
    "tourank",  "toufrank", "mstourn",  "insideov", "topmenu",  "pmoption", "bootup",   "msroad",
    "msseason", "rewards",  "cheats",
};

constexpr int RECORDING_ROW = 0;
// Rows 7 to 15 run from tmform to tmtrsell. Adding a name ahead of them means moving both bounds.
constexpr int TEAM_MANAGER_FIRST = 7;
constexpr int TEAM_MANAGER_LAST = 15;

bool isNavType(int type)
{
    return type == FEOBJ_TYPE_BUTTON || type == FEOBJ_TYPE_LIST || type == FEOBJ_TYPE_ANIMBUTTON ||
           type == FEOBJ_TYPE_SLIDER || type == FEOBJ_TYPE_EDIT;
}

// Flags are read from the live object, not from the entry, so hiding or disabling an object takes
// effect without a rebuild.
bool eligible(const NavTabEntry &e, uint32_t group)
{
    return e.enabled && e.groupId == group && e.object &&
           !(e.object->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN));
}

// Both edges count: an object at x 100 with width 50 holds 100 and 150. Objects with FEOBJ_HITTEST
// get the final say on their shape, but are asked only once the rectangle has matched.
bool contains(FEObject *o, int px, int py)
{
    if (!((float)px >= o->x && (float)px <= o->x + o->width && (float)py >= o->y && (float)py <= o->y + o->height))
        return false;
    if (o->flags & FEOBJ_HITTEST) {
        float pair[2] = {(float)px, (float)py};
        return FEOBJ_send(o, FEMSG_HITTEST, (intptr_t)pair, 0) != 0;
    }
    return true;
}

} // namespace

void FE_initNav()
{
    // Purging first lets a second call replace the table without leaking the old one.
    FE_purgeNav();
    table = static_cast<NavTab *>(FERES_alloc((int)sizeof(NavTab), "NAVTAB"));
    if (table) {
        std::memset(static_cast<void *>(table), 0, sizeof *table);
        // Zero would name the first entry, so "no entry chosen yet" needs -1.
        table->lastIndex = -1;
    }
    focus = nullptr;
    focusLock = focusRepeat = 0;
    overflowLogged = false;
}

void FE_purgeNav()
{
    FERES_free(table);
    table = nullptr;
    focus = nullptr;
}

NavTab *FE_getNavTab() { return table; }

void FE_buildNavTab(FEScreen *screen)
{
    if (!table || !screen)
        return;
    int n = 0, position = 0;
    // position counts all objects of the screen, n only those entered, so listIndex gives the
    // place in the screen's list and not in the table.
    for (FEObject *o = screen->first; o; o = o->next, position++) {
        if (!o->navFlags || !isNavType(o->type))
            continue;
        // The limit is 255 entries, the largest number the table's 8-bit count can hold. The
        // message is printed once until FE_initNav resets the flag.
        if (n >= FE_NAVTAB_ENTRIES - 1) {
            if (!overflowLogged) {
                PRINT_print(PRINT_ALERT, "FE_buildNavTab: more than %d focusable objects on %s; the rest left out\n",
                            FE_NAVTAB_ENTRIES - 1, screen->name);
                overflowLogged = true;
            }
            break;
        }
        // Set on the object before its flags are copied, so that object and entry agree.
        o->navFlags |= 0x40000;
        NavTabEntry &e = table->entries[n++];
        e.enabled = 1;
        e.type = o->type;
        // Centres are fixed here; an object moved later keeps its old centre for key moves until
        // the table is rebuilt.
        e.centreX = (int16_t)((int)o->width / 2 + (int)o->x);
        e.centreY = (int16_t)((int)o->height / 2 + (int)o->y);
        e.mark = 0;
        e.listIndex = (int16_t)position;
        e.id = o->id;
        e.navFlags = o->navFlags;
        e.groupId = o->groupId;
        e.object = o;
    }
    table->count = (uint8_t)n;
    table->lastIndex = -1;
    table->scanPos = 0;
}

// Returns the index of the entry changed, the entry count when no entry has the id, or 0 without a
// table. The setting lasts until the next build, which enables each entry again.
int FE_setNavEnable(uint32_t id, int value)
{
    if (!table)
        return 0;
    int i = 0;
    for (; i < table->count; i++)
        if (table->entries[i].id == id) {
            table->entries[i].enabled = (uint8_t)value;
            break;
        }
    return i;
}

NavTab *FE_resetNavTab()
{
    if (table)
        table->scanPos = 0;
    return table;
}

// Returns 1 when a select was sent and 0 when the key leads nowhere. The key must be a direction
// that the focused object's own navFlags allow; with several held, right wins over left, up and
// down in that order.
int FE_navigate(FEScreen *screen, uint32_t key)
{
    if (!(key & FE_KEY_DIRECTIONS) || !table || !focus)
        return 0;
    FEObject *f = focus;
    const int cx = (int)std::lrint(f->width) / 2 + (int)std::lrint(f->x);
    const int cy = (int)std::lrint(f->height) / 2 + (int)std::lrint(f->y);
    const uint32_t m = f->navFlags;
    const uint32_t g = f->groupId;
    for (int i = 0; i < table->count; i++)
        table->entries[i].mark = 0;

    int dx = 0, dy = 0;
    if ((key & FE_KEY_RIGHT) && (m & FE_KEY_RIGHT))
        dx = 1;
    else if ((key & FE_KEY_LEFT) && (m & FE_KEY_LEFT))
        dx = -1;
    else if ((key & FE_KEY_UP) && (m & FE_KEY_UP))
        dy = -1;
    else if ((key & FE_KEY_DOWN) && (m & FE_KEY_DOWN))
        dy = 1;
    else
        return 0;

    // The focus stays on its own page: a box over a page keeps it.
    auto reachable = [&](const NavTabEntry &e) { return eligible(e, g) && e.object->screen == f->screen; };
    // The nearest object that way by the distance along the move alone; on
    // equal distances the one listed first. The search looks along the
    // focused object's own row (left, right) or column (up, down) first:
    // objects whose extent across the move overlaps its own. A button of
    // the bar at the foot of a page goes to its neighbour, not to a row
    // above that lies nearer sideways, and up from it to the column above
    // it, not to a wide row of the other column.
    auto inLine = [&](const NavTabEntry &e) {
        const FEObject *o = e.object;
        return dx ? o->y < f->y + f->height && f->y < o->y + o->height
                  : o->x < f->x + f->width && f->x < o->x + o->width;
    };
    int best = -1;
    // The second pass drops the row or column test and runs only when the first found nothing.
    for (int pass = 0; pass < 2 && best < 0; pass++) {
        int bound = 99999;
        for (int i = 0; i < table->count; i++) {
            NavTabEntry &e = table->entries[i];
            if (e.object == f || !reachable(e) || (pass == 0 && !inLine(e)))
                continue;
            // Positive means ahead in the direction of the move. From centre 125 moving right, an
            // entry at 200 gives 75 and one at 80 gives -45, which is skipped.
            const int projection = (e.centreX - cx) * dx + (e.centreY - cy) * dy;
            if (projection <= 0)
                continue;
            e.mark = 8;
            if (std::abs(projection) < bound) {
                bound = std::abs(projection);
                best = i;
            }
        }
    }
    // Wraps only vertically, and only from an object that allows both up and down. With centres at
    // 100, 200 and 300, down from 300 finds nothing below and lands on 100.
    if (best < 0 && dy != 0 && (m & FE_KEY_UP) && (m & FE_KEY_DOWN)) {
        // Wrap-around: down goes to the topmost, up to the bottom-most.
        int limit = cy;
        if (dy > 0) {
            for (int i = 0; i < table->count; i++) {
                const NavTabEntry &e = table->entries[i];
                if (reachable(e) && (e.navFlags & FE_KEY_UP) && e.centreY < limit) {
                    limit = e.centreY;
                    best = i;
                }
            }
        } else {
            // Scanned backwards so that of several entries equally low the last one listed wins,
            // mirroring the downward case.
            for (int i = table->count - 1; i >= 0; i--) {
                const NavTabEntry &e = table->entries[i];
                if (reachable(e) && (e.navFlags & FE_KEY_DOWN) && e.centreY > limit) {
                    limit = e.centreY;
                    best = i;
                }
            }
        }
    }
    if (best < 0)
        return 0;
    NavTabEntry &chosen = table->entries[best];
    FEOBJ_send(chosen.object, FEMSG_SELECT, (intptr_t)screen, 0);
    table->lastIndex = (int16_t)best;
    // Written directly, so a key move is recorded even where FE_rememberFocus holds back.
    memory[RECORDING_ROW] = chosen.id;
    return 1;
}

void FE_pointerFocus(FEScreen *screen, const uint32_t *word)
{
    if (!word)
        return;
    // The word packs x from bit 0 and y from bit 11, 11 bits each.
    const int x = FEUTIL_signed11(*word);
    const int y = FEUTIL_signed11(*word >> 11);
    // Only real movement switches to pointer input; a resting mouse does not take over from the
    // keys.
    if (x != pointerX || y != pointerY) {
        pointerX = x;
        pointerY = y;
        FE_setPointerInput(1);
    }
    if (FEObject *c = FE_getCursorObject())
        FEOBJ_send(c, FEMSG_SETPOS, (intptr_t)word, 0);
    if (!FE_isKeyDown()) {
        FE_focusDefault(screen);
        return;
    }
    // While a key is held the focus stays on the object it was pressed on, and its bits show
    // whether the pointer is still over it. Bars and sliders are left alone so that a drag may
    // leave their rectangle.
    FEObject *f = focus;
    if (!f || f->type == FEOBJ_TYPE_SBAR || f->type == FEOBJ_TYPE_SLIDER)
        return;
    if (contains(f, pointerX, pointerY))
        f->flags |= FEOBJ_FOCUSED | FEOBJ_PRESSED;
    else
        f->flags &= ~(FEOBJ_FOCUSED | FEOBJ_PRESSED);
    FEOBJ_send(f, FEMSG_HOVERCHANGE, 0, 0);
}

// The topmost selectable, shown, enabled object under the pointer.
FEObject *FE_underPointer(FEScreen *screen)
{
    // The last object in the list counts as the topmost, hence the walk to the end and back
    // through prev.
    FEObject *last = screen ? screen->first : nullptr;
    while (last && last->next)
        last = last->next;
    for (FEObject *o = last; o; o = o->prev)
        if ((o->flags & FEOBJ_SELECTABLE) && !(o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)) &&
            contains(o, pointerX, pointerY))
            return o;
    return nullptr;
}

static bool canFocus(const FEObject *o)
{
    return o && (o->flags & FEOBJ_SELECTABLE) && !(o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED));
}

void FE_focusDefault(FEScreen *screen)
{
    if (focusLock)
        return;
    if (FEObject *o = FE_underPointer(screen)) {
        if (o != focus)
            FEOBJ_send(o, FEMSG_SELECT, (intptr_t)screen, 0);
        // Refreshed even when the object already has the focus, as its auto-repeat flag may have
        // changed.
        focusRepeat = FEOBJ_isAutoRepeat(o);
        return;
    }
    // The pointer over nothing leaves the focus where the keys put it: a
    // page is never without a visible focus because the mouse rests on its
    // background. A focus let go (a press dragged off its button) comes back
    // to the page's last focused object.
    if (!canFocus(focus) && screen) {
        FEObject *o = screen->lastFocusId ? FEOBJ_find(screen, screen->lastFocusId) : nullptr;
        if (!canFocus(o))
            o = FEOBJ_find(screen, screen->defaultFocusId);
        if (canFocus(o))
            FEOBJ_send(o, FEMSG_SELECT, (intptr_t)screen, 0);
    }
}

FEObject *FE_firstReachable(FEScreen *screen)
{
    for (FEObject *o = screen ? screen->first : nullptr; o; o = o->next)
        if (o->navFlags && isNavType(o->type) && canFocus(o))
            return o;
    return nullptr;
}

void FE_focusDefaultOrFirst(FEScreen *screen)
{
    // The order of choice is the object under the pointer, the focus already held, the screen's
    // default, then the first reachable object.
    if (focusLock || !screen)
        return;
    if (FE_underPointer(screen)) {
        FE_focusDefault(screen);
        return;
    }
    if (canFocus(focus))
        return; // the screen's own choice, as the one remembered on a pop
    FEObject *first = FEOBJ_find(screen, screen->defaultFocusId);
    // A page that names no first focus (or names one it has hidden) opens
    // on the first object the keys can reach: never without a focus.
    if (!canFocus(first))
        first = FE_firstReachable(screen);
    if (!canFocus(first)) {
        FE_focusDefault(screen);
        return;
    }
    FEOBJ_send(first, FEMSG_SELECT, (intptr_t)screen, 0);
    // Has to follow the select, which is what may set off a sound.
    FEOBJ_soundClear();
}

int FE_regainFocus(FEScreen *screen)
{
    if (focus)
        return 1;
    if (focusLock || !screen)
        return 0;
    FE_focusDefault(screen);
    if (focus)
        return 1;
    FEObject *o = screen->lastFocusId ? FEOBJ_find(screen, screen->lastFocusId) : nullptr;
    if (!canFocus(o))
        o = FEOBJ_find(screen, screen->defaultFocusId);
    if (!canFocus(o))
        return 0;
    FEOBJ_send(o, FEMSG_SELECT, (intptr_t)screen, 0);
    // The object's handler may refuse the select, so the answer comes from the focus itself and
    // not from the message having been sent.
    return focus ? 1 : 0;
}

int FE_pointerOverFocus(FEObject *o) { return o && contains(o, pointerX, pointerY) ? 1 : 0; }

void FE_setFocus(FEScreen *screen, FEObject *o) { FE_defaultScreenProc(screen, FEMSG_FOCUS, (intptr_t)o, 0); }

// Leaves the object's focused and pressed bits alone; FEMSG_DESELECT clears those before it calls
// here.
void FE_clearFocus()
{
    focus = nullptr;
    FE_resetKeyRepeat();
}

FEObject *FE_getFocus() { return focus; }
void FE_storeFocus(FEObject *o) { focus = o; }
// A flag and not a count: one unlock undoes any number of locks.
void FE_lockFocus() { focusLock = 1; }
void FE_unlockFocus() { focusLock = 0; }
int FE_isFocusLocked() { return focusLock; }
int FE_getFocusRepeat() { return focusRepeat; }
void FE_setFocusRepeat(int flag) { focusRepeat = flag; }

void FE_getPointer(int *x, int *y)
{
    if (x)
        *x = pointerX;
    if (y)
        *y = pointerY;
}

void FE_setPointer(int x, int y)
{
    // Does not report pointer input, and FE_pointerFocus will not take this same position for a
    // movement.
    pointerX = x;
    pointerY = y;
}

void FE_rememberFocus(FEObject *o)
{
    if (!o)
        return;
    const int depth = FE_getScreenDepth();
    // Focus inside an overlay is not recorded, so the page below keeps its remembered object. The
    // return also leaves armed untouched.
    const FEScreen *top = depth > 0 ? FE_getStackedScreen(depth - 1) : nullptr;
    if (top && top->first && top->overlay)
        return;
    // After FE_armFocusMemory, focusing A and then B records only B.
    if (armed)
        memory[RECORDING_ROW] = o->id;
    else
        armed = 1;
}

void FE_armFocusMemory() { armed = 0; }

void FE_clearAllFocusMemory()
{
    std::memset(memory, 0, sizeof memory);
    armed = 0;
}

void FE_clearTeamManagerFocus()
{
    for (int i = TEAM_MANAGER_FIRST; i <= TEAM_MANAGER_LAST; i++)
        memory[i] = 0;
}

void FE_clearFocusMemory(const char *name)
{
    for (int i = 0; name && i < FE_FOCUS_MEMORY_ROWS; i++)
        if (std::strcmp(memoryNames[i], name) == 0) {
            memory[i] = 0;
            return;
        }
}

uint32_t FE_getFocusMemory(const char *name)
{
    for (int i = 0; name && i < FE_FOCUS_MEMORY_ROWS; i++)
        if (std::strcmp(memoryNames[i], name) == 0)
            return memory[i];
    return 0;
}
