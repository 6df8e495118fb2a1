// Front-end objects: the common record of every widget, its action rows, the
// type registry, the per-screen id index, the common message handler and the
// front-end sound requests.
//
// Every visible or interactive element of a screen is an FEObject: one block
// holding the common part below followed by its type's data. A screen's
// objects form a doubly linked list that the screen owns. Messages go
// through the object's current procedure, which handles its type's own
// messages and passes the rest to FEOBJ_defaultProc. Only the low 16 bits of
// a message number count.
#pragma once

#include <cstddef>
#include <cstdint>

struct FEObject;
struct FEScreen;
struct LayoutObject;

// Message procedures of objects: (object, message, p1, p2). Arguments and
// results that carry a pointer (a screen, an address) are pointer-sized.
typedef intptr_t (*FEOBJ_Proc)(FEObject *object, int message, intptr_t p1, intptr_t p2);

// Object messages.
enum {
    FEMSG_CREATE = 256,
    FEMSG_DESTROY = 257,
    FEMSG_INIT = 259,
    FEMSG_OBJLEAVE = 260,
    FEMSG_SETUP = 261,
    FEMSG_OBJDRAW = 262,
    FEMSG_OBJTICK = 263,
    FEMSG_PRESS = 264,
    FEMSG_RELEASE = 265,
    FEMSG_HOVER = 266,
    FEMSG_HOVERCHANGE = 267,
    FEMSG_SELECT = 268,
    FEMSG_DESELECT = 269,
    FEMSG_DISABLE = 270,
    FEMSG_ENABLE = 271,
    FEMSG_SHOW = 272,
    FEMSG_HIDE = 273,
    FEMSG_MARK = 274,
    FEMSG_SETPOS = 276,
    FEMSG_GETPOS = 277,
    FEMSG_TOGGLE = 279,
    FEMSG_SETVALUE = 280,
    FEMSG_GETVALUE = 281,
    FEMSG_SETCLIP = 282,
    FEMSG_DRAWAT = 283,
    FEMSG_HITTEST = 285,
    FEMSG_SETFLIPX = 286,
    FEMSG_SETFLIPY = 287,
    FEMSG_SETSOUND = 288,
    FEMSG_SOUNDON = 289,
    FEMSG_SOUNDOFF = 290,
    FEMSG_PREVHELP = 291,
    FEMSG_NEXTHELP = 292,
    FEMSG_UNLOCK = 293,
    FEMSG_LOCK = 294,
    FEMSG_SETPROC = 295,
    FEMSG_RESETPROC = 296,
    FEMSG_NOP = 297,
    FEMSG_DISPATCH = 298,
    FEMSG_SETFOCUSBIT = 299,
    FEMSG_SETPRESSBIT = 300,
    FEMSG_SETHELPTEXT = 600, // to the help object "HELP": p2 the text id (0 none)
    FEMSG_SETLANGUAGE = 701, // to the title object "TITL": p2 the language
};

// Object flags.
enum : uint32_t {
    FEOBJ_SELECTABLE = 0x1,
    FEOBJ_FOCUSED = 0x2,
    FEOBJ_HIDDEN = 0x4,
    FEOBJ_DISABLED = 0x8,
    FEOBJ_PRESSED = 0x10,
    FEOBJ_LISTOPTION = 0x20,
    FEOBJ_CLIPSET = 0x80,
    FEOBJ_MARKED = 0x200,
    FEOBJ_COMMON = 0x800,
    FEOBJ_HITTEST = 0x1000,
    FEOBJ_SELECTSOUND = 0x2000,
    FEOBJ_VALUELOCK = 0x8000,
    FEOBJ_AUTOREPEAT = 0x20000,
};

// Object types.
enum {
    FEOBJ_TYPE_PICTURE = 0,
    FEOBJ_TYPE_TEXT = 1,
    FEOBJ_TYPE_BUTTON = 2,
    FEOBJ_TYPE_CURSOR = 3,
    FEOBJ_TYPE_LIST = 4,
    FEOBJ_TYPE_BAR = 5,
    FEOBJ_TYPE_SBAR = 6,
    FEOBJ_TYPE_ANIMPICTURE = 7,
    FEOBJ_TYPE_ANIMBUTTON = 8,
    FEOBJ_TYPE_SLIDER = 9,
    FEOBJ_TYPE_TOGGLE = 10,
    FEOBJ_TYPE_RECT = 12,
    FEOBJ_TYPE_RECT2 = 13,
    FEOBJ_TYPE_EDIT = 14,
    FEOBJ_TYPE_FIELD = 15,
    FEOBJ_TYPE_TREE = 17,
    FEOBJ_TYPE_VIDEO = 18,
    FEOBJ_TYPE_PLAYER = 19,
    FEOBJ_TYPE_GROUP = 20,
    FEOBJ_TYPE_CHAT = 21,
    FEOBJ_TYPE_FADETEXT = 22,
    FEOBJ_TYPE_SOUND = 23,
    FEOBJ_TYPE_ARC = 24,
    FEOBJ_TYPE_ARC2 = 25,
    FEOBJ_TYPE_CLIP = 26,
    FEOBJ_TYPE_ARC3 = 27,
    FEOBJ_TYPE_RECT3 = 28,
    FEOBJ_TYPE_TITLE = 29,
    FEOBJ_TYPE_ROWS = 31, // rows of the type registry
};

