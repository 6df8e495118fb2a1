// In-game popups: the flat information panels that slide or fade over the
// match picture (line-ups, standings, goal, card, injury and substitution
// notices, statistics, the time-added and score panels).
//
// Each popup is a layout of boxes, pictures and texts read from a ".lay"
// file of "data\popups\popups.big" and its companion (the same name ending
// in "vis"), which overrides looks and gives objects their motions. The
// layouts are parsed into 35 slots at match enter. The director fills the
// PopupRequest and posts EVENT_POPUP_SHOW and EVENT_POPUP_HIDE (4-byte
// payload: the transition length in frames); the popup then comes in,
// rests and goes out, one countdown step per simulation step. The HUD draws
// the shown layout object by object through POPUP_getPlacement and
// POPUP_text.
#pragma once

#include <cstdint>

#include "cmn/math.h"

constexpr int POPUP_SLOTS = 35;
constexpr int POPUP_TRANSITIONS = 5;
constexpr int POPUP_NAME = 8;   // object names: 7 characters and the terminator
constexpr int POPUP_SHAPE = 16; // shape names: 15 characters and the terminator
constexpr int POPUP_MAX_OBJECTS = 256;
constexpr int POPUP_LINE = 256; // the line buffer of the layout reader

// Object types.
enum {
    POPOBJ_PICTURE = 0,
    POPOBJ_TEXT = 1,
    POPOBJ_FIELD = 4, // parsed only
    POPOBJ_RECT_STYLED = 12,
    POPOBJ_RECT = 13,
    POPOBJ_ROUND_A = 24,
    POPOBJ_ROUND_B = 25,
    POPOBJ_BAR = 26, // parsed only
    POPOBJ_ROUND_C = 27,
    POPOBJ_TRIANGLE = 28, // parsed only
};

// Transition kinds.
enum {
    POPTRANS_FROM_BELOW = 0,
    POPTRANS_FROM_ABOVE = 1,
    POPTRANS_FROM_LEFT = 2,
    POPTRANS_FROM_RIGHT = 3,
    POPTRANS_FADE = 4,
    POPTRANS_FLASH = 5,
    POPTRANS_NONE = 6,
};

// Popup states.
enum {
    POPSTATE_HIDDEN = 0,
    POPSTATE_COMING_IN = 1,
    POPSTATE_SHOWN = 2,
    POPSTATE_GOING_OUT = 3,
    POPSTATE_GOING_OUT_QUEUED = 4, // a new popup follows once this one has gone
    POPSTATE_COMING_IN_QUEUED = 5,
};

struct PopupTransition {
    int32_t index;
    int32_t kind; // POPTRANS_*
    float start, end; // fractions of the transition time
    int32_t cornerX, cornerY; // smallest x and y of its objects
    int32_t extentX, extentY; // largest width and height of its objects
};

// One object of a layout. The header is common; the fields after it are
// used by type (see the layout reader): pictures x, y, width, height, the
// flips and the shape name; texts the text id, font, colour id, alignment
// and box; rectangles four colours and the style word (bit 0 set for type
// 12); rounded shapes two colours and the quadrant mask; bars (26) the end
// point; triangles (28) three vertices and three colours.
struct PopupObject {
    int32_t type;
    int32_t depth;
    char name[POPUP_NAME];
    int32_t tag; // data tag id, 0 when the name is not a tag
    PopupTransition *transition;
    int32_t x, y, width, height;
    int32_t flipH, flipV;
    char shape[POPUP_SHAPE];
    int32_t textId, fontId, colourId, align;
    uint32_t colour[4];
    uint32_t style;
    uint32_t quadrants;
    int32_t endX, endY;
    int32_t vx[3], vy[3];
};

struct PopupLayout {
    int32_t slot;
    int32_t count;
    PopupObject **objects; // sorted by depth, lowest first
    int32_t transitionCount; // 5, or 0 for slots 29..34
    PopupTransition *transitions;
    int32_t cornerX, cornerY; // the top-left corner over all objects
    PopupObject *block;       // the records the pointers name
};

