// Front-end core: the tick, the screen-change queue, input and the exit code.
#include "frontend/framework/fe.h"

#include <cstring>
#include <strings.h>

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/print.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "frontend/fescr.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/fer.h"
#include "frontend/msgbox.h"
#include "frontend/prim.h"
#include "frontend/render/femovie.h"
#include "frontend/screens/fecat.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/ltplist.h"
#include "frontend/fenet.h"
#include "netplay/netplay.h"
#include "shell/pads.h"

namespace {

constexpr int SHAPE_ROWS = 700;
constexpr int POINTER_UNSEEN = -1000;
constexpr int NEW_PRESS_WAIT = 10;      // extra wait before the first repeat
constexpr int FIRST_RELEASE_WAIT = 20;  // extra wait after the first release
constexpr int PAUSE_RELEASE_WAIT = 5;   // pause mode: extra wait after a release
constexpr int PAUSE_REPEAT_WAIT = 10;   // pause mode: after the first repeat
constexpr int HELD_PRESSES = 8;         // presses kept while the page in front changes

// Front-end multiplayer operations of the input step.
enum {
    FENET_OP_SAME_MACHINE = 8,
    FENET_OP_STEP_A = 10,
    FENET_OP_STEP_B = 11,
    FENET_OP_STEP_C = 13,
    FENET_OP_EVENT_PENDING = 14,
    FENET_OP_TAKE_EVENT = 16,
    FENET_OP_SHOW_EVENT = 17,
    FENET_OP_RESTORE_LOCAL = 22,
};

enum { NETKEY_CODE_FIRST = 11, NETKEY_LEFT = 12, NETKEY_QUIT = 13 };

struct Core {
    int mode;
    int exitCode;
    char currentName[FE_NAME_BYTES + 1];
    char previousName[FE_NAME_BYTES + 1];
    int8_t queueCount;
    FEScreenChange queue[FE_QUEUE_ENTRIES];
    int soundMask;
    int ticks, currentTick, previousTick, elapsed;
    int lastInputTick;
    int keyRepeatDelay;
    int keyLatch;
    int specialLegal;
    uint8_t record[PADS_RECORD_BYTES];
    uint32_t keyWord;
    uint32_t pointerWord;
    uint32_t buttonWord;
    int pointerMemory[3];
    // Input state machine.
    bool buttonDown, typedDown, heldButton, repeatMode, repeatArmed, firstRepeat;
    int nextRepeatTick;
    uint32_t savedDirection;
    int pointerInput;
    // The network key answers.
    bool inputIsHost, numbersAgree, thisIsHost;
    bool active;
    // Presses made while the page in front was leaving, for the page that
    // comes: a code (the way back, a hotkey) or a key word, in their order.
    struct HeldPress {
        int code;
        uint32_t keys;
    } held[HELD_PRESSES];
    int heldCount;
    uint32_t lastKeyField; // the key word of the tick before
};

Core core;

const FE_Registrar *registrars;
int registrarCount;

const char *const silentNames[] = {"bootup", "legalscr", "fevideo", "legallnf", "legalstd"};

void copyName(char *out, const char *name) { FEUTIL_copyName(out, name, FE_NAME_BYTES); }

FEScreen *topRecord()
{
    const int depth = FE_getScreenDepth();
    return depth > 0 ? FE_getStackedScreen(depth - 1) : nullptr;
}

void markLeaving()
{
    if (FEScreen *s = topRecord())
        s->busy |= FE_SCREEN_LEAVING;
}

bool silent(const char *name)
{
    for (const char *s : silentNames)
        if (strcasecmp(s, name) == 0)
            return true;
    return false;
}

FEScreenChange *nextEntry(const char *name)
{
    if (core.queueCount >= FE_QUEUE_ENTRIES) {
        ABORT_callback("FE_gotoScreen - SCREEN QUEUE FULL (%s)\n", name ? name : "pop");
        return nullptr;
    }
    FEScreenChange *e = &core.queue[core.queueCount];
    std::memset(e, 0, sizeof *e);
    return e;
}

void processScreenQueue()
{
    // Changes queued while these are applied wait for the next tick.
    const int n = core.queueCount;
    for (int i = 0; i < n; i++) {
        FEScreenChange e = core.queue[i];
        switch (e.kind) {
        case FE_CHANGE_GOTO:
            LTPLIST_purge();
            LTPLIST_init();
            core.soundMask = 3;
            if (e.remember)
                std::memcpy(core.previousName, core.currentName, sizeof core.previousName);
            else
                copyName(core.previousName, "matchsel");
            copyName(core.currentName, e.name);
            FE_loadScreen(e.name, 0);
            for (int &m : core.pointerMemory)
                m = POINTER_UNSEEN;
            break;
        case FE_CHANGE_PUSH:
            FE_loadScreen(e.name, 1);
            FE_resetNavTab();
            break;
        case FE_CHANGE_POP:
            FE_loadScreen(nullptr, 0);
            if (FEScreen *s = topRecord())
                FE_buildNavTab(s);
            break;
        default:
            break;
        }
        core.queue[i].kind = 0;
    }
    NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
    const int later = core.queueCount - n;
    if (later > 0)
        std::memmove(core.queue, core.queue + n, sizeof(FEScreenChange) * (size_t)later);
    core.queueCount = (int8_t)(later > 0 ? later : 0);
    core.currentTick = core.previousTick = core.lastInputTick = core.ticks;
    core.elapsed = 0;
}

intptr_t sendTo(FEScreen *s, int message, intptr_t p1, intptr_t p2) { return FE_callScreenProc(s, message, p1, p2); }

// Step 11: the pointer moved.
void reportPointer(FEScreen *s)
{
    const int x = FEUTIL_signed11(core.pointerWord);
    const int y = FEUTIL_signed11(core.pointerWord >> 11);
    const int third = FEUTIL_signed11(core.buttonWord);
    if (x == core.pointerMemory[0] && y == core.pointerMemory[1] && third == core.pointerMemory[2])
        return;
    // The first report after a page change finds the pointer where it was:
    // over nothing, the page keeps its first focus.
    const bool unseen = core.pointerMemory[0] == POINTER_UNSEEN;
    core.pointerMemory[0] = x;
    core.pointerMemory[1] = y;
    core.pointerMemory[2] = third;
    if (unseen) {
        // The pointer resting where it was on the last page: the page keeps
        // its first focus until the pointer moves or clicks.
        FE_setPointer(x, y);
        if (FEObject *c = FE_getCursorObject())
            FEOBJ_send(c, FEMSG_SETPOS, (intptr_t)&core.pointerWord, 0);
        if (!FE_getFocus() && !FE_isKeyDown())
            FE_focusDefaultOrFirst(s);
        return;
    }
    core.pointerInput = 1;
    sendTo(s, FEMSG_POINTER, (intptr_t)&core.pointerWord, (intptr_t)core.keyWord);
    core.lastInputTick = core.ticks;
}

// The key word of a controller select's move word: its up and down only.
uint32_t sideSelectKeys(uint16_t move)
{
    uint32_t word = 0;
    if (move & PADS_MOVE_UP)
        word |= FE_KEY_UP;
    if (move & PADS_MOVE_DOWN)
        word |= FE_KEY_DOWN;
    return word ? word | PADS_KEY_NO_PRESS : 0;
}

bool usableButton(const FEObject *o)
{
    return o && (o->flags & FEOBJ_SELECTABLE) && !(o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED));
}