// One action row: when the event (with exactly this key, and the object's
// value matching valueCond unless that is -1) happens, play the sound and
// send the message with its arguments to the target (0: the screen).
struct FEAction {
    int8_t valueCond;
    int8_t sound;
    uint16_t event;
    uint32_t key;
    uint32_t targetId;
    uint16_t message;
    uint32_t argA;
    uint32_t argB;
};

enum { FEOBJ_HELP_IDS = 16 };

// The common part of every object; the type's data follows it in the block.
struct FEObject {
    uint16_t size; // bytes of the whole block
    FEObject *next;
    FEObject *prev;
    FEScreen *screen;
    uint8_t type;
    uint32_t id;
    uint32_t flags;
    float x, y, depth, width, height;
    float homeX, homeY, homeDepth;
    float fade;
    float clipX, clipY, clipW, clipH;
    uint32_t drawMode;
    uint8_t value;
    uint8_t actionCount;
    uint8_t actionCount2;
    FEAction *actions;
    int16_t helpIds[FEOBJ_HELP_IDS];
    int8_t helpCount;
    int8_t helpIndex;
    uint8_t scanPos;
    uint32_t groupId;
    int8_t selectSound;
    uint8_t muteMask;
    uint32_t navFlags;
    FEOBJ_Proc proc;
    FEOBJ_Proc baseProc;
    void *attached; // freed with the object unless its second word has bit 0x1000
};

// The type data of an object group (type 20): its current member, which
// the common handler sets when a member takes the focus.
struct FEGroupObject {
    FEObject common;
    FEObject *member;
};

// Constructors build an object of a type from a layout record.
typedef FEObject *(*FEOBJ_Constructor)(FEScreen *screen, const LayoutObject *record);

// Type registry.
void FEOBJ_initTypes(int rows);
void FEOBJ_registerTypes();
// Appends a row; a full registry is a programming fault.
void FEOBJ_registerType(int type, FEOBJ_Proc proc);
FEOBJ_Proc FEOBJ_findType(int type);
// The registry row of a type, -1 when absent.
int FEOBJ_findTypeRow(int type);
// The constructor of a type built from layouts (set by its registrar).
void FEOBJ_registerConstructor(int type, FEOBJ_Constructor constructor);
void FEOBJ_purgeTypes();
// Test seam: the registrars FEOBJ_registerTypes runs (null: the widgets').
typedef void (*FEOBJ_Registrar)();
void FEOBJ_setRegistrars(const FEOBJ_Registrar *registrars, int count);

// Objects built from a screen's layout, and the common set-up of one.
void FEOBJ_buildScreenObjects(const char *layoutName, FEScreen *screen);
void FEOBJ_setCommon(FEObject *object, const LayoutObject *record);
// A cleared object block of size bytes (at least the common part) with its
// type and procedure, owned by the screen; the caller appends it.
FEObject *FEOBJ_alloc(const char *tag, int size, int type, FEScreen *screen);

// Action rows: runs the object's rows for the event and key; 1 when a row
// took the object's screen away (the object must not be used after), else 0.
int FEOBJ_dispatch(FEObject *object, int event, intptr_t p1, uint32_t key);

// Id index of a screen.
void FEOBJ_buildIndex(FEScreen *screen);
void FEOBJ_freeIndex(FEScreen *screen);
FEObject *FEOBJ_find(const FEScreen *screen, uint32_t id);
// By the object's name in the layout ("LST1"): null when the screen is null
// or has no such object.
FEObject *FEOBJ_findNamed(const FEScreen *screen, const char *name);
uint32_t FEOBJ_idFromNumber(int n);
FEObject *FEOBJ_findFocused(const FEScreen *screen);

// Flag tests, 0 for a null object.
int FEOBJ_isSelectable(const FEObject *object);
int FEOBJ_isFocused(const FEObject *object);
int FEOBJ_isHidden(const FEObject *object);
int FEOBJ_isDisabled(const FEObject *object);
int FEOBJ_isPressed(const FEObject *object);
int FEOBJ_isAutoRepeat(const FEObject *object);

void FEOBJ_toggleValue(FEObject *object);
void FEOBJ_show(FEObject *object);
void FEOBJ_hide(FEObject *object);
void FEOBJ_activate(FEObject *object, uint32_t key);
intptr_t FEOBJ_send(FEObject *object, int message, intptr_t p1, intptr_t p2);
// Sends to the screen's object of that name; 0 when there is none.
intptr_t FEOBJ_sendNamed(const FEScreen *screen, const char *name, int message, intptr_t p1, intptr_t p2);
inline uint32_t FEOBJ_keyModifiers(uint32_t key) { return key & 0x300; }
// Frees the action table, the attached block and the object, unless the
// owning screen frees its objects itself.
void FEOBJ_free(FEObject *object);
// Frees one object of a screen for good (its DESTROY already sent).
void FEOBJ_release(FEObject *object);
intptr_t FEOBJ_defaultProc(FEObject *object, int message, intptr_t p1, intptr_t p2);

// Front-end sound requests (the sound object "SOND" on the global screen).
// Effects: 0 back, 3 forward, 4 a move, 6 a bump at a limit.
FEObject *FEOBJ_soundFind();
FEObject *FEOBJ_soundPlay(FEObject *requester, int effect, int priority);
void FEOBJ_soundSetVolume(FEObject *sound, int value);
void FEOBJ_soundReset(FEObject *sound);
void FEOBJ_soundEnable(FEObject *sound);
void FEOBJ_soundClear();
