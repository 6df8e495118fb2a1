// Screen manager and the default screen procedure.
#include "frontend/framework/fescreen.h"

#include <cstring>
#include <strings.h>

#include "cmn/abort.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/fechat.h"
#include "frontend/widgets/fehelp.h"
#include "netplay/netplay.h"
#include "shell/options.h"
#include "tournament/fetm.h"

namespace {

// Rows are kept in registration order and searched from the newest back, so registering a name
// twice makes the later row win without removing the earlier one.
FEScreenDef defs[FE_SCREEN_ROWS];
int defCount;
// Live screens fill slots 0 to depth - 1, with the top one last. Slots from depth up are kept
// zeroed, and a slot is reused by later loads, so a kept pointer may come to mean another screen;
// the serial tells them apart.
FEScreen stack[FE_STACK_DEPTH];
int16_t depth;
FEScreen global;
// The object that took the latest press. A button release counts as a click only on this same
// object, so it must be cleared whenever its screen goes.
FEObject *pressed;
int keyDown;
FEObject *cursor;
FEObject *chatBox;
int refreshFlag;
uint32_t loads; // screens loaded so far: each load's serial

// Object ids are four ASCII letters with the first in the highest byte: 'T' 0x54, 'I' 0x49, 'T'
// 0x54, 'L' 0x4C give 0x5449544C.
constexpr uint32_t ID_TITLE = 0x5449544C; // "TITL"
constexpr uint32_t ID_CHAT = 0x43484154;  // "CHAT"
constexpr uint32_t ID_SOUND = 0x534F4E44; // "SOND"
constexpr uint32_t ID_CHATBOX = 0x53434854; // "SCHT"

// Indexed by the dir number given at registration, so the order is fixed: "backgnd" registers with
// 19 and gets "common".
const char *const dirNames[FE_SCREEN_DIRS] = {
    "global",   "friendly", "campaign", "customiz", "wc",      "u22",      "tm",       "training",
    "message",  "ccup",     "cleague",  "debugger", "matchsel", "title",   "legalscr", "misc",
    "highlite", "mltiplyr", "loadgame", "common",   "season",   "classic", "tncup",    "goldgoal",
    "",         "options",  "topmenu",  "tourn",    "sell",     "rewards", "rewards",
};

intptr_t send(FEScreen *s, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    return FE_callScreenProc(s, message, p1, p2);
}

void copyName(char *out, const char *name, size_t n) { FEUTIL_copyName(out, name, (int)n); }

const FEScreenDef *findDef(const char *name)
{
    for (int i = defCount - 1; i >= 0; i--)
        if (std::strcmp(defs[i].name, name) == 0)
            return &defs[i];
    return nullptr;
}

// Takes the top record off the stack: index, LEAVE, FREE, focus, UNLOADED.
void popTop()
{
    if (depth <= 0)
        return;
    FEScreen *s = &stack[depth - 1];
    FEOBJ_freeIndex(s);
    send(s, FEMSG_LEAVE);
    // The focus is read after LEAVE, whose handlers may still move it, and dropped before FREE
    // destroys the objects, so neither it nor the pressed pointer outlives them.
    FEObject *focus = FE_getFocus();
    const bool focusHere = focus && focus->screen == s;
    if (focusHere)
        FE_storeFocus(nullptr);
    if (pressed && pressed->screen == s)
        pressed = nullptr;
    send(s, FEMSG_FREE);
    send(s, FEMSG_UNLOADED);
    // The depth drops only now, so during LEAVE, FREE and UNLOADED the screen still counts as the
    // top one. Clearing the record keeps the unused slots zeroed.
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    depth--;
    FERES_popScreen();
}

bool isPauseMode() { return FE_isPauseMode() != 0; }

// "tou..." screens load as "cmp..." ones for a custom cup of format 2.
void mapCompetitionName(const char *name, char *out, size_t size)
{
    copyName(out, name, size - 1);
    if (isPauseMode())
        return;
    const int mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
    if (mode != 7 && mode != 8 && mode != 35 && mode != 36)
        return;
    if (!FETM_getContext() || FETM_getCupFormat() != 2)
        return;
    // The prefix matches in any letter case and only these three characters change: "tourtree"
    // becomes "cmprtree".
    if (strncasecmp(name, "tou", 3) == 0) {
        out[0] = 'c';
        out[1] = 'm';
        out[2] = 'p';
    }
}

FEObject *createGlobal(int type, uint32_t id)
{
    // A type's procedure doubles as its factory: CREATE goes to it with no object and the owning
    // screen in p1, and the result is the new object's address. An unregistered type gives null;
    // an id of 0 leaves the id as the procedure set it.
    FEOBJ_Proc proc = FEOBJ_findType(type);
    if (!proc)
        return nullptr;
    auto *o = reinterpret_cast<FEObject *>(proc(nullptr, FEMSG_CREATE, (intptr_t)&global, 0));
    if (o && id)
        o->id = id;
    return o;
}

void forEach(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    for (FEObject *o = s->first; o;) {
        // The link is read before the send because the handler may unlink or free its own object.
        // It must not remove the one after it, which is visited next.
        FEObject *next = o->next;
        FEOBJ_send(o, message, p1, p2);
        o = next;
    }
}

// Destroys every object of the screen, first to last, each taken off the
// list before it hears the message: an object that unlinks itself then
// touches no neighbour already gone. The list is left empty.
unsigned destroyCount;

void destroyAll(FEScreen *s, bool release)
{
    // Counted before anything is destroyed, so code that compares FE_getDestroyCount around a call
    // can tell whether objects may have gone in between.
    destroyCount++;
    FEHELP_forgetScreen(s); // tweens, timers and the ticker let go of them
    while (FEObject *o = s->first) {
        s->first = o->next;
        if (o->next)
            o->next->prev = nullptr;
        o->next = o->prev = nullptr;
        FEOBJ_send(o, FEMSG_DESTROY, 0, 0);
        // With release set, the block has to outlast its own DESTROY message, as it is used once
        // more here. FEMSG_FREE passes the screen's ownsObjects; the global screen is destroyed
        // without it.
        if (release)
            FEOBJ_release(o);
    }
    s->count = 0;
}

void drawObjects(FEScreen *s)
{
    // The next link is read after the send, unlike in forEach, so a draw handler must not free or
    // unlink its object.
    for (FEObject *o = s->first; o; o = o->next)
        FEOBJ_send(o, FEMSG_OBJDRAW, 0, 0);
}

} // namespace