// The button that leaves page s the way its player came: its back arrow
// (the credits' own is IC02), else the way out of a competition page (it
// asks first), else the quit button; on a message box its "no", else its
// "cancel", else its only answer.
FEObject *backButton(FEScreen *s)
{
    static const char *const pageButtons[] = {"IBAC", "IC02", "QUIT", "EXIT", nullptr};
    static const char *const boxButtons[] = {"BTN2", "BTN6", "BTN3", "BTN1", nullptr};
    const bool box = MSGBOX_isOpen() && s->overlay;
    for (const char *const *id = box ? boxButtons : pageButtons; *id; id++) {
        FEObject *o = FEOBJ_find(s, FEUTIL_strToId(*id));
        if (usableButton(o))
            return o;
    }
    return nullptr;
}

// The menus' way back (Esc, a pad's back button): the page's back button is
// focused and pressed as the select key would press it. A page without one
// hears the start code, as before.
void goBack(FEScreen *s)
{
    FEObject *o = core.mode == 0 && !FE_isFocusLocked() ? backButton(s) : nullptr;
    if (!o) {
        sendTo(s, FEMSG_KEYCODE, 0, 1);
        return;
    }
    core.pointerInput = 0;
    if (FE_getFocus() != o)
        FEOBJ_send(o, FEMSG_SELECT, (intptr_t)s, 0);
    if (FE_getFocus() != o)
        return;
    float at[2] = {(float)FEUTIL_signed11(core.pointerWord), (float)FEUTIL_signed11(core.pointerWord >> 11)};
    sendTo(s, FEMSG_KEYDOWN, (intptr_t)at, FE_KEY_SELECT);
    sendTo(s, FEMSG_KEYUP, (intptr_t)at, FE_KEY_SELECT);
}

