// The plain drawing widgets of the front end: the mouse cursor (type 3),
// the picture (0), the player host (19, a rectangle in which another part
// draws a 3D view), the rectangle (12 filled, 13 outline, 28 inert), the
// text (1) and the title (29). Each is built from its layout record (the
// cursor by FEMSG_CREATE), draws through the front-end renderer and passes
// the messages it does not know to FEOBJ_defaultProc.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

struct FEShapeEntry;
struct ShapeHeader;

enum {
    FEPIC_FILE_NAME = 64,
    FEPIC_ROWS = 128,       // rows a picture or title holds (the badges and a league's flags)
    FETITLE_LANGUAGES = 14, // language sequences of a title
    FETITLE_SEQUENCE = 4,   // rows of one sequence
    FEPLAYER_SETUP_WORDS = 19,
    FEPLAYER_HOOKS = 8,
    FECURSOR_FILE_NAME = 16,
};

// Picture flags.
enum : uint32_t {
    FEPIC_ALLSHAPES = 0x01, // every shape of the file, in file order
    FEPIC_FLAG2 = 0x02,     // set by message 512
    FEPIC_ONEDRAW = 0x04,   // cleared after every draw
    FEPIC_BYLANGUAGE = 0x08,
    FEPIC_PENDINGPOS = 0x10,
    FEPIC_LOCALTEX = 0x20,  // row 0 is an owned local texture row
    FEPIC_PALETTE = 0x80,   // the first row's palette is copied into its block before a draw
};

// Picture messages.
enum {
    FEPIC_MSG_FLAG2 = 512,
    FEPIC_MSG_FREEAUX = 514,
    FEPIC_MSG_FREEEXTRA = 520,
    FEPIC_MSG_BYID = 700,
    FEPIC_MSG_BYINDEX = 701,
    FEPIC_MSG_NEXT = 702,
    FEPIC_MSG_PREV = 703,
    FEPIC_MSG_SETROW = 705, // p1 a shape-table row, p2 the row number
    FEPIC_MSG_ROWCOUNT = 706,
    FETEXT_MSG_SETID = 600,     // p2 the text id
    FETEXT_MSG_SETTEXT = 601,   // p1 a 16-bit string
    FETEXT_MSG_RELOAD = 602,
    FETEXT_MSG_SETCOLOUR = 603, // p2 the colour index
    FERECT_MSG_SETCOLOUR = 515, // p2 the colour of all four corners
    FEPLAYER_MSG_SETUP = 2000,  // p1 the nineteen words
    FEPLAYER_MSG_HOOK = 2001,   // p1 the function, p2 the slot
    FEPLAYER_MSG_QUERYA = 2002, // p2 the value
    FEPLAYER_MSG_QUERYB = 2003,
    FETITLE_MSG_LANGUAGE = 2400, // p2 the language
    FEOBJ_MSG_LINKED = 1044,     // a picture's tick to its linked object
};

// Text flags.
enum : uint8_t { FETEXT_ALIGN = 0x03, FETEXT_WRAP = 0x80 };

struct FECursorObject {
    FEObject common;
    char file[FECURSOR_FILE_NAME];
    uint32_t shapeId;
    int16_t shapeIndex;
    FEShapeEntry *shape;
    uint32_t flip;
    float lastX, lastY;
};

struct FEPictureRow {
    uint32_t id;
    int32_t index; // -1 not known yet
    FEShapeEntry *shape;
    void *aux;
};

struct FEPictureObject {
    FEObject common;
    char file[FEPIC_FILE_NAME];
    int16_t rowCount;
    int16_t current;
    FEPictureRow rows[FEPIC_ROWS];
    uint32_t picFlags;
    void *extra;
    float pendingX, pendingY, pendingDepth;
    uint32_t linkId; // the object told of the picture at every tick (0 none)
};

// Hooks of a player host: init (setup, argument), leave, tick (elapsed),
// draw, set-up (the nineteen words); the queries answer a value.
typedef intptr_t (*FEOBJ_PlayerHook)(void *setup, intptr_t argument);
enum { FEPLAYER_INIT, FEPLAYER_LEAVE, FEPLAYER_TICK, FEPLAYER_DRAW, FEPLAYER_UNUSED, FEPLAYER_SETUPHOOK,
       FEPLAYER_QUERYA, FEPLAYER_QUERYB };

struct FEPlayerObject {
    FEObject common;
    uint32_t setup[FEPLAYER_SETUP_WORDS];
    FEOBJ_PlayerHook hooks[FEPLAYER_HOOKS];
};

struct FERectObject {
    FEObject common;
    uint32_t colours[4]; // top-left, top-right, bottom-right, bottom-left
    float geometry[6];   // type 28 only, never used
};

struct FETextObject {
    FEObject common;
    int16_t textId;
    char16_t *text; // owned copy ("otext")
    uint8_t font;
    uint8_t textFlags;
    uint8_t colour;
};

struct FETitleSequence {
    uint8_t count;
    int16_t rows[FETITLE_SEQUENCE];
};

struct FETitleObject {
    FEObject common;
    char file[FEPIC_FILE_NAME];
    int32_t rowCount;
    uint8_t mode; // 1 right-aligned, 0 left-aligned and as wide as its pieces
    FETitleSequence sequences[FETITLE_LANGUAGES];
    int16_t current; // the language sequence shown
    FEPictureRow rows[FEPIC_ROWS];
};

// Registrars (FEOBJ_registerTypes runs them) with their constructors.
void FEOBJ_cursorRegister();
void FEOBJ_pictureRegister();
void FEOBJ_playerRegister();
void FEOBJ_rectRegister();
void FEOBJ_textRegister();
void FEOBJ_titleRegister();

intptr_t FEOBJ_cursorProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_pictureProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_playerProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_rectProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_textProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
intptr_t FEOBJ_titleProc(FEObject *object, int message, intptr_t p1, intptr_t p2);

// Constructors from a layout record.
FEObject *FEOBJ_picture(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_rect(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_text(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_player(FEScreen *screen, const LayoutObject *record);
FEObject *FEOBJ_title(FEScreen *screen, const LayoutObject *record);

// Row 0 of a picture shows an in-memory shape (a captured image) through a
// shape-table row of its own ("localtex").
void FEOBJ_pictureSetShape(FEObject *picture, ShapeHeader *shape);