// ---------------------------------------------------------------------------

void FE_registerScreen(const char *name, FE_ScreenProc proc, int dir)
{
    if (defCount >= FE_SCREEN_ROWS) {
        ABORT_callback("FE_registerScreen - SCREEN TABLE FULL (%s)\n", name ? name : "");
        return;
    }
    FEScreenDef &d = defs[defCount++];
    copyName(d.name, name, FE_SCREEN_NAME);
    d.proc = proc;
    d.dir = dir;
}

void FE_unregisterLastScreen()
{
    // Lowering the count is enough: the row is overwritten by the next registration, and an older
    // row of the same name becomes visible again.
    if (defCount > 0)
        defCount--;
}

int FE_getScreenCount() { return defCount; }

const FEScreenDef *FE_getScreenDef(int row) { return row >= 0 && row < defCount ? &defs[row] : nullptr; }

FE_ScreenProc FE_findScreenProc(const char *name)
{
    const FEScreenDef *d = name ? findDef(name) : nullptr;
    return d ? d->proc : nullptr;
}

int FE_isScreenRegistered(const char *name)
{
    if (!name)
        return 0;
    char cut[FE_SCREEN_NAME + 1];
    // A name longer than the table keeps would never equal its stored form, so it is cut the same
    // way before the search.
    copyName(cut, name, FE_SCREEN_NAME); // as the table keeps it
    return findDef(cut) ? 1 : 0;
}

const char *FE_getScreenDir(const char *name)
{
    const FEScreenDef *d = name ? findDef(name) : nullptr;
    if (!d || d->dir < 0 || d->dir >= FE_SCREEN_DIRS)
        return nullptr;
    return dirNames[d->dir];
}

void FE_appendObject(FEScreen *s, FEObject *o)
{
    if (!s || !o)
        return;
    o->screen = s;
    o->next = nullptr;
    // The list is walked to its tail, so objects stay in the order they were added. The object
    // must not be on another list, since both its links are overwritten.
    FEObject *last = s->first;
    while (last && last->next)
        last = last->next;
    o->prev = last;
    if (last)
        last->next = o;
    else
        s->first = o;
    s->count++;
}