// The key word of the record as the front end reads it: on the controller
// select the record's key field carries the controllers' move word (device
// and position bits even when nothing moves), which that screen reads from
// the block itself: taken as a held key, it would shut out the pointer's
// buttons for as long as the screen is up. Left and right move a controller
// there; up and down are the page's own, held as keys that move the focus.
uint32_t recordKeys()
{
    const bool sideSelect = PADS_service(PADS_OP_GET_MODE, nullptr, 0) == PADS_MODE_SIDE_SELECT;
    return sideSelect ? sideSelectKeys(bytes::getLE16(core.record + 12)) : bytes::getLE32(core.record + 12);
}

void holdPress(int code, uint32_t keys)
{
    if (core.heldCount < HELD_PRESSES)
        core.held[core.heldCount++] = {code, keys};
}

// The page in front is leaving (or a change waits): what is pressed now is
// kept for the page that comes, where it is heard as if pressed there. A key
// still held when that page comes is heard there as held, not kept twice.
void holdInput()
{
    const int code = bytes::getLE16(core.record) >> 10;
    const uint32_t keys = recordKeys();
    if (code)
        holdPress(code, 0);
    else if (keys && keys != core.lastKeyField)
        holdPress(0, keys);
    core.lastKeyField = keys;
}

// The oldest kept press, once the page in front is free to hear it: nothing
// of its own pressed or held, no press of an earlier tick still to release.
bool takeHeldPress(int *code, uint32_t *keys)
{
    if (!core.heldCount || *code || core.typedDown || core.buttonDown || core.heldButton)
        return false;
    const Core::HeldPress p = core.held[0];
    if (p.keys && *keys) {
        // The key is held again (or still): the page hears it as it is.
        std::memmove(core.held, core.held + 1, sizeof(Core::HeldPress) * (size_t)(core.heldCount - 1));
        core.heldCount--;
        return false;
    }
    std::memmove(core.held, core.held + 1, sizeof(Core::HeldPress) * (size_t)(core.heldCount - 1));
    core.heldCount--;
    if (p.code)
        *code = p.code;
    else
        *keys = p.keys;
    return true;
}

