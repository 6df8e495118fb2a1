// The simple widgets of the front end: the button (type 2), the animated
// button (8) and animated picture (7), the bar (5), the arc (24, 25, 27),
// the toggle (10), the fading text (22), the object group (20) and the clip
// region (26). Each type has a registrar that enters its procedure (and its
// constructor, for the types built from layouts) in the type registry; each
// procedure handles its type's messages and passes the rest to
// FEOBJ_defaultProc.
//
// Bound shapes are rows of the FE shape table that belong to the screen's
// art: the widgets forget them, they never release them.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"
#include "frontend/framework/layman.h"
#include "frontend/widgets/feanim.h"

struct FEShapeEntry;

enum {
    FEWIDGET_FILE_NAME = 64,
    FEANIMW_SHAPES = 65,   // shapes an animated button or picture binds
    FEBAR_SHAPES = 16,
    FEBUTTON_STATES = LAYMAN_ROWS,
    FEFADE_LINES = 32,
    FEFLAG_SHEETS = 23,
};

// Which shape or label colour of the four an object's state shows.
enum { FESTATE_NORMAL, FESTATE_FOCUSED, FESTATE_PRESSED, FESTATE_DISABLED };

// Button messages (p2 the argument unless stated).
enum {
    FEBUTTON_MSG_SETID = 600,   // the label's text id
    FEBUTTON_MSG_SETTEXT = 601, // p1 a 16-bit string (null: none)
    FEBUTTON_MSG_NEXT = 900,    // the next state that may be shown, wrapping
    FEBUTTON_MSG_PREV = 901,
    FEBUTTON_MSG_SETSTATE = 902,
    FEBUTTON_MSG_GETSTATE = 903,
    FEBUTTON_MSG_SETTEXT2 = 904,
    FEBUTTON_MSG_SETID2 = 905,
    FEBUTTON_MSG_LOCK = 906,
    FEBUTTON_MSG_UNLOCK = 907,
    FEBUTTON_MSG_ALLOW = 908,   // state p2 may be shown
    FEBUTTON_MSG_DISALLOW = 909,
    FEBAR_MSG_SETSHAPE = 1100,  // the single shape's id (the next init binds it)
    FEBAR_MSG_SETVALUE = 1102,
    FEBAR_MSG_ADDVALUE = 1103,
    FETOGGLE_MSG_SET = 1400,
    FETOGGLE_MSG_GET = 1401,
    FEANIMW_MSG_HOLD = 2100,    // p2 the frame to hold (below 0: the current one)
    FEANIMW_MSG_RELEASE = 2101, // p2 the frame to go on from
    FEANIMW_EVENT_END = 2102,   // action event: the sequence has ended
    FEFADE_MSG_IN = 2300,
    FEFADE_MSG_OUT = 2301,
    FEFADE_MSG_CLEAR = 2302,
    FEFADE_MSG_ADD = 2303,      // p1 a 16-bit string
};

// Fade states of the fading text.
enum { FEFADE_IN = 1, FEFADE_OUT = 2, FEFADE_IDLE = 4 };

struct FEButtonState {
    uint32_t flags; // bit 0: the state may be shown
    char file[FEWIDGET_FILE_NAME];
    uint32_t ids[4]; // normal, focused, pressed, disabled
    FEShapeEntry *shapes[4];
};

struct FEButtonObject {
    FEObject common;
    uint8_t lock; // bit 0: state cycling and toggling refused
    uint8_t font;
    int16_t textId;
    char16_t *text; // owned ("otext")
    uint8_t align;  // 0 left, 1 centred, 2 right
    int16_t colours[4];
    float offsetX, offsetY;
    uint8_t stateCount;
    int8_t state;
    FEButtonState states[FEBUTTON_STATES];
};

struct FEAnimButtonObject {
    FEObject common;
    uint8_t pause; // bit 0: held
    char file[FEWIDGET_FILE_NAME];
    FEShapeEntry *shapes[FEANIMW_SHAPES];
    int16_t shapeCount;
    FEAnim anims[4]; // normal, focused, pressed, disabled
    int16_t font;
    int16_t textId;
    char16_t *text; // owned ("otext")
    int16_t align;
    int16_t colours[4];
    float offsetX, offsetY;
};

// Animated picture flags.
enum : uint8_t { FEANIMP_HELD = 0x1, FEANIMP_FLAGSHEET = 0x2 };

struct FEAnimPictureObject {
    FEObject common;
    uint8_t picFlags;
    char file[FEWIDGET_FILE_NAME];
    FEShapeEntry *shapes[FEANIMW_SHAPES];
    int16_t shapeCount;
    FEAnim anim;
    int16_t movieSlot; // -1 none (flag-sheet mode only)
};

struct FEArcObject {
    FEObject common;
    uint32_t mask; // quadrants, low 4 bits (15 all)
    uint32_t colours[4];
};

struct FEBarObject {
    FEObject common;
    char file[FEWIDGET_FILE_NAME];
    uint32_t shapeId; // the stretched form's shape
    FEShapeEntry *shapes[FEBAR_SHAPES]; // 0 the middle piece, 1 the first, 2 the last
    uint8_t shapeCount;
    int32_t maximum;
    int32_t value;
    uint8_t direction; // 0 grows rightwards from x, 1 leftwards
};

struct FEToggleObject {
    FEObject common;
    int32_t toggle; // 0 or 1
    char file[FEWIDGET_FILE_NAME];
    uint32_t ids[6]; // normal, focused, pressed, disabled, mark when on, mark when off
    FEShapeEntry *shapes[6];
};

struct FEFadeTextObject {
    FEObject common;
    char16_t *lines[FEFADE_LINES]; // owned ("ftext_item")
    int8_t font;
    uint8_t align; // 1 centred, 2 right, else left
    uint8_t colours[FEFADE_LINES];
    uint8_t step, stepCount, state;
    uint8_t lineCount;
    uint8_t spacing;
};

struct FEClipObject {
    FEObject common;
    uint32_t words[4];
};

// Registrars.
void FEOBJ_buttonRegister();
void FEOBJ_groupRegister();
void FEOBJ_barRegister();
void FEOBJ_animbuttonRegister();
void FEOBJ_animpRegister();
void FEOBJ_fadetextRegister();
void FEOBJ_toggleRegister();
void FEOBJ_arcRegister();
void FEOBJ_clipRegister();

intptr_t FEOBJ_buttonProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_animbuttonProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_animpProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_arcProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_barProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_toggleProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_fadetextProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_groupProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_clipProc(FEObject *object, int message, intptr_t p1, intptr_t p2);

// Constructors from a layout record.
FEObject *FEOBJ_button(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_animbutton(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_animp(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_bar(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_ARC(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_fadetext(FEScreen *screen, const LayoutObject *record);

// The flag sheets an animated picture loads from "flags" (any other name
// comes from "anims").
extern const char *const FEOBJ_flagSheets[FEFLAG_SHEETS];