void FE_initScreens()
{
    FE_storeFocus(nullptr);
    FE_unlockFocus();
    cursor = chatBox = pressed = nullptr;
    keyDown = 0;
    depth = 0;
    // This empties the registry, so screens have to be registered after this call, not before it.
    defCount = 0;
    std::memset(static_cast<void *>(stack), 0, sizeof stack);
    FE_clearAllFocusMemory();
    FE_initNav();
    FERES_loadDirectory(isPauseMode() ? "pause" : "global");

    std::memset(static_cast<void *>(&global), 0, sizeof global);
    copyName(global.name, "default", FE_LIVE_NAME);
    global.proc = FE_callScreenProc;
    const uint32_t groups[4] = {0x47525031, 0x47525032, 0x47525033, 0x47525034}; // "GRP1".."GRP4"
    for (uint32_t id : groups)
        createGlobal(FEOBJ_TYPE_GROUP, id);
    if (!isPauseMode()) {
        chatBox = createGlobal(FEOBJ_TYPE_CHAT, ID_CHATBOX);
        if (chatBox) {
            FEOBJ_send(chatBox, FEMSG_SETUP, (intptr_t) "FNAME", (intptr_t) "..\\global\\chatbox.fsh");
            FEOBJ_send(chatBox, FEMSG_SETUP, (intptr_t) "NSHAPEID", (intptr_t) "CHA1");
            chatBox->width = 473;
            chatBox->height = 90;
            chatBox->x = chatBox->homeX = 0;
            // The box is 90 high and starts 90 above the bottom edge, so it ends exactly on it.
            // The home position is set to match.
            chatBox->y = chatBox->homeY = FE_SCREEN_HEIGHT - 90;
            chatBox->depth = chatBox->homeDepth = 0;
            FECHAT_setupGlobal(chatBox);
        }
    }
    cursor = createGlobal(FEOBJ_TYPE_CURSOR, 0);
    createGlobal(FEOBJ_TYPE_SOUND, ID_SOUND);
    // All global objects exist by now. The index is built before INIT so that handlers can already
    // look each other up by id.
    FEOBJ_buildIndex(&global);
    forEach(&global, FEMSG_INIT, 0, 0);
    if (chatBox)
        FE_enableChatBox();
    FE_buildNavTab(&global);
    // This extra resource level has no stack record. FE_purgeScreens pops one level for each
    // stacked screen and then one more for this.
    FERES_pushScreen("dummy");
    if (!isPauseMode()) {
        FE_registerScreen("backgnd", FE_defaultScreenProc, 19);
        FE_gotoScreen("backgnd", 0);
    }
    TEXMGR_loadAll();
}

void FE_purgeScreens()
{
    // Screens are closed in place from the bottom up, with depth unchanged until all are done.
    // Unlike popTop this sends no UNLOADED, and the registry is left as it is.
    for (int i = 0; i < depth; i++) {
        FEScreen *s = &stack[i];
        FEOBJ_freeIndex(s);
        send(s, FEMSG_LEAVE);
        send(s, FEMSG_FREE);
        FERES_popScreen();
    }
    std::memset(static_cast<void *>(stack), 0, sizeof stack);
    depth = 0;
    FEOBJ_freeIndex(&global);
    destroyAll(&global, false);
    FERES_popScreen();
    FE_purgeNav();
    FE_storeFocus(nullptr);
    cursor = chatBox = pressed = nullptr;
    keyDown = 0;
}