void processInput()
{
    FEScreen *s = topRecord();
    if (!s)
        return;
    std::memset(core.record, 0, sizeof core.record);
    PADS_service(PADS_OP_READ_FOCUS, core.record, 0);
    if ((s->busy & FE_SCREEN_LEAVING) || core.queueCount) {
        holdInput();
        return;
    }
    if (core.mode == 0 && !FESCR_fevideo_isPlaying()) {
        // The frame stamp's check value is this tick's random number.
        FENET_service(FENET_OP_STEP_B, nullptr, FENET_service(FENET_OP_STEP_A, nullptr, 0));
        FENET_service(FENET_OP_STEP_C, nullptr, 0);
        if (FENET_service(FENET_OP_EVENT_PENDING, nullptr, 0) && !s->overlay && core.queueCount == 0) {
            const int event = FENET_service(FENET_OP_TAKE_EVENT, nullptr, 0);
            if (event) {
                FENET_service(FENET_OP_SHOW_EVENT, nullptr, event);
                return;
            }
        }
    }
    int code = bytes::getLE16(core.record) >> 10;
    uint32_t keyField = recordKeys();
    core.lastKeyField = keyField;
    takeHeldPress(&code, &keyField);
    if (code == PADS_CODE_BACK) {
        goBack(s);
        return;
    }
    if (code) {
        core.pointerInput = 0;
        sendTo(s, FEMSG_KEYCODE, 0, code);
        return;
    }
    core.pointerWord = bytes::getLE32(core.record + 2);
    core.buttonWord = bytes::getLE32(core.record + 6);
    float p[2] = {(float)FEUTIL_signed11(core.pointerWord), (float)FEUTIL_signed11(core.pointerWord >> 11)};
    const uint32_t buttons = (core.buttonWord >> 11) & 3;
    const bool repeats = FEOBJ_isAutoRepeat(FE_getFocus()) != 0;

    bool toStep8 = false;
    if (core.heldButton) {
        // Step 6: the release of an auto-repeat press.
        core.keyWord = (buttons << 30) | core.savedDirection;
        sendTo(s, FEMSG_KEYUP, (intptr_t)p, (intptr_t)core.keyWord);
        core.heldButton = false;
        core.lastInputTick = core.ticks;
        core.nextRepeatTick = core.ticks + core.keyRepeatDelay;
        if (core.firstRepeat) {
            if (core.mode == 1)
                core.nextRepeatTick += PAUSE_REPEAT_WAIT;
            core.firstRepeat = false;
        }
        toStep8 = true;
    } else if (core.repeatMode && !core.buttonDown) {
        // Step 7: auto-repeat.
        if (repeats) {
            if (buttons == 0) {
                core.repeatMode = false;
            } else if (core.repeatArmed && core.currentTick > core.nextRepeatTick) {
                core.pointerInput = 1;
                core.keyWord = (core.keyWord & ~FE_KEY_BUTTONS) | (buttons << 30);
                core.savedDirection = core.keyWord & FE_KEY_DIRECTIONS;
                sendTo(s, FEMSG_KEYDOWN, (intptr_t)p, (intptr_t)core.keyWord);
                core.heldButton = true;
                core.keyRepeatDelay = FE_KEY_REPEAT_DELAY;
                core.keyWord = 0;
                return;
            }
        }
    } else {
        toStep8 = true;
    }
    if (toStep8 && core.buttonDown) {
        // Step 8: a button pressed on an earlier tick.
        if (repeats) {
            if (buttons != 0 && core.currentTick <= core.nextRepeatTick)
                return;
            sendTo(s, FEMSG_KEYUP, (intptr_t)p, (intptr_t)core.keyWord);
            core.lastInputTick = core.ticks;
            if (core.firstRepeat)
                core.nextRepeatTick = core.currentTick + core.keyRepeatDelay + FIRST_RELEASE_WAIT;
            else
                core.nextRepeatTick =
                    core.currentTick + core.keyRepeatDelay + (core.mode == 1 ? PAUSE_RELEASE_WAIT : 0);
            core.buttonDown = false;
            return;
        }
        if (buttons != 0) {
            reportPointer(s);
            return;
        }
        if (s->first)
            sendTo(s, FEMSG_KEYUP, (intptr_t)p, (intptr_t)core.keyWord);
        core.lastInputTick = core.ticks;
        core.buttonDown = false;
        core.keyWord = 0;
        return;
    }
    if (core.typedDown) {
        // Step 9: a typed key held since an earlier tick.
        if (keyField != 0) {
            reportPointer(s);
            return;
        }
        sendTo(s, FEMSG_KEYUP, (intptr_t)p, (intptr_t)core.keyWord);
        core.lastInputTick = core.ticks;
        core.keyWord = 0;
        core.typedDown = false;
        return;
    }
    // Step 10: a new press.
    if (buttons == 1 && !core.repeatMode) {
        core.buttonDown = true;
        if (repeats) {
            core.repeatMode = core.firstRepeat = core.repeatArmed = true;
            core.keyLatch = 1;
        }
        core.keyWord = (core.keyWord & ~FE_KEY_BUTTONS) | (buttons << 30);
        sendTo(s, FEMSG_KEYDOWN, (intptr_t)p, (intptr_t)core.keyWord);
        core.lastInputTick = core.ticks;
        core.nextRepeatTick = core.ticks + core.keyRepeatDelay + NEW_PRESS_WAIT;
        return;
    }
    if (keyField != 0) {
        core.typedDown = true;
        core.keyWord = keyField;
        core.pointerInput = 0;
        sendTo(s, FEMSG_KEYDOWN, (intptr_t)p, (intptr_t)core.keyWord);
        core.lastInputTick = core.ticks;
        return;
    }
    reportPointer(s);
}

void closeConnection() { NETPLAY_service(NETPLAY_OP_CLOSE, nullptr, 0); }

