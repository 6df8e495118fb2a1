// Typing in the front end: the text-entry record and the FETEXT_ calls that
// edit, fit and draw it (shared by the edit box, the chat box's input line
// and the list's cell editor), and the edit box itself (type 14).
//
// The edit box is idle until toggled (a select-key action row of its layout
// sends FEMSG_TOGGLE): while it is being edited focus is locked to it and
// the keys released on it type into it; toggling again ends editing and
// trims trailing spaces. Screens read the result with FEEDIT_MSG_GETTEXT.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

struct FEShapeEntry;
struct FEScreen;
struct LayoutObject;

enum {
    FETEXT_BLINK_PERIOD = 30,
    FETEXT_MAX_LINES = 16,   // lines a multi-line entry wraps into
    FEEDIT_BUFFER = 256,     // characters of the edit box's buffer, end mark included
    FEEDIT_FILE_NAME = 64,
    FETEXT_LANGUAGE_HEBREW = 10,
    FETEXT_LANGUAGE_JAPANESE = 11,
};

// Allowed characters: nonzero when the character may be typed.
typedef int (*FETEXT_Filter)(int character);

struct FETextEntry {
    uint8_t mode;           // 0 edit box and list, 1 chat box
    int32_t blinkState;     // 0 or 1
    int16_t blinkPeriod;    // ticks
    int8_t font;
    int8_t colour;
    char16_t *text;         // owned by the embedding widget
    uint16_t maxLength;     // characters
    uint8_t align;          // 0 left, 1 centred, 2 right
    float width, lineHeight;
    uint16_t lines;         // 1 one line; 2 or more: wraps into that many
    uint16_t cursor;        // character index
    uint16_t blinkCount;
    uint32_t cursorChar;    // the character messages 1603 and 1604 step
    FEShapeEntry *cursorShape;
};

// Only for an entry without text yet: mode, cursor 0, blink cleared, cursor
// character a space, blink period 30.
void FETEXT_init(FETextEntry *entry, int mode);
void FETEXT_blink(FETextEntry *entry, int ticks);
// One key (the low 16 bits of a front-end key word): 0 when it was used or
// refused with a sound, the key itself when the entry does not take it.
int FETEXT_key(FEObject *owner, FETextEntry *entry, int key, FETEXT_Filter filter);
void FETEXT_reset(FETextEntry *entry);
// Drops end characters while the text is as wide as the entry or wider; 1
// when something was dropped.
int FETEXT_fit(FETextEntry *entry);
void FETEXT_prevChar(FEObject *owner, FETextEntry *entry);
void FETEXT_nextChar(FEObject *owner, FETextEntry *entry);
// The character after c in the stepping sequence of the language (step 1)
// or before it (step -1), glyphs of no width in the current font skipped.
uint32_t FETEXT_stepChar(uint32_t c, int step);
void FETEXT_draw(float x, float y, const FETextEntry *entry, int showCursor);
// The refusal: sound 6 at priority 2 while the key latch is set, which it
// clears; silent otherwise.
void FETEXT_refuse(FEObject *owner);
// The language the front end shows (0 without settings).
int FETEXT_language();

// Edit box messages (p1, p2).
enum {
    FEEDIT_MSG_GETTEXT = 1600,  // p1 a 16-bit buffer of 256: the text without trailing spaces; returns p1
    FEEDIT_MSG_SETTEXT = 1601,  // p1 a 16-bit string (at most 255 characters are taken)
    FEEDIT_MSG_CLEAR = 1602,    // while editing
    FEEDIT_MSG_PREVCHAR = 1603,
    FEEDIT_MSG_NEXTCHAR = 1604,
    FEEDIT_MSG_BACKSPACE = 1606,
    FEEDIT_MSG_LEFT = 1607,
    FEEDIT_MSG_RIGHT = 1608,
    FEEDIT_MSG_FILTER = 1609,   // p1 an FETEXT_Filter (null: none)
    FEEDIT_MSG_LENGTH = 1610,
    FEEDIT_MSG_MAXLENGTH = 1611, // p2 below 256
};

// Shapes and colours by state.
enum { FEEDIT_NORMAL, FEEDIT_FOCUSED, FEEDIT_EDITING, FEEDIT_DISABLED, FEEDIT_STATES };

struct FEEditObject {
    FEObject common; // value: 1 while being edited
    char file[FEEDIT_FILE_NAME];
    char cursorFile[FEEDIT_FILE_NAME];
    uint32_t ids[FEEDIT_STATES];
    uint32_t cursorId;
    FEShapeEntry *shapes[FEEDIT_STATES];
    uint8_t colours[FEEDIT_STATES];
    float offsetX, offsetY;
    FETEXT_Filter filter;
    FETextEntry entry;
};

void FEOBJ_editRegister();
FEObject *FEOBJ_edit(FEScreen *screen, const LayoutObject *record);
intptr_t FEOBJ_editProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