FEScreen *FE_loadScreen(const char *name, int overlay)
{
    FEOBJ_soundReset(nullptr);
    FE_unlockFocus();
    FEScreen *s = nullptr;
    // A name loads a new screen on top; a null name closes the top screen and goes back to the one
    // below.
    if (name) {
        char target[FE_NAME_BYTES + 1];
        copyName(target, name, FE_NAME_BYTES);
        if (!overlay) {
            // Only a goto maps the name; an overlay keeps the one it was given. The comparison
            // below covers eight bytes, terminator included, so a longer name such as "backgnd2"
            // does not stop the popping.
            mapCompetitionName(name, target, sizeof target);
            // A goto leaves only the background screen (in pause mode,
            // nothing) below it. Records without objects go too: kept,
            // they would fill the stack.
            while (depth > 0 && std::memcmp(stack[depth - 1].name, "backgnd", 8) != 0)
                popTop();
        }
        // Tested after the popping, so a goto counts the slots it has just freed. Nothing has been
        // pushed yet, so the resource levels still match the stack.
        if (depth >= FE_STACK_DEPTH) {
            ABORT_callback("FE_loadScreen - SCREEN STACK FULL (%s)\n", target);
            return nullptr;
        }
        FERES_pushScreen(target);
        FERES_loadScreen(target);
        FE_armFocusMemory();
        // The depth is raised before any message is sent, so the new screen is already the top one
        // when its procedure hears PRELOAD, and a null screen passed to FE_callScreenProc means
        // this one.
        s = &stack[depth++];
        std::memset(static_cast<void *>(s), 0, sizeof *s);
        s->overlay = overlay ? 1 : 0;
        // When the counter wraps to 0 it is stepped again, so 0xFFFFFFFF is followed by 1 and a
        // serial of 0 occurs only in a cleared slot.
        s->serial = ++loads ? loads : ++loads;
        copyName(s->name, target, FE_LIVE_NAME);
        const FEScreenDef *d = findDef(target);
        // An unregistered name is no error: the screen still gets its layout and runs on the
        // default procedure.
        s->proc = d ? d->proc : FE_callScreenProc;
        if (!s->proc)
            s->proc = FE_callScreenProc;

        // PRELOAD comes before the objects exist, ENTER after they are built, indexed and
        // initialised. A procedure that needs its objects has to wait for ENTER.
        send(s, FEMSG_PRELOAD);
        FEOBJ_buildScreenObjects(target, s);
        MSGBOX_applyDefaultButton(s);
        FEOBJ_buildIndex(s);
        // Only a goto restarts the animations and the global objects; under an overlay the page
        // below is still showing and keeps its state.
        if (!overlay) {
            FEHELP_resetAnimations();
            forEach(&global, FEMSG_INIT, 0, 0);
            FE_buildNavTab(&global);
        }
        forEach(s, FEMSG_INIT, 0, s->overlay);
        // A box over a page navigates among its own objects.
        FE_buildNavTab(s);
        TEXMGR_loadAll();
        send(s, FEMSG_ENTER);
        // The default id is read after ENTER, so a procedure can still choose the first focus
        // there with FEMSG_SETDEFAULTFOCUS.
        if (FEObject *focus = FEOBJ_find(s, s->defaultFocusId))
            FEOBJ_send(focus, FEMSG_SELECT, (intptr_t)s, 0);
    } else {
        popTop();
        // Going back onto an empty stack or a screen without objects returns null, with nothing
        // selected.
        if (depth <= 0 || !stack[depth - 1].first)
            return nullptr;
        s = &stack[depth - 1];
        // The object focused when the screen was covered is selected again. If none was recorded,
        // or it is gone or disabled, the default one takes its place.
        FEObject *back = s->lastFocusId ? FEOBJ_find(s, s->lastFocusId) : nullptr;
        if (!back || FEOBJ_isDisabled(back))
            back = FEOBJ_find(s, s->defaultFocusId);
        if (back)
            FEOBJ_send(back, FEMSG_SELECT, (intptr_t)s, 0);
    }
    if (FEObject *title = FEOBJ_find(s, ID_TITLE))
        FEOBJ_send(title, FEMSG_SETLANGUAGE, 0, OPTIONS_getLanguage(OPTIONS_getCurrent()));
    if (FEObject *chat = FEOBJ_find(s, ID_CHAT))
        FEOBJ_send(chat, FEMSG_HIDE, 0, 0);
    FE_focusDefaultOrFirst(s);
    // Forgetting the press means a button held across the change and let go on the new screen is
    // not taken as a click there.
    keyDown = 0;
    pressed = nullptr;
    FEOBJ_soundEnable(nullptr);
    FEOBJ_soundClear();
    return s;
}

FEScreen *FE_getCurrentScreen()
{
    // When the top screen has no objects the result is null, not the next screen down.
    if (depth > 0 && stack[depth - 1].first)
        return &stack[depth - 1];
    return nullptr;
}

int FE_getScreenDepth() { return depth; }

// The limit is the array size, not the depth, so an unused slot comes back as a zeroed record
// instead of null.
FEScreen *FE_getStackedScreen(int n) { return n >= 0 && n < FE_STACK_DEPTH ? &stack[n] : nullptr; }