void disconnectAnswer(int answer)
{
    if (answer == 1 && (core.inputIsHost || core.numbersAgree)) {
        closeConnection();
        FENET_service(FENET_OP_RESTORE_LOCAL, nullptr, 0);
        if (!core.thisIsHost)
            FE_gotoScreen("matchsel", 0);
    }
    MSGBOX_setCallback(nullptr);
    PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
}

void quitAnswer(int answer)
{
    if (answer == 1) {
        FE_setExitCode(1);
        if (core.inputIsHost) {
            MATCHSETUP_resetAfterCompetition();
            FENET_service(FENET_OP_RESTORE_LOCAL, nullptr, 0);
        }
    }
    MSGBOX_setCallback(nullptr);
    PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
}

} // namespace

void FE_processScreenQueue()
{
    if (core.queueCount)
        processScreenQueue();
}

void FE_setRegistrars(const FE_Registrar *list, int count)
{
    registrars = list;
    registrarCount = list ? count : 0;
}

void FE_initCore(int mode)
{
    if (core.active)
        FE_purgeCore();
    std::memset(static_cast<void *>(&core), 0, sizeof core);
    core.mode = mode;
    core.soundMask = 3;
    for (int &m : core.pointerMemory)
        m = POINTER_UNSEEN;
    // The circle table of the rounded boxes (the match fills it too; a front
    // end reached first would draw every arc degenerate without it).
    PRIM_init();
    TEXMGR_init(SHAPE_ROWS);
    FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
    FEOBJ_registerTypes();
    FE_initScreens();
    FEIO_initList();
    STORAGE_reset();
    MSGBOX_reset();
    FEMOVIE_init();
    core.keyRepeatDelay = FE_KEY_REPEAT_DELAY;
    LTPLIST_purge();
    core.active = true;
}

void FE_registerScreens()
{
    bool nothingToShow = registrarCount == 0;
    if (registrars) {
        for (int i = 0; i < registrarCount; i++)
            registrars[i]();
    } else if (core.mode == 0) {
        nothingToShow = !FESCR_registerCatalogue();
    }
    // A front end whose opening screens are not built has nothing to show:
    // the program ends rather than wait in an empty menu.
    if (core.mode == 0 && nothingToShow) {
        PRINT_print(PRINT_GENERAL, "FE_registerScreens: no front-end screens to open with; leaving\n");
        core.exitCode = 1;
    }
}

void FE_purgeCore()
{
    LTPLIST_purge();
    FE_purgeScreens();
    FEMOVIE_purge();
    FEOBJ_purgeTypes();
    TEXMGR_purge();
    FEIO_purge();
    FEHELP_freeTitleText();
    FER_unloadFonts();
    core.queueCount = 0;
    core.active = false;
}

void FE_update()
{
    core.ticks += FE_TICK_UNITS;
    core.previousTick = core.currentTick;
    core.currentTick = core.ticks;
    core.elapsed = core.currentTick - core.previousTick;
    if (core.queueCount)
        processScreenQueue();
    processInput();
    MSGBOX_update();
    STORAGE_step();
    FEHELP_updateTweens();
    FEHELP_updateTimers();
    for (int i = FE_getScreenDepth() - 1; i >= 0; i--) {
        FEScreen *s = FE_getStackedScreen(i);
        if (s->busy & FE_SCREEN_LEAVING)
            FE_defaultScreenProc(s, FEMSG_TICK, (intptr_t)&core.pointerWord, core.elapsed);
        else
            FE_callScreenProc(s, FEMSG_TICK, (intptr_t)&core.pointerWord, core.elapsed);
    }
    FE_callScreenProc(FE_getGlobalScreen(), FEMSG_TICK, (intptr_t)&core.pointerWord, core.elapsed);
}

void FE_draw(int arg)
{
    if (FEScreen *s = topRecord())
        FE_callScreenProc(s, FEMSG_DRAW, arg, 0);
}