// One side of the request (172 bytes). The statistic words, in order: the
// value of ST09 (bookings), total shots (TSHH, ST01), shots on target (TSTH,
// ST03), the score (HSCR), the value of ONUM and ST11 (offsides), the value
// of ST07 (fouls), corners (CORH, ST05).
enum {
    POPSTAT_BOOKINGS = 0,
    POPSTAT_SHOTS = 1,
    POPSTAT_ON_TARGET = 2,
    POPSTAT_SCORE = 3,
    POPSTAT_OFFSIDES = 4,
    POPSTAT_FOULS = 5,
    POPSTAT_CORNERS = 6,
    POPSTAT_WORDS = 7,
};
constexpr int POPUP_NAME_CHARS = 22;

struct PopupSide {
    int32_t team;       // team index 0 or 1, -1 none
    int32_t player;     // player index 0..21, -1 none
    int32_t possession; // percent
    int32_t number;
    int16_t injuryKind;
    uint16_t number2;
    uint16_t stat[POPSTAT_WORDS];
    uint16_t goalNumber;
    uint16_t goalCount;
    char16_t name[POPUP_NAME_CHARS];  // the player's name
    char16_t other[POPUP_NAME_CHARS]; // a further name (a team, a player)
    uint8_t spare[172 - 38 - 4 * POPUP_NAME_CHARS];
};
static_assert(sizeof(PopupSide) == 172, "a side of the popup request is 172 bytes");

// What the director asks to show: the slot, the match time in seconds and
// the two sides.
struct PopupRequest {
    int32_t slot;
    uint32_t time;
    PopupSide side[2];
};

// Match enter and leave.
void POPUP_load();
void POPUP_purge();
inline void POPUP_free() { POPUP_purge(); }
// The layout of a slot, null when it is empty.
const PopupLayout *POPUP_getLayout(int slot);
// The popup state (POPSTATE_*): non-zero while anything shows.
int POPUP_getState();
// The bus listener of EVENT_POPUP_SHOW and EVENT_POPUP_HIDE.
void POPUP_onEvent(int id, const void *payload);
// One popup step (every playing simulation step).
void POPUP_update();
// Where an object of a layout is drawn: x and y are added to the object's
// own position; fade is its opacity 0..2 (1.0 fully shown).
void POPUP_getPlacement(const PopupLayout *layout, const PopupObject *object, int *x, int *y, float *fade);
// The text of a data tag of the shown popup, or null for none. RSnn tags
// move their object to its place in the line-up diagram.
const char16_t *POPUP_text(PopupObject *object, int tag);
// A player's (0..21) name as popups and captions show it: the short form
// (up to 19 characters) when he has one, else the full name (up to 21).
// dst holds POPUP_NAME_CHARS; returns the characters written.
int POPUP_playerName(int player, char16_t *dst);
// n as an ordinal ("1st", "12th", "22nd").
const char16_t *POPUP_ordinalText(int n);

// Where the archive comes from: by default the data paths; tools and tests
// may read it another way (the hooks of TEXT_setFileHooks).
typedef void *(*PopupLoadFn)(const char *name, int flags, int *size);
typedef void (*PopupFreeFn)(void *block);
void POPUP_setFileHooks(PopupLoadFn load, PopupFreeFn release);

// Inspection (tools, tests).
// The layout shown (null when hidden), the countdown, the serial.
const PopupLayout *POPUP_getCurrent();
int POPUP_getCountdown();
int POPUP_getSerial();
// The request the shown popup was taken from.
const PopupRequest *POPUP_getRequest();
// A motion of the shown popup: its window, offset and fade; 0 when there is none.
struct PopupMotionInfo {
    int first, last;
    Fixed x, y;
    float fade;
    int clamped;
};
int POPUP_getMotion(int index, PopupMotionInfo *out);
// The data tag id of a four-letter name, 0 when it is none.
int POPUP_tagId(const char *name);
const char *POPUP_tagName(int id);
// Parses one slot from a layout and its companion held in memory (tests and
// tools: the archive is not needed); the slot must be empty. 1 when a
// layout was made.
int POPUP_parseLayoutText(int slot, const char *lay, int layBytes, const char *vis, int visBytes);
// The line-up diagram entry i (0..21): 1 when in use.
int POPUP_getLineupPoint(int i, int *x, int *y);
void POPUP_computeLineup(int w, int h);