FEScreen *FE_findTopScreen()
{
    // Finds the page beneath any boxes: with a background, a page and an overlay stacked, this is
    // the page.
    for (int i = depth - 1; i >= 0; i--)
        if (!stack[i].overlay)
            return &stack[i];
    return nullptr;
}

FEScreen *FE_findStackedScreen(const char *name)
{
    // The search runs from the bottom and ignores letter case, whereas the registry lookup is
    // exact.
    for (int i = 0; name && i < depth; i++)
        if (strcasecmp(stack[i].name, name) == 0)
            return &stack[i];
    return nullptr;
}

int FE_hasOverlay()
{
    for (int i = 0; i < depth; i++)
        if (stack[i].overlay)
            return 1;
    return 0;
}

FEScreen *FE_getGlobalScreen() { return &global; }

unsigned FE_getDestroyCount() { return destroyCount; }

intptr_t FE_callScreenProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (!s) {
        if (depth <= 0)
            return 1;
        s = &stack[depth - 1];
    }
    if (!s->proc)
        return 1;
    // A screen without its own procedure stores this very function, so the test is what keeps the
    // call from recursing forever. The procedure's result is dropped and callers get 1.
    if (s->proc == FE_callScreenProc)
        FE_defaultScreenProc(s, message, p1, p2);
    else
        s->proc(s, message, p1, p2);
    return 1;
}

void FE_handleKeyUp(FEScreen *s, uint32_t key)
{
    FEObject *f = FE_getFocus();
    if (!f && !(key & FE_KEY_BUTTONS) && FE_regainFocus(s ? s : FE_getCurrentScreen()))
        f = FE_getFocus();
    if (f) {
        bool released = true;
        if ((key & FE_KEY_BUTTONS) && !FE_isFocusLocked()) {
            const bool tracks = f->type == FEOBJ_TYPE_SBAR || f->type == FEOBJ_TYPE_SLIDER;
            // A click needs the pointer still over the focused object, and that object must be the
            // one pressed. Scroll bars and sliders skip the pointer test, since a drag may leave
            // them. Pressing a button, sliding off and letting go therefore deselects it without a
            // RELEASE.
            released = (tracks || FE_pointerOverFocus(f)) && f == pressed && !(f->flags & FEOBJ_VALUELOCK);
            if (!released) {
                FEOBJ_send(f, FEMSG_DESELECT, 0, 0);
                FE_focusDefault(s ? s : FE_getCurrentScreen());
            }
        }
        // A key that moved the focus is spent: the object it reached does
        // not hear it too (Up onto a choice would change the choice).
        if (released && !FE_navigate(s ? s : FE_getCurrentScreen(), key)) {
            // p1 points at this function's own key argument, so a handler may read it only during
            // the call.
            if (FEObject *now = FE_getFocus())
                FEOBJ_send(now, FEMSG_RELEASE, (intptr_t)&key, (intptr_t)key);
        }
    }
    keyDown = 0;
}