void FE_gotoScreen(const char *name, int how)
{
    if (!name) {
        FEScreenChange *e = nextEntry(nullptr);
        if (!e)
            return;
        e->kind = FE_CHANGE_POP;
        markLeaving();
        core.queueCount++;
        return;
    }
    if (!name[0])
        return;
    // The front end knows every screen it may open: a name nobody registered
    // would be an empty page with no way on, so the current screen stays.
    if (core.mode == 0 && !FE_isScreenRegistered(name)) {
        PRINT_print(PRINT_GENERAL, "FE_gotoScreen: no screen \"%s\" is registered; staying on \"%s\"\n", name,
                    core.currentName);
        return;
    }
    FEScreenChange *e = nextEntry(name);
    if (!e)
        return;
    copyName(e->name, name);
    bool sound = true;
    if (how == 0) {
        e->kind = FE_CHANGE_GOTO;
        e->remember = 1;
        markLeaving();
        sound = (core.soundMask & 2) != 0;
    } else if (how == 2) {
        e->kind = FE_CHANGE_GOTO;
    } else {
        e->kind = FE_CHANGE_PUSH;
    }
    if (sound && !silent(e->name))
        FEOBJ_soundPlay(nullptr, 3, 0);
    core.queueCount++;
}

void FE_gotoPrevScreen()
{
    if (core.previousName[0])
        FE_gotoScreen(core.previousName, 0);
}

void FE_clearPrevScreen() { core.previousName[0] = 0; }
const char *FE_getScreenName() { return core.currentName; }

void FE_getPrevScreenName(char *buffer)
{
    if (buffer)
        std::memcpy(buffer, core.previousName, std::strlen(core.previousName) + 1);
}

int FE_isScreenChangePending() { return core.queueCount != 0; }
void FE_setTransitionSounds(int mask) { core.soundMask = mask; }
int FE_getTransitionSounds() { return core.soundMask; }
int FE_getExitCode() { return core.exitCode; }

void FE_setExitCode(int code)
{
    if (code != 1) {
        core.exitCode = code;
        LTPLIST_purge();
        return;
    }
    if (NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0) != PADS_service(PADS_OP_GET_FOCUS, nullptr, 0))
        return;
    core.exitCode = code;
    LTPLIST_purge();
    if (FENET_service(FENET_OP_SAME_MACHINE, nullptr, 0))
        closeConnection();
}

int FE_isPauseMode() { return core.mode; }
int FE_getTicks() { return core.ticks; }
int FE_getLastInputTick() { return core.lastInputTick; }
int FE_getKeyRepeatDelay() { return core.keyRepeatDelay; }
void FE_setKeyRepeatDelay(int n) { core.keyRepeatDelay = n; }

void FE_resetKeyRepeat()
{
    core.repeatMode = false;
    FE_setFocusRepeat(0);
    core.keyRepeatDelay = FE_KEY_REPEAT_DELAY;
}

int FE_isKeyLatchSet() { return core.keyLatch; }
void FE_clearKeyLatch() { core.keyLatch = 0; }

void FE_getInputState(uint32_t *record)
{
    if (!record)
        return;
    record[0] = core.pointerWord;
    record[1] = core.buttonWord;
}

void FE_setPointerInput(int flag) { core.pointerInput = flag; }
int FE_getPointerInput() { return core.pointerInput; }
void FE_setSpecialLegal(int value) { core.specialLegal = value; }
int FE_getSpecialLegal() { return core.specialLegal; }

int FE_handleNetKey(FEScreen *screen, int code)
{
    if (core.mode == 1 || code < NETKEY_CODE_FIRST || code > NETKEY_QUIT)
        return 0;
    if (code == NETKEY_LEFT) {
        if (NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0)) {
            MSGBOX_setCallback(disconnectAnswer);
            MSGBOX_open(screen, 1000, 0, 0);
            PADS_service(PADS_OP_SET_FOCUS, nullptr, PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0));
        }
    } else if (code == NETKEY_QUIT) {
        MSGBOX_setCallback(quitAnswer);
        MSGBOX_openQuitConfirm(screen, 0, nullptr);
        PADS_service(PADS_OP_SET_FOCUS, nullptr, PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0));
    }
    core.inputIsHost = PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0) ==
                       NETPLAY_service(NETPLAY_OP_REFERENCE_MACHINE, nullptr, 0);
    core.numbersAgree = FENET_service(FENET_OP_SAME_MACHINE, nullptr, 0) != 0;
    core.thisIsHost = NETPLAY_service(NETPLAY_OP_IS_HOST, nullptr, 0) != 0;
    return code;
}

int FE_getQueue(const FEScreenChange **entries)
{
    if (entries)
        *entries = core.queue;
    return core.queueCount;
}