intptr_t FE_defaultScreenProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (!s)
        return 1;
    switch (message & 0xFFFF) {
    case FEMSG_START:
        // Sent through the screen's own procedure rather than handled here, so a screen with its
        // own ENTER code runs it on START too.
        send(s, FEMSG_ENTER);
        break;
    case FEMSG_FREE:
        destroyAll(s, s->ownsObjects);
        break;
    case FEMSG_ENTER:
        FEHELP_showScreenTitle(s);
        break;
    case FEMSG_REINIT:
        forEach(s, FEMSG_INIT, 0, 0);
        FE_buildNavTab(s);
        break;
    case FEMSG_LEAVE:
        forEach(s, FEMSG_OBJLEAVE, 0, 0);
        break;
    case FEMSG_ADDOBJECT:
        FE_appendObject(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FEMSG_ADDCURSOR:
        FE_addCursor(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FEMSG_DRAW: {
        FER_beginDraw();
        // The whole stack is drawn whichever screen got the message. Slot 0 is skipped while the
        // video plays; outside pause mode that is the background screen.
        const int from = FESCR_fevideo_isPlaying() ? 1 : 0;
        for (int i = from; i < depth; i++) {
            FER_setDrawMode(stack[i].overlay ? 2 : 0);
            drawObjects(&stack[i]);
            FER_setDrawMode(0);
        }
        // The global objects come last, after every stacked screen.
        drawObjects(&global);
        break;
    }
    case FEMSG_TICK:
        forEach(s, FEMSG_OBJTICK, p1, p2);
        break;
    case FEMSG_KEYDOWN: {
        // A click presses what is under the pointer, whatever the keys
        // focused last.
        if (((uint32_t)p2 & FE_KEY_BUTTONS) && !FE_isFocusLocked() && FE_underPointer(s))
            FE_focusDefault(s);
        FEObject *f = FE_getFocus();
        if (!f && !((uint32_t)p2 & FE_KEY_BUTTONS) && FE_regainFocus(s))
            f = FE_getFocus();
        // A value-locked object takes no press, and the key is not even noted as down.
        if (f && (f->flags & FEOBJ_VALUELOCK))
            break;
        keyDown = 1;
        if (f && !((uint32_t)p2 & FE_KEY_NOPRESS)) {
            // Set before the send because the handler may load another screen, which clears it;
            // set afterwards it could point at a destroyed object.
            pressed = f;
            FEOBJ_send(f, FEMSG_PRESS, p1, p2);
        }
        break;
    }
    case FEMSG_KEYUP:
        FE_handleKeyUp(s, (uint32_t)p2);
        break;
    case FEMSG_FORWARD:
        FEOBJ_soundPlay(nullptr, 3, 0);
        break;
    case FEMSG_BACK:
        FEOBJ_soundPlay(nullptr, 0, 0);
        break;
    case FEMSG_POINTER:
        FE_pointerFocus(s, reinterpret_cast<const uint32_t *>(p1));
        if (FEObject *f = FE_getFocus())
            FEOBJ_send(f, FEMSG_HOVER, p1, p2);
        break;
    case FEMSG_SETDEFAULTFOCUS:
        s->defaultFocusId = (uint32_t)p2;
        break;
    case FEMSG_FOCUS: {
        if (FE_isFocusLocked())
            break;
        auto *o = reinterpret_cast<FEObject *>(p1);
        FEObject *before = FE_getFocus();
        // The old object hears DESELECT while it still has the focus. Focusing the same object
        // again sends none.
        if (before && before != o)
            FEOBJ_send(before, FEMSG_DESELECT, 0, 0);
        FE_storeFocus(o);
        // This id is what a later return to the screen selects. Clearing the focus stores 0, which
        // makes the return use the default.
        s->lastFocusId = o ? o->id : 0;
        FE_resetKeyRepeat();
        break;
    }
    case FEMSG_MARKALL:
        forEach(s, FEMSG_MARK, 0, p2);
        break;
    case FEMSG_PLAYSOUND:
        FEOBJ_soundPlay(nullptr, (int)p2, 0);
        break;
    default:
        break;
    }
    return 1;
}

void FE_deselectAll(FEScreen *s)
{
    for (FEObject *o = s ? s->first : nullptr; o; o = o->next) {
        if ((o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)) || o->value != 1)
            continue;
        // The value is cleared first, so action rows that test it see 0. Only the DESELECT rows
        // run; the object's procedure gets no message.
        o->value = 0;
        FEOBJ_dispatch(o, FEMSG_DESELECT, 0, 0);
    }
}

void FE_addCursor(FEScreen *s, FEObject *c)
{
    if (!c)
        return;
    // The cursor is set up fully before it joins the list, so no message sent to the screen's
    // objects reaches it half prepared.
    FEOBJ_send(c, FEMSG_SETUP, (intptr_t) "FNAME", (intptr_t) "fecursor.fsh");
    FEOBJ_send(c, FEMSG_SETUP, (intptr_t) "SHAPEID", (intptr_t) "CRSR");
    FEOBJ_send(c, FEMSG_SETUP, (intptr_t) "FLIPXY", (intptr_t) "0");
    FE_appendObject(s, c);
}

FEObject *FE_getCursorObject() { return cursor; }
FEObject *FE_getChatBox() { return chatBox; }

void FE_enableChatBox()
{
    if (!chatBox)
        return;
    const bool connected = NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0;
    // Despite the name this works both ways: the chat box is enabled while netplay is running and
    // disabled otherwise.
    FEOBJ_send(chatBox, connected ? FEMSG_ENABLE : FEMSG_DISABLE, 0, 0);
}

void FE_setRefreshFlag() { refreshFlag = 1; }
int FE_getRefreshFlag() { return refreshFlag; }
int FE_isKeyDown() { return keyDown; }
FEObject *FE_getPressedObject() { return pressed; }
